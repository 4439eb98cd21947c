#pragma once
// Reads the script file into the task list; any error is a fatal stop.

#include <cstddef>
#include <string>

#include "platform/platform.h"

namespace qv {

struct Settings;
class TaskList;
class Console;
class ProgramEnd;

void readScript(platform::Platform& platform, const Settings& settings, Console& console,
                ProgramEnd& end, TaskList& tasks);

// The next line of the bytes from the position on, without its line end;
// false at the end of the text (a Ctrl-Z ends it too).
bool readLine(const std::string& bytes, std::size_t& position, std::string& line);

} // namespace qv
