// Tasks that name their days, run by the tick handler through the fake clock.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scheduler_fixture.h"
#include "script/script_reader.h"

namespace qv::test {

namespace {

// These tests check that a scheduled task whose script line names weekdays runs, is announced and
// is recorded as missed only on those days. Each test loads a small script, sets the fake date and
// time, starts the screen and then moves the clock, calling the tick handler in between. The
// script and date must be in place before the screen starts, because the first banner is already
// checked then. Results are read from the banner row, from the commands that ran and from the
// journal file.
std::string bannerNext(const fake::FakePlatform& fake) {
    std::string text = fake.rowText(24, 1, 45);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

class DayRuns : public SchedulerFixture {
  protected:
    // A failed ASSERT leaves only this helper, not the calling test, so the lines after the call
    // still run.
    void read(const std::string& script) {
        ASSERT_TRUE(parseScript(script, true, core.tasks).good());
        core.settings.saverOn = 0;
    }
    // Polls every 20 s of real time until the clock reaches the minutes.
    void pollFor(int minutes) {
        // Time moves before each tick, so the starting moment itself is never polled; three polls
        // make one minute.
        for (int poll = 0; poll < minutes * 3; ++poll) {
            fake.advance(20000);
            EXPECT_EQ(core.tickHandler(1, 1, 4), 0);
        }
    }
};

// Sorted by their texts: a-weekend, b-work, c-daily at 12:31.
const std::string kWeek = "Sa/So 12:31,a-weekend\n"
                          "Mo-Fr 12:31,b-work\n"
                          "12:31,c-daily\n"
                          "di 12:32,d-tuesday\n";

TEST_F(DayRuns, TheFirstTaskOfAMinuteIsTheFirstWhoseDayItIs) {
    read(kWeek);
    fake.today = {2027, 1, 4}; // a Monday
    fake.setTime(12, 30, 0);
    startScreen();
    // The literal is split after \x84 because the following c is a hex digit and would otherwise
    // become part of the escape.
    EXPECT_EQ(bannerNext(fake), "N\x84"
                                "chste 12:31 b-work");
    std::vector<std::string> banners;
    for (int day = 0; day < 7; ++day) {
        pollFor(24 * 60);
        banners.push_back(bannerNext(fake));
    }
    // Eight runs in seven days: one at 12:31 each day plus d-tuesday at 12:32. c-daily is due
    // every day too, but a-weekend or b-work sorts ahead of it and takes the minute.
    EXPECT_EQ(ranCommands(),
              (std::vector<std::string>{"b-work", "b-work", "d-tuesday", "b-work", "b-work",
                                        "b-work", "a-weekend", "a-weekend"}));
    // At 12:30 of each day the run of its day is named.
    EXPECT_EQ(banners[3], "N\x84"
                          "chste 12:31 b-work");
    EXPECT_EQ(banners[4], "N\x84"
                          "chste 12:31 a-weekend");
    EXPECT_EQ(banners[6], "N\x84"
                          "chste 12:31 b-work");
}

struct StepCase {
    const char* name;
    platform::Date date;
    std::vector<std::string> ran;
};

class DayStep : public DayRuns, public ::testing::WithParamInterface<StepCase> {};

TEST_P(DayStep, CatchesUpOnlyTheTasksOfItsDay) {
    read(kWeek);
    fake.today = GetParam().date;
    fake.setTime(12, 30, 30);
    startScreen();
    // The clock jumps from 12:30:30 to 12:35:30, so 12:31 and 12:32 are both passed without a
    // poll.
    fake.stepClock(5 * 60 * 1000); // ahead over both minutes
    // Four polls are more than the two runs expected at most, so a surplus run would show up.
    for (int poll = 0; poll < 4; ++poll) {
        EXPECT_EQ(core.tickHandler(1, 1, 4), 0);
        fake.advance(1000);
    }
    EXPECT_EQ(ranCommands(), GetParam().ran);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DayStep,
    ::testing::Values(StepCase{"Tuesday", {2027, 1, 5}, {"b-work", "d-tuesday"}},
                      StepCase{"Wednesday", {2027, 1, 6}, {"b-work"}},
                      StepCase{"Saturday", {2027, 1, 9}, {"a-weekend"}}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST_F(DayRuns, NothingOnAWeekWithoutTheDayAndTheBannerNamesTheDayAhead) {
    read("Mi 08:00,only-wednesday\n");
    fake.today = {2027, 1, 7}; // a Thursday
    fake.setTime(7, 59, 0);
    startScreen();
    EXPECT_EQ(bannerNext(fake), "N\x84"
                                "chste 08:00 only-wednesday");
    pollFor(5 * 24 * 60); // to Tuesday 07:59
    EXPECT_TRUE(ranCommands().empty());
    // Ends on Wednesday at 08:01, just past the task's minute.
    pollFor(24 * 60 + 2);
    EXPECT_EQ(ranCommands(), std::vector<std::string>{"only-wednesday"});
}

// The journal's runs and missed minutes as "DAY HH:MM kind command".
std::vector<std::string> journalRuns(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) {
            fields.push_back(field);
        }
        // The size check protects fields[4]. The day and time are cut by position, so 2027-01-04
        // 12:31 gives "04 12:31".
        if (fields.size() >= 5 && fields[1] != "start" && fields[1] != "end") {
            rows.push_back(fields[0].substr(8, 2) + " " + fields[0].substr(11, 5) + " " +
                           fields[1] + " " + fields[4]);
        }
    }
    return rows;
}

TEST_F(DayRuns, AMinutePassedWhileStoppedIsMissedOnlyOnItsDays) {
    fake.env["STATE_DIRECTORY"] = (directory / "state").string();
    ASSERT_TRUE(core.journal.open(core.settings.scriptName));
    read("Di 12:31,tuesday\nMo/Mi 12:31,mon-wed\n");
    fake.today = {2027, 1, 4}; // a Monday
    fake.setTime(12, 30, 0);
    startScreen();
    pollFor(2);
    // The gap covers only Tuesday's 12:31, so mon-wed, which already ran on Monday, gets no missed
    // row.
    fake.advance(2 * 24 * 3600 * 1000 - 3 * 60 * 1000); // stopped until Wednesday 12:29
    pollFor(3);
    EXPECT_EQ(journalRuns(core.journal.path()),
              (std::vector<std::string>{"04 12:31 clock mon-wed", "05 12:31 missed tuesday",
                                        "06 12:31 clock mon-wed"}));
}

} // namespace

} // namespace qv::test
