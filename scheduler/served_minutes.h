#pragma once
// Which minutes of which day the clock has served, and which minute's first
// task is due next. Local time is followed as it is shown; the monotonic
// clock tells its changes (a daylight-saving change, a step of the system
// clock) from the passing of real time:
// - real time: the minute reached is due; minutes that passed meanwhile
//   (while a command ran) are not caught up;
// - local time back by less than 3 hours: nothing is due again until local
//   time has passed the latest minute it had reached;
// - local time ahead by less than 3 hours: every minute it skipped is due,
//   oldest first, then the minute reached;
// - a change of 3 hours or more: the minute reached is due, nothing is
//   caught up.
// A minute is served at most once a day, whatever the clock does.

#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace qv {

class ServedMinutes {
  public:
    static constexpr int32_t kNoMinute = -1;

    ServedMinutes();

    // The start: its minute counts as served, on the day of the start only.
    void start(const platform::ClockReading& now);

    // Follows the clock to now; then the minute of the day (0 to 1,439) that
    // is due, oldest first, among those hasTask(minute) holds a task for, or
    // kNoMinute. Minutes without a task are passed over.
    template <class HasTask> int32_t due(const platform::ClockReading& now, HasTask hasTask) {
        follow(now);
        while (pendingCount_ > 0) {
            Range& range = pending_[0];
            for (; range.from <= range.to; ++range.from) {
                if (!servedOn(range.from) && hasTask(minuteOfDay(range.from))) {
                    return minuteOfDay(range.from);
                }
            }
            dropFirstRange();
        }
        return kNoMinute;
    }

    // The minute that due() gave last has had its task run.
    void markServed();

    // Whether the clock served that minute of the day on the day of the
    // last reading.
    bool servedToday(int32_t minuteOfDay) const;

    // Days since 1 Jan 1970 of a date of the proleptic Gregorian calendar.
    static int32_t dayNumber(const platform::Date& date);

  private:
    // Minutes counted on from 1 Jan 1970 00:00 of local time, as if every
    // day had 1,440 of them: the count that local dates and times give.
    struct Range {
        int64_t from = 0;
        int64_t to = -1;
    };
    static constexpr std::size_t kRanges = 8;

    void follow(const platform::ClockReading& now);
    void addDue(int64_t from, int64_t to);
    void dropFirstRange();
    bool servedOn(int64_t minute) const;
    static int32_t minuteOfDay(int64_t minute);

    bool started_ = false;
    int64_t lastLocalMs_ = 0;     // local time at the last reading
    int64_t lastMonotonicMs_ = 0; // the monotonic clock then
    int64_t reached_ = 0;         // the latest minute local time has reached
    std::array<int32_t, 1440> servedDay_;
    std::array<Range, kRanges> pending_{};
    std::size_t pendingCount_ = 0;
};

} // namespace qv
