/*
 * Runs one command on behalf of its caller and leaves the screen, log and history up to date.
 * runCommand wakes a blank screen, turns LOGOFF away before anything is logged, and wraps runTask,
 * which does the run itself. Around the launch runTask stops the live fields and the timer hook
 * and then restores them, so its stops and starts must stay paired. The exit status goes to the
 * log, the history and the status line.
 */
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
                       PickList& pickList, LogBook& logBook, CommandLauncher& launcher)
    : platform_(platform), settings_(settings), saverWord_(saverWord), screen_(screen),
      fields_(fields), saver_(saver), pickList_(pickList), logBook_(logBook), launcher_(launcher) {}

uint16_t TaskRunner::runCommand(const std::string& command, const std::string& shown) {
    if (saverWord_.saverActive == 1) {
        saverWord_.saverActive = 0;
        saver_.toggleScreenSaver();
    }
    // Tested on the command as written, before any SWAP is taken off. The 0 returned here leaves
    // no log line, history entry or status text behind.
    if (isLogoffCommand(command)) {
        return 0;
    }
    screen_.moveCursor(geometry::kStatusRow, geometry::kRunStatusLeft);
    const uint16_t status = runTask(command, shown);
    screen_.consolePrint(geometry::kRunStatusWidth, statusText3(status) + " " + shown);
    // Replaces the plain saverSeconds that runTask has just set: 300 becomes 301.
    fields_.setLiveFieldCounter(kCountdownSlot, countdownAfterActivity(settings_.saverSeconds));
    pickList_.setPendingKey(0);
    return 1;
}

uint16_t TaskRunner::runTask(const std::string& command, const std::string& shown) {
    fields_.stopLiveField(kClockSlot, 1);
    fields_.stopLiveField(kCountdownSlot, 1);
    fields_.stopLiveField(kElapsedSlot, 1);
    fields_.removeTimerHook();
    // One reading for the start line and the history's date and time.
    const platform::ClockReading start = platform_.readClock();
    logBook_.appendLogLine(timeText(start.time) + " Programmstart von <" + command + ">");

    // The launcher gets the text without SWAP, while both log lines and the history keep the
    // command as given.
    const CommandToRun run = commandToRun(command);
    const uint16_t status = launcher_.launchCommand(run.text, run.swap);

    logBook_.appendLogLine(currentTimeText(platform_) + " Programmende von <" + command +
                           ">. Exit Status : " + statusText3(status));
    history_.record(start, status, command, shown);
    fields_.installTimerHook();
    screen_.setHardwareCursor(0, 0);
    fields_.setLiveFieldCounter(kCountdownSlot, settings_.saverSeconds);
    // The tick handler looks at the pending key on its next poll, where a leftover Esc would end
    // the list.
    pickList_.setPendingKey(0);
    fields_.startLiveField(kClockSlot);
    fields_.startLiveField(kElapsedSlot);
    if (settings_.saverOn != 0) {
        fields_.startLiveField(kCountdownSlot);
    }
    return status;
}

} // namespace qv
