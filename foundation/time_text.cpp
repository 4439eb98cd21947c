// Times of day normalised to HH:MM:SS and read from the clock.
#include "foundation/time_text.h"

#include <cstddef>
#include <cstdint>

#include "foundation/text.h"

namespace qv {

namespace {

constexpr std::size_t kLookedAt = 9;

bool accepted(char c) {
    return (c >= '0' && c <= '9') || c == ':' || c == '.' || c == ',' || c == '+' || c == '-';
}

// The number that begins at a position: an optional sign, then the run of
// digits, in 32 bits; its low 16 bits as a signed value. So 32768 reads as
// negative, which the minute and second rule below relies on.
int16_t numberAt(const std::string& text, std::size_t i) {
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    }
    if (negative) {
        value = 0u - value;
    }
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// Minutes and seconds: a field still 0 that starts a number above 9 takes
// 10 x the character's code + 32 (10 x the digit for a digit); otherwise the
// digit is added. That reads 1 or 2 digits as written and gives the odd
// values of the table for longer runs. 8 bits, modulo 256.
uint8_t addToMinorField(uint8_t field, const std::string& text, std::size_t i) {
    const uint8_t code = static_cast<uint8_t>(text[i]);
    if (field == 0 && numberAt(text, i) > 9) {
        return static_cast<uint8_t>(10u * code + 32u);
    }
    return static_cast<uint8_t>(field + static_cast<uint8_t>(code - '0'));
}

char tens(uint8_t value) {
    return static_cast<char>('0' + value / 10);
}
char units(uint8_t value) {
    return static_cast<char>('0' + value % 10);
}

} // namespace

int normaliseTime(std::string& text) {
    if (text.empty()) {
        return 0;
    }
    // The form nearly every script writes, already normal: the rules below
    // read its two-digit fields as written and would give it back unchanged.
    if (normalTime(text)) {
        return 1;
    }
    uint8_t hours = 0; // 8-bit fields: 256 reads as 0
    uint8_t minutes = 0;
    uint8_t seconds = 0;
    int field = 0;
    const std::size_t end = text.size() < kLookedAt ? text.size() : kLookedAt;
    for (std::size_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (!accepted(c)) {
            return 0;
        }
        if (c == ':') {
            ++field;
            continue;
        }
        const uint8_t digit = static_cast<uint8_t>(static_cast<uint8_t>(c) - '0');
        if (field == 0) {
            hours = static_cast<uint8_t>(10u * hours + digit);
        } else if (field == 1) {
            minutes = addToMinorField(minutes, text, i);
        } else if (field == 2) {
            seconds = addToMinorField(seconds, text, i);
        }
    }
    if (hours > 23 || minutes > 59 || seconds > 59) {
        return 0;
    }
    text = {tens(hours),    units(hours), ':',           tens(minutes),
            units(minutes), ':',          tens(seconds), units(seconds)};
    return 1;
}

std::string timeText(const platform::TimeOfDay& time) {
    return twoDigitFields(time.hours, time.minutes, time.seconds, ':');
}

std::string currentTimeText(platform::Platform& platform) {
    return timeText(platform.timeOfDay());
}

} // namespace qv
