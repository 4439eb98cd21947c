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
// normaliseTime keeps as it is.
bool normalTime(std::string_view text);

// A time of day as HH:MM:SS.
std::string timeText(const platform::TimeOfDay& time);
// The clock's time of day as HH:MM:SS.
std::string currentTimeText(platform::Platform& platform);

} // namespace qv
