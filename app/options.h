#pragma once
// The command line into Settings.

#include "platform/platform.h"

namespace qv {

struct Settings;
class ProgramExit;

// May end the program: help, a missing script file, a bad logoff time.
void parseOptions(platform::Platform& platform, Settings& settings, ProgramExit& exit);

} // namespace qv
