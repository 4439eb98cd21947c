/*
 * Holds the scheduler's units as plain members and hands them the platform and one another in the
 * constructor. Settings, task list and served minutes are single objects shared this way; the main
 * sequence fills them only after construction.
 */
#pragma once
// Every unit of the scheduler, wired once over one platform. The product
// builds it over the terminal, tests over the fake platform.

#include "app/program_exit.h"
#include "foundation/settings.h"
#include "logbook/log_book.h"
#include "logbook/run_journal.h"
#include "platform/platform.h"
#include "scheduler/command_launcher.h"
#include "scheduler/script_watcher.h"
#include "scheduler/served_minutes.h"
#include "scheduler/task_runner.h"
#include "scheduler/tick_handler.h"
#include "screen/live_fields.h"
#include "screen/pick_list.h"
#include "screen/screen_layout.h"
#include "screen/screen_saver.h"
#include "screen/status_line.h"
#include "screen/text_screen.h"
#include "script/task_list.h"

namespace qv {

struct Core {
    explicit Core(platform::Platform& platform)
        : platform(platform), screen(platform), fields(platform), exit(platform, screen, fields),
          saver(platform, screen, fields, settings, exit), layout(platform, screen, settings),
          pickList(platform, screen), statusLine(platform, screen), logBook(platform, settings),
          journal(platform), launcher(platform, saver, exit),
          runner(platform, settings, saverWord, screen, fields, saver, pickList, logBook, launcher,
                 journal, statusLine),
          tickHandler(platform, settings, saverWord, servedMinutes, tasks, fields, saver, pickList,
                      runner, layout),
          watcher(platform, settings, saverWord, tasks, statusLine) {
        // Points into this object's own task list, before a script has been read: the later load
        // fills that same list.
        runner.useDirectives(&tasks.directives());
    }

    // Members are built in the order declared here, whatever the initializer list says, so each
    // unit must stand below those its constructor is given.
    platform::Platform& platform;
    Settings settings;
    SaverWord saverWord;
    ServedMinutes servedMinutes;
    // The check and export runs end earlier and read into lists of their own.
    TaskList tasks;
    TextScreen screen;
    LiveFields fields;
    ProgramExit exit;
    ScreenSaver saver;
    ScreenLayout layout;
    PickList pickList;
    StatusLine statusLine;
    LogBook logBook;
    RunJournal journal;
    CommandLauncher launcher;
    TaskRunner runner;
    TickHandler tickHandler;
    ScriptWatcher watcher;
};

} // namespace qv
