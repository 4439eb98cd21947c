// The served-minute rule as the tick handler applies it, over days and
// clock changes: the fake clock runs second by second, steps where a case
// says, and the commands that ran are taken down with the local time.

#include "scheduler_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <random>
#include <set>

#include "scheduler/served_minutes.h"

namespace qv::test {
namespace {

// A step of local time once it shows a date and time or a later one.
struct Step {
    const char* when; // YYYY-MM-DD HH:MM:SS
    int64_t seconds;  // ahead (> 0) or back (< 0)
};

struct ClockCase {
    const char* name;
    const char* start; // YYYY-MM-DD HH:MM:SS
    std::vector<const char*> tasks;
    std::vector<Step> steps;
    int64_t seconds;              // how long the clock runs
    int commandSeconds;           // how long each command runs
    std::vector<std::string> ran; // MM-DD HH:MM:SS and the command, or "end"
    const char* logoff = "";      // the logoff time
};

void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << c.name;
}

std::string stamp(const platform::ClockReading& now, bool withYear) {
    char text[32];
    if (withYear) {
        std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", now.date.year,
                      now.date.month, now.date.day, now.time.hours, now.time.minutes,
                      now.time.seconds);
    } else {
        std::snprintf(text, sizeof text, "%02u-%02u %02u:%02u:%02u", now.date.month, now.date.day,
                      now.time.hours, now.time.minutes, now.time.seconds);
    }
    return text;
}

class ServedMinutesClock : public SchedulerFixture,
                           public ::testing::WithParamInterface<ClockCase> {
  protected:
    void setStart(const char* when) {
        unsigned year, month, day, hours, minutes, seconds;
        ASSERT_EQ(
            std::sscanf(when, "%u-%u-%u %u:%u:%u", &year, &month, &day, &hours, &minutes, &seconds),
            6);
        fake.today = {static_cast<uint16_t>(year), static_cast<uint8_t>(month),
                      static_cast<uint8_t>(day)};
        fake.setTime(static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(seconds));
    }

    // Runs the clock, polling as the pick-list does: again at once after a
    // run, else once a second. Takes down the minutes the platform was told
    // a command starts in, as told in a minute's last second, where the
    // terminal is handed over ahead.
    std::vector<std::string> run(const ClockCase& c) {
        std::vector<std::string> ran;
        fake.onCommand = [&](fake::FakePlatform& platform, const std::string& line) {
            const platform::ClockReading now = platform.readClock();
            ran.push_back(stamp(now, false) + " " + line);
            ranMinutes.push_back(ServedMinutes::minuteCount(now));
            if (now.time.seconds == 0 && lastSecondPolled == ranMinutes.back() - 1 &&
                toldAtLastSecond != lastSecondPolled) {
                notTold.push_back(ranMinutes.back());
            }
            platform.advance(static_cast<uint32_t>(c.commandSeconds) * 1000);
        };
        std::vector<Step> steps = c.steps;
        const int64_t end = fake.monotonicMs + c.seconds * 1000;
        while (fake.monotonicMs < end) {
            bool stepped = false;
            for (auto step = steps.begin(); step != steps.end(); ++step) {
                if (stamp(fake.readClock(), true) >= step->when) {
                    fake.stepClock(step->seconds * 1000);
                    steps.erase(step);
                    lastSecondPolled = -1;
                    stepped = true;
                    break;
                }
            }
            const std::size_t before = ran.size();
            if (core.tickHandler(1, 1, 4) != 0) {
                ran.push_back(stamp(fake.readClock(), false) + " end");
                if (toldAtLastSecond != -1) {
                    handedOverInVain.push_back(toldAtLastSecond + 1); // an end runs no command
                }
                break;
            }
            // A step right after the telling could not be foreseen: the
            // platform takes the terminal back then.
            if (toldAtLastSecond != -1 && ran.size() == before && !stepped) {
                handedOverInVain.push_back(toldAtLastSecond + 1);
            }
            const platform::ClockReading now = fake.readClock();
            const int64_t minute = ServedMinutes::minuteCount(now);
            toldAtLastSecond = -1;
            lastSecondPolled = now.time.seconds == 59 ? minute : -1;
            if (now.time.seconds == 59 &&
                fake.expectedCommandMinute == ServedMinutes::minuteOfDay(minute + 1)) {
                toldAtLastSecond = minute;
            }
            if (ran.size() == before) {
                fake.advance(1000);
            }
        }
        return ran;
    }

    std::vector<int64_t> ranMinutes; // of the commands, as minuteCount counts
    // Minutes a hand-over ahead was made for, and the next poll ran nothing.
    std::vector<int64_t> handedOverInVain;
    std::vector<int64_t> notTold;  // commands at their minute's start, not told ahead
    int64_t toldAtLastSecond = -1; // the minute whose last second told of the next
    int64_t lastSecondPolled = -1; // the minute whose last second the last poll was in
};

TEST_P(ServedMinutesClock, RunsEachTaskOnceADayAcrossClockChanges) {
    const ClockCase& c = GetParam();
    for (const char* entry : c.tasks) {
        core.tasks.append(entry);
    }
    core.tasks.sort(1, 1);
    core.settings.saverOn = 0;
    core.settings.logoffTime = c.logoff;
    setStart(c.start);
    startScreen();
    EXPECT_EQ(run(c), c.ran);
    // The terminal is handed over ahead only where the next poll starts a
    // command; and a command that starts as its minute comes, the clock
    // running on, was told of in the second before.
    for (const int64_t minute : handedOverInVain) {
        ADD_FAILURE() << "handed over before minute " << ServedMinutes::minuteOfDay(minute)
                      << " of day " << ServedMinutes::dayOf(minute) << ", where nothing ran";
    }
    EXPECT_TRUE(notTold.empty()) << "a command at its minute, not told of ahead: minute "
                                 << ServedMinutes::minuteOfDay(notTold.front());
}

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;

INSTANTIATE_TEST_SUITE_P(
    Table, ServedMinutesClock,
    ::testing::Values(
        ClockCase{
            "EveryDay",
            "2026-06-01 11:00:00",
            {"12:00:00 backup.sh"},
            {},
            3 * kDay,
            0,
            {"06-01 12:00:00 backup.sh", "06-02 12:00:00 backup.sh", "06-03 12:00:00 backup.sh"}},
        ClockCase{"MidnightTaskEveryDay",
                  "2026-12-31 23:00:00",
                  {"00:00:00 rotate", "23:59:00 late"},
                  {},
                  2 * kDay,
                  0,
                  {"12-31 23:59:00 late", "01-01 00:00:00 rotate", "01-01 23:59:00 late",
                   "01-02 00:00:00 rotate"}},
        // The start minute is skipped on the start day only.
        ClockCase{"StartInsideTheMinute",
                  "2026-06-01 12:00:30",
                  {"12:00:00 backup.sh"},
                  {},
                  kDay + kHour,
                  0,
                  {"06-02 12:00:00 backup.sh"}},
        // Spring in Europe/Berlin: 02:00 becomes 03:00; the skipped minutes'
        // tasks run right after, in time order, then the minute reached.
        ClockCase{
            "SpringForward",
            "2026-03-29 01:00:00",
            {"01:59:00 a", "02:00:00 b", "02:30:00 c", "02:30:00 c2", "03:00:00 d", "03:01:00 e"},
            {{"2026-03-29 02:00:00", kHour}},
            kDay + 2 * kHour,
            0,
            {"03-29 01:59:00 a", "03-29 03:00:00 b", "03-29 03:00:00 c", "03-29 03:00:00 d",
             "03-29 03:01:00 e", "03-30 01:59:00 a", "03-30 02:00:00 b", "03-30 02:30:00 c",
             "03-30 03:00:00 d", "03-30 03:01:00 e"}},
        // A command that runs across the change: the skipped hour is caught
        // up in order; the minutes that passed in real time while a command
        // ran are not (01:59 before the change, 03:04 after it).
        ClockCase{
            "SpringForwardDuringACommand",
            "2026-03-29 01:00:00",
            {"01:58:00 long", "01:59:00 x", "02:30:00 c", "03:00:00 d", "03:04:00 e", "03:10:00 f"},
            {{"2026-03-29 02:00:00", kHour}},
            3 * kHour,
            150,
            {"03-29 01:58:00 long", "03-29 03:00:30 c", "03-29 03:03:00 d", "03-29 03:10:00 f"}},
        // Autumn in Europe/Berlin: 03:00 summer time becomes 02:00 winter
        // time; the repeated hour runs nothing again.
        ClockCase{"AutumnBack",
                  "2026-10-25 01:00:00",
                  {"02:00:00 b", "02:30:00 c", "02:59:00 d", "03:00:00 e"},
                  {{"2026-10-25 03:00:00", -kHour}},
                  kDay + 4 * kHour,
                  0,
                  {"10-25 02:00:00 b", "10-25 02:30:00 c", "10-25 02:59:00 d", "10-25 03:00:00 e",
                   "10-26 02:00:00 b", "10-26 02:30:00 c", "10-26 02:59:00 d", "10-26 03:00:00 e"}},
        // A minute that passed during a command in summer time is not run
        // when winter time repeats it either.
        ClockCase{"AutumnBackAfterACommand",
                  "2026-10-25 02:30:00",
                  {"02:40:00 long", "02:45:00 missed", "03:00:00 e"},
                  {{"2026-10-25 03:00:00", -kHour}},
                  2 * kHour,
                  600,
                  {"10-25 02:40:00 long", "10-25 03:00:00 e"}},
        ClockCase{"StepBackMinutes",
                  "2026-06-01 12:00:00",
                  {"12:07:00 a", "12:10:00 b", "12:11:00 c"},
                  {{"2026-06-01 12:10:30", -5 * 60}},
                  kHour,
                  0,
                  {"06-01 12:07:00 a", "06-01 12:10:00 b", "06-01 12:11:00 c"}},
        ClockCase{"StepForwardMinutes",
                  "2026-06-01 12:00:00",
                  {"12:00:00 start", "12:02:00 a", "12:05:00 b", "12:06:00 c"},
                  {{"2026-06-01 12:00:30", 5 * 60}},
                  kHour,
                  0,
                  {"06-01 12:05:30 a", "06-01 12:05:30 b", "06-01 12:06:00 c"}},
        // Three hours or more: go on from the new time, catch nothing up,
        // run nothing twice on one day.
        ClockCase{"StepBackFourHours",
                  "2026-06-01 11:00:00",
                  {"12:00:00 a", "13:00:00 b", "16:00:00 c", "17:00:00 d"},
                  {{"2026-06-01 16:00:30", -4 * kHour}},
                  11 * kHour,
                  0,
                  {"06-01 12:00:00 a", "06-01 13:00:00 b", "06-01 16:00:00 c", "06-01 17:00:00 d"}},
        ClockCase{"StepForwardFourHours",
                  "2026-06-01 11:00:00",
                  {"12:00:00 a", "13:00:00 b", "16:00:00 c", "16:01:00 d"},
                  {{"2026-06-01 12:00:30", 4 * kHour}},
                  2 * kHour,
                  0,
                  {"06-01 12:00:00 a", "06-01 16:00:30 c", "06-01 16:01:00 d"}},
        // A clock set far ahead and then put right: the scheduler does not
        // wait for the wrong time to come back.
        ClockCase{"WrongClockPutRight",
                  "2027-01-01 12:00:00",
                  {"12:05:00 a"},
                  {{"2027-01-01 12:01:00", -7 * kDay}},
                  kHour,
                  0,
                  {"12-25 12:05:00 a"}},
        // A date and minute once served never run again, even when the clock
        // is set back by days.
        ClockCase{"DaysBackAndForth",
                  "2026-12-25 09:59:50",
                  {"10:00:00 a"},
                  {{"2026-12-25 10:01:00", kDay - 70}, {"2026-12-26 10:01:00", -kDay - 70}},
                  3 * kHour,
                  0,
                  {"12-25 10:00:00 a", "12-26 10:00:00 a"}},
        ClockCase{"ClockBackEightDays",
                  "2026-12-24 11:59:00",
                  {"12:00:00 a"},
                  {{"2026-12-24 12:00:30", 8 * kDay}, {"2027-01-01 12:00:30", -8 * kDay - 60}},
                  2 * kHour,
                  0,
                  {"12-24 12:00:00 a", "01-01 12:00:30 a"}},
        // The autumn hour repeated, with a task the clock had not run there:
        // it runs the next day, and no hand-over ahead is made for it.
        ClockCase{"AutumnRepeatedSpanTaskNotRun",
                  "2026-10-25 02:59:40",
                  {"02:01:00 x"},
                  {{"2026-10-25 03:00:00", -kHour}},
                  kDay + kHour,
                  0,
                  {"10-26 02:01:00 x"}},
        ClockCase{
            "StepBackThreeMinutes",
            "2026-06-01 12:00:00",
            {"12:01:00 a", "12:02:00 late", "12:03:00 b", "12:05:00 c"},
            {{"2026-06-01 12:01:30", 60}, {"2026-06-01 12:03:30", -3 * 60}},
            15 * 60,
            0,
            {"06-01 12:01:00 a", "06-01 12:02:30 late", "06-01 12:03:00 b", "06-01 12:05:00 c"}},
        ClockCase{"StepBackAcrossMidnight",
                  "2026-06-01 23:58:00",
                  {"00:00:00 m", "23:59:00 l", "00:03:00 n"},
                  {{"2026-06-02 00:00:30", -2 * 60}},
                  10 * 60,
                  0,
                  {"06-01 23:59:00 l", "06-02 00:00:00 m", "06-02 00:03:00 n"}},
        // A LOGOFF task and the logoff time end the scheduler: no hand-over
        // ahead of them, nothing after them.
        ClockCase{"LogoffTask",
                  "2026-06-01 12:00:00",
                  {"12:01:00 a", "12:02:00 LOGOFF", "12:03:00 b"},
                  {},
                  10 * 60,
                  0,
                  {"06-01 12:01:00 a", "06-01 12:02:00 end"}},
        ClockCase{"LogoffTime",
                  "2026-06-01 12:00:00",
                  {"12:01:00 a", "12:03:00 b"},
                  {},
                  10 * 60,
                  0,
                  {"06-01 12:01:00 a", "06-01 12:03:00 end"},
                  "12:03:00"},
        // A step inside a minute's last second: the minute runs once, when it comes.
        ClockCase{"StepInTheLastSecond",
                  "2026-06-01 12:00:00",
                  {"12:01:00 a", "12:02:00 b"},
                  {{"2026-06-01 12:00:59", -5}, {"2026-06-01 12:01:59", 2}},
                  5 * 60,
                  0,
                  {"06-01 12:01:00 a", "06-01 12:02:01 b"}},
        // Real time that passes while a command runs is not caught up.
        ClockCase{"MinutesPassingDuringACommand",
                  "2026-06-01 11:59:00",
                  {"12:00:00 long", "12:01:00 a", "12:02:00 b", "12:03:00 c"},
                  {},
                  kHour,
                  150,
                  {"06-01 12:00:00 long", "06-01 12:02:30 b"}}),
    [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

std::string minuteText(int32_t minute) {
    const char digits[] = {
        static_cast<char>('0' + minute / 600), static_cast<char>('0' + minute / 60 % 10), ':',
        static_cast<char>('0' + minute % 60 / 10), static_cast<char>('0' + minute % 10)};
    return std::string(digits, sizeof digits);
}

// The rules written once more, plainly, with unbounded memory: every date
// and minute served in a set, every minute due in a queue. The product keeps
// 17 days a minute and a few ranges; this model checks it over random steps.
class ClockModel {
  public:
    explicit ClockModel(std::map<int32_t, std::string> firstTasks)
        : firstTasks_(std::move(firstTasks)) {}

    void start(const platform::ClockReading& now) {
        lastLocal_ = localMs(now);
        lastMonotonic_ = now.monotonicMs;
        reached_ = minuteOf(lastLocal_);
        served_.insert(reached_);
    }

    void observe(const platform::ClockReading& now) {
        const int64_t local = localMs(now);
        const int64_t change = (local - lastLocal_) - (now.monotonicMs - lastMonotonic_);
        lastLocal_ = local;
        lastMonotonic_ = now.monotonicMs;
        const int64_t minute = minuteOf(local);
        if (change >= kThreeHours || change <= -kThreeHours) {
            due_.clear();
            due_.push_back(minute);
            reached_ = minute;
        } else if (minute > reached_) {
            int64_t from = minute;
            if (change >= 30000) {
                from = std::clamp(minuteOf(local - change), reached_ + 1, minute);
            }
            for (int64_t m = from; m <= minute; ++m) {
                due_.push_back(m);
            }
            reached_ = minute;
        }
    }

    // The command whose minute runs now, or empty; counts it served.
    std::string runNow() {
        while (!due_.empty()) {
            const int64_t m = due_.front();
            due_.pop_front();
            const auto task = firstTasks_.find(static_cast<int32_t>((m % 1440 + 1440) % 1440));
            if (task != firstTasks_.end() && served_.insert(m).second) {
                return task->second;
            }
        }
        return std::string();
    }

  private:
    static constexpr int64_t kThreeHours = 3 * 3600 * 1000;
    static int64_t localMs(const platform::ClockReading& now) {
        return ((int64_t{ServedMinutes::dayNumber(now.date)} * 24 + now.time.hours) * 60 +
                now.time.minutes) *
                   60000 +
               now.time.seconds * 1000 + now.time.hundredths * 10;
    }
    static int64_t minuteOf(int64_t ms) { return ms >= 0 ? ms / 60000 : (ms - 59999) / 60000; }

    std::map<int32_t, std::string> firstTasks_;
    std::set<int64_t> served_;
    std::deque<int64_t> due_;
    int64_t lastLocal_ = 0;
    int64_t lastMonotonic_ = 0;
    int64_t reached_ = 0;
};

// Random steps of the clock (back 1-90 minutes, ahead 1-170 minutes, ahead
// 4-30 hours) over days of polls once a second, some commands running for
// minutes: the runs are the model's, one by one, and every hand-over ahead
// is followed by a command. QVTAKT_MODEL_DAYS and QVTAKT_MODEL_SEED make a
// longer or another run.
class RandomClockSteps : public SchedulerFixture {};

TEST_F(RandomClockSteps, RunWhatTheModelRuns) {
    const char* daysText = std::getenv("QVTAKT_MODEL_DAYS");
    const char* seedText = std::getenv("QVTAKT_MODEL_SEED");
    const int64_t days = daysText != nullptr ? std::atoll(daysText) : 12;
    std::mt19937 random(seedText != nullptr ? static_cast<uint32_t>(std::atoll(seedText)) : 2026);
    auto between = [&random](int64_t low, int64_t high) {
        return std::uniform_int_distribution<int64_t>(low, high)(random);
    };

    // Tasks: some at random minutes, a cluster, midnight; two in one minute.
    std::map<int32_t, std::string> firstTasks;
    std::vector<std::string> entries;
    auto addTask = [&](int32_t minute, const std::string& command) {
        const std::string time = minuteText(minute);
        entries.push_back(time + ":00 " + command);
    };
    for (int i = 0; i < 24; ++i) {
        const auto minute = static_cast<int32_t>(between(0, 1439));
        addTask(minute, (i % 5 == 0 ? "long" : "t") + std::to_string(i));
    }
    for (int32_t minute = 600; minute < 606; ++minute) {
        addTask(minute, "c" + std::to_string(minute));
    }
    addTask(0, "midnight");
    addTask(0, "midnight-second");
    for (const std::string& entry : entries) {
        core.tasks.append(entry);
    }
    core.tasks.sort(1, 1);
    for (uint16_t i = core.tasks.count(); i >= 1; --i) {
        const std::string entry = core.tasks.entryAt(i);
        firstTasks[std::stoi(entry.substr(0, 2)) * 60 + std::stoi(entry.substr(3, 2))] =
            entry.substr(9);
    }

    core.settings.saverOn = 0;
    fake.today = {2026, 1, 1};
    fake.setTime(0, 0, 30);
    startScreen();
    ClockModel model(firstTasks);
    model.start(fake.readClock());

    // The runs of one poll: after the first, caught-up minutes run back to
    // back, each as the model has it when the one before has ended.
    std::string ran;
    std::vector<std::string> ranAll;
    std::vector<std::string> expectedAll;
    fake.onCommand = [&](fake::FakePlatform& platform, const std::string& line) {
        if (!ranAll.empty()) {
            model.observe(platform.readClock());
            expectedAll.push_back(model.runNow());
        }
        ranAll.push_back(line);
        ran = line;
        // A "long" command runs 90 seconds: minutes pass meanwhile.
        platform.advance(line.rfind("long", 0) == 0 ? 90000 : 200);
    };
    int64_t steps = 0;
    int64_t runs = 0;
    int64_t nextStepMs = fake.monotonicMs + between(3600, 8 * 3600) * 1000;
    const int64_t end = fake.monotonicMs + days * 86400 * 1000;
    int64_t toldFor = -1;
    while (fake.monotonicMs < end) {
        bool stepped = false;
        if (fake.monotonicMs >= nextStepMs) {
            const int64_t kind = between(0, 2);
            const int64_t ms = kind == 0   ? -between(60, 90 * 60) * 1000
                               : kind == 1 ? between(60, 170 * 60) * 1000
                                           : between(4 * 3600, 30 * 3600) * 1000;
            fake.stepClock(ms + between(-999, 999));
            ++steps;
            stepped = true;
            nextStepMs = fake.monotonicMs + between(3600, 8 * 3600) * 1000;
        }
        model.observe(fake.readClock());
        expectedAll = {model.runNow()};
        ran.clear();
        ranAll.clear();
        ASSERT_EQ(core.tickHandler(1, 1, 4), 0);
        const platform::ClockReading after = fake.readClock();
        if (ranAll.empty()) {
            ranAll.push_back("");
        }
        ASSERT_EQ(ranAll, expectedAll)
            << "at " << stamp(after, true) << " after " << steps << " steps";
        if (toldFor != -1 && !stepped) {
            ASSERT_FALSE(ran.empty())
                << "handed over for minute " << toldFor << " in vain, at " << stamp(after, true);
        }
        toldFor = -1;
        if (!ran.empty()) {
            ++runs;
            model.observe(after); // the reading the handler looked ahead with
            continue;             // polled again at once, as after a run
        }
        const int32_t minute = after.time.hours * 60 + after.time.minutes;
        if (after.time.seconds == 59 && fake.expectedCommandMinute == (minute + 1) % 1440) {
            toldFor = (minute + 1) % 1440;
        }
        fake.advance(1000);
    }
    RecordProperty("steps", static_cast<int>(steps));
    RecordProperty("runs", static_cast<int>(runs));
    EXPECT_GT(steps, days * 3);
    EXPECT_GT(runs, days * 20);
}

TEST(ServedMinutesDay, CountsDaysOverMonthsYearsAndLeapDays) {
    struct Case {
        platform::Date date;
        int32_t day;
    };
    for (const Case& c : {Case{{1970, 1, 1}, 0}, Case{{1970, 3, 1}, 59}, Case{{2000, 2, 29}, 11016},
                          Case{{2000, 3, 1}, 11017}, Case{{2026, 3, 29}, 20541},
                          Case{{2026, 10, 25}, 20751}, Case{{1969, 12, 31}, -1}}) {
        EXPECT_EQ(ServedMinutes::dayNumber(c.date), c.day)
            << c.date.year << "-" << int{c.date.month} << "-" << int{c.date.day};
    }
}

} // namespace
} // namespace qv::test
