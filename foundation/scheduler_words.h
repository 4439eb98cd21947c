#pragma once
// The words that the clock's scheduling, the task runner and the screen
// share: the minutes served and whether the saver blanks the screen.

#include <cstdint>

#include "foundation/served_minutes.h"

namespace qv {

struct SchedulerWords {
    // The minutes whose task the clock started, by day: the start records its
    // minute, afterwards only the tick handler changes it. Kept apart from the
    // task list, so that the list can change without a minute running twice.
    ServedMinutes servedMinute;
    uint16_t saverActive = 0; // 1 while the screen saver shows the blank screen
};

} // namespace qv
