#pragma once
// The system clock, the cooperative timer tick and the wait points: the tick
// routine runs only from idle(), waitMilliseconds() and waitKey(), never
// beside the main line's screen output; the main wait, on the terminal and
// the script's change notices at once, is here too.

#include <cstdint>
#include <ctime>
#include <memory>

#include "platform/platform.h"

namespace qv::posix {

class FileWatch;
class Keyboard;
class Terminal;

// Ticks since midnight at a millisecond of the day (1,193,180 / 65,536 a
// second).
uint32_t ticksAtMs(uint32_t msOfDay);
// localtime_r's answer, the zone's rules looked up once a local minute.
tm localTimeOf(time_t second);
// Seconds since midnight as the tick count gives them (they change up to a
// tick after the clock's).
uint32_t tickSecondsAtMs(uint32_t msOfDay);
// How long an idle wait that starts at usOfDay (microseconds since midnight)
// may last, at least 1 us: until the tick count's next second (the live
// fields) or, before a minute at which a command is expected, the clock's
// next minute, whichever comes first. A wait for the minute ends
// finalStretchUs early: the kernel lets a wait run late by 0.1 % of its
// length, so the last milliseconds are a wait of their own, late by
// microseconds only, and the terminal's hand-over (the screen left, the
// terminal cleared, each write given its pause) is done in them, before the
// minute instead of after it.
constexpr int64_t kHandOverLeadUs = 10000;
// As finalStretchUs: the minute does not end the wait; the live fields'
// second, up to a tick after it, does, and its poll serves the minute (the
// logoff time, a task that came due unexpected).
constexpr int64_t kMinutePassedOver = -1;
int64_t idleWaitUs(uint64_t usOfDay, int64_t finalStretchUs);

class Clock {
  public:
    Clock(Terminal& terminal, Keyboard& keyboard, FileWatch& watch, platform::Video& video)
        : terminal_(terminal), keyboard_(keyboard), watch_(watch), video_(video) {}

    platform::TickRoutine tickVector() const {
        return vector_ ? *vector_ : platform::TickRoutine();
    }
    // Shared, so that each tick holds it with no copy of the routine.
    void setTickVector(platform::TickRoutine routine) {
        vector_ = routine ? std::make_shared<const platform::TickRoutine>(std::move(routine))
                          : nullptr;
    }
    uint32_t tickCount();
    platform::TimeOfDay timeOfDay();
    platform::Date date();
    platform::ClockReading readClock();
    void waitMilliseconds(uint32_t milliseconds);
    void idle();
    void expectCommandAt(int32_t minuteOfDay) { expectedMinute_ = minuteOfDay; }
    platform::KeyStroke waitKey();
    // The main wait: up to the time (in microseconds: the last wait before a
    // minute is short) for a key, a signal or a notice of the watch, which
    // it takes.
    void waitForInput(int64_t timeoutUs);

  private:
    // Runs the tick routine once when a tick came due since the last run;
    // true when it changed the screen.
    bool runDueTick();
    // In the last stretch before an expected command's minute: hands the
    // terminal over once. False when that minute came meanwhile.
    bool prepareHandOver(uint64_t usOfDay);
    // Within the last stretch before the minute of an expected command.
    bool inHandOverLead(uint64_t usOfDay) const;

    Terminal& terminal_;
    Keyboard& keyboard_;
    FileWatch& watch_;
    platform::Video& video_;
    std::shared_ptr<const platform::TickRoutine> vector_;
    uint32_t lastTick_ = 0xFFFFFFFF; // no tick count has this value
    int32_t expectedMinute_ = -1;    // of the day, or -1
    int64_t preparedFor_ = -1;       // the minute whose hand-over was done
};

} // namespace qv::posix
