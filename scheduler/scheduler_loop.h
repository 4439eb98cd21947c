#pragma once
// The main loop around the pick-list.

#include "platform/platform.h"

namespace qv {

class TaskList;
class PickList;
class TaskRunner;
class TickHandler;
class LogBook;
class ScriptWatcher;

// watcher, when given, reads the script again when it changes.
void runScheduler(platform::Platform& platform, const TaskList& tasks, PickList& pickList,
                  TickHandler& tickHandler, TaskRunner& runner, LogBook& logBook,
                  ScriptWatcher* watcher = nullptr);

} // namespace qv
