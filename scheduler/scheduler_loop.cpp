#include "scheduler/scheduler_loop.h"

#include "foundation/time_text.h"
#include "logbook/log_book.h"
#include "scheduler/script_watcher.h"
#include "scheduler/task_runner.h"
#include "scheduler/tick_handler.h"
#include "screen/pick_list.h"
#include "screen/screen_geometry.h"
#include "script/task_list.h"

namespace qv {

void runScheduler(platform::Platform& platform, const TaskList& tasks, PickList& pickList,
                  TickHandler& tickHandler, TaskRunner& runner, LogBook& logBook,
                  ScriptWatcher* watcher) {
    logBook.appendLogLine(currentTimeText(platform) + " Start des Task Managers");
    pickList.setPendingKey(0);
    // The list answers the mouse while it is on the screen.
    platform.reportMouse(true);
    const PickCallback callback = [&tickHandler, &pickList,
                                   watcher](uint16_t item, uint16_t position, uint16_t barRow) {
        const uint16_t code = tickHandler(item, position, barRow);
        if (code != 0 || watcher == nullptr) {
            return code;
        }
        // A replaced list ends the pick-list, which is then started over it.
        const uint16_t answer = watcher->onPoll(item, barRow, pickList.polledKey() != 0);
        if (answer != 0) {
            tickHandler.listChanged();
        }
        return answer;
    };
    while (pickList.getPendingKey() != keys::kEsc) {
        const ListStart start = watcher != nullptr ? watcher->takeListStart() : ListStart();
        const geometry::Area& window = geometry::kListWindow;
        const uint16_t chosen =
            pickList.runPickList(&tasks, window.top, window.left, window.bottom, window.right, 0, 0,
                                 callback, 1, start.row, start.item);
        if (chosen == 0) {
            continue;
        }
        if (runner.runCommand(tasks.writtenCommand(chosen),
                              TaskList::commandOf(tasks.entryRef(chosen))) != 1) {
            pickList.setPendingKey(keys::kEsc);
        }
    }
    platform.reportMouse(false);
    platform.expectCommandAt(-1);
    logBook.appendLogLine(currentTimeText(platform) + " Shutdown des Task Managers");
    logBook.appendLogLine("");
}

} // namespace qv
