// The first task of a minute whose day it is, and the logoff time's minute.
#include "scheduler/due_rule.h"

#include "foundation/settings.h"
#include "foundation/text.h"
#include "scheduler/served_minutes.h"
#include "screen/screen_layout.h"
#include "script/task_list.h"
#include "script/week_days.h"

namespace qv {

namespace {

// Only hours and minutes take part in the scheduler's comparisons.
std::string_view minuteOf(std::string_view time) {
    return time.substr(0, 5);
}

bool runsOn(const TaskList& tasks, uint32_t i, int weekday) {
    return weekday == kAnyWeekday || onDay(tasks.daysOf(static_cast<uint16_t>(i)), weekday);
}

} // namespace

std::string minuteText(int32_t minute) {
    std::string text;
    appendTwoDigits(text, static_cast<uint32_t>(minute / 60));
    text += ':';
    appendTwoDigits(text, static_cast<uint32_t>(minute % 60));
    text += ":00";
    return text;
}

int32_t firstTaskAt(const TaskList& tasks, std::string_view time, int weekday) {
    const std::string_view minute = minuteOf(time);
    const uint32_t count = tasks.count();
    if (!tasks.anyDays()) {
        weekday = kAnyWeekday; // every entry runs every day
    }
    uint32_t i = 1;
    if (tasks.orderedByMinute() && plainText(minute)) {
        // The list's minutes never decrease and compare in the ordinary order
        // there: the first entry not before now is the one the walk finds.
        i = tasks.firstOfMinute(minute);
        if (i == 0) {
            return -1;
        }
    }
    for (; i <= count; ++i) {
        const int16_t order =
            compareTexts(minuteOf(tasks.entryRef(static_cast<uint16_t>(i))), minute, 1);
        if (order == 0 && runsOn(tasks, i, weekday)) {
            return static_cast<int32_t>(i);
        }
        if (order > 0) {
            return -1; // sorted by time: no later entry can match
        }
    }
    return -1;
}

int32_t firstTaskOfMinute(const TaskList& tasks, int64_t minute) {
    return firstTaskAt(tasks, minuteText(ServedMinutes::minuteOfDay(minute)),
                       weekdayOf(ServedMinutes::dayOf(minute)));
}

bool logoffReached(const Settings& settings, std::string_view time) {
    return !isBlank(settings.logoffTime) &&
           compareTexts(minuteOf(settings.logoffTime), minuteOf(time), 1) <= 0;
}

} // namespace qv
