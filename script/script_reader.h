#pragma once
// Reads the script file into the task list. The rules give the tasks and the
// faults found; the start stops at the first fault, the reading again and
// the check run decide for themselves.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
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
    LimitTwice,   // a second LIMIT line
    OnFailTwice,  // a second ONFAIL line
};

struct ScriptFault {
    ScriptFaultKind kind = ScriptFaultKind::CannotOpen;
    std::size_t line = 0; // from 1; 0 for a fault of the whole file
};

// What one reading gave: the first fault and how many were found; none
// when the file read well. Each fault in the order found goes to the
// reading's fault sink, when it has one.
struct ScriptReading {
    ScriptFault first;
    std::size_t faults = 0;
    bool good() const { return faults == 0; }
};
using FaultSink = std::function<void(const ScriptFault&)>;

// The fault's message. ending: as the fatal stop words it, with the
// "Program abort !!!" of the faults that have one.
std::string scriptFaultMessage(const ScriptFault& fault, const std::string& scriptName,
                               bool ending);

// A script's text, a line at a time, from a file read in blocks: the memory
// it takes is the same for a file or a line of any length. A byte-order mark
// at the start is skipped; the first byte beyond ASCII decides whether the
// text is UTF-8 (the whole of it well-formed), by reading on to its end once.
class ScriptText {
  public:
    explicit ScriptText(platform::FileReader& file);
    ScriptText(const ScriptText&) = delete;
    ScriptText& operator=(const ScriptText&) = delete;

    // The next line without its line end, valid until the next call; false
    // at the end of the text (a Ctrl-Z ends it too) or when the file could
    // not be read on. A line too long for any task is kept short, in a form
    // the rules of the task lines read alike.
    bool readLine(std::string_view& line);
    bool utf8() const { return utf8_; }
    // Whether the file could not be read to the end of the text.
    bool failed() const { return failed_; }
    // The bytes of the file taken so far.
    uint64_t position() const { return offset_ + begin_; }

  private:
    // readLine where the line is not simply whole in the block.
    bool readPieces(std::string_view& line);
    bool fill();
    void decideEncoding(uint64_t from);

    platform::FileReader& file_;
    std::vector<char> block_;
    uint64_t offset_ = 0; // of the block's first byte in the file
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t ctrlZ_ = 0;       // the block's first Ctrl-Z, or end_
    std::size_t beyondAscii_ = 0; // its first byte beyond ASCII before that, or ctrlZ_
    std::string long_;            // a line that a block does not hold whole
    bool failed_ = false;
    bool decided_ = false;
    bool utf8_ = false;
};

// A script held in memory, read as a file is.
class ScriptBytes final : public platform::FileReader {
  public:
    explicit ScriptBytes(std::string_view bytes) : bytes_(bytes) {}
    int64_t readAt(uint64_t offset, char* buffer, std::size_t size) override;

  private:
    std::string_view bytes_;
};

// The task lines of the text into tasks, sorted when no fault was found.
// firstFaultEnds: the first faulty line ends the reading, as at the start;
// otherwise every faulty line is reported and the good ones are kept.
ScriptReading parseScript(platform::FileReader& file, bool firstFaultEnds, TaskList& tasks,
                          const FaultSink& onFault = {});
ScriptReading parseScript(const std::string& bytes, bool firstFaultEnds, TaskList& tasks,
                          const FaultSink& onFault = {});

// The same fault in the 41 cells of the status line: shorter words where
// the full text would not keep its line number whole.
std::string scriptFaultStatus(const ScriptFault& fault, const std::string& scriptName);

// The file named by scriptName, read and parsed. identity, when given, is
// the file's as it was just before it was read (so that a change after the
// reading is noticed); it is cleared when the file cannot be looked at.
ScriptReading loadScript(platform::Platform& platform, const std::string& scriptName,
                         bool firstFaultEnds, TaskList& tasks,
                         platform::FileIdentity* identity = nullptr, const FaultSink& onFault = {});

// The start: announces the reading on the console and stops the program
// through the fatal stop at the first fault.
void readScript(platform::Platform& platform, const Settings& settings, Console& console,
                ProgramEnd& end, TaskList& tasks, platform::FileIdentity* identity = nullptr);
// The same for a script loaded (firstFaultEnds) before the screen was set up:
// the console shows what readScript would have shown.
void reportScriptReading(const Settings& settings, Console& console, ProgramEnd& end,
                         const ScriptReading& reading);

} // namespace qv
