#pragma once
// One scheduler a script: a second one started on a script that one already
// runs ends before it touches the terminal, and the first goes on.

#include <string>

#include "platform/platform.h"

namespace qv {

struct Settings;
class ProgramEnd;

// The message of the scheduler turned away (holder 0: its number unknown).
std::string alreadyRunMessage(const std::string& shownScriptName, uint32_t holder);

// Takes the script's lock for the rest of the process, or ends the program
// with the message and status 1 when another process holds it. Where no
// lock can be had the scheduler still runs: the answer is then the notice
// for the status line, else empty.
std::string claimScript(platform::Platform& platform, const Settings& settings, ProgramEnd& end);

} // namespace qv
