#pragma once
// Reads the script file into the task list. The rules give the tasks and the
// faults found; the start stops at the first fault, the reading again and
// the check run decide for themselves.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qv {

struct Settings;
class TaskList;
class Console;
class ProgramEnd;

enum class ScriptFaultKind {
    CannotOpen, // the file cannot be opened or read
    WrongTime,
    NoCommand,
    TooLong,
    ZeroByte,
    NoTasks,      // no task line in the whole file
    TooManyTasks, // more task lines than the list can count
};

struct ScriptFault {
    ScriptFaultKind kind = ScriptFaultKind::CannotOpen;
    std::size_t line = 0; // from 1; 0 for a fault of the whole file
};

// What one reading gave: the faults in the order found, none when the file
// read well.
struct ScriptReading {
    std::vector<ScriptFault> faults;
    bool good() const { return faults.empty(); }
};

// The fault's message. ending: as the fatal stop words it, with the
// "Program abort !!!" of the faults that have one.
std::string scriptFaultMessage(const ScriptFault& fault, const std::string& scriptName,
                               bool ending);

// The task lines of the bytes into tasks, sorted when no fault was found.
// firstFaultEnds: the first faulty line ends the reading, as at the start;
// otherwise every faulty line is reported and the good ones are kept.
ScriptReading parseScript(const std::string& bytes, bool firstFaultEnds, TaskList& tasks);

// The same fault in the 41 cells of the status line: shorter words where
// the full text would not keep its line number whole.
std::string scriptFaultStatus(const ScriptFault& fault, const std::string& scriptName);

// The file named by scriptName, read and parsed. identity, when given, is
// the file's as it was just before it was read (so that a change after the
// reading is noticed); it is cleared when the file cannot be looked at.
ScriptReading loadScript(platform::Platform& platform, const std::string& scriptName,
                         bool firstFaultEnds, TaskList& tasks,
                         platform::FileIdentity* identity = nullptr);

// The start: announces the reading on the console and stops the program
// through the fatal stop at the first fault.
void readScript(platform::Platform& platform, const Settings& settings, Console& console,
                ProgramEnd& end, TaskList& tasks, platform::FileIdentity* identity = nullptr);

// The next line of the bytes from the position on, without its line end;
// false at the end of the text (a Ctrl-Z ends it too).
bool readLine(const std::string& bytes, std::size_t& position, std::string& line);

} // namespace qv
