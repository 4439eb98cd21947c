#include "scheduler/scheduler_loop.h"

#include "foundation/time_text.h"
#include "logbook/log_book.h"
#include "scheduler/task_runner.h"
#include "scheduler/tick_handler.h"
#include "screen/pick_list.h"
#include "script/task_list.h"

namespace qv {

void runScheduler(platform::Platform& platform, const TaskList& tasks, PickList& pickList,
                  TickHandler& tickHandler, TaskRunner& runner, LogBook& logBook) {
    logBook.appendLogLine(currentTimeText(platform) + " Start des Task Managers");
    pickList.setPendingKey(0);
    const PickCallback callback = [&tickHandler](uint16_t item, uint16_t position,
                                                 uint16_t barRow) {
        return tickHandler(item, position, barRow);
    };
    while (pickList.getPendingKey() != keys::kEsc) {
        // The task-list box's inside: rows 4-17, columns 3-43.
        const uint16_t chosen = pickList.runPickList(&tasks, 4, 3, 17, 43, 0, 0, callback, 1, 0, 0);
        if (chosen == 0) {
            continue;
        }
        const std::string entry = tasks.entryAt(chosen);
        const std::string command = entry.size() > 9 ? entry.substr(9, 35) : std::string();
        if (runner.runCommand(tasks.writtenCommand(chosen), command) != 1) {
            pickList.setPendingKey(keys::kEsc);
        }
    }
    logBook.appendLogLine(currentTimeText(platform) + " Shutdown des Task Managers");
    logBook.appendLogLine("");
}

} // namespace qv
