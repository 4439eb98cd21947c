/*
 * Runs commands through the runner against a fake platform and checks what each run leaves behind:
 * the return value, the line handed to the interpreter, the log, the status cells, the live fields
 * and the pending key. The fixture sets up one task and starts the screen, so each test begins
 * with a drawn screen and then changes only the state it needs. Parameterised tables cover the
 * command words and the status text. The single tests hook into the fake platform's command
 * callback to look at state in the middle of a run, or blank the screen first.
 */
#include "scheduler_fixture.h"

namespace qv::test {
namespace {

class TaskRunnerTest : public SchedulerFixture {
  protected:
    TaskRunnerTest() {
        setTasks({"12:30:00 echo hi"});
        startScreen();
    }
    // Reads the 20 status cells, columns 5 to 24 of row 19, which a run overwrites.
    std::string statusCells() const { return fake.rowText(19, 5, 20); }
};

struct LogoffCase {
    const char* command;
    bool isLogoff;
};

// GoogleTest finds this overload through the parameter's namespace and uses it to print a failing
// case by its command.
void PrintTo(const LogoffCase& c, std::ostream* os) {
    *os << '"' << c.command << '"';
}

class RunCommandLogoff : public TaskRunnerTest, public ::testing::WithParamInterface<LogoffCase> {};

TEST_P(RunCommandLogoff, KnowsLogoffAsAWordAtTheStart) {
    const LogoffCase& c = GetParam();
    // A completed run resets this counter and clears the pending key, so 42 and 13 surviving shows
    // that the logoff path returned before any of that.
    core.fields.setLiveFieldCounter(1, 42);
    core.pickList.setPendingKey(13);
    const std::string before = statusCells();

    const uint16_t result = core.runner.runCommand(c.command);

    if (c.isLogoff) {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(fake.commands.empty());
        EXPECT_TRUE(logLines().empty());
        EXPECT_EQ(statusCells(), before);
        EXPECT_EQ(core.fields.field(1).counter, 42);
        EXPECT_EQ(core.pickList.getPendingKey(), 13);
    } else {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(ranCommands(), std::vector<std::string>{c.command});
        EXPECT_EQ(logLines().size(), 2u);
    }
}

// The word matches in any letter case but must start the text and be followed by its end, a space
// or a tab. "logoff\tnow" therefore counts, while "LOGOFFX", "logoff_report.sh" and " LOGOFF" run
// as ordinary commands.
INSTANTIATE_TEST_SUITE_P(
    Table, RunCommandLogoff,
    ::testing::Values(LogoffCase{"LOGOFF", true}, LogoffCase{"logoff", true},
                      LogoffCase{"LogOff now", true}, LogoffCase{"logoff\tnow", true},
                      LogoffCase{"LOGOFFX", false}, LogoffCase{"logoff_report.sh", false},
                      LogoffCase{"LOGOFFLINE=1 touch R", false}, LogoffCase{"LOGOF", false},
                      LogoffCase{"log off", false}, LogoffCase{" LOGOFF", false}));

TEST_F(TaskRunnerTest, LogoffWhileBlankBringsTheScreenBackFirst) {
    const std::vector<std::string> visible = screenRows();
    // The word is set before the toggle so that the test starts from a blank screen with the saver
    // marked active.
    core.saverWord.saverActive = 1;
    core.saver.toggleScreenSaver();
    EXPECT_EQ(core.runner.runCommand("LOGOFF"), 0);
    EXPECT_EQ(core.saverWord.saverActive, 0);
    EXPECT_TRUE(core.saver.screenVisible());
    EXPECT_EQ(screenRows(), visible);
}

struct SwapCase {
    const char* command;
    const char* line; // what the interpreter gets
};

void PrintTo(const SwapCase& c, std::ostream* os) {
    *os << '"' << c.command << '"';
}

class RunTaskSwap : public TaskRunnerTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(RunTaskSwap, RunsThePartAfterSwapWithItsLettersAndLogsTheWholeCommand) {
    const SwapCase& c = GetParam();
    // Nothing advances the clock during the run, so both log lines carry 09:00:00.
    fake.setTime(9, 0, 0);
    core.runner.runCommand(c.command);
    EXPECT_EQ(ranCommands(), std::vector<std::string>{c.line});
    const std::vector<std::string> log = logLines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], std::string("09:00:00 Programmstart von <") + c.command + ">");
    EXPECT_EQ(log[1],
              std::string("09:00:00 Programmende von <") + c.command + ">. Exit Status :   0");
}

// The blanks after the word go with it, and a command with nothing left starts a plain shell. Only
// one leading word is taken: "SWAP swap x" runs "swap x". The log still holds the text as it was
// given.
INSTANTIATE_TEST_SUITE_P(Table, RunTaskSwap,
                         ::testing::Values(SwapCase{"SWAP BACKUP.BAT", "/bin/sh -c 'BACKUP.BAT'"},
                                           SwapCase{"swap backup.bat", "backup.bat"},
                                           SwapCase{"sWaP \t ls -l Dir", "ls -l Dir"},
                                           SwapCase{"SWAP\tls", "ls"}, SwapCase{"SWAP", "/bin/sh"},
                                           SwapCase{"swap   ", "/bin/sh"},
                                           SwapCase{"SWAP swap x", "swap x"},
                                           // Not the word at the start: run as written.
                                           SwapCase{"COPY X SWAPFILE", "COPY X SWAPFILE"},
                                           SwapCase{"echo swapped > s.txt", "echo swapped > s.txt"},
                                           SwapCase{"swapon --show", "swapon --show"},
                                           SwapCase{"/var/swapfile", "/var/swapfile"},
                                           SwapCase{" SWAP x", " SWAP x"},
                                           SwapCase{"cp a.bat b", "cp a.bat b"}));

TEST_F(TaskRunnerTest, LogsStartBeforeTheRunAndEndWithTheClockAfterIt) {
    fake.setTime(12, 30, 0);
    std::vector<std::string> logDuringRun;
    // The callback fires while the command is running, so the log copied here shows what was
    // written before it. Moving the clock 65 seconds makes the end stamp 12:31:05 and proves that
    // the time is read again after the run.
    fake.onCommand = [&](fake::FakePlatform& platform, const std::string& line) {
        if (line == "echo hi") {
            logDuringRun = logLines();
            platform.advance(65 * 1000);
        }
    };
    fake.results = {{true, 0, 0, 3}};
    core.runner.runCommand("echo hi");
    const std::vector<std::string> start = {"12:30:00 Programmstart von <echo hi>"};
    EXPECT_EQ(logDuringRun, start);
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{"12:30:00 Programmstart von <echo hi>",
                                        "12:31:05 Programmende von <echo hi>. Exit Status :   3"}));
}

// One finished run and the text it must leave on the screen.
struct StatusCase {
    const char* command;
    platform::RunResult result;
    const char* text; // the 20 cells at row 19, column 5
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << '"' << c.command << '"';
}

class RunStatusText : public TaskRunnerTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(RunStatusText, ShowsStatusAndCommandInTwentyCells) {
    const StatusCase& c = GetParam();
    fake.results = {c.result};
    // The cells on both sides are kept from before the run, to show that a long command does not
    // spill out of its 20.
    const std::string leftOfIt = fake.rowText(19, 0, 5);
    const std::string rightOfIt = fake.rowText(19, 25, 55);
    core.runner.runCommand(c.command);
    EXPECT_EQ(fake.rowText(19, 5, 20), c.text);
    EXPECT_EQ(fake.rowText(19, 0, 5), leftOfIt);
    EXPECT_EQ(fake.rowText(19, 25, 55), rightOfIt);
    for (int column = 5; column < 25; ++column) {
        EXPECT_EQ(fake.screen.attrAt(19, column), core.screen.textAttribute()) << column;
    }
}

// The number takes three cells, right-aligned, then a space and up to 16 characters of the
// command, padded or cut. The third result value counts as the high byte: {1, 2} gives 1 * 256 + 2
// = 258, and {2, 9} gives 521.
INSTANTIATE_TEST_SUITE_P(
    Table, RunStatusText,
    ::testing::Values(StatusCase{"echo hi", {true, 0, 0, 0}, "  0 echo hi         "},
                      StatusCase{"exit 12", {true, 0, 0, 12}, " 12 exit 12         "},
                      StatusCase{"sleep 60", {true, 0, 1, 2}, "258 sleep 60        "},
                      StatusCase{"kill -9 $$", {true, 0, 2, 9}, "521 kill -9 $$      "},
                      StatusCase{"0123456789abcdefXYZ", {true, 0, 0, 0}, "  0 0123456789abcdef"}));

TEST_F(TaskRunnerTest, StopsFieldsAndHookDuringTheRunAndRestartsThemAfter) {
    core.fields.setLiveFieldCounter(2, 100); // elapsed time so far
    bool hookDuringRun = true;
    bool fieldDuringRun = true;
    // Both flags start as true, so the test also fails if this callback is never called.
    fake.onCommand = [&](fake::FakePlatform& platform, const std::string&) {
        hookDuringRun = core.fields.hookInstalled() || static_cast<bool>(platform.tickVector());
        fieldDuringRun = core.fields.field(0).enabled || core.fields.field(1).enabled ||
                         core.fields.field(2).enabled;
    };
    core.pickList.setPendingKey(13);
    EXPECT_EQ(core.runner.runCommand("echo hi"), 1);
    EXPECT_FALSE(hookDuringRun);
    EXPECT_FALSE(fieldDuringRun);
    EXPECT_TRUE(core.fields.hookInstalled());
    EXPECT_TRUE(core.fields.field(0).enabled);
    EXPECT_TRUE(core.fields.field(1).enabled);
    EXPECT_TRUE(core.fields.field(2).enabled);
    EXPECT_EQ(core.fields.field(2).counter, 0); // counts again from the end of the run
    EXPECT_EQ(core.fields.field(1).counter, 181);
    EXPECT_EQ(core.pickList.getPendingKey(), 0);
}

TEST_F(TaskRunnerTest, TheCountdownAfterARunStopsAt65535) {
    // The countdown restarts at the saver seconds plus one. 65534 gives 65535, but 65535 would
    // wrap to 0 in 16 bits, so it has to stay at the limit.
    for (const uint16_t seconds : {65534, 65535}) {
        core.settings.saverSeconds = seconds;
        core.runner.runCommand("echo hi");
        EXPECT_EQ(core.fields.field(1).counter, 65535) << seconds;
    }
}

TEST_F(TaskRunnerTest, WithoutTheSaverTheCountdownStaysStopped) {
    core.settings.saverOn = 0;
    core.settings.saverSeconds = 30;
    core.runner.runCommand("echo hi");
    EXPECT_TRUE(core.fields.field(0).enabled);
    EXPECT_FALSE(core.fields.field(1).enabled);
    EXPECT_TRUE(core.fields.field(2).enabled);
    // The counter is still loaded with 30 + 1 although the field stays disabled.
    EXPECT_EQ(core.fields.field(1).counter, 31);
}

TEST_F(TaskRunnerTest, ARunWhileBlankWakesTheScreenAndRestoresIt) {
    const std::vector<std::string> visible = screenRows();
    core.saverWord.saverActive = 1;
    core.saver.toggleScreenSaver();
    core.runner.runCommand("echo hi");
    EXPECT_EQ(core.saverWord.saverActive, 0);
    EXPECT_TRUE(core.saver.screenVisible());
    std::vector<std::string> after = screenRows();
    // The old status text is put back into the copy, so that the comparison covers all the other
    // cells of the screen.
    after[19].replace(5, 20, visible[19].substr(5, 20)); // only the status text differs
    EXPECT_EQ(after, visible);
    // Nothing may stay stored in the saver once the screen has been restored.
    EXPECT_EQ(core.saver.savedCount(), 0u);
}

} // namespace
} // namespace qv::test
