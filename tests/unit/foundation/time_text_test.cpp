#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/time_text.h"

namespace {

struct TimeCase {
    const char* given;
    const char* result; // nullptr: invalid
};

class NormaliseTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(NormaliseTime, GivesTheTimeTextOrLeavesTheTextAlone) {
    const TimeCase& c = GetParam();
    std::string text = c.given;
    const int valid = qv::normaliseTime(text);
    if (c.result != nullptr) {
        EXPECT_EQ(valid, 1) << '"' << c.given << '"';
        EXPECT_EQ(text, c.result) << '"' << c.given << '"';
    } else {
        EXPECT_EQ(valid, 0) << '"' << c.given << '"';
        EXPECT_EQ(text, c.given) << "an invalid text is left as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NormaliseTime,
    ::testing::Values(
        TimeCase{"7", "07:00:00"}, TimeCase{"7:5", "07:05:00"}, TimeCase{"07:30", "07:30:00"},
        TimeCase{"12:", "12:00:00"}, TimeCase{"12::30", "12:00:30"}, TimeCase{":30", "00:30:00"},
        TimeCase{"1:2:3:45", "01:02:03"}, TimeCase{"23:59:59", "23:59:59"},
        TimeCase{"007", "07:00:00"}, TimeCase{"12:005", "12:05:00"}, TimeCase{"12:100", "12:10:00"},
        TimeCase{"12:123", "12:15:00"}, TimeCase{"1:32767", "01:52:00"},
        TimeCase{"1:32768", "01:26:00"}, TimeCase{"256", "00:00:00"}, TimeCase{"257", "01:00:00"},
        // The same rule in the seconds field.
        TimeCase{"0:0:100", "00:00:10"}, TimeCase{"0:0:32768", "00:00:26"},
        // The signs are accepted and join a field as their code minus 48, modulo
        // 256: "+" is 251 in the hours (20 + 251 = 15); "-5" begins a number
        // below 9, so "-" (253) and then 5 are added to the minutes.
        TimeCase{"2+", "15:00:00"}, TimeCase{"1:-5", "01:02:00"}, TimeCase{"0:", "00:00:00"},
        TimeCase{":", "00:00:00"}, TimeCase{"24:00", nullptr}, TimeCase{"12:60", nullptr},
        TimeCase{"12:59:60", nullptr}, TimeCase{"123", nullptr}, TimeCase{"", nullptr},
        TimeCase{" 12:00", nullptr}, TimeCase{"12:00 ", nullptr}, TimeCase{"12:00:0 X", nullptr},
        TimeCase{"12.30", nullptr}, TimeCase{"1.5", nullptr}, TimeCase{"1\t", nullptr},
        TimeCase{"A", nullptr},
        // Only the first nine characters are looked at.
        TimeCase{"1:2:3:456X", "01:02:03"}, TimeCase{"12:00:00X", nullptr}));

} // namespace

namespace {

TEST(NormaliseTimeWritten, EveryTwoDigitTimeIsKeptWhenInRangeAndRefusedBeyond) {
    // The form a script nearly always writes, over every two-digit field.
    for (int hours = 0; hours < 100; hours += 1) {
        for (int minutes = 0; minutes < 100; minutes += 7) {
            for (const int seconds : {0, 9, 10, 59, 60, 99}) {
                char given[9];
                std::snprintf(given, sizeof given, "%02d:%02d:%02d", hours, minutes, seconds);
                std::string text = given;
                const bool inRange = hours <= 23 && minutes <= 59 && seconds <= 59;
                EXPECT_EQ(qv::normaliseTime(text), inRange ? 1 : 0) << given;
                EXPECT_EQ(text, given);
            }
        }
    }
}

} // namespace
