// The clock, the tick and the waits: local time and the PC's tick count from
// the system clock, and every wait of the scheduler.
#include "platform/posix/clock.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <poll.h>
#include <sys/time.h>

#include "platform/posix/file_watch.h"
#include "platform/posix/keyboard.h"
#include "platform/posix/terminal.h"

namespace qv::posix {

namespace {

// 1,193,180 / 65,536 ticks a second: 1,193,180 ticks in 65,536,000 ms.
constexpr uint64_t kTicksPerPeriod = 1193180;
constexpr uint64_t kMsPerPeriod = 65536000;
constexpr uint32_t kLongestStepMs = 55; // about one tick
constexpr uint64_t kLastTickOfDay = 1573039;

struct LocalNow {
    tm local{};
    uint32_t msOfDay = 0;
    uint64_t usOfDay = 0;
    uint8_t hundredths = 0;
};

} // namespace

// Within the local minute of the second asked for last, a later second is
// that time and the seconds between: zones change their offset at the start
// of a local minute, and the zone's rules are then looked up once a minute,
// not at every poll.
tm localTimeOf(time_t second) {
    static time_t lastSecond = 0;
    static tm last{};
    static bool known = false;
    if (known && second >= lastSecond && second - lastSecond <= 59 - last.tm_sec) {
        tm local = last;
        local.tm_sec += static_cast<int>(second - lastSecond);
        return local;
    }
    localtime_r(&second, &last);
    lastSecond = second;
    known = true;
    return last;
}

namespace {

LocalNow localNow() {
    timeval now{};
    gettimeofday(&now, nullptr);
    LocalNow result;
    result.local = localTimeOf(now.tv_sec);
    const uint32_t second =
        (static_cast<uint32_t>(result.local.tm_hour) * 60 + result.local.tm_min) * 60 +
        std::min(result.local.tm_sec, 59);
    result.usOfDay = uint64_t{second} * 1000000 + static_cast<uint64_t>(now.tv_usec);
    result.msOfDay = static_cast<uint32_t>(result.usOfDay / 1000);
    result.hundredths = static_cast<uint8_t>(now.tv_usec / 10000);
    return result;
}

// A leap second (tm_sec 60) reads as the second before it.
platform::TimeOfDay timeOf(const LocalNow& now) {
    return {static_cast<uint8_t>(now.local.tm_hour), static_cast<uint8_t>(now.local.tm_min),
            static_cast<uint8_t>(std::min(now.local.tm_sec, 59)), now.hundredths};
}

platform::Date dateOf(const LocalNow& now) {
    return {static_cast<uint16_t>(now.local.tm_year + 1900),
            static_cast<uint8_t>(now.local.tm_mon + 1), static_cast<uint8_t>(now.local.tm_mday)};
}

constexpr uint64_t kUsPerMinute = 60000000;

// The minute of the day that the clock reaches next.
int32_t nextMinuteOfDay(uint64_t usOfDay) {
    return static_cast<int32_t>((usOfDay / kUsPerMinute + 1) % 1440);
}

void sleepMs(uint32_t milliseconds) {
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

} // namespace

uint32_t ticksAtMs(uint32_t msOfDay) {
    // The day's last 8 ms would give 1,573,040, the count at which the PC's
    // timer starts the next day at 0; the count of a day ends one below.
    const uint64_t ticks = msOfDay * kTicksPerPeriod / kMsPerPeriod;
    return static_cast<uint32_t>(std::min<uint64_t>(ticks, kLastTickOfDay));
}

uint32_t tickSecondsAtMs(uint32_t msOfDay) {
    return static_cast<uint32_t>(uint64_t{ticksAtMs(msOfDay)} * 65536 / kTicksPerPeriod);
}

int64_t idleWaitUs(uint64_t usOfDay, int64_t finalStretchUs) {
    const uint64_t minute = (usOfDay / kUsPerMinute + 1) * kUsPerMinute;
    // The seconds the live fields derive from the tick count change up to a
    // tick after the clock's: at the first millisecond of their first tick.
    // After the day's last tick second only the midnight is left.
    const uint32_t msOfDay = static_cast<uint32_t>(usOfDay / 1000);
    const uint64_t nextSecond = uint64_t{tickSecondsAtMs(msOfDay)} + 1;
    const uint64_t firstTick = (nextSecond * kTicksPerPeriod + 65535) / 65536;
    if (firstTick <= kLastTickOfDay) {
        const uint64_t tickStartMs =
            (firstTick * kMsPerPeriod + kTicksPerPeriod - 1) / kTicksPerPeriod;
        if (tickStartMs * 1000 < minute || finalStretchUs == kMinutePassedOver) {
            return std::max<int64_t>(1, static_cast<int64_t>(tickStartMs * 1000 - usOfDay));
        }
    }
    const auto left = static_cast<int64_t>(minute - usOfDay);
    return finalStretchUs >= 0 && left > finalStretchUs ? left - finalStretchUs : left;
}

platform::TimeOfDay Clock::timeOfDay() {
    return timeOf(localNow());
}

platform::Date Clock::date() {
    return dateOf(localNow());
}

platform::ClockReading Clock::readClock() {
    const LocalNow now = localNow();
    timespec monotonic{};
    clock_gettime(CLOCK_MONOTONIC, &monotonic);
    platform::ClockReading reading;
    reading.date = dateOf(now);
    reading.time = timeOf(now);
    reading.monotonicMs =
        static_cast<int64_t>(monotonic.tv_sec) * 1000 + monotonic.tv_nsec / 1000000;
    return reading;
}

uint32_t Clock::tickCount() {
    return ticksAtMs(localNow().msOfDay);
}

bool Clock::runDueTick() {
    const uint32_t now = tickCount();
    if (now == lastTick_) {
        return false;
    }
    lastTick_ = now;
    if (!vector_) {
        return false;
    }
    // Most ticks paint nothing; only a painted screen needs presenting.
    const uint32_t before = video_.version();
    // Held for the call: the routine may set the vector.
    const std::shared_ptr<const platform::TickRoutine> routine = vector_;
    (*routine)();
    return video_.version() != before;
}

void Clock::waitMilliseconds(uint32_t milliseconds) {
    terminal_.present(video_);
    // In steps of about a tick, so that a long wait keeps the clock going.
    while (milliseconds > 0) {
        const uint32_t step = std::min(milliseconds, kLongestStepMs);
        sleepMs(step);
        milliseconds -= step;
        if (runDueTick()) {
            terminal_.present(video_);
        }
    }
}

bool Clock::prepareHandOver(uint64_t usOfDay) {
    const auto minute = static_cast<int64_t>(usOfDay / kUsPerMinute);
    if (preparedFor_ == minute + 1) {
        return true; // done once; a key may have taken the screen back since
    }
    preparedFor_ = minute + 1;
    terminal_.prepareHandOver();
    return static_cast<int64_t>(localNow().usOfDay / kUsPerMinute) == minute;
}

bool Clock::inHandOverLead(uint64_t usOfDay) const {
    return expectedMinute_ == nextMinuteOfDay(usOfDay) &&
           kUsPerMinute - usOfDay % kUsPerMinute <= static_cast<uint64_t>(kHandOverLeadUs);
}

void Clock::idle() {
    if (terminal_.handOverPrepared() && !inHandOverLead(localNow().usOfDay)) {
        terminal_.cancelHandOver(); // its minute came, and no command with it
    }
    terminal_.present(video_);
    LocalNow now = localNow();
    if (ticksAtMs(now.msOfDay) != lastTick_) {
        // A tick came due while the main line worked: serve it, do not wait.
        // What it painted is presented by the next wait point.
        runDueTick();
        return;
    }
    if (keyboard_.ready()) {
        return;
    }
    // Until the live fields' second or a due task's minute, not the next
    // tick: the tick routine counts and paints only when its second changes,
    // and it runs then once for all the ticks that came due. One wake-up a
    // second serves both; waking for every tick would cost 18.
    const int settle = keyboard_.settleInMs();
    const bool expected = settle < 0 && expectedMinute_ == nextMinuteOfDay(now.usOfDay);
    if (!expected || !inHandOverLead(now.usOfDay)) {
        preparedFor_ = -1;
    } else if (!prepareHandOver(now.usOfDay)) {
        return; // the minute came while the terminal was handed over
    } else {
        now = localNow();
    }
    // A minute without an expected command needs no wake-up of its own: the
    // live fields' second follows it within a tick, and its poll serves it.
    int64_t timeout = idleWaitUs(now.usOfDay, expected ? kHandOverLeadUs : kMinutePassedOver);
    if (settle >= 0) {
        timeout = std::min<int64_t>(timeout, int64_t{settle} * 1000);
    }
    // Woken early by a key or a signal (a resize): either way the caller
    // polls the keyboard next.
    waitForInput(timeout);
    // What the tick painted is presented at the start of the next wait,
    // after the caller's poll: a command that poll starts at its minute
    // finds the terminal as its hand-over left it.
    runDueTick();
}

void Clock::waitForInput(int64_t timeoutUs) {
    pollfd input[2] = {{0, POLLIN, 0}, {watch_.descriptor(), POLLIN, 0}};
    const timespec wait{static_cast<time_t>(timeoutUs / 1000000),
                        static_cast<long>(timeoutUs % 1000000) * 1000L};
    keyboard_.startWait();
    const int ready = ::ppoll(input, input[1].fd >= 0 ? 2 : 1, &wait, nullptr);
    if (ready > 0 && input[1].revents != 0) {
        watch_.takeNotices();
    }
    keyboard_.endWait(ready, input[0].revents);
}

platform::KeyStroke Clock::waitKey() {
    platform::KeyStroke key;
    while (!keyboard_.poll(key)) {
        keyboard_.dropMouse(); // a wait for a key takes none
        idle();
    }
    return key;
}

} // namespace qv::posix
