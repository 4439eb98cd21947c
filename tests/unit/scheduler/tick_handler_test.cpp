#include "scheduler_fixture.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

#include "foundation/text.h"

// Every allocation of this test program is counted, so that a test can show
// that an idle poll allocates nothing. The replacements pair malloc with free,
// which GCC cannot see through once they are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> allocationCount{0};
} // namespace

void* operator new(std::size_t size) {
    ++allocationCount;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
// The library's temporary buffers (stable_sort) come from the nothrow form;
// it must pair with the delete above too.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++allocationCount;
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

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
    const char* served; // the start minute HH:MM, served
    // Expected:
    uint16_t code;
    uint16_t keyAfter;
    bool blankAfter;
    uint16_t countdownAfter;
    std::vector<std::string> ran;
    const char* servedAfter; // a minute HH:MM served after the poll
};

int32_t minuteOf(const char* hhmm) {
    return ((hhmm[0] - '0') * 10 + (hhmm[1] - '0')) * 60 + (hhmm[3] - '0') * 10 + (hhmm[4] - '0');
}

void PrintTo(const PollCase& c, std::ostream* os) {
    *os << c.name;
}

class TickHandlerPoll : public SchedulerFixture, public ::testing::WithParamInterface<PollCase> {};

TEST_P(TickHandlerPoll, FollowsTheStateTable) {
    const PollCase& c = GetParam();
    setTasks({"08:00:00 early", "12:30:00 echo first", "12:30:00 echo second", "14:00:00 late"});
    core.settings.saverOn = c.saverOn;
    core.settings.logoffTime = c.logoff;
    fake.setTime(minuteOf(c.served) / 60, minuteOf(c.served) % 60, 0);
    startScreen();
    const std::vector<std::string> visible = screenRows();
    if (c.blank) {
        core.saverWord.saverActive = 1;
        core.saver.toggleScreenSaver();
    }
    fake.setTime(c.hours, c.minutes, c.seconds);
    core.fields.setLiveFieldCounter(1, c.countdown);
    core.pickList.setPendingKey(c.key);

    EXPECT_EQ(core.tickHandler(1, 1, 4), c.code);

    EXPECT_EQ(core.pickList.getPendingKey(), c.keyAfter);
    EXPECT_EQ(core.saverWord.saverActive, c.blankAfter ? 1 : 0);
    EXPECT_EQ(core.saver.screenVisible(), !c.blankAfter);
    EXPECT_EQ(core.fields.field(1).counter, c.countdownAfter);
    EXPECT_EQ(ranCommands(), c.ran);
    EXPECT_TRUE(core.servedMinutes.servedToday(minuteOf(c.servedAfter)));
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
        // A key read in that poll is not acted on the blank screen: it waits
        // for the next poll, which it only wakes the screen in.
        PollCase{"CountdownOutKeyWaits", kDown, 1, 0, false, "", 12, 31, 10, "12:30", 1, kDown,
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
    fake.setTime(12, 29, 58);
    startScreen();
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
    EXPECT_TRUE(core.servedMinutes.servedToday(minuteOf("12:30")));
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
    EXPECT_EQ(core.tickHandler(1, 1, 4), 1) << "the key is not acted on the blank screen";
    EXPECT_FALSE(core.saver.screenVisible());
    EXPECT_EQ(core.tickHandler(1, 1, 4), 1);
    EXPECT_TRUE(core.saver.screenVisible());
    EXPECT_EQ(screenRows(), visible);
    EXPECT_EQ(core.fields.field(1).counter, 181);
}

TEST_F(TickHandlerRun, AKeyWithTheLongestCountdownKeepsTheScreen) {
    // 65,535 + 1 would wrap to 0 and blank the screen on the next poll.
    setTasks({"14:00:00 late"});
    core.settings.saverSeconds = 65535;
    startScreen();
    core.pickList.setPendingKey('a');
    EXPECT_EQ(core.tickHandler(1, 1, 4), 0);
    EXPECT_EQ(core.fields.field(1).counter, 65535);
    EXPECT_EQ(core.tickHandler(1, 1, 4), 0);
    EXPECT_TRUE(core.saver.screenVisible());
}

TEST_F(TickHandlerRun, ALogoffTaskReachedByTheClockEndsTheScheduler) {
    setTasks({"12:30:00 LOGOFF", "12:30:00 echo after"});
    fake.setTime(12, 29, 59);
    startScreen();
    fake.setTime(12, 30, 0);
    core.saverWord.saverActive = 1;
    core.saver.toggleScreenSaver();
    EXPECT_EQ(core.tickHandler(1, 1, 4), 5);
    EXPECT_EQ(core.pickList.getPendingKey(), kEsc);
    EXPECT_TRUE(core.saver.screenVisible()); // woken before the end
    EXPECT_TRUE(ranCommands().empty());
    EXPECT_TRUE(logLines().empty());
}

TEST_F(TickHandlerRun, TellsThePlatformWhichMinuteACommandIsExpectedAt) {
    setTasks({"00:00:00 echo midnight", "12:31:00 echo a", "12:33:00 echo b"});
    core.settings.saverOn = 0;
    fake.setTime(0, 0, 0);
    startScreen();
    fake.setTime(0, 0, 30);
    core.tickHandler(1, 1, 4);
    EXPECT_EQ(fake.expectedCommandMinute, -1); // 00:01 holds none
    struct Step {
        int hours, minutes, seconds;
        int32_t expected;
    };
    const std::vector<Step> steps = {
        {12, 30, 5, minuteOf("12:31")},  // the next minute's task
        {12, 31, 0, -1},                 // its run, then ahead again: 12:32 holds none
        {12, 31, 20, -1},                // 12:32 holds none
        {12, 32, 10, minuteOf("12:33")}, //
        {12, 33, 0, -1},                 // runs
        {12, 32, 30, -1},                // the clock set back: 12:33 was served today
        {23, 59, 10, 0},                 // midnight's task, although it ran today
    };
    for (const Step& step : steps) {
        fake.setTime(step.hours, step.minutes, step.seconds);
        core.tickHandler(1, 1, 4);
        EXPECT_EQ(fake.expectedCommandMinute, step.expected)
            << step.hours << ':' << step.minutes << ':' << step.seconds;
    }
    EXPECT_EQ(ranCommands(), (std::vector<std::string>{"echo a", "echo b"}));

    // A list replaced within the minute is looked at again at once, also
    // before the watcher tells of it (it waits while the screen is blank).
    fake.setTime(23, 59, 30);
    core.tickHandler(1, 1, 4);
    EXPECT_EQ(fake.expectedCommandMinute, 0);
    core.tasks = TaskList();
    core.tasks.append("12:00:00 echo new");
    core.tickHandler(1, 1, 4);
    EXPECT_EQ(fake.expectedCommandMinute, -1);
    core.tasks.append("00:00:00 echo midnight");
    core.tasks.sort(1, 1);
    core.tickHandler(1, 1, 4);
    EXPECT_EQ(fake.expectedCommandMinute, 0);
}

// Row 24 left of the elapsed time: what the clock runs next, or the hint only.
std::string bannerNext(const fake::FakePlatform& fake) {
    std::string text = fake.rowText(24, 1, 45);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST_F(TickHandlerRun, TheBannerNamesTheNextRunAcrossMidnightAndClockSteps) {
    setTasks({"08:00:00 echo morning", "12:31:00 echo a", "12:31:00 echo second",
              "18:00:00 echo evening"});
    core.settings.saverOn = 0;
    fake.today = {2026, 12, 31};
    fake.setTime(12, 30, 5);
    startScreen();
    EXPECT_EQ(fake.rowText(24, 47, 21), "Tab Verlauf  Esc Ende");
    EXPECT_EQ(fake.rowText(7, 66, 8), "31.12.26");
    struct Step {
        int hours, minutes, seconds;
        const char* banner;
    };
    const std::vector<Step> steps = {
        {12, 30, 5,
         "N\x84"
         "chste 12:31 echo a"}, // the first task of the minute
        {12, 31, 0,
         "N\x84"
         "chste 18:00 echo evening"}, // a ran
        {17, 59, 59,
         "N\x84"
         "chste 18:00 echo evening"},
        {18, 0, 0,
         "N\x84"
         "chste 08:00 echo morning"}, // the day's last: the next day's first
        {17, 58, 30,
         "N\x84"
         "chste 08:00 echo morning"}, // set back: 18:00 ran today
        {23, 59, 59,
         "N\x84"
         "chste 08:00 echo morning"},
        {0, 0, 1,
         "N\x84"
         "chste 08:00 echo morning"}, // midnight
        {8, 0, 30,
         "N\x84"
         "chste 12:31 echo a"}, // set ahead 8 hours: the minute reached runs
    };
    for (const Step& step : steps) {
        if (step.hours == 0 && step.minutes == 0) {
            fake.advance(2000); // midnight passes in real time
        } else {
            fake.setTime(step.hours, step.minutes, step.seconds);
        }
        EXPECT_EQ(core.tickHandler(1, 1, 4), 0);
        EXPECT_EQ(bannerNext(fake), step.banner)
            << step.hours << ':' << step.minutes << ':' << step.seconds;
        // The info panel's date follows the calendar.
        EXPECT_EQ(fake.rowText(7, 66, 8), step.hours >= 12 ? "31.12.26" : "01.01.27");
    }
    EXPECT_EQ(ranCommands(), (std::vector<std::string>{"echo a", "echo evening", "echo morning"}));
    // Set back by a day: the date follows that too.
    fake.stepClock(-24 * 3600 * 1000);
    EXPECT_EQ(core.tickHandler(1, 1, 4), 0);
    EXPECT_EQ(fake.rowText(7, 66, 8), "31.12.26");
    EXPECT_EQ(fake.rowText(24, 47, 21), "Tab Verlauf  Esc Ende");
}

TEST_F(TickHandlerRun, TheBannerShowsOnlyTheHintWhereNothingWillRun) {
    struct Case {
        const char* name;
        std::vector<const char*> tasks;
        const char* logoff;
    };
    const Case cases[] = {
        {"EmptyList", {}, ""},
        {"OnlyLogoff", {"13:00:00 LOGOFF"}, ""},
        {"LogoffFirst", {"13:00:00 LOGOFF", "14:00:00 echo later"}, ""},
        {"LogoffTimeFirst", {"14:00:00 echo later"}, "13:30"},
        {"LogoffTimeToday", {"09:00:00 echo tomorrow"}, "23:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core.tasks = TaskList();
        for (const char* entry : c.tasks) {
            core.tasks.append(entry);
        }
        core.settings.logoffTime = c.logoff;
        fake.setTime(12, 0, 0);
        startScreen();
        EXPECT_EQ(core.tickHandler(1, 1, 4), 0);
        EXPECT_EQ(bannerNext(fake), "");
        EXPECT_EQ(fake.rowText(24, 47, 21), "Tab Verlauf  Esc Ende");
        EXPECT_EQ(fake.expectedCommandMinute, -1);
    }
}

TEST_F(TickHandlerRun, ATaskAddedInsideItsMinuteRunsTheNextDay) {
    setTasks({"18:00:00 echo evening"});
    core.settings.saverOn = 0;
    fake.setTime(11, 59, 50);
    startScreen();
    fake.setTime(12, 0, 15);
    EXPECT_EQ(core.tickHandler(1, 1, 4), 0);
    // Read again inside the minute, with a task for it.
    TaskList fresh;
    fresh.append("12:00:00 echo noon");
    fresh.append("18:00:00 echo evening");
    core.tasks = std::move(fresh);
    for (int second = 16; second < 60; ++second) {
        fake.setTime(12, 0, second);
        EXPECT_EQ(core.tickHandler(1, 1, 4), 0);
    }
    EXPECT_TRUE(ranCommands().empty());
    EXPECT_EQ(bannerNext(fake), "N\x84"
                                "chste 18:00 echo evening");
    fake.setTime(18, 0, 0);
    EXPECT_EQ(core.tickHandler(1, 1, 4), 0);
    EXPECT_EQ(bannerNext(fake), "N\x84"
                                "chste 12:00 echo noon");
    fake.setTime(23, 59, 59);
    EXPECT_EQ(core.tickHandler(1, 1, 4), 0);
    fake.advance(12 * 3600 * 1000 + 1000);
    EXPECT_EQ(core.tickHandler(1, 1, 4), 0);
    EXPECT_EQ(ranCommands(), (std::vector<std::string>{"echo evening", "echo noon"}));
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

// The plain search, the reference for the halving one: a walk from the
// first entry that stops at the first later one.
int32_t walkForDueTask(const TaskList& tasks, const std::string& now) {
    for (uint32_t i = 1; i <= tasks.count(); ++i) {
        const int16_t order = compareTexts(tasks.entryRef(static_cast<uint16_t>(i)).substr(0, 5),
                                           now.substr(0, 5), 1);
        if (order == 0) {
            return static_cast<int32_t>(i);
        }
        if (order > 0) {
            return -1;
        }
    }
    return -1;
}

TEST_F(FindDueTask, GivesTheWalksAnswerOnRandomListsSortedOrNot) {
    std::mt19937 random(4711);
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const std::string digits = "0123456789";
    const std::vector<std::string> odd = {"",
                                          "1",
                                          "12:3",
                                          "12:30",
                                          "\xE1\xE1:00:00",
                                          "0\x81"
                                          "00"};
    for (int round = 0; round < 200; ++round) {
        TaskList tasks;
        const int size = below(30);
        std::vector<std::string> probes = odd;
        for (int i = 0; i < size; ++i) {
            std::string entry = "1" + std::string(1, digits[below(3)]) + ":" +
                                std::string(1, digits[below(2)]) + "0:00 job";
            const int flavour = below(10);
            if (flavour == 0) {
                entry[below(5)] = '\xE1'; // a high byte in the minute
            } else if (flavour == 1) {
                entry = entry.substr(0, static_cast<std::size_t>(below(6))); // a short entry
            }
            tasks.append(entry);
            probes.push_back(entry.substr(0, 5) + ":59");
            probes.push_back(entry.substr(0, 4) + "5:00");
        }
        if (below(3) != 0) {
            tasks.sort(1, 1); // mostly sorted, as the reader leaves it
        }
        TickHandler handler(fake, core.settings, core.saverWord, core.servedMinutes, tasks,
                            core.fields, core.saver, core.pickList, core.runner, core.layout);
        for (const std::string& now : probes) {
            ASSERT_EQ(handler.findDueTask(now), walkForDueTask(tasks, now))
                << "round " << round << " now " << now << " ordered " << tasks.orderedByMinute();
        }
    }
}

TEST_F(FindDueTask, ReachesEveryEntryOfAFullList) {
    // 65,535 entries: the last one must not come back as -1, and a walk past
    // all of them must end.
    TaskList sorted;
    TaskList unsorted;
    unsorted.append("00:01:00 first");
    for (uint32_t i = 1; i < 0xFFFF; ++i) {
        sorted.append(i < 0xFFFE ? "00:00:00 job" : "00:00:30 job");
        unsorted.append("00:00:00 job");
    }
    sorted.append("23:59:00 last");
    ASSERT_EQ(sorted.count(), 0xFFFF);
    ASSERT_TRUE(sorted.orderedByMinute());
    ASSERT_FALSE(unsorted.orderedByMinute());
    TickHandler bySearch(fake, core.settings, core.saverWord, core.servedMinutes, sorted,
                         core.fields, core.saver, core.pickList, core.runner, core.layout);
    TickHandler byWalk(fake, core.settings, core.saverWord, core.servedMinutes, unsorted,
                       core.fields, core.saver, core.pickList, core.runner, core.layout);
    EXPECT_EQ(bySearch.findDueTask("23:59:10"), 0xFFFF);
    EXPECT_EQ(bySearch.findDueTask("00:00:59"), 1);
    EXPECT_EQ(bySearch.findDueTask("12:00:00"), -1);
    EXPECT_EQ(byWalk.findDueTask("23:59:00"), -1);
    EXPECT_EQ(byWalk.findDueTask("00:01:00"), 1);
}

TEST_F(TickHandlerRun, TheLastEntryOfAFullListRunsWhenItsMinuteComes) {
    for (uint32_t i = 1; i < 0xFFFF; ++i) {
        core.tasks.append("00:00:00 echo early");
    }
    core.tasks.append("23:59:00 echo last");
    fake.setTime(23, 58, 0);
    startScreen();
    fake.setTime(23, 59, 5);
    EXPECT_EQ(core.tickHandler(1, 1, 4), 0);
    EXPECT_EQ(ranCommands(), std::vector<std::string>{"echo last"});
    EXPECT_TRUE(core.servedMinutes.servedToday(minuteOf("23:59")));
}

TEST_F(TickHandlerRun, AnIdlePollOfTheListAllocatesNothing) {
    // The pick-list with the tick handler over a large list, the clock still
    // and no key: after the first polls have drawn the list and its bar,
    // nothing between two waits may allocate.
    for (uint32_t i = 0; i < 20000; ++i) {
        core.tasks.append(i % 2 == 0 ? "08:00:00 echo even" : "09:00:00 echo odd");
    }
    core.tasks.sort(1, 1);
    core.settings.logoffTime = "23:00:00"; // the path that reads the clock twice
    fake.setTime(12, 0, 0);
    startScreen();
    std::array<long, 64> counts{};
    fake.onIdle = [&counts](fake::FakePlatform& platform) {
        if (platform.idles <= static_cast<int>(counts.size())) {
            counts[static_cast<std::size_t>(platform.idles - 1)] = allocationCount.load();
        } else {
            platform.pressKey(kEsc);
        }
    };
    const PickCallback callback = [this](uint16_t item, uint16_t position, uint16_t barRow) {
        return core.tickHandler(item, position, barRow);
    };
    const TaskRows rows(core.tasks);
    EXPECT_EQ(core.pickList.runPickList(&rows, 4, 3, 17, 43,
                                        {.callback = callback, .callbackAlways = true}),
              0);
    for (std::size_t i = 2; i < counts.size(); ++i) {
        EXPECT_EQ(counts[i], counts[i - 1])
            << "allocations between waits " << i << " and " << i + 1;
    }
    EXPECT_TRUE(ranCommands().empty());
}

} // namespace
} // namespace qv::test
