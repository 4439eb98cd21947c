#pragma once
// Runs one task's command: LOGOFF and SWAP, log lines, fields, status text.

#include <cstdint>
#include <string>

#include "logbook/run_journal.h"
#include "platform/platform.h"
#include "scheduler/run_history.h"
#include "script/script_directives.h"

namespace qv {

struct Settings;
struct SaverWord;
class TextScreen;
class LiveFields;
class ScreenSaver;
class PickList;
class LogBook;
class CommandLauncher;
class StatusLine;

// The command that ends the scheduler instead of running: LOGOFF as a word
// at the start, in any case, before a blank, a tab or the end.
bool isLogoffCommand(const std::string& command);

// The screen-saver countdown after a key or a run: one second more than
// the idle seconds, so that the first value painted is the seconds
// themselves; held at 65,535, where one more would wrap to 0 and blank the
// screen at once.
uint16_t countdownAfterActivity(uint16_t saverSeconds);

// What a command runs as, and whether swapped: "SWAP" is a word only at the
// start, in any case, before a blank, a tab or the end; the rest then runs
// with its letters as written, trimmed.
struct CommandToRun {
    std::string text;
    uint16_t swap = 0;
};
CommandToRun commandToRun(const std::string& command);

class TaskRunner {
  public:
    TaskRunner(platform::Platform& platform, const Settings& settings, SaverWord& saverWord,
               TextScreen& screen, LiveFields& fields, ScreenSaver& saver, PickList& pickList,
               LogBook& logBook, CommandLauncher& launcher, RunJournal& journal,
               StatusLine& statusLine);

    // The script's directives (ONFAIL) as the task list holds them, which
    // stays in place while a script read again replaces its contents.
    void useDirectives(const ScriptDirectives* directives) { directives_ = directives; }

    // 1 when the command ran, 0 when it is LOGOFF. The command runs and is
    // logged as given; the status line shows the shown text, the command in
    // code page 437 (the two differ for a script in UTF-8). A run that
    // fails is followed by the script's ONFAIL command, except ONFAIL's own.
    uint16_t runCommand(const std::string& command, const std::string& shown,
                        RunKind kind = RunKind::Hand);
    uint16_t runCommand(const std::string& command) { return runCommand(command, command); }
    // The logged run; it is recorded in the history with the shown text and
    // in the journal as of its kind.
    uint16_t runTask(const std::string& command, const std::string& shown,
                     RunKind kind = RunKind::Hand);
    uint16_t runTask(const std::string& command) { return runTask(command, command); }
    // A minute whose task did not run: into the journal and the history.
    void recordMissed(const platform::Date& date, const platform::TimeOfDay& minute,
                      const std::string& command, const std::string& shown);
    // Tells the journal's fault, where there is one, in the status line;
    // while another message stands there, after the run that ends it.
    void tellJournalFault();

    // The runs of this scheduler run, and of those before it from the journal.
    const RunHistory& history() const { return history_; }
    RunHistory& history() { return history_; }

  private:
    platform::Platform& platform_;
    const Settings& settings_;
    SaverWord& saverWord_;
    TextScreen& screen_;
    LiveFields& fields_;
    ScreenSaver& saver_;
    PickList& pickList_;
    LogBook& logBook_;
    CommandLauncher& launcher_;
    RunJournal& journal_;
    const ScriptDirectives* directives_ = nullptr;
    StatusLine& statusLine_;
    RunHistory history_;
    // The last run, for ONFAIL's environment.
    platform::ClockReading lastStart_;
};

} // namespace qv
