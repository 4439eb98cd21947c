#include "foundation/text.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace qv {

namespace {

// Code page 437 umlauts and their capitals.
constexpr uint8_t kSmallAe = 0x84, kCapitalAe = 0x8E;
constexpr uint8_t kSmallOe = 0x94, kCapitalOe = 0x99;
constexpr uint8_t kSmallUe = 0x81, kCapitalUe = 0x9A;

// The byte at a position of a zero-terminated text: its terminator is 0.
uint8_t byteAt(std::string_view text, std::size_t i) {
    return i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

int16_t compareBytes(std::string_view a, std::string_view b) {
    // b's terminating zero takes part, so a longer a differs from b there.
    const std::size_t n = std::min<std::size_t>(b.size() + 1, 255);
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t x = byteAt(a, i);
        const uint8_t y = byteAt(b, i);
        if (x != y) {
            // The difference modulo 256 read as a signed byte, as the
            // original comparison did: 200 minus 50 counts as negative.
            return static_cast<int8_t>(static_cast<uint8_t>(x - y));
        }
    }
    return 0;
}

} // namespace

std::string upperCase(std::string_view text) {
    std::string upper(text);
    for (char& ch : upper) {
        const uint8_t byte = static_cast<uint8_t>(ch);
        if (byte >= 'a' && byte <= 'z') {
            ch = static_cast<char>(byte - 'a' + 'A');
        } else if (byte == kSmallAe) {
            ch = static_cast<char>(kCapitalAe);
        } else if (byte == kSmallOe) {
            ch = static_cast<char>(kCapitalOe);
        } else if (byte == kSmallUe) {
            ch = static_cast<char>(kCapitalUe);
        }
    }
    return upper;
}

int16_t compareTexts(std::string_view a, std::string_view b, uint16_t caseSensitive) {
    if (caseSensitive != 0) {
        return compareBytes(a, b);
    }
    return compareBytes(upperCase(a), upperCase(b));
}

std::string_view trimLeadingBlanksAndTabs(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) {
        ++first;
    }
    return text.substr(first);
}

std::string_view trimTrailingBlanks(std::string_view text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

bool plainText(std::string_view text) {
    // Eight bytes at a time: a byte of 128 and more has its top bit set, and
    // a 0 byte's top bit is set by subtracting 1 from it (the borrow can only
    // run from a byte already found).
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kTops = 0x8080808080808080u;
    const char* at = text.data();
    std::size_t left = text.size();
    for (; left >= sizeof(uint64_t); left -= sizeof(uint64_t), at += sizeof(uint64_t)) {
        uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        if (((word | (word - kOnes)) & kTops) != 0) {
            return false;
        }
    }
    return std::all_of(at, at + left, [](char c) {
        const auto byte = static_cast<uint8_t>(c);
        return byte != 0 && byte < 128;
    });
}

void appendTwoDigits(std::string& text, unsigned value) {
    text += static_cast<char>('0' + value / 10 % 10);
    text += static_cast<char>('0' + value % 10);
}

std::string twoDigitFields(unsigned first, unsigned second, unsigned third, char separator) {
    std::string text;
    appendTwoDigits(text, first);
    text += separator;
    appendTwoDigits(text, second);
    text += separator;
    appendTwoDigits(text, third);
    return text;
}

} // namespace qv
