// The text helpers every subsystem shares: upper-casing, the sort's
// comparison, and numbers written in two digits.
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
            // The difference modulo 256 read as a signed byte: 200 minus 50
            // counts as negative. The task list's order rests on it, and so
            // does which of a minute's tasks the clock runs.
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
