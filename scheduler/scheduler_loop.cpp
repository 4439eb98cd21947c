#include "scheduler/scheduler_loop.h"
namespace qv {
// Placeholder until the loop lands: keeps the drawn screen up until a key.
void runScheduler(platform::Platform& platform, const TaskList&, PickList&, TickHandler&, TaskRunner&, LogBook&) {
    platform.waitKey();
}
} // namespace qv
