// The served-minute rule as the tick handler applies it, over days and
// clock changes: the fake clock runs second by second, steps where a case
// says, and the commands that ran are taken down with the local time.

#include "scheduler_fixture.h"

#include <cstdio>

#include "foundation/served_minutes.h"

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
    std::vector<std::string> ran; // MM-DD HH:MM:SS and the command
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
    // run, else once a second.
    std::vector<std::string> run(const ClockCase& c) {
        std::vector<std::string> ran;
        fake.onCommand = [&](fake::FakePlatform& platform, const std::string& line) {
            ran.push_back(stamp(platform.readClock(), false) + " " + line);
            platform.advance(static_cast<uint32_t>(c.commandSeconds) * 1000);
        };
        std::vector<Step> steps = c.steps;
        const int64_t end = fake.monotonicMs + c.seconds * 1000;
        while (fake.monotonicMs < end) {
            for (auto step = steps.begin(); step != steps.end(); ++step) {
                if (stamp(fake.readClock(), true) >= step->when) {
                    fake.stepClock(step->seconds * 1000);
                    steps.erase(step);
                    break;
                }
            }
            const std::size_t before = ran.size();
            EXPECT_EQ(core.tickHandler(1, 1, 4), 0);
            if (ran.size() == before) {
                fake.advance(1000);
            }
        }
        return ran;
    }
};

TEST_P(ServedMinutesClock, RunsEachTaskOnceADayAcrossClockChanges) {
    const ClockCase& c = GetParam();
    for (const char* entry : c.tasks) {
        core.tasks.append(entry);
    }
    core.tasks.sort(1, 1);
    core.settings.saverOn = 0;
    setStart(c.start);
    startScreen();
    EXPECT_EQ(run(c), c.ran);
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
        // Real time that passes while a command runs is not caught up.
        ClockCase{"MinutesPassingDuringACommand",
                  "2026-06-01 11:59:00",
                  {"12:00:00 long", "12:01:00 a", "12:02:00 b", "12:03:00 c"},
                  {},
                  kHour,
                  150,
                  {"06-01 12:00:00 long", "06-01 12:02:30 b"}}),
    [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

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
