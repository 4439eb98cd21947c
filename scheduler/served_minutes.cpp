// The served dates of each minute of the day, the clock followed, and the
// minutes missed while nobody polled.
#include "scheduler/served_minutes.h"

#include <algorithm>
#include <limits>

namespace qv {

namespace {

constexpr int64_t kMinuteMs = 60 * 1000;
constexpr int64_t kDayMs = 24 * 60 * kMinuteMs;
constexpr int32_t kNever = std::numeric_limits<int32_t>::min();
// At and beyond this the clock was set, not adjusted: go on from the new time.
constexpr int64_t kLargeChangeMs = 3 * 60 * kMinuteMs;
// Below this a step ahead cannot skip a whole minute between two polls, and
// the drift of the clocks over a long command stays below it.
constexpr int64_t kStepAheadMs = 30 * 1000;

int64_t floorDivide(int64_t value, int64_t divisor) {
    const int64_t quotient = value / divisor;
    return value % divisor < 0 ? quotient - 1 : quotient;
}

int64_t localMs(const platform::ClockReading& now) {
    const int64_t ms =
        ((int64_t{now.time.hours} * 60 + now.time.minutes) * 60 + now.time.seconds) * 1000 +
        int64_t{now.time.hundredths} * 10;
    return int64_t{ServedMinutes::dayNumber(now.date)} * kDayMs + ms;
}

} // namespace

ServedMinutes::ServedMinutes() {
    newestDay_.fill(kNever);
}

int64_t ServedMinutes::minuteCount(const platform::ClockReading& now) {
    return floorDivide(localMs(now), kMinuteMs);
}

int32_t ServedMinutes::dayOf(int64_t minute) {
    return static_cast<int32_t>(floorDivide(minute, 1440));
}

int32_t ServedMinutes::dayNumber(const platform::Date& date) {
    // Days from civil: years counted from March, so that the leap day ends one.
    const int32_t year = int32_t{date.year} - (date.month <= 2 ? 1 : 0);
    const int32_t era = (year >= 0 ? year : year - 399) / 400;
    const int32_t yearOfEra = year - era * 400;
    const int32_t month = date.month;
    const int32_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const int32_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

platform::Date ServedMinutes::dateOf(int32_t dayNumber) {
    // Civil from days, the inverse of dayNumber.
    const int32_t z = dayNumber + 719468;
    const int32_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int32_t dayOfEra = z - era * 146097;
    const int32_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int32_t mp = (5 * dayOfYear + 2) / 153;
    const int32_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int32_t month = mp < 10 ? mp + 3 : mp - 9;
    const int32_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
}

platform::ClockReading ServedMinutes::readingOf(int64_t minute) {
    platform::ClockReading reading;
    reading.date = dateOf(dayOf(minute));
    const int32_t ofDay = minuteOfDay(minute);
    reading.time = {static_cast<uint8_t>(ofDay / 60), static_cast<uint8_t>(ofDay % 60), 0, 0};
    return reading;
}

int32_t ServedMinutes::minuteOfDay(int64_t minute) {
    return static_cast<int32_t>(minute - floorDivide(minute, 1440) * 1440);
}

bool ServedMinutes::servedOn(int64_t minute) const {
    const auto slot = static_cast<std::size_t>(minuteOfDay(minute));
    const int32_t newest = newestDay_[slot];
    const int32_t day = dayOf(minute);
    if (newest == kNever || day > newest) {
        return false;
    }
    const int32_t before = newest - day;
    return before == 0 || (before < kDaysKept && (daysBefore_[slot] >> (before - 1) & 1) != 0);
}

void ServedMinutes::recordServed(int64_t minute) {
    static_assert(kDaysKept - 1 <= 16, "the days before the newest fit the mask");
    const auto slot = static_cast<std::size_t>(minuteOfDay(minute));
    const int32_t newest = newestDay_[slot];
    const int32_t day = dayOf(minute);
    if (newest == kNever || day - newest >= kDaysKept) {
        newestDay_[slot] = day;
        daysBefore_[slot] = 0;
    } else if (day > newest) {
        const int32_t shift = day - newest;
        daysBefore_[slot] =
            static_cast<uint16_t>((uint32_t{daysBefore_[slot]} << shift) | (1u << (shift - 1)));
        newestDay_[slot] = day;
    } else if (day < newest && newest - day < kDaysKept) {
        daysBefore_[slot] = static_cast<uint16_t>(daysBefore_[slot] | 1u << (newest - day - 1));
    }
}

void ServedMinutes::start(const platform::ClockReading& now) {
    started_ = true;
    lastLocalMs_ = localMs(now);
    lastMonotonicMs_ = now.monotonicMs;
    reached_ = floorDivide(lastLocalMs_, kMinuteMs);
    pendingCount_ = 0;
    missedCount_ = 0;
    recordServed(reached_);
}

void ServedMinutes::follow(const platform::ClockReading& now) {
    if (!started_) {
        start(now);
        return;
    }
    const int64_t local = localMs(now);
    // How far local time moved beyond the real time that passed.
    const int64_t change = (local - lastLocalMs_) - (now.monotonicMs - lastMonotonicMs_);
    lastLocalMs_ = local;
    lastMonotonicMs_ = now.monotonicMs;
    const int64_t minute = floorDivide(local, kMinuteMs);

    if (change >= kLargeChangeMs || change <= -kLargeChangeMs) {
        // Not caught up, but not unaccounted either: what local time left
        // out ahead (a day at most) is missed.
        if (minute > reached_) {
            addMissed(std::max(reached_ + 1, minute - kMissedBack), minute - 1);
        }
        pendingCount_ = 0;
        reached_ = minute;
        addDue(minute, minute, false);
        return;
    }
    if (minute <= reached_) {
        return; // a poll within the minute, or local time repeating a span
    }
    int64_t from = minute;
    if (change >= kStepAheadMs) {
        // The minutes from where local time would be without the step were
        // skipped; those before it passed in real time.
        from = std::clamp(floorDivide(local - change, kMinuteMs), reached_ + 1, minute);
    }
    // Minutes real time passed without a poll are missed, not run.
    addMissed(reached_ + 1, from - 1);
    reached_ = minute;
    addDue(from, minute - 1, true);
    addDue(minute, minute, false);
}

void ServedMinutes::addDue(int64_t from, int64_t to, bool caught) {
    if (from > to) {
        return;
    }
    if (pendingCount_ > 0 && pending_[pendingCount_ - 1].to + 1 >= from &&
        pending_[pendingCount_ - 1].caught == caught) {
        pending_[pendingCount_ - 1].to = std::max(pending_[pendingCount_ - 1].to, to);
        return;
    }
    if (pendingCount_ == kRanges) {
        // Catch-up runs long enough to queue this many minutes: the newest
        // minute takes the place of the one before it, which has passed
        // and is missed.
        Range& last = pending_[pendingCount_ - 1];
        addMissed(last.from, last.to);
        last = {from, to, caught};
        return;
    }
    pending_[pendingCount_++] = {from, to, caught};
}

void ServedMinutes::addMissed(int64_t from, int64_t to) {
    if (from > to) {
        return;
    }
    if (missedCount_ > 0 && missed_[missedCount_ - 1].to + 1 >= from) {
        missed_[missedCount_ - 1].to = std::max(missed_[missedCount_ - 1].to, to);
        return;
    }
    if (missedCount_ == kRanges) {
        // Between the ranges lie only minutes served or without a task.
        missed_[missedCount_ - 1].to = to;
        return;
    }
    missed_[missedCount_++] = {from, to, false};
}

void ServedMinutes::dropFirstRange() {
    std::move(pending_.begin() + 1, pending_.begin() + static_cast<std::ptrdiff_t>(pendingCount_),
              pending_.begin());
    --pendingCount_;
}

void ServedMinutes::markServed() {
    if (pendingCount_ == 0) {
        return;
    }
    Range& range = pending_[0];
    recordServed(range.from);
    if (++range.from > range.to) {
        dropFirstRange();
    }
}

bool ServedMinutes::servedToday(int32_t minuteOfDay) const {
    if (minuteOfDay < 0 || minuteOfDay >= 1440) {
        return false;
    }
    const int64_t today = floorDivide(floorDivide(lastLocalMs_, kMinuteMs), 1440);
    return servedOn(today * 1440 + minuteOfDay);
}

} // namespace qv
