#pragma once
// What the clock runs in a minute: its first task whose day it is, and
// whether the logoff time has come. A room of its own, so that the tick
// handler and the plan of the next runs ask one rule.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

struct Settings;
class TaskList;

// Any day: the first entry of the minute whatever days it names.
constexpr int kAnyWeekday = -1;

// A minute of the day (0 to 1,439) as the time text HH:MM:00.
std::string minuteText(int32_t minuteOfDay);
// The first entry (from 1) of the minute of time (HH:MM...) that runs on the
// weekday (0 Monday to 6 Sunday), or -1. O(1) for a list ordered by minute
// (the entries of that minute looked at, past the first only where an entry
// names days).
int32_t firstTaskAt(const TaskList& tasks, std::string_view time, int weekday);
// The same for a minute as ServedMinutes::minuteCount counts it.
int32_t firstTaskOfMinute(const TaskList& tasks, int64_t minute);
// Whether the logoff time, where one is set, has come at that time (HH:MM...).
bool logoffReached(const Settings& settings, std::string_view time);

} // namespace qv
