#pragma once
// Whoever can write the script decides what the scheduler runs, as root when
// it runs as root. Such a script is told about, never refused: on a FAT
// medium every file is writable by everyone and must still run.

#include <string>

#include "platform/platform.h"

namespace qv {

// Whether the program runs as the administrator and another user can change
// the script or put another in its place.
bool scriptOpenToOthers(platform::Platform& platform, const std::string& scriptName);

// The check run's warning on standard error, with its line end.
std::string scriptOpenWarning(const std::string& scriptName);
// The running scheduler's line in the 41 cells of the status line.
std::string scriptOpenStatus(const std::string& scriptName);

} // namespace qv
