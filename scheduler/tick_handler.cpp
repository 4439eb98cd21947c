#include "scheduler/tick_handler.h"
namespace qv {
TickHandler::TickHandler(platform::Platform& platform, const Settings& settings, SchedulerWords& words,
                         const TaskList& tasks, LiveFields& fields, ScreenSaver& saver, PickList& pickList,
                         TaskRunner& runner)
    : platform_(platform), settings_(settings), words_(words), tasks_(tasks), fields_(fields), saver_(saver),
      pickList_(pickList), runner_(runner) {}
uint16_t TickHandler::operator()(uint16_t, uint16_t, uint16_t) { return 5; }
int16_t TickHandler::findDueTask(const std::string&) const { return -1; }
} // namespace qv
