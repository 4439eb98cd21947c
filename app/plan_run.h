#pragma once
// PLAN: the next runs the clock will make, printed one a line, without a
// screen, a command or a log book.

#include <cstdint>

#include "platform/platform.h"

namespace qv {

struct Settings;

// "2027-01-04 Mo 07:30 backup.sh" a run, then "... LOGOFF" where the
// scheduler ends first; faults as CHECK reports them. 0 when the script read
// without a fault, else 1.
uint16_t runPlan(platform::Platform& platform, const Settings& settings);

} // namespace qv
