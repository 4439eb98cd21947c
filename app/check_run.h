#pragma once
// The check run: the script read with the reader's rules and reported,
// without a screen, a command or a log book.

#include <cstdint>

#include "platform/platform.h"

namespace qv {

struct Settings;

// Every faulty line's message on standard error, then the tasks in the
// scheduler's order on standard output, each marked where the clock will
// not run it or where it ends the scheduler. 0 when the script read without
// a fault, else 1.
uint16_t runCheck(platform::Platform& platform, const Settings& settings);

} // namespace qv
