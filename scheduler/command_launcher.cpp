#include "scheduler/command_launcher.h"
namespace qv {
CommandLauncher::CommandLauncher(platform::Platform& platform, TextScreen& screen, ScreenSaver& saver, ProgramExit& exit)
    : platform_(platform), screen_(screen), saver_(saver), exit_(exit) {}
uint16_t CommandLauncher::launchCommand(const std::string&, uint16_t) { return 0; }
void CommandLauncher::executeCommandLine(const std::string&, uint16_t) {}
} // namespace qv
