#include "scheduler/task_runner.h"
namespace qv {
TaskRunner::TaskRunner(platform::Platform& platform, const Settings& settings, SchedulerWords& words,
                       TextScreen& screen, LiveFields& fields, ScreenSaver& saver, PickList& pickList,
                       LogBook& logBook, CommandLauncher& launcher)
    : platform_(platform), settings_(settings), words_(words), screen_(screen), fields_(fields), saver_(saver),
      pickList_(pickList), logBook_(logBook), launcher_(launcher) {}
uint16_t TaskRunner::runCommand(const std::string&) { return 1; }
uint16_t TaskRunner::runTask(const std::string&) { return 0; }
} // namespace qv
