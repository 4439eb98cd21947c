#pragma once
// The main loop around the pick-list: the task list, and on Tab the
// history of the runs in the same box.

#include "platform/platform.h"

namespace qv {

class TaskList;
class PickList;
class TaskRunner;
class TickHandler;
class LogBook;
class ScreenLayout;
class ScriptWatcher;

// watcher, when given, reads the script again when it changes.
void runScheduler(platform::Platform& platform, const TaskList& tasks, PickList& pickList,
                  TickHandler& tickHandler, TaskRunner& runner, LogBook& logBook,
                  ScreenLayout& layout, ScriptWatcher* watcher = nullptr);

} // namespace qv
