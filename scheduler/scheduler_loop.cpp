// The loop of pick-list calls: the list or the history shown, a chosen
// row run, the end when asked.
#include "scheduler/scheduler_loop.h"

#include <algorithm>

#include "foundation/time_text.h"
#include "logbook/log_book.h"
#include "scheduler/run_history.h"
#include "scheduler/script_watcher.h"
#include "scheduler/task_runner.h"
#include "scheduler/tick_handler.h"
#include "screen/pick_list.h"
#include "screen/screen_geometry.h"
#include "screen/screen_layout.h"
#include "script/task_list.h"

namespace qv {

namespace {

using pickAnswer::kEndList;
using pickAnswer::kGoOn;

// Where the bar of a pick-list in the list window stands, as its callback
// is told, in the terms a pick-list starts from.
ListStart barAt(uint16_t item, uint16_t barRow) {
    const int row = barRow - geometry::kListWindow.top;
    return {static_cast<uint16_t>(row > 0 ? row : 0), item};
}

// The task list, or on Tab the history in its place; both are the one
// pick-list in the list window, over other rows.
class SchedulerLoop {
  public:
    SchedulerLoop(const TaskList& tasks, PickList& pickList, TickHandler& tickHandler,
                  TaskRunner& runner, ScreenLayout& layout, ScriptWatcher* watcher)
        : tasks_(tasks), pickList_(pickList), tickHandler_(tickHandler), runner_(runner),
          layout_(layout), watcher_(watcher) {}

    void run() {
        const PickCallback callback = [this](uint16_t item, uint16_t position, uint16_t barRow) {
            return onPoll(item, position, barRow);
        };
        while (pickList_.getPendingKey() != keys::kEsc) {
            if (history_) {
                showHistory(callback);
            } else {
                showTasks(callback);
            }
        }
    }

  private:
    uint16_t pick(const PickRows& rows, const PickCallback& callback, ListStart start) {
        const geometry::Area& window = geometry::kListWindow;
        return pickList_.runPickList(&rows, window.top, window.left, window.bottom, window.right,
                                     {.callback = callback,
                                      .callbackAlways = true,
                                      .initialRow = start.row,
                                      .initialItem = start.item});
    }

    void showTasks(const PickCallback& callback) {
        ListStart start = watcher_ != nullptr ? watcher_->takeListStart() : ListStart();
        if (returning_) {
            start = back_;
            returning_ = false;
        }
        const TaskRows rows(tasks_);
        const uint16_t chosen = pick(rows, callback, start);
        if (switching_) {
            switching_ = false;
            history_ = true;
            next_ = ListStart(); // each showing starts on the newest run
            layout_.showListView(true);
            return;
        }
        if (chosen != 0) {
            runChosen(tasks_.writtenCommand(chosen), TaskList::commandOf(tasks_.entryRef(chosen)),
                      RunKind::Hand);
        }
    }

    void showHistory(const PickCallback& callback) {
        const RunHistory& history = runner_.history();
        shownRuns_ = history.recorded();
        const ListStart start = next_;
        next_ = ListStart();
        const uint16_t chosen = pick(history, callback, start);
        if (switching_) {
            switching_ = false;
            history_ = false;
            returning_ = true;
            layout_.showListView(false);
            return;
        }
        // Rows drawn before a run that ended on the same poll stand one
        // further down now.
        const uint64_t index = chosen == 0 ? 0 : chosen + (history.recorded() - shownRuns_);
        if (index == 0 || index > history.size()) {
            return; // none, or the row of no run
        }
        // Copied: the run about to be recorded may take its place in the ring.
        const RunRecord again = history.newest(static_cast<std::size_t>(index));
        runChosen(again.command, std::string(again.shown()), RunKind::Again);
    }

    void runChosen(const std::string& command, const std::string& shown, RunKind kind) {
        if (runner_.runCommand(command, shown, kind) != 1) {
            pickList_.setPendingKey(keys::kEsc);
        }
    }

    uint16_t onPoll(uint16_t item, uint16_t position, uint16_t barRow) {
        const uint16_t key = pickList_.polledKey();
        if (history_ && key == keys::kEsc && pickList_.getPendingKey() == keys::kEsc) {
            // There Esc is the way back, not the end: to the tick handler it
            // is a key like Tab, which only wakes a blank screen.
            pickList_.setPendingKey(keys::kTab);
        }
        const uint16_t code = tickHandler_(item, position, barRow);
        if (code != kGoOn) {
            return code;
        }
        if (key == keys::kTab || (history_ && key == keys::kEsc)) {
            if (!history_) {
                back_ = barAt(item, barRow);
            }
            switching_ = true;
            return kEndList;
        }
        const uint64_t newRuns = runner_.history().recorded() - shownRuns_;
        if (history_ && newRuns != 0 && key == 0) {
            // Drawn again with the new runs on top, the bar on the run it marked.
            const ListStart bar = barAt(item, barRow);
            const uint64_t count = runner_.history().count();
            next_ = {bar.row, static_cast<uint16_t>(std::min<uint64_t>(bar.item + newRuns, count))};
            return kEndList;
        }
        if (watcher_ == nullptr) {
            return kGoOn;
        }
        // While the history shows, the task list's bar is where it was left.
        const ListStart list = history_ ? back_ : barAt(item, barRow);
        const uint16_t answer = watcher_->onPoll(
            list.item, static_cast<uint16_t>(geometry::kListWindow.top + list.row), key != 0);
        if (answer == kGoOn) {
            return kGoOn;
        }
        tickHandler_.listChanged();
        if (history_) {
            // The history stays; the replaced list shows on the way back.
            back_ = watcher_->takeListStart();
            return kGoOn;
        }
        // A replaced list ends the pick-list, which is then started over it.
        return answer;
    }

    const TaskList& tasks_;
    PickList& pickList_;
    TickHandler& tickHandler_;
    TaskRunner& runner_;
    ScreenLayout& layout_;
    ScriptWatcher* watcher_;
    bool history_ = false;   // the history shows, not the task list
    bool switching_ = false; // Tab (or Esc in the history) ended the pick-list
    bool returning_ = false; // back from the history: the list's bar as it was
    ListStart back_;         // the task list's bar while the history shows
    ListStart next_;         // where the history's bar starts next
    uint64_t shownRuns_ = 0; // runs recorded when the history was drawn
};

} // namespace

void runScheduler(platform::Platform& platform, const TaskList& tasks, PickList& pickList,
                  TickHandler& tickHandler, TaskRunner& runner, LogBook& logBook,
                  ScreenLayout& layout, ScriptWatcher* watcher) {
    logBook.appendLogLine(currentTimeText(platform) + " Start des Task Managers");
    pickList.setPendingKey(0);
    // The list answers the mouse while it is on the screen.
    platform.reportMouse(true);
    SchedulerLoop(tasks, pickList, tickHandler, runner, layout, watcher).run();
    platform.reportMouse(false);
    platform.expectCommandAt(-1);
    logBook.appendLogLine(currentTimeText(platform) + " Shutdown des Task Managers");
    logBook.appendLogLine("");
}

} // namespace qv
