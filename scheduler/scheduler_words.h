#pragma once
// The words the scheduler's Parts share.

#include <cstdint>
#include <string>

namespace qv {

struct SchedulerWords {
    std::string servedMinute = "     "; // HH:MM of the last task the clock started
    uint16_t saverActive = 0;           // 1 while the screen saver shows the blank screen
};

} // namespace qv
