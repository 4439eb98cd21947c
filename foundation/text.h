#pragma once
// Texts are byte strings in code page 437 (no zero bytes inside).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qv {

// a-z to A-Z and the umlauts ä ö ü (84h 94h 81h) to Ä Ö Ü (8Eh 99h 9Ah).
std::string upperCase(std::string_view text);

// The byte comparison of the task list: over at most length(b) + 1 bytes
// (at most 255), the first difference taken modulo 256 as a signed byte.
// caseSensitive 0 compares the upper-cased texts.
int16_t compareTexts(std::string_view a, std::string_view b, uint16_t caseSensitive);

// These run on every line of a script: inline.

// Without the blanks and tabs at the start.
inline std::string_view trimLeadingBlanksAndTabs(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) {
        ++first;
    }
    return text.substr(first);
}

// Without the blanks at the end: a trailing tab stays.
inline std::string_view trimTrailingBlanks(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') {
        --end;
    }
    return text.substr(0, end);
}

// Without the blanks and tabs at the end, as a command's end is trimmed.
inline std::string_view trimTrailingBlanksAndTabs(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
    }
    return text.substr(0, end);
}

// Whether every byte lies from 1 to 127, where the signed byte comparison is
// the ordinary order.
inline bool plainText(std::string_view text) {
    // Eight bytes at a time: a byte of 128 and more has its top bit set, and
    // a 0 byte's top bit is set by subtracting 1 from it (the borrow can only
    // run from a byte already found). The last eight are read again with
    // some before them.
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kTops = 0x8080808080808080u;
    const auto plainWord = [](const char* at) {
        uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        return ((word | (word - kOnes)) & kTops) == 0;
    };
    const std::size_t size = text.size();
    if (size < sizeof(uint64_t)) {
        for (const char c : text) {
            if (c == '\0' || static_cast<uint8_t>(c) >= 128) {
                return false;
            }
        }
        return true;
    }
    for (std::size_t i = 0; i + sizeof(uint64_t) <= size; i += sizeof(uint64_t)) {
        if (!plainWord(text.data() + i)) {
            return false;
        }
    }
    return plainWord(text.data() + size - sizeof(uint64_t));
}

// The last two decimal digits of the value, with a leading zero.
void appendTwoDigits(std::string& text, unsigned value);
// Three values of two digits each with the separator between them, as in
// the clock's 07:30:00 and the date's 22.12.26.
std::string twoDigitFields(unsigned first, unsigned second, unsigned third, char separator);

} // namespace qv
