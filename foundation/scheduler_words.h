#pragma once
// The words that the clock's scheduling, the task runner and the screen
// share: the minute last served and whether the saver blanks the screen.

#include <cstdint>
#include <string>

namespace qv {

struct SchedulerWords {
    std::string servedMinute = "     "; // HH:MM of the last task the clock started
    uint16_t saverActive = 0;           // 1 while the screen saver shows the blank screen
};

} // namespace qv
