#pragma once
// The check run: the script read with the reader's rules and reported,
// without a screen, a command or a log book.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace qv {

struct Settings;
class TaskList;

// The script read for a report that runs nothing (CHECK, PLAN, the exports):
// a warning where others can write it and each faulty line's message on
// standard error; the good tasks in the scheduler's order. True when it read
// without a fault.
bool readForReport(platform::Platform& platform, const Settings& settings, TaskList& tasks);
// A task's command as written, for standard output in the locale's encoding:
// a UTF-8 script's as written, one in code page 437 converted where the
// locale is UTF-8.
std::string commandForOutput(const TaskList& tasks, uint16_t i, bool utf8);

// Every faulty line's message on standard error, then the tasks in the
// scheduler's order on standard output, each marked where the clock will
// not run it or where it ends the scheduler. 0 when the script read without
// a fault, else 1.
uint16_t runCheck(platform::Platform& platform, const Settings& settings);

} // namespace qv
