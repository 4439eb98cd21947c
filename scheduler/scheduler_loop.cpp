#include "scheduler/scheduler_loop.h"
namespace qv {
void runScheduler(platform::Platform&, const TaskList&, PickList&, TickHandler&, TaskRunner&, LogBook&) {}
} // namespace qv
