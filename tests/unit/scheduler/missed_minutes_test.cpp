// Every minute the clock would have run a task in ends up in the journal,
// as a run or as missed; what runs stays as it was.
#include "scheduler_fixture.h"

#include <functional>

#include "foundation/text.h"
#include "logbook/run_journal.h"

namespace qv::test {
namespace {

// The journal's lines as "HH:MM kind status command", start and end left out.
std::vector<std::string> journalRows(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(in, line)) {
        JournalEntry entry;
        if (!parseJournalLine(line, entry)) {
            ADD_FAILURE() << "no journal line: " << line;
            continue;
        }
        if (!historyKind(entry.kind)) {
            continue;
        }
        std::string row = twoDigitFields(entry.time.hours, entry.time.minutes, 0, ':').substr(0, 5);
        row += ' ';
        row += runKindWord(entry.kind);
        row += ' ';
        row += entry.hasStatus ? std::to_string(entry.status) : "-";
        row += ' ';
        row += entry.command;
        rows.push_back(row);
    }
    return rows;
}

class MissedMinutes : public SchedulerFixture {
  public:
    fake::FakePlatform& platform() { return fake; }
    Core& wired() { return core; }

    void SetUp() override {
        fake.env["STATE_DIRECTORY"] = (directory / "state").string();
        core.settings.saverOn = 0;
        ASSERT_TRUE(core.journal.open(core.settings.scriptName));
        // Commands named "sleepN" take N seconds.
        fake.onCommand = [](fake::FakePlatform& platform, const std::string& line) {
            if (line.rfind("sleep", 0) == 0) {
                platform.advance(static_cast<uint32_t>(std::stoi(line.substr(5)) * 1000));
            }
        };
    }
    // Polls twice a second until the clock has reached hh:mm:ss.
    void pollUntil(int hours, int minutes, int seconds) {
        const uint32_t until =
            static_cast<uint32_t>(((hours * 60 + minutes) * 60 + seconds) * 1000);
        while (fake.millisecondsOfDay() < until) {
            ASSERT_EQ(core.tickHandler(1, 1, 4), 0);
            fake.advance(500);
        }
    }
    std::vector<std::string> rows() { return journalRows(core.journal.path()); }

  protected:
};

// A command, a stop of the process, clock steps small and large: each
// due minute once, as a run of its kind or as missed, in time order.
struct Case {
    const char* name;
    std::vector<const char*> tasks;
    std::function<void(MissedMinutes&)> act;
    std::vector<std::string> journal;
};
const Case kCases[] = {
    {"during a command",
     {"12:31:00 sleep200", "12:32:00 a", "12:33:00 b", "12:33:00 b2", "12:34:00 c"},
     [](MissedMinutes& t) { t.pollUntil(12, 36, 0); },
     {"12:31 clock 0 sleep200", "12:32 missed - a", "12:33 missed - b", "12:34 clock 0 c"}},
    {"a stop of the process (the poll does not come for five minutes)",
     {"12:31:00 a", "12:33:00 b", "12:35:00 c", "12:37:00 d"},
     [](MissedMinutes& t) {
         t.pollUntil(12, 31, 30);
         t.platform().advance(5 * 60 * 1000); // SIGSTOP, then SIGCONT at 12:36:30
         t.pollUntil(12, 38, 0);
     },
     {"12:31 clock 0 a", "12:33 missed - b", "12:35 missed - c", "12:37 clock 0 d"}},
    {"a step ahead of minutes is caught up, back to back",
     {"12:31:00 a", "12:33:00 b", "12:35:00 c", "12:40:00 d"},
     [](MissedMinutes& t) {
         t.pollUntil(12, 30, 30);
         t.platform().stepClock(5 * 60 * 1000); // 12:30:30 to 12:35:30
         ASSERT_EQ(t.wired().tickHandler(1, 1, 4), 0);
         EXPECT_EQ(t.platform().commands, (std::vector<std::string>{"a", "b", "c"}))
             << "in one poll";
         t.pollUntil(12, 41, 0);
     },
     {"12:35 caught 0 a", "12:35 caught 0 b", "12:35 clock 0 c", "12:40 clock 0 d"}},
    {"a daylight-saving night: the skipped hour caught up, the repeated one run once",
     {"02:30:00 spring", "03:10:00 after", "02:20:00 autumn"},
     [](MissedMinutes& t) {
         t.platform().setTime(1, 59, 0); // the clock set far back: nothing missed
         t.pollUntil(2, 0, 0);
         t.platform().stepClock(3600 * 1000); // 02:00 is 03:00
         t.pollUntil(3, 11, 0);
         t.platform().stepClock(-3600 * 1000); // 03:11 is 02:11 again
         t.pollUntil(3, 12, 0);
     },
     {"03:00 caught 0 spring", "03:10 clock 0 after"}},
    {"a step ahead of hours is not caught up but missed, a day at most",
     {"00:10:00 midnight", "12:31:00 a", "13:00:00 b", "16:00:00 c", "16:31:00 d"},
     [](MissedMinutes& t) {
         t.pollUntil(12, 30, 30);
         t.platform().stepClock(24 * 3600 * 1000 + 4 * 3600 * 1000); // the next day, 16:30:30
         t.pollUntil(16, 32, 0);
     },
     {"16:31 missed - d", "00:10 missed - midnight", "12:31 missed - a", "13:00 missed - b",
      "16:00 missed - c", "16:31 clock 0 d"}},
    {"a clock set back repeats nothing, misses nothing",
     {"12:31:00 a", "12:32:00 b"},
     [](MissedMinutes& t) {
         t.pollUntil(12, 32, 30);
         t.platform().stepClock(-2 * 60 * 1000);
         t.pollUntil(12, 33, 0);
     },
     {"12:31 clock 0 a", "12:32 clock 0 b"}},
};

class MissedMinutesTable : public MissedMinutes, public ::testing::WithParamInterface<int> {};

TEST_P(MissedMinutesTable, EachDueMinuteRunOrMissed) {
    const Case& c = kCases[GetParam()];
    SCOPED_TRACE(c.name);
    for (const char* task : c.tasks) {
        core.tasks.append(task);
    }
    startScreen();
    c.act(*this);
    EXPECT_EQ(rows(), c.journal);
    EXPECT_EQ(core.runner.history().size(), c.journal.size()) << "and in the history";
}

INSTANTIATE_TEST_SUITE_P(Cases, MissedMinutesTable,
                         ::testing::Range(0, static_cast<int>(std::size(kCases))));

// A journal that cannot be written loses its lines, says so once in the
// status line after the run, and the scheduler goes on.
TEST_F(MissedMinutes, AJournalThatCannotBeWrittenIsToldOnce) {
    startScreen();
    fake.journalError = "No space left on device";
    EXPECT_EQ(core.runner.runCommand("true"), 1);
    core.statusLine.show();
    EXPECT_EQ(fake.rowText(19, 3, 41), "Journal: No space left on device         ");
    EXPECT_EQ(core.runner.runCommand("false"), 1);
    core.statusLine.show();
    EXPECT_EQ(fake.rowText(19, 3, 41), "    0 false                              ")
        << "the run's status, the fault not told again";
    EXPECT_EQ(fake.commands, (std::vector<std::string>{"true", "false"}));
    EXPECT_EQ(core.runner.history().size(), 2u);
}

} // namespace
} // namespace qv::test
