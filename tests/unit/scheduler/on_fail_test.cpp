// The failure command: after each run whose status is not 0, as a run of
// its own, told what failed through its environment.
#include "scheduler_fixture.h"

#include "logbook/run_journal.h"

namespace qv::test {
namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// The failure command is put straight into the directives, in two spellings of one text: \x81 is
// the ü of code page 437 for the screen, \xC3\xBC the same letter in UTF-8. The tests expect the
// second in the run, the journal and the history's command, the first in the rows shown.
class OnFail : public SchedulerFixture {
  protected:
    void SetUp() override {
        fake.env["STATE_DIRECTORY"] = (directory / "state").string();
        fake.today = {2027, 1, 2};
        core.settings.saverOn = 0;
        ASSERT_TRUE(core.journal.open(core.settings.scriptName));
        core.tasks.directives().onFail = "mail.sh \x81";
        core.tasks.directives().onFailWritten = "mail.sh \xC3\xBC";
        core.tasks.directives().onFailLine = 1;
        startScreen();
    }
    // A plain exit. The last two numbers are the signal type and the code, and the status is type
    // * 256 + code: exited(3) gives 3, while {true, 0, 1, 2} further down gives 258.
    static platform::RunResult exited(uint8_t code) { return {true, 0, 0, code}; }
    std::string journalKinds() const {
        std::ifstream in(core.journal.path());
        std::string kinds;
        std::string line;
        while (std::getline(in, line)) {
            JournalEntry entry;
            if (parseJournalLine(line, entry)) {
                kinds += std::string(runKindWord(entry.kind)) + " " +
                         (entry.hasStatus ? std::to_string(entry.status) : "-") + " " +
                         entry.command + "\n";
            }
        }
        return kinds;
    }
};

TEST_F(OnFail, RunsAfterEachFailedRunWithWhatFailed) {
    // Results are handed out in the order of the runs: 3 goes to backup.sh, 0 to the failure
    // command that follows it.
    fake.results = {exited(3), exited(0)};
    fake.setTime(12, 31, 4);
    EXPECT_EQ(core.runner.runCommand("backup.sh", "backup.sh", RunKind::Clock), 1);
    ASSERT_EQ(fake.commands, (std::vector<std::string>{"backup.sh", "mail.sh \xC3\xBC"}));
    ASSERT_EQ(fake.commandEnvironments.size(), 2u);
    EXPECT_TRUE(fake.commandEnvironments[0].empty()) << "the task's own run adds nothing";
    EXPECT_EQ(fake.commandEnvironments[1],
              (Environment{{"QVTAKT_COMMAND", "backup.sh"},
                           {"QVTAKT_STATUS", "3"},
                           {"QVTAKT_START", "2027-01-02T12:31:04+01:00"},
                           {"QVTAKT_JOURNAL", core.journal.path()}}));
    EXPECT_EQ(journalKinds(), "clock 3 backup.sh\nonfail 0 mail.sh \xC3\xBC\n");
    const RunHistory& history = core.runner.history();
    ASSERT_EQ(history.size(), 2u);
    // Row 1 is the newest run, so the failure command stands above the task that set it off.
    EXPECT_EQ(history.rowText(1), "02.01. 12:31:04   0 mail.sh \x81");
    EXPECT_EQ(history.newest(1).command, "mail.sh \xC3\xBC");
    EXPECT_EQ(fake.rowText(19, 5, 13), "  0 mail.sh \x81") << "its status shows last";
}

TEST_F(OnFail, NeverAfterAGoodRunOrItselfOrWithoutTheLine) {
    // A signal's status (an interrupt: 256 + 2) is a failure; the failure
    // command failing is not followed again.
    fake.results = {exited(0), {true, 0, 1, 2}, exited(9)};
    core.runner.runCommand("true", "true", RunKind::Hand);
    core.runner.runCommand("sleep 9", "sleep 9", RunKind::Again);
    // Three results for three commands: the good run is followed by nothing, the 258 by mail.sh at
    // index 2, and mail.sh's own 9 by nothing.
    EXPECT_EQ(fake.commands, (std::vector<std::string>{"true", "sleep 9", "mail.sh \xC3\xBC"}));
    EXPECT_EQ(fake.commandEnvironments[2][1],
              (std::pair<std::string, std::string>{"QVTAKT_STATUS", "258"}));
    EXPECT_EQ(journalKinds(), "hand 0 true\nagain 258 sleep 9\nonfail 9 mail.sh \xC3\xBC\n");

    // Fresh directives hold no failure command, so the status 1 below stays without a second run.
    core.tasks.directives() = ScriptDirectives();
    fake.commands.clear();
    fake.results = {exited(1)};
    core.runner.runCommand("false", "false", RunKind::Clock);
    EXPECT_EQ(fake.commands, std::vector<std::string>{"false"});
}

// A missed minute runs nothing, so nothing failed.
TEST_F(OnFail, NotAfterAMissedMinute) {
    core.runner.recordMissed({2027, 1, 2}, {12, 40, 0, 0}, "backup.sh", "backup.sh");
    EXPECT_TRUE(fake.commands.empty());
    EXPECT_EQ(journalKinds(), "missed - backup.sh\n");
}

} // namespace
} // namespace qv::test
