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
// A minute that passed in real time without a poll (a command ran, the
// process was stopped or stalled), or that local time skipped by a change
// too large to catch up, is not due: it is missed, and told once.
// A minute is served at most once a day, whatever the clock does: the
// served dates of the last kDaysKept days are kept for every minute of the
// day, so that a clock set back by days runs nothing a second time.

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace qv {

class ServedMinutes {
  public:
    static constexpr int32_t kNoMinute = -1;
    static constexpr int64_t kNoRun = INT64_MIN;
    // Per minute of the day: the newest served date and the days before it.
    static constexpr int32_t kDaysKept = 17;

    ServedMinutes();

    // The start: its minute counts as served, on the day of the start only.
    void start(const platform::ClockReading& now);

    // Follows the clock to now; then the minute of the day (0 to 1,439) that
    // is due, oldest first, among those hasTask(minute) holds a task for, or
    // kNoMinute; hasTask is given the minute as minuteCount counts it, so
    // that it can tell the day. Minutes without a task are passed over.
    template <class HasTask> int32_t due(const platform::ClockReading& now, HasTask hasTask) {
        follow(now);
        while (pendingCount_ > 0) {
            Range& range = pending_[0];
            for (; range.from <= range.to; ++range.from) {
                if (!servedOn(range.from) && hasTask(range.from)) {
                    return minuteOfDay(range.from);
                }
            }
            dropFirstRange();
        }
        return kNoMinute;
    }

    // The minute that due() gave last has had its task run.
    void markServed();
    // That minute as minuteCount counts it, until markServed.
    int64_t lastDue() const { return pending_[0].from; }
    // Whether the minute due() gave last was skipped by local time moving
    // ahead and is caught up now, not the minute the clock reached.
    bool dueCaughtUp() const { return pendingCount_ > 0 && pending_[0].caught; }

    // Follows the clock to now; then, oldest first, each minute (as
    // minuteCount counts) that passed without being due and that due()
    // would have given, hasTask(minute) holding a task for it: told to
    // missed(minute) once and forgotten. Call it before due(), so that the
    // journal keeps time order.
    template <class HasTask, class Missed>
    void takeMissed(const platform::ClockReading& now, HasTask hasTask, Missed missed) {
        follow(now);
        for (std::size_t r = 0; r < missedCount_; ++r) {
            for (int64_t m = missed_[r].from; m <= missed_[r].to; ++m) {
                if (!servedOn(m) && hasTask(m)) {
                    missed(m);
                }
            }
        }
        missedCount_ = 0;
    }
    // The same for the time no scheduler ran: the minutes after the one of
    // `since` up to the minute of now, at most kMissedBack of them. Looks at
    // nothing served: the start's own minute is served by the rule of the
    // start, but its task did not run.
    template <class HasTask, class Missed>
    static void missedSince(int64_t since, const platform::ClockReading& now, HasTask hasTask,
                            Missed missed) {
        const int64_t until = minuteCount(now);
        for (int64_t m = std::max(since + 1, until - kMissedBack + 1); m <= until; ++m) {
            if (hasTask(m)) {
                missed(m);
            }
        }
    }
    // How far back minutes are told as missed: 24 hours.
    static constexpr int64_t kMissedBack = 1440;

    // Follows the clock to now; then the minute (counted as minuteCount
    // counts) whose first task the clock runs next if local time goes on as
    // real time does: a minute due now, else the first minute after the
    // latest one local time reached that was not served and holds a task.
    // kNoRun when no minute within the days kept and one more does. The
    // same rule as due(), asked ahead of time.
    template <class HasTask> int64_t next(const platform::ClockReading& now, HasTask hasTask) {
        follow(now);
        for (std::size_t r = 0; r < pendingCount_; ++r) {
            for (int64_t m = pending_[r].from; m <= pending_[r].to; ++m) {
                if (!servedOn(m) && hasTask(m)) {
                    return m;
                }
            }
        }
        const int64_t last = reached_ + int64_t{kDaysKept + 1} * 1440;
        for (int64_t m = reached_ + 1; m <= last; ++m) {
            if (!servedOn(m) && hasTask(m)) {
                return m;
            }
        }
        return kNoRun;
    }

    // Whether the clock served that minute of the day on the day of the
    // last reading.
    bool servedToday(int32_t minuteOfDay) const;

    // Days since 1 Jan 1970 of a date of the proleptic Gregorian calendar.
    static int32_t dayNumber(const platform::Date& date);
    // Minutes counted on from 1 Jan 1970 00:00 of local time, as if every
    // day had 1,440 of them: the count that local dates and times give.
    static int64_t minuteCount(const platform::ClockReading& now);
    static int32_t minuteOfDay(int64_t minute);
    static int32_t dayOf(int64_t minute);
    // The date of a day counted as dayNumber counts, and the local date and
    // time of a minute as minuteCount counts.
    static platform::Date dateOf(int32_t dayNumber);
    static platform::ClockReading readingOf(int64_t minute);

  private:
    // Minutes as minuteCount counts them.
    struct Range {
        int64_t from = 0;
        int64_t to = -1;
        bool caught = false; // skipped by local time moving ahead
    };
    static constexpr std::size_t kRanges = 8;

    void follow(const platform::ClockReading& now);
    void addDue(int64_t from, int64_t to, bool caught);
    void addMissed(int64_t from, int64_t to);
    void dropFirstRange();
    bool servedOn(int64_t minute) const;
    void recordServed(int64_t minute);

    bool started_ = false;
    int64_t lastLocalMs_ = 0;     // local time at the last reading
    int64_t lastMonotonicMs_ = 0; // the monotonic clock then
    int64_t reached_ = 0;         // the latest minute local time has reached
    // For each minute of the day: the newest date it was served on, and as
    // bit k - 1 whether it was served k days before that (k = 1 to 16).
    std::array<int32_t, 1440> newestDay_;
    std::array<uint16_t, 1440> daysBefore_{};
    std::array<Range, kRanges> pending_{};
    std::size_t pendingCount_ = 0;
    std::array<Range, kRanges> missed_{};
    std::size_t missedCount_ = 0;
};

} // namespace qv
