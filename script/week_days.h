#pragma once
// The days of the week a task runs on: read from a script's day list, shown
// compactly in German, and told for a day of the calendar. Its own room: the
// reader, the list, the scheduler and the exports all speak it.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Bit 0 Monday to bit 6 Sunday, as a German week starts.
using DaySet = uint8_t;
constexpr DaySet kEveryDay = 0x7F;
constexpr int kDaysInWeek = 7;

// A day list as a script writes it: two-letter names in German or English,
// any case, joined by "/", ranges with "-" (wrapping: Fr-Mo). False, days
// unchanged, for anything else.
bool parseDays(std::string_view text, DaySet& days);
// Monday first, in German: three or more days in a row as a range, others
// joined by "/" (Mo-Fr, Sa/So, Mo/Fr-So); empty for every day.
std::string daysText(DaySet days);
// The days joined in the week's order from firstDay on (0 Monday to 6
// Sunday): three or more days in a row as the first, the range mark and the
// last, the others each, all joined by the separator; name gives a day's
// text. The one rule that the list and every export write days by.
std::string joinedDays(DaySet days, int firstDay, std::string_view separator,
                       std::string_view rangeMark, std::string (*name)(int weekday));
// The German two-letter name of a weekday (0 Monday to 6 Sunday).
std::string_view dayName(int weekday);
// The weekday (0 Monday to 6 Sunday) of a day counted from 1 Jan 1970, a
// Thursday.
int weekdayOf(int32_t dayNumber);
inline bool onDay(DaySet days, int weekday) {
    return (days >> weekday & 1u) != 0;
}

} // namespace qv
