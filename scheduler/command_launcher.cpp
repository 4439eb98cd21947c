// One command through the interpreter, with the scheduler's screen and
// directory saved around it.
#include "scheduler/command_launcher.h"

#include "foundation/program_end.h"
#include "foundation/text.h"
#include "screen/screen_saver.h"

namespace qv {

namespace {
// "ö" is 94h in code page 437; the platform translates on the way out.
const std::string kDirectoryMessage =
    "Verzeichniswechsel in das Startverzeichnis nicht m\x94glich ...";

// In single quotes, each ' written as '\''.
std::string quotedForShell(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

} // namespace

bool isClearCommand(const std::string& command) {
    const std::size_t first = command.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return false;
    }
    const std::size_t last = command.find_last_not_of(" \t");
    return upperCase(command.substr(first, last - first + 1)) == "CLS";
}

CommandLauncher::CommandLauncher(platform::Platform& platform, ScreenSaver& saver, ProgramEnd& exit)
    : platform_(platform), saver_(saver), exit_(exit) {}

std::string CommandLauncher::commandLine(const std::string& command) {
    if (command.find("BAT") != std::string::npos) {
        // "sh -cX" would not work: the switch stands as its own word. The
        // command is one argument of the nested interpreter, or it would run
        // only its first word.
        return platform_.interpreter() + " " + platform_.interpreterSwitch() + " " +
               quotedForShell(command);
    }
    if (command.empty()) {
        return platform_.interpreter();
    }
    return command;
}

uint16_t CommandLauncher::launchCommand(const std::string& command, uint16_t swap) {
    const std::string start = platform_.currentDirectory();
    const std::string line = commandLine(command);
    saver_.saveScreen();
    clearScreen();
    // The interpreter's own clearing is the platform's: one clearing more
    // would only push a blank screen into the scrollback.
    if (!isClearCommand(command)) {
        executeCommandLine(line, swap);
    }
    restoreStartDirectory(start);
    saver_.restoreScreen();
    return exitStatus_;
}

void CommandLauncher::restoreStartDirectory(const std::string& start) {
    if (start.empty()) {
        return; // started where no path could be read: nothing to go back to
    }
    // A child cannot change our working directory, but it can remove or
    // rename it; entering the start path again tells whether it still exists.
    if (platform_.changeDirectory(start)) {
        return;
    }
    platform_.tone(200, 40);
    // Below the command's output, on the terminal the command left behind.
    platform_.closeScreen();
    platform_.writeErrorStream("\n" + kDirectoryMessage + "\n");
    exit_.endProgram(1);
}

void CommandLauncher::clearScreen() {
    platform_.clearScreen();
    exitStatus_ = 0;
}

void CommandLauncher::executeCommandLine(const std::string& line, uint16_t swap) {
    // A swapped run is a plain run here: nothing needs memory given up.
    (void)swap;
    exitStatus_ = 0;
    const platform::RunResult result = platform_.runInterpreter(line);
    if (!result.started) {
        exit_.runtimeError(static_cast<uint16_t>(result.errorCode));
    }
    exitStatus_ = static_cast<uint16_t>(256 * result.type + result.code);
}

} // namespace qv
