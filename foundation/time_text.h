#pragma once
// A time of day as the eight characters HH:MM:SS.

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace qv {

// 1 when the text is a valid time of day, which it then holds as HH:MM:SS;
// 0 otherwise, the text unchanged. Looks at the first nine characters only.
int normaliseTime(std::string& text);
// Whether the text is a time of day already in the form HH:MM:SS, which
// normaliseTime keeps as it is. Inline: it runs on every task line.
inline bool normalTime(std::string_view text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') {
        return false;
    }
    // A byte below '0' wraps round to a large value.
    const auto digit = [text](std::size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(text[i])) - unsigned{'0'};
    };
    const unsigned hours = digit(0) * 10 + digit(1);
    return digit(0) <= 2 && digit(1) <= 9 && hours <= 23 && digit(3) <= 5 && digit(4) <= 9 &&
           digit(6) <= 5 && digit(7) <= 9;
}

// A time of day as HH:MM:SS.
std::string timeText(const platform::TimeOfDay& time);
// The clock's time of day as HH:MM:SS.
std::string currentTimeText(platform::Platform& platform);

} // namespace qv
