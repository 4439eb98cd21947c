#include "scheduler/run_history.h"

#include "scheduler_fixture.h"

namespace qv::test {
namespace {

platform::ClockReading at(uint8_t day, uint8_t month, uint8_t hours, uint8_t minutes,
                          uint8_t seconds) {
    platform::ClockReading reading;
    reading.date = {2026, month, day};
    reading.time = {hours, minutes, seconds, 0};
    return reading;
}

TEST(RunHistory, BeforeAnyRunNoRowsButThePlainText) {
    const RunHistory history;
    EXPECT_EQ(history.size(), 0u);
    EXPECT_EQ(history.count(), 0) << "nothing to choose";
    EXPECT_EQ(history.emptyText(), "Noch kein Lauf");
    EXPECT_EQ(history.rowText(1), "");
    EXPECT_FALSE(history.rowWarns(1));
    EXPECT_EQ(history.rowText(2), "");
    EXPECT_EQ(history.rowText(0), "");
}

struct RowCase {
    platform::ClockReading start;
    uint16_t status;
    const char* shown;
    const char* row;
    bool warns;
};

TEST(RunHistory, RowsNewestFirstWithDateTimeStatusAndCommand) {
    const RowCase cases[] = {
        {at(1, 2, 3, 4, 5), 0, "echo one", "01.02. 03:04:05   0 echo one", false},
        {at(31, 12, 23, 59, 59), 3, "exit 3", "31.12. 23:59:59   3 exit 3", true},
        // Ended by a signal: 256 x type + number, as the log book writes it.
        {at(14, 3, 10, 0, 0), 2 * 256 + 15, "sleep 9", "14.03. 10:00:00 527 sleep 9", true},
        {at(14, 3, 10, 0, 0), 65535, "", "14.03. 10:00:00 65535 ", true},
        // A command in code page 437 shows as such; the box cuts it, not this.
        {at(9, 9, 9, 9, 9), 1, "echo K\x94ln und noch sehr viel mehr Text",
         "09.09. 09:09:09   1 echo K\x94ln und noch sehr viel mehr Text", true},
    };
    RunHistory history;
    for (const RowCase& c : cases) {
        history.record(c.start, c.status, "written", c.shown);
    }
    const uint16_t n = static_cast<uint16_t>(std::size(cases));
    ASSERT_EQ(history.count(), n);
    for (uint16_t i = 1; i <= n; ++i) {
        const RowCase& c = cases[n - i];
        EXPECT_EQ(history.rowText(i), c.row) << "row " << i;
        EXPECT_EQ(history.rowWarns(i), c.warns) << "row " << i;
        EXPECT_EQ(history.newest(i).status, c.status);
    }
    EXPECT_EQ(history.rowText(n + 1), "");
    EXPECT_FALSE(history.rowWarns(n + 1));
}

TEST(RunHistory, KeepsTheLastThousandRunsInBoundedMemory) {
    RunHistory history;
    const int runs = 2 * static_cast<int>(RunHistory::kCapacity) + 345;
    for (int i = 1; i <= runs; ++i) {
        const std::string command = "run " + std::to_string(i);
        history.record(at(1, 1, 0, 0, 0), static_cast<uint16_t>(i % 2), command, command);
        // Full, the ring turns over: the newest first, the oldest dropped.
        const std::size_t kept = std::min<std::size_t>(i, RunHistory::kCapacity);
        ASSERT_EQ(history.size(), kept);
        ASSERT_EQ(history.newest(1).command, command);
        ASSERT_EQ(history.newest(kept).command, "run " + std::to_string(i - kept + 1));
    }
    EXPECT_EQ(history.recorded(), static_cast<uint64_t>(runs));
    EXPECT_EQ(history.count(), 1000);
    EXPECT_EQ(history.rowText(1), "01.01. 00:00:00   1 run 2345");
    EXPECT_EQ(history.rowText(1000), "01.01. 00:00:00   0 run 1346");
    EXPECT_TRUE(history.rowWarns(1));
    EXPECT_FALSE(history.rowWarns(1000));
    EXPECT_EQ(history.rowText(1001), "");
}

// A missed minute shows its minute and "---" in place of a status, in an
// attribute of its own, never as a failure; one restored from the journal
// shows in code page 437 and runs again as the journal holds it.
TEST(RunHistory, MissedMinutesAndJournalEntriesAsRows) {
    RunHistory history;
    history.record(at(2, 1, 7, 0, 5), 1, "false", "false");
    history.recordMissed({2027, 1, 2}, {7, 1, 33, 0}, "backup.sh", "backup.sh");
    JournalEntry night;
    night.date = {2027, 1, 2};
    night.time = {3, 0, 0, 0};
    night.kind = RunKind::Clock;
    night.hasStatus = true;
    night.status = 2;
    night.command = "echo gr\xC3\xBC\xC3\x9F";
    history.restore(night);
    JournalEntry missed = night;
    missed.kind = RunKind::Missed;
    missed.hasStatus = false;
    missed.time = {3, 5, 0, 0};
    history.restore(missed);

    ASSERT_EQ(history.count(), 4);
    EXPECT_EQ(history.rowText(1), "02.01. 03:05:00 --- echo gr\x81\xE1");
    EXPECT_EQ(history.rowText(2), "02.01. 03:00:00   2 echo gr\x81\xE1");
    EXPECT_EQ(history.rowText(3), "02.01. 07:01:00 --- backup.sh");
    EXPECT_EQ(history.rowText(4), "02.01. 07:00:05   1 false");
    EXPECT_EQ(history.newest(1).command, "echo gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(history.newest(1).shown(), "echo gr\x81\xE1");
    const bool warns[] = {false, true, false, true};
    const bool missedRows[] = {true, false, true, false};
    for (uint16_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(history.rowWarns(i), warns[i - 1]) << i;
        EXPECT_EQ(history.rowMissed(i), missedRows[i - 1]) << i;
    }
}

class RunHistoryOfRunner : public SchedulerFixture {};

// The runner records what it logs: the start's reading, not the end's, the
// command as written to run again and the shown one for the row; a LOGOFF is
// no run.
TEST_F(RunHistoryOfRunner, RecordsEachRunWithItsStartAndStatus) {
    startScreen();
    fake.today = {2026, 3, 14};
    fake.setTime(23, 59, 58);
    fake.onCommand = [](fake::FakePlatform& platform, const std::string& line) {
        if (line == "CLS") {
            return;
        }
        platform.advance(5000); // past midnight
        if (line == "echo K\xC3\xB6ln") {
            platform.results = {{true, 0, 0, 4}};
        }
    };
    EXPECT_EQ(core.runner.runCommand("echo K\xC3\xB6ln", "echo K\x94ln"), 1);
    EXPECT_EQ(core.runner.runCommand("LOGOFF"), 0);
    EXPECT_EQ(core.runner.runCommand("echo two"), 1);

    const RunHistory& history = core.runner.history();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history.rowText(2), "14.03. 23:59:58   4 echo K\x94ln");
    EXPECT_EQ(history.newest(2).command, "echo K\xC3\xB6ln");
    EXPECT_EQ(history.newest(2).shown(), "echo K\x94ln");
    EXPECT_EQ(history.rowText(1), "15.03. 00:00:03   0 echo two");
    // The row's time is the start line's.
    EXPECT_EQ(logLines().at(0), "23:59:58 Programmstart von <echo K\xC3\xB6ln>");
}

} // namespace
} // namespace qv::test
