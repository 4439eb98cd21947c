#pragma once
// The scheduler's life from start to end.

#include "platform/platform.h"

namespace qv {

// Never returns: every way out ends the process through the platform.
[[noreturn]] void runMainSequence(platform::Platform& platform);

} // namespace qv
