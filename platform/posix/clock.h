#pragma once
// The system clock, the timer tick and the wait points.

#include <cstdint>

#include "platform/platform.h"

namespace qv::posix {

class Terminal;
class Keyboard;

class Clock {
  public:
    Clock(Terminal& terminal, Keyboard& keyboard, platform::Video& video)
        : terminal_(terminal), keyboard_(keyboard), video_(video) {}

    platform::TickRoutine tickVector() const { return vector_; }
    void setTickVector(platform::TickRoutine routine) { vector_ = std::move(routine); }
    uint32_t tickCount();
    platform::TimeOfDay timeOfDay();
    platform::Date date();
    void waitMilliseconds(uint32_t milliseconds);
    void idle();
    platform::KeyStroke waitKey();

  private:
    Terminal& terminal_;
    Keyboard& keyboard_;
    platform::Video& video_;
    platform::TickRoutine vector_;
};

} // namespace qv::posix
