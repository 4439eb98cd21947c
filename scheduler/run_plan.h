#pragma once
// The next runs the clock will make, worked out ahead by the rule the tick
// handler follows, for a scheduler started now: its own room, since it
// drives that rule through a clock of its own instead of the waits.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace qv {

struct Settings;
class TaskList;

struct PlannedRun {
    platform::ClockReading at; // the reading at which the clock starts it
    uint16_t task = 0;         // from 1; 0 where the logoff time ends the scheduler
    bool ends = false;         // the scheduler ends there (a LOGOFF task, the logoff time)
};

// Up to count runs, in the order the clock makes them, the last one an end
// where the scheduler ends first. Commands are taken to last no time, and
// the system clock not to be set meanwhile; the zone's changes of offset are
// met as the scheduler meets them, at the first poll after one.
std::vector<PlannedRun> planRuns(platform::Platform& platform, const Settings& settings,
                                 const TaskList& tasks, std::size_t count);

} // namespace qv
