#pragma once
// The scheduler's life from start to end.

#include "platform/platform.h"

namespace qv {

struct Core;

// Never returns: every way out ends the process through the platform.
[[noreturn]] void runMainSequence(platform::Platform& platform);
// The same over units already wired, for tests that need a fresh set each.
[[noreturn]] void runMainSequence(Core& core);

} // namespace qv
