// Day lists read, written and matched to the calendar.
#include "script/week_days.h"

#include <array>

namespace qv {

namespace {

// The index is the weekday number and so the bit in a DaySet, which is why both tables must keep
// this order. Names the languages share (Mo, Fr, Sa) stand at the same index, so no name can mean
// two days.
constexpr std::array<std::string_view, kDaysInWeek> kGerman = {"Mo", "Di", "Mi", "Do",
                                                               "Fr", "Sa", "So"};
constexpr std::array<std::string_view, kDaysInWeek> kEnglish = {"Mo", "Tu", "We", "Th",
                                                                "Fr", "Sa", "Su"};

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view text, std::string_view name) {
    // The length is tested first, so the index reads stay inside the text and an empty item simply
    // matches no name.
    return text.size() == 2 && lower(text[0]) == lower(name[0]) && lower(text[1]) == lower(name[1]);
}

int weekdayNamed(std::string_view text) {
    for (int d = 0; d < kDaysInWeek; ++d) {
        if (sameName(text, kGerman[static_cast<std::size_t>(d)]) ||
            sameName(text, kEnglish[static_cast<std::size_t>(d)])) {
            return d;
        }
    }
    return -1;
}

} // namespace

bool parseDays(std::string_view text, DaySet& days) {
    DaySet found = 0;
    for (;;) {
        const std::size_t slash = text.find('/');
        const std::string_view item = text.substr(0, slash);
        const std::size_t dash = item.find('-');
        // Without a dash the whole item is the name. "Fr-" leaves an empty second name and
        // "Mo-Mi-Fr" leaves "Mi-Fr"; neither is a weekday, so the list is refused.
        const int first = weekdayNamed(item.substr(0, dash));
        const int last =
            dash == std::string_view::npos ? first : weekdayNamed(item.substr(dash + 1));
        if (first < 0 || last < 0) {
            return false;
        }
        // The end is tested after the bit is set, so a single day sets one bit and a range may
        // wrap: Fr-Mo runs 4, 5, 6, 0, and Su-Sa fills the week.
        for (int d = first;; d = (d + 1) % kDaysInWeek) {
            found = static_cast<DaySet>(found | 1u << d);
            if (d == last) {
                break;
            }
        }
        if (slash == std::string_view::npos) {
            break;
        }
        text.remove_prefix(slash + 1);
    }
    days = found;
    return true;
}

std::string joinedDays(DaySet days, int firstDay, std::string_view separator,
                       std::string_view rangeMark, std::string (*name)(int weekday)) {
    const auto dayAt = [firstDay](int i) { return (firstDay + i) % kDaysInWeek; };
    std::string text;
    for (int i = 0; i < kDaysInWeek;) {
        if (!onDay(days, dayAt(i))) {
            ++i;
            continue;
        }
        // i and end are positions counted from firstDay, not weekdays, and a run stops at the last
        // position. From Monday on, the set Fr-Mo therefore reads Mo/Fr-So.
        int end = i;
        while (end + 1 < kDaysInWeek && onDay(days, dayAt(end + 1))) {
            ++end;
        }
        if (!text.empty()) {
            text += separator;
        }
        text += name(dayAt(i));
        if (end > i) {
            text += end - i >= 2 ? rangeMark : separator;
            text += name(dayAt(end));
        }
        i = end + 1;
    }
    return text;
}

std::string daysText(DaySet days) {
    if ((days & kEveryDay) == kEveryDay) {
        return std::string();
    }
    return joinedDays(days, 0, "/", "-",
                      [](int day) { return std::string(kGerman[static_cast<std::size_t>(day)]); });
}

std::string_view dayName(int weekday) {
    return kGerman[static_cast<std::size_t>(weekday % kDaysInWeek)];
}

int weekdayOf(int32_t dayNumber) {
    // 1 Jan 1970 was a Thursday: weekday 3.
    const int32_t shifted = (dayNumber + 3) % kDaysInWeek;
    // The remainder takes the sign of the dividend, so days before 1970 need the shift: day -4
    // gives -1, then 6, a Sunday.
    return static_cast<int>(shifted < 0 ? shifted + kDaysInWeek : shifted);
}

} // namespace qv
