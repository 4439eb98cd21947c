// A task's run from start to end: the fields stopped, the lines logged,
// the journal and history told, the failure command run.
#include "scheduler/task_runner.h"

#include "foundation/settings.h"
#include "foundation/text.h"
#include "foundation/time_text.h"
#include "logbook/log_book.h"
#include "scheduler/command_launcher.h"
#include "screen/live_fields.h"
#include "screen/pick_list.h"
#include "screen/screen_geometry.h"
#include "screen/screen_saver.h"
#include "screen/status_line.h"
#include "screen/text_screen.h"

namespace qv {

namespace {

// The word in front, in any case, before a blank, a tab or the end: found
// anywhere, SWAP would cut "echo swapped" or "swapon" apart, and LOGOFF would
// end the scheduler for "logoff_report.sh".
bool beginsWithWord(const std::string& command, const std::string& word) {
    const std::size_t n = word.size();
    // Only the command is folded to upper case, so word must be passed in capitals. The length is
    // compared first, so command[n] is read only where a character follows the word.
    return command.size() >= n && upperCase(command.substr(0, n)) == word &&
           (command.size() == n || command[n] == ' ' || command[n] == '	');
}

} // namespace

bool isLogoffCommand(const std::string& command) {
    return beginsWithWord(command, "LOGOFF");
}

uint16_t countdownAfterActivity(uint16_t saverSeconds) {
    return saverSeconds == 0xFFFF ? saverSeconds : static_cast<uint16_t>(saverSeconds + 1);
}

CommandToRun commandToRun(const std::string& command) {
    // "swap  Foo.sh" becomes "Foo.sh" with swap 1; "swapon" comes back unchanged with swap 0.
    // "SWAP" alone gives an empty text with swap 1.
    if (!beginsWithWord(command, "SWAP")) {
        return {command, 0};
    }
    // With the letters as written: file names on this system tell cases apart.
    return {std::string(
                trimLeadingBlanksAndTabs(trimTrailingBlanks(std::string_view(command).substr(4)))),
            1};
}

TaskRunner::TaskRunner(platform::Platform& platform, const Settings& settings, SaverWord& saverWord,
                       TextScreen& screen, LiveFields& fields, ScreenSaver& saver,
                       PickList& pickList, LogBook& logBook, CommandLauncher& launcher,
                       RunJournal& journal, StatusLine& statusLine)
    : platform_(platform), settings_(settings), saverWord_(saverWord), screen_(screen),
      fields_(fields), saver_(saver), pickList_(pickList), logBook_(logBook), launcher_(launcher),
      journal_(journal), statusLine_(statusLine) {}

uint16_t TaskRunner::runCommand(const std::string& command, const std::string& shown,
                                RunKind kind) {
    if (saverWord_.saverActive == 1) {
        saverWord_.saverActive = 0;
        saver_.toggleScreenSaver();
    }
    if (isLogoffCommand(command)) {
        return 0;
    }
    screen_.moveCursor(geometry::kStatusRow, geometry::kRunStatusLeft);
    const uint16_t status = runTask(command, shown, kind);
    screen_.consolePrint(geometry::kRunStatusWidth, statusText3(status) + " " + shown);
    statusLine_.runWroteStatus();
    fields_.setLiveFieldCounter(kCountdownSlot, countdownAfterActivity(settings_.saverSeconds));
    pickList_.setPendingKey(0);
    tellJournalFault();
    if (status != 0 && kind != RunKind::OnFail && directives_ != nullptr &&
        !directives_->onFailWritten.empty()) {
        // What failed, for the failure command to act on.
        platform_.setNextCommandEnvironment({
            {"QVTAKT_COMMAND", journalCommand(command, shown)},
            {"QVTAKT_STATUS", std::to_string(status)},
            {"QVTAKT_START",
             journalStartText(lastStart_.date, lastStart_.time,
                              platform_.utcOffsetSeconds(lastStart_.date, lastStart_.time))},
            {"QVTAKT_JOURNAL", journal_.path()},
        });
        // Copied: a script read again cannot reach it meanwhile, but a
        // LOGOFF as the failure command ends the scheduler as any does.
        const std::string onFail = directives_->onFailWritten;
        const std::string onFailShown = directives_->onFail;
        return runCommand(onFail, onFailShown, RunKind::OnFail);
    }
    return 1;
}

void TaskRunner::recordMissed(const platform::Date& date, const platform::TimeOfDay& minute,
                              const std::string& command, const std::string& shown) {
    journal_.writeMissed(date, minute, journalCommand(command, shown));
    history_.recordMissed(date, minute, command, shown);
}

void TaskRunner::tellJournalFault() {
    if (!statusLine_.wanted().empty()) {
        return;
    }
    const std::string fault = journal_.takeFault();
    if (!fault.empty()) {
        statusLine_.tell(fault);
    }
}

uint16_t TaskRunner::runTask(const std::string& command, const std::string& shown, RunKind kind) {
    fields_.stopLiveField(kClockSlot, 1);
    fields_.stopLiveField(kCountdownSlot, 1);
    fields_.stopLiveField(kElapsedSlot, 1);
    fields_.removeTimerHook();
    // One reading for the start line and the history's date and time.
    const platform::ClockReading start = platform_.readClock();
    logBook_.appendLogLine(timeText(start.time) + " Programmstart von <" + command + ">");

    const CommandToRun run = commandToRun(command);
    const uint16_t status = launcher_.launchCommand(run.text, run.swap);

    const platform::ClockReading end = platform_.readClock();
    logBook_.appendLogLine(timeText(end.time) + " Programmende von <" + command +
                           ">. Exit Status : " + statusText3(status));
    journal_.writeRun(kind, start, status, end.monotonicMs - start.monotonicMs,
                      journalCommand(command, shown));
    history_.record(start, status, command, shown);
    lastStart_ = start;
    fields_.installTimerHook();
    screen_.setHardwareCursor(0, 0);
    fields_.setLiveFieldCounter(kCountdownSlot, settings_.saverSeconds);
    pickList_.setPendingKey(0);
    fields_.startLiveField(kClockSlot);
    fields_.startLiveField(kElapsedSlot);
    if (settings_.saverOn != 0) {
        fields_.startLiveField(kCountdownSlot);
    }
    return status;
}

} // namespace qv
