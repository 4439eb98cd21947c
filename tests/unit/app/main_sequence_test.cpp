/*
 * Drives the whole main sequence on a fake platform and checks the exit status, both streams, the
 * screen, the commands run and the journal. Clock, keys and environment belong to the fake and
 * have to be set before the run; a hook called on each idle can move the clock or press a key
 * while the scheduler is working. The run ends with an exception that the fixture turns into a
 * status. Tests with a table of cases build a new platform and core for each, so that no output or
 * command is left from the case before, while the journal tests also prepare a file on disk and
 * compare it afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "app/core.h"
#include "app/main_sequence.h"
#include "fake/fake_platform.h"
#include "fake/temp_directory.h"

namespace {

using qv::fake::FakePlatform;
using qv::fake::ProcessEnded;

// A working directory with the default script, as the program finds it.
class MainSequence : public ::testing::Test {
  protected:
    // The one task is due at 23:59, so a test that starts at 9:00 has nothing to run.
    void SetUp() override { std::ofstream("QVTAKT.TKT") << "; test\r\n23:59,true\r\n"; }

    uint16_t run() { return runToTheEnd(*core); }

    // The status the sequence ended the process with.
    static uint16_t runToTheEnd(qv::Core& wired) {
        try {
            qv::runMainSequence(wired);
        } catch (const ProcessEnded& ended) {
            return ended.status;
        }
        // The sequence came back without ending the process; no test expects this value.
        return 0xFFFF;
    }

    qv::fake::TemporaryWorkingDirectory workingDirectory_{"qv-main-"};
    FakePlatform platform;
    // Built from platform and therefore declared after it: members are destroyed in reverse order,
    // so the core goes first. Tests still change platform after this point, before they call
    // run().
    std::unique_ptr<qv::Core> core = std::make_unique<qv::Core>(platform);
};

TEST_F(MainSequence, HelpAndOptionErrorsEndBeforeTheScreenIsCleared) {
    struct Case {
        const char* commandLine;
        const char* out;
        const char* error;
        uint16_t status;
    };
    for (const Case& c :
         {Case{"?", "Usage: qvtakt", "", 0}, Case{"FNONE", "", "\nScript file not found !!!\n", 1},
          Case{"LOG", "", "\nWrong format in logoff time. Programm terminated ...\n", 1}}) {
        SCOPED_TRACE(c.commandLine);
        FakePlatform fresh;
        fresh.arguments = c.commandLine;
        qv::Core wired(fresh);
        const uint16_t status = runToTheEnd(wired);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(fresh.outputStream.rfind(c.out, 0), 0u);
        EXPECT_EQ(fresh.errorStream, c.error);
        EXPECT_TRUE(fresh.commands.empty()) << "the screen was cleared";
        EXPECT_FALSE(fresh.opened);
    }
}

TEST_F(MainSequence, WithoutATerminalValidOptionsEndWithStatusOne) {
    platform.terminal = false;
    // Both options are valid, so the status 1 can only come from the missing terminal and not from
    // an option error.
    platform.arguments = "SS300 NSS";
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(platform.errorStream, platform.noTerminalMessage()); // the platform says why
    EXPECT_TRUE(platform.commands.empty());
    EXPECT_FALSE(platform.opened);
}

TEST_F(MainSequence, WithoutATerminalHelpStillAnswers) {
    platform.terminal = false;
    platform.arguments = "HELP";
    // The same missing terminal as in the test above, yet status 0 and no message: help is
    // answered before a terminal is asked for.
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(platform.errorStream, "");
    EXPECT_NE(platform.outputStream.find("Usage: qvtakt"), std::string::npos);
}

TEST_F(MainSequence, RunsToTheEndBetweenTwoClearings) {
    platform.setTime(9, 0, 0);
    // The key is queued before the run and waits there until the scheduler reads it.
    platform.pressKey(27); // Esc ends the scheduler
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(platform.clearings, 2);
    EXPECT_TRUE(platform.commands.empty()) << "no task was due, and a clearing runs no process";
    EXPECT_EQ(core->tasks.count(), 1);
    EXPECT_FALSE(core->fields.hookInstalled());
    // The minute of the start is served on the day of the start.
    EXPECT_TRUE(core->servedMinutes.servedToday(9 * 60));
    // Minutes are counted from midnight: 9:00 is 540 and served, 8:59 is 539 and is not.
    EXPECT_FALSE(core->servedMinutes.servedToday(8 * 60 + 59));
}

// The log book likewise; the one line has room for one, the script's first.
TEST_F(MainSequence, AsRootAScriptOthersCanWriteIsToldInTheStatusLineAndStillRuns) {
    struct Case {
        bool root;
        bool writable;
        bool logWritable;
        const char* arguments;
        const char* shown;
    };
    // Each expected text is padded with blanks to the 41 columns read from the screen, and names
    // the file without its folder. The fifth case has both files writable and shows the script
    // only.
    const Case cases[] = {
        {true, true, false, "", "Script writable by others: QVTAKT.TKT    "},
        {false, true, false, "", ""},
        {true, false, false, "", ""},
        {true, false, true, "Lc:\\open\\QV.LOG", "Log book writable by others: QV.LOG      "},
        {true, true, true, "Lc:\\open\\QV.LOG", "Script writable by others: QVTAKT.TKT    "},
        {false, false, true, "Lc:\\open\\QV.LOG", ""},
        {true, false, true, "", ""}, // no log book kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.root) + " " + std::to_string(c.writable) + " " +
                     std::to_string(c.logWritable) + " " + c.arguments);
        FakePlatform fresh;
        fresh.env["STATE_DIRECTORY"] = (workingDirectory_.path() / "state").string();
        fresh.administrator = c.root;
        fresh.arguments = c.arguments;
        if (c.writable) {
            fresh.writableFiles.insert("QVTAKT.TKT");
        }
        if (c.logWritable) {
            // Skips the letter L of the option to get the path. Without arguments a name is marked
            // all the same, to show that a log book not in use gives no notice.
            fresh.writableLogBooks.insert(c.arguments[0] != '\0' ? c.arguments + 1 : "QV.LOG");
        }
        // One second before the task is due.
        fresh.setTime(23, 58, 59);
        std::string shown;
        fresh.onIdle = [&shown](FakePlatform& fake) {
            // The line is taken at the first idle, before the clock moves and the task runs.
            if (fake.idles == 1) {
                shown = fake.rowText(19, 3, 41);
            }
            fake.advance(100);
            // At 100 ms an idle the clock passes 23:59:00, when the task is due, and Esc follows
            // one second later, so the task has had its turn.
            if (fake.millisecondsOfDay() >= (23 * 3600 + 59 * 60 + 1) * 1000u) {
                fake.pressKey(27);
            }
        };
        qv::Core wired(fresh);
        const uint16_t status = runToTheEnd(wired);
        EXPECT_EQ(status, 0);
        // An empty expected text stands for a blank line of 41 columns.
        EXPECT_EQ(shown, c.shown[0] != '\0' ? c.shown : std::string(41, ' '));
        EXPECT_EQ(std::count(fresh.commands.begin(), fresh.commands.end(), "true"), 1)
            << "the task ran all the same";
    }
}

TEST_F(MainSequence, MemoryRunningOutGivesTheRunTimeErrorReport) {
    platform.setTime(9, 0, 0);
    platform.onIdle = [](FakePlatform& fake) {
        EXPECT_TRUE(fake.opened);
        // Thrown from inside the running scheduler while the screen is open. runToTheEnd catches
        // ProcessEnded only, so the sequence itself must turn this into the report and status 1.
        throw std::bad_alloc();
    };
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(platform.errorStream, "\nZDR Laufzeitfehler Nr.: 000273\n\n");
    EXPECT_FALSE(platform.opened) << "the screen was given back first";
    EXPECT_FALSE(core->fields.hookInstalled());
}

// The journal at the start: the runs before come back into the history,
// and each minute whose task no scheduler ran since the last line, a day at
// most, is recorded as missed before the start's own line; the end has one.
class JournalAtStart : public MainSequence {
  protected:
    // Replaces the script of the base fixture with five tasks. The state folder has to be set
    // before stateFile is asked for the journal's path.
    void SetUp() override {
        std::ofstream("QVTAKT.TKT") << "8:00,a\r\n9:00,b\r\n11:00,c\r\n12:00,d\r\n23:00,n\r\n";
        platform.env["STATE_DIRECTORY"] = (workingDirectory_.path() / "state").string();
        std::string reason;
        journal = platform.stateFile("QVTAKT.TKT", ".runs", reason);
        ASSERT_FALSE(journal.empty()) << reason;
        platform.today = {2027, 1, 2};
        // Half a minute into the minute of d. The minute of the start counts as served, so d does
        // not run by the clock.
        platform.setTime(12, 0, 30);
        platform.pressKey(27);
    }
    std::string journalText() const {
        std::ifstream in(journal, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string journal;
};

TEST_F(JournalAtStart, MinutesNoSchedulerRanAreMissedADayBackAtMost) {
    struct Case {
        const char* name;
        const char* before; // the journal as the last run left it
        const char* missed; // the lines the start adds before its own
    };
    // Missed minutes are counted from the end of the last line. After the crash, 08:59:50 plus 20
    // s is 09:00:10, so b at 9:00 is not missed but c and d are. From two days ago the count
    // begins at 12:00:30 on 1 January: d at 12:00 that day is just too old, and n at 23:00 is the
    // first.
    const Case cases[] = {
        {"no journal yet", "", ""},
        {"after an orderly end",
         "2027-01-02T07:00:00+01:00\tstart\t-\t-\t-\n"
         "2027-01-02T08:00:00+01:00\tclock\t0\t1.000\ta\n"
         "2027-01-02T08:30:00+01:00\tend\t-\t-\t-\n",
         "2027-01-02T09:00:00+01:00\tmissed\t-\t-\tb\n"
         "2027-01-02T11:00:00+01:00\tmissed\t-\t-\tc\n"
         "2027-01-02T12:00:00+01:00\tmissed\t-\t-\td\n"},
        {"after a crash: from the end of the last run",
         "2027-01-02T07:00:00+01:00\tstart\t-\t-\t-\n"
         "2027-01-02T08:59:50+01:00\tclock\t0\t20.000\tlate\n",
         "2027-01-02T11:00:00+01:00\tmissed\t-\t-\tc\n"
         "2027-01-02T12:00:00+01:00\tmissed\t-\t-\td\n"},
        {"ended within the minute of the start", "2027-01-02T12:00:05+01:00\tend\t-\t-\t-\n", ""},
        {"two days ago: a day back only", "2026-12-31T08:00:00+01:00\tend\t-\t-\t-\n",
         "2027-01-01T23:00:00+01:00\tmissed\t-\t-\tn\n"
         "2027-01-02T08:00:00+01:00\tmissed\t-\t-\ta\n"
         "2027-01-02T09:00:00+01:00\tmissed\t-\t-\tb\n"
         "2027-01-02T11:00:00+01:00\tmissed\t-\t-\tc\n"
         "2027-01-02T12:00:00+01:00\tmissed\t-\t-\td\n"},
        {"a clock set back since: nothing", "2027-01-02T13:00:00+01:00\tend\t-\t-\t-\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each run adds to the journal, so the lines of the case before have to go.
        std::filesystem::remove(journal);
        if (c.before[0] != '\0') {
            std::ofstream(journal, std::ios::binary) << c.before;
        }
        FakePlatform fresh;
        // Brings the same state folder, and with it the journal path worked out in SetUp.
        fresh.env = platform.env;
        fresh.today = platform.today;
        fresh.setTime(12, 0, 30);
        fresh.pressKey(27);
        qv::Core wired(fresh);
        EXPECT_EQ(runToTheEnd(wired), 0);
        // The whole file is compared: old lines untouched, then the missed ones, then start and
        // end. Those two share a second because nothing here moves the fake clock.
        EXPECT_EQ(journalText(), std::string(c.before) + c.missed +
                                     "2027-01-02T12:00:30+01:00\tstart\t-\t-\t-\n"
                                     "2027-01-02T12:00:30+01:00\tend\t-\t-\t-\n");
        EXPECT_TRUE(fresh.commands.empty()) << "nothing is caught up";
    }
}

// The morning after: the night's runs and missed minutes are in the
// history, newest first, and Enter on a missed row runs its command again.
TEST_F(JournalAtStart, TheHistoryHoldsTheRunsBefore) {
    // The last line is from 11:30, so c at 11:00 does not count as missed; only d at 12:00 does.
    std::ofstream(journal, std::ios::binary) << "2027-01-02T08:00:00+01:00\tclock\t0\t1.000\ta\n"
                                                "2027-01-02T09:00:00+01:00\tclock\t1\t1.000\tb\n"
                                                "2027-01-02T11:30:00+01:00\tend\t-\t-\t-\n";
    // Drops the Esc queued by SetUp, which would otherwise be read before the Tab.
    platform.keys.clear();
    platform.pressKey(9);  // Tab: the history
    platform.pressKey(13); // Enter on its newest row: the missed 12:00
    platform.pressKey(9);
    platform.pressKey(27);
    EXPECT_EQ(run(), 0);
    const qv::RunHistory& history = core->runner.history();
    // Two runs from the journal, the missed d and its new run; the end line gives no row. Row 1 is
    // the newest.
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history.rowText(1), "02.01. 12:00:30   0 d");
    // A missed minute has no exit status, so dashes take its place.
    EXPECT_EQ(history.rowText(2), "02.01. 12:00:00 --- d");
    EXPECT_TRUE(history.rowMissed(2));
    EXPECT_EQ(history.rowText(3), "02.01. 09:00:00   1 b");
    EXPECT_TRUE(history.rowWarns(3));
    EXPECT_EQ(history.rowText(4), "02.01. 08:00:00   0 a");
    // Only the command asked for with Enter ran; a and b came back as rows without being started.
    EXPECT_EQ(platform.commands, std::vector<std::string>{"d"});
    EXPECT_NE(journalText().find("\tagain\t0\t0.000\td\n"), std::string::npos) << journalText();
}

} // namespace
