#pragma once
// Runs one task's command: LOGOFF and SWAP, log lines, fields, status text.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace qv {

struct Settings;
struct SchedulerWords;
class TextScreen;
class LiveFields;
class ScreenSaver;
class PickList;
class LogBook;
class CommandLauncher;

// The command that ends the scheduler instead of running: LOGOFF in front,
// in any case.
bool isLogoffCommand(const std::string& command);

class TaskRunner {
  public:
    TaskRunner(platform::Platform& platform, const Settings& settings, SchedulerWords& words,
               TextScreen& screen, LiveFields& fields, ScreenSaver& saver, PickList& pickList,
               LogBook& logBook, CommandLauncher& launcher);

    // 1 when the command ran, 0 when it is LOGOFF. The command runs and is
    // logged as given; the status line shows the shown text, the command in
    // code page 437 (the two differ for a script in UTF-8).
    uint16_t runCommand(const std::string& command, const std::string& shown);
    uint16_t runCommand(const std::string& command) { return runCommand(command, command); }
    uint16_t runTask(const std::string& command);

  private:
    platform::Platform& platform_;
    const Settings& settings_;
    SchedulerWords& words_;
    TextScreen& screen_;
    LiveFields& fields_;
    ScreenSaver& saver_;
    PickList& pickList_;
    LogBook& logBook_;
    CommandLauncher& launcher_;
};

} // namespace qv
