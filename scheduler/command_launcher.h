#pragma once
// Runs a command line through the interpreter and puts the scheduler's
// directory and screen back afterwards.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace qv {

class ScreenSaver;
class ProgramEnd;

// CLS, in any case, with nothing but blanks and tabs around it: the
// platform's clearing, not a command.
bool isClearCommand(const std::string& command);

class CommandLauncher {
  public:
    CommandLauncher(platform::Platform& platform, ScreenSaver& saver, ProgramEnd& exit);

    // Clears the screen, then runs the command; a command CLS (any case) is
    // that clearing alone, with status 0.
    uint16_t launchCommand(const std::string& command, uint16_t swap);
    void executeCommandLine(const std::string& line, uint16_t swap);
    // The platform's clearing, with no process; its status is 0.
    void clearScreen();
    // 256 x termination type + return code of the last run; 0 when none ran.
    uint16_t exitStatus() const { return exitStatus_; }

  private:
    // The line the interpreter gets for the command.
    std::string commandLine(const std::string& command);
    // Ends the program with the directory message when the start is gone.
    void restoreStartDirectory(const std::string& start);

    platform::Platform& platform_;
    ScreenSaver& saver_;
    ProgramEnd& exit_;
    uint16_t exitStatus_ = 0;
};

} // namespace qv
