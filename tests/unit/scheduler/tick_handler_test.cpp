#include "scheduler_fixture.h"

namespace qv::test {
namespace {

using namespace qv::keys;

// One poll of the tick handler from a prepared state.
struct PollCase {
    const char* name;
    uint16_t key; // pendingKey before the poll
    uint16_t saverOn;
    uint16_t countdown; // live field slot 1
    bool blank;         // the screen saver shows the blank screen
    const char* logoff; // logoffTime
    int hours, minutes, seconds;
    const char* served; // servedMinute
    // Expected:
    uint16_t code;
    uint16_t keyAfter;
    bool blankAfter;
    uint16_t countdownAfter;
    std::vector<std::string> ran;
    const char* servedAfter;
};

void PrintTo(const PollCase& c, std::ostream* os) {
    *os << c.name;
}

class TickHandlerPoll : public SchedulerFixture, public ::testing::WithParamInterface<PollCase> {};

TEST_P(TickHandlerPoll, FollowsTheStateTable) {
    const PollCase& c = GetParam();
    setTasks({"08:00:00 early", "12:30:00 echo first", "12:30:00 echo second", "14:00:00 late"});
    core.settings.saverOn = c.saverOn;
    core.settings.logoffTime = c.logoff;
    startScreen();
    const std::vector<std::string> visible = screenRows();
    if (c.blank) {
        core.words.saverActive = 1;
        core.saver.toggleScreenSaver();
    }
    fake.setTime(c.hours, c.minutes, c.seconds);
    core.fields.setLiveFieldCounter(1, c.countdown);
    core.words.servedMinute = c.served;
    core.pickList.setPendingKey(c.key);

    EXPECT_EQ(core.tickHandler(1, 1, 4), c.code);

    EXPECT_EQ(core.pickList.getPendingKey(), c.keyAfter);
    EXPECT_EQ(core.words.saverActive, c.blankAfter ? 1 : 0);
    EXPECT_EQ(core.saver.screenVisible(), !c.blankAfter);
    EXPECT_EQ(core.fields.field(1).counter, c.countdownAfter);
    EXPECT_EQ(ranCommands(), c.ran);
    EXPECT_EQ(core.words.servedMinute, c.servedAfter);
    if (!c.blankAfter && c.ran.empty()) {
        EXPECT_EQ(screenRows(), visible);
    }
}

const std::vector<std::string> kNone;
const std::vector<std::string> kFirst = {"echo first"};

INSTANTIATE_TEST_SUITE_P(
    Table, TickHandlerPoll,
    ::testing::Values(
        // The end keys win over everything, also over a due task.
        PollCase{"Esc", kEsc, 1, 50, false, "", 12, 30, 10, "12:29", 5, kEsc, false, 50, kNone,
                 "12:29"},
        PollCase{"AltX", kAltX, 1, 50, false, "", 12, 30, 10, "12:29", 5, kEsc, false, 50, kNone,
                 "12:29"},
        PollCase{"AltF4", kAltF4, 1, 50, false, "", 12, 30, 10, "12:29", 5, kEsc, false, 50, kNone,
                 "12:29"},
        // While the screen is blank they end at once: the screen is not brought back.
        PollCase{"EscWhileBlank", kEsc, 1, 0, true, "", 12, 30, 10, "12:29", 5, kEsc, true, 0,
                 kNone, "12:29"},
        PollCase{"AltXWhileBlank", kAltX, 1, 0, true, "", 12, 30, 10, "12:29", 5, kEsc, true, 0,
                 kNone, "12:29"},
        // The logoff minute, reached, passed, not yet come; seconds never count.
        PollCase{"LogoffReached", 0, 1, 50, false, "12:30:59", 12, 30, 0, "12:30", 5, kEsc, false,
                 50, kNone, "12:30"},
        PollCase{"LogoffPassed", 0, 1, 50, false, "12:00:00", 12, 30, 10, "12:30", 5, kEsc, false,
                 50, kNone, "12:30"},
        PollCase{"LogoffAhead", 0, 1, 50, false, "12:31:00", 12, 30, 59, "12:30", 0, 0, false, 50,
                 kNone, "12:30"},
        PollCase{"LogoffMidnight", 0, 1, 50, false, "00:00:00", 0, 0, 0, "00:00", 5, kEsc, false,
                 50, kNone, "00:00"},
        PollCase{"LogoffAfterMidnightEndsLateStart", 0, 1, 50, false, "00:30:00", 23, 0, 0, "23:00",
                 5, kEsc, false, 50, kNone, "23:00"},
        PollCase{"LogoffBlankText", 0, 1, 50, false, "        ", 12, 30, 10, "12:30", 0, 0, false,
                 50, kNone, "12:30"},
        // Screen saver: the countdown runs out; a pending key waits for the next poll.
        PollCase{"CountdownOutBlanks", 0, 1, 0, false, "", 12, 31, 10, "12:30", 0, 0, true, 0,
                 kNone, "12:30"},
        PollCase{"CountdownOutKeyWaits", kDown, 1, 0, false, "", 12, 31, 10, "12:30", 0, kDown,
                 true, 0, kNone, "12:30"},
        // A key while visible restarts the countdown and is handed on.
        PollCase{"KeyWhileVisible", kDown, 1, 7, false, "", 12, 31, 10, "12:30", 0, 0, false, 181,
                 kNone, "12:30"},
        // A key while blank only wakes the screen.
        PollCase{"KeyWakes", kEnter, 1, 0, true, "", 12, 31, 10, "12:30", 1, 0, false, 181, kNone,
                 "12:30"},
        PollCase{"BlankNoKey", 0, 1, 0, true, "", 12, 31, 10, "12:30", 0, 0, true, 0, kNone,
                 "12:30"},
        // Without the saver no countdown is looked at and the key stays.
        PollCase{"SaverOffCountdownOut", kDown, 0, 0, false, "", 12, 31, 10, "12:30", 0, kDown,
                 false, 0, kNone, "12:30"},
        // The due task: the first of its minute runs, once.
        PollCase{"DueTask", 0, 1, 50, false, "", 12, 30, 45, "12:29", 0, 0, false, 181, kFirst,
                 "12:30"},
        PollCase{"DueTaskWithKey", kDown, 1, 50, false, "", 12, 30, 45, "12:29", 0, 0, false, 181,
                 kFirst, "12:30"},
        PollCase{"DueWhileBlank", 0, 1, 0, true, "", 12, 30, 10, "12:29", 0, 0, false, 181, kFirst,
                 "12:30"},
        PollCase{"ServedMinute", 0, 1, 50, false, "", 12, 30, 10, "12:30", 0, 0, false, 50, kNone,
                 "12:30"},
        PollCase{"NothingDue", 0, 1, 50, false, "", 13, 0, 0, "12:30", 0, 0, false, 50, kNone,
                 "12:30"}),
    [](const ::testing::TestParamInfo<PollCase>& info) { return std::string(info.param.name); });

class TickHandlerRun : public SchedulerFixture {};

TEST_F(TickHandlerRun, OnlyTheFirstTaskOfAMinuteRunsAndOnlyOnce) {
    setTasks({"12:30:00 echo first", "12:30:00 echo second"});
    core.settings.saverOn = 0;
    startScreen();
    core.words.servedMinute = "12:29";
    for (int poll = 0; poll < 5; ++poll) {
        EXPECT_EQ(core.tickHandler(1, 1, 4), 0);
        fake.advance(1000);
    }
    EXPECT_EQ(ranCommands(), kFirst);
}

TEST_F(TickHandlerRun, TheStartMinuteIsNotRunByTheClock) {
    setTasks({"12:30:00 echo now", "12:31:00 echo next"});
    core.settings.saverOn = 0;
    fake.setTime(12, 30, 5);
    startScreen(); // records 12:30 as served
    EXPECT_EQ(core.words.servedMinute, "12:30");
    EXPECT_EQ(core.tickHandler(1, 1, 4), 0);
    EXPECT_TRUE(ranCommands().empty());
    fake.setTime(12, 31, 0);
    EXPECT_EQ(core.tickHandler(1, 1, 4), 0);
    EXPECT_EQ(ranCommands(), std::vector<std::string>{"echo next"});
}

TEST_F(TickHandlerRun, APendingKeyWakesTheScreenOnThePollAfterItWentBlank) {
    setTasks({"14:00:00 late"});
    startScreen();
    const std::vector<std::string> visible = screenRows();
    fake.setTime(12, 31, 10);
    core.fields.setLiveFieldCounter(1, 0);
    core.pickList.setPendingKey('a');
    EXPECT_EQ(core.tickHandler(1, 1, 4), 0);
    EXPECT_FALSE(core.saver.screenVisible());
    EXPECT_EQ(core.tickHandler(1, 1, 4), 1);
    EXPECT_TRUE(core.saver.screenVisible());
    EXPECT_EQ(screenRows(), visible);
    EXPECT_EQ(core.fields.field(1).counter, 181);
}

TEST_F(TickHandlerRun, ALogoffTaskReachedByTheClockEndsTheScheduler) {
    setTasks({"12:30:00 LOGOFF", "12:30:00 echo after"});
    startScreen();
    core.words.servedMinute = "12:29";
    core.words.saverActive = 1;
    core.saver.toggleScreenSaver();
    EXPECT_EQ(core.tickHandler(1, 1, 4), 5);
    EXPECT_EQ(core.pickList.getPendingKey(), kEsc);
    EXPECT_TRUE(core.saver.screenVisible()); // woken before the end
    EXPECT_TRUE(ranCommands().empty());
    EXPECT_TRUE(logLines().empty());
}

struct DueCase {
    const char* now;
    int16_t expected;
};

void PrintTo(const DueCase& c, std::ostream* os) {
    *os << c.now;
}

class FindDueTask : public SchedulerFixture, public ::testing::WithParamInterface<DueCase> {};

TEST_P(FindDueTask, FindsTheFirstEntryOfTheMinute) {
    setTasks({"08:00:00 a", "12:30:00 b", "12:30:30 c", "14:00:00 d"});
    EXPECT_EQ(core.tickHandler.findDueTask(GetParam().now), GetParam().expected) << GetParam().now;
}

INSTANTIATE_TEST_SUITE_P(Table, FindDueTask,
                         ::testing::Values(DueCase{"08:00:59", 1}, DueCase{"12:30:00", 2},
                                           DueCase{"12:30:45", 2}, DueCase{"14:00:00", 4},
                                           DueCase{"07:59:59", -1}, DueCase{"13:00:00", -1},
                                           DueCase{"23:59:59", -1}, DueCase{"00:00:00", -1}));

TEST_F(FindDueTask, StopsAtTheFirstLaterEntry) {
    // Out of order on purpose: a walk past the later entry would find the match.
    setTasks({"09:00:00 later", "08:00:00 match"});
    EXPECT_EQ(core.tickHandler.findDueTask("08:00:00"), -1);
}

} // namespace
} // namespace qv::test
