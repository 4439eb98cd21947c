// The plan of the next runs against the tick handler itself, both driven
// through one clock that follows Europe/Berlin's daylight-saving rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "scheduler/run_plan.h"
#include "scheduler/served_minutes.h"
#include "scheduler_fixture.h"
#include "script/script_reader.h"
#include "script/week_days.h"

namespace qv::test {

namespace {

constexpr int64_t kMinuteMs = 60 * 1000;
constexpr int64_t kHourMs = 60 * kMinuteMs;
constexpr int64_t kDayMs = 24 * kHourMs;

platform::Date civilFromDays(int64_t days) {
    return ServedMinutes::dateOf(static_cast<int32_t>(days));
}

// 01:00 UTC of the month's last Sunday, where Berlin changes its offset.
int64_t changeUtcMs(int year, int month) {
    const platform::Date next{static_cast<uint16_t>(year), static_cast<uint8_t>(month + 1), 1};
    const int32_t lastDay = ServedMinutes::dayNumber(next) - 1;
    const int32_t sunday = lastDay - (weekdayOf(lastDay) + 1) % 7;
    return int64_t{sunday} * kDayMs + kHourMs;
}

// Berlin's local time at a UTC instant (ms since 1970), the monotonic clock
// counting the same instants.
platform::ClockReading berlin(int64_t utcMs) {
    const platform::Date utcDate = civilFromDays(utcMs / kDayMs);
    const bool summer =
        utcMs >= changeUtcMs(utcDate.year, 3) && utcMs < changeUtcMs(utcDate.year, 10);
    const int64_t local = utcMs + (summer ? 2 : 1) * kHourMs;
    platform::ClockReading reading;
    reading.date = civilFromDays(local / kDayMs);
    const int64_t ms = local % kDayMs;
    reading.time = {static_cast<uint8_t>(ms / kHourMs), static_cast<uint8_t>(ms / kMinuteMs % 60),
                    static_cast<uint8_t>(ms / 1000 % 60), static_cast<uint8_t>(ms % 1000 / 10)};
    reading.monotonicMs = utcMs;
    return reading;
}

// A run as PLAN prints it: the date, the minute and the command.
std::string runText(const platform::ClockReading& at, const std::string& command) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d ", at.date.year, at.date.month,
                  at.date.day, at.time.hours, at.time.minutes);
    return text + command;
}

class PlanAgainstTicks : public SchedulerFixture {
  protected:
    void setClock(int64_t utcMs) {
        const platform::ClockReading r = berlin(utcMs);
        fake.today = r.date;
        fake.setTime(r.time.hours, r.time.minutes, r.time.seconds,
                     static_cast<int>(utcMs % 1000));
        fake.monotonicMs = utcMs;
    }

    std::vector<std::string> planned(int64_t startMs, std::size_t count) {
        setClock(startMs);
        fake.onClockAfter = [startMs](int64_t ms) { return berlin(startMs + ms); };
        std::vector<std::string> runs;
        for (const PlannedRun& run : planRuns(fake, core.settings, core.tasks, count)) {
            runs.push_back(runText(run.at, run.ends ? "LOGOFF"
                                                    : core.tasks.writtenCommand(run.task)));
            lastPlannedMs = run.at.monotonicMs;
        }
        return runs;
    }
    int64_t lastPlannedMs = 0;

    // The tick handler polled every 10 s of real time, and at once again
    // after a run (runs due back to back follow one another).
    std::vector<std::string> ticked(int64_t startMs, std::size_t count, int64_t untilMs) {
        std::vector<std::string> runs;
        int64_t now = startMs;
        setClock(now);
        fake.onCommand = [&](fake::FakePlatform& f, const std::string& line) {
            runs.push_back(runText(f.readClock(), line));
        };
        startScreen();
        while (runs.size() < count && now < untilMs) {
            const std::size_t before = runs.size();
            if (core.tickHandler(1, 1, 4) == pickAnswer::kEndList) {
                runs.push_back(runText(fake.readClock(), "LOGOFF"));
                break;
            }
            if (runs.size() == before) {
                now += 10000;
                setClock(now);
            }
        }
        return runs;
    }
};

// Random scripts from random instants of 2027, and from instants just before
// both of Berlin's nights: minutes in the hours that are skipped or repeated,
// days, two tasks of one minute, a LOGOFF task or a logoff time now and then.
TEST_F(PlanAgainstTicks, AgreeOverAYearOfRandomInstants) {
    std::mt19937 random(20270102);
    const auto between = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const int64_t yearStart = int64_t{ServedMinutes::dayNumber({2027, 1, 1})} * kDayMs;
    const std::vector<int64_t> nights = {changeUtcMs(2027, 3), changeUtcMs(2027, 10)};
    constexpr std::size_t kRuns = 12;
    for (int trial = 0; trial < 60; ++trial) {
        core.tasks = TaskList();
        core.servedMinutes = ServedMinutes();
        core.settings.saverOn = 0;
        core.settings.logoffTime.clear();
        fake.commands.clear();
        core.pickList.setPendingKey(0); // an end of the trial before
        std::string script;
        const int lines = between(2, 7);
        for (int l = 0; l < lines; ++l) {
            static const char* const kDays[] = {"", "", "Mo-Fr ", "Sa/So ", "Fr-Mo ", "Di ",
                                                "mi/th/SU "};
            const int hour = between(0, 3) == 0 ? 2 : between(0, 23);
            const int minute = between(0, 3) == 0 ? 0 : between(0, 59);
            char line[64];
            std::snprintf(line, sizeof line, "%s%d:%02d,task%d\n", kDays[between(0, 6)], hour,
                          minute, l);
            script += line;
            if (between(0, 5) == 0) {
                std::snprintf(line, sizeof line, "%s%d:%02d,again%d\n", kDays[between(0, 6)],
                              hour, minute, l);
                script += line;
            }
        }
        if (between(0, 9) == 0) {
            script += std::to_string(between(0, 23)) + ":30,LOGOFF\n";
        }
        if (between(0, 9) == 0) {
            // Formatted in place: g++ 12 warns falsely (-Wrestrict) on a
            // number's text joined to others in a Release build.
            char logoff[16];
            std::snprintf(logoff, sizeof logoff, "2%d:15:00", static_cast<int>(between(0, 3)));
            core.settings.logoffTime = logoff;
        }
        ASSERT_TRUE(parseScript(script, true, core.tasks).good()) << script;
        const int64_t start =
            trial < 20 ? nights[static_cast<std::size_t>(trial % 2)] -
                             int64_t{between(0, 36 * 3600)} * 1000 - between(0, 999)
                       : yearStart + int64_t{between(0, 364 * 24 * 3600)} * 1000 + between(0, 999);
        const std::vector<std::string> plan = planned(start, kRuns);
        // PLAN reads the fake clock as left at the start; the ticks go on from it.
        const std::vector<std::string> ticks =
            ticked(start, plan.size(), lastPlannedMs + kHourMs);
        ASSERT_EQ(plan, ticks) << "start " << runText(berlin(start), "") << "\n" << script;
    }
}

TEST_F(PlanAgainstTicks, SpringRunsTheSkippedTaskAfterTheChangeAndAutumnNothingTwice) {
    ASSERT_TRUE(parseScript("2:30,in-the-gap\n3:15,after\n", true, core.tasks).good());
    core.settings.saverOn = 0;
    // Saturday 27 March 2027, 22:00 in Berlin.
    EXPECT_EQ(planned(changeUtcMs(2027, 3) - 4 * kHourMs, 4),
              (std::vector<std::string>{"2027-03-28 03:00 in-the-gap", "2027-03-28 03:15 after",
                                        "2027-03-29 02:30 in-the-gap",
                                        "2027-03-29 03:15 after"}));
    EXPECT_EQ(planned(changeUtcMs(2027, 10) - 4 * kHourMs, 3),
              (std::vector<std::string>{"2027-10-31 02:30 in-the-gap", "2027-10-31 03:15 after",
                                        "2027-11-01 02:30 in-the-gap"}));
}

} // namespace

} // namespace qv::test
