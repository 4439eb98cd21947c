#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/posix/clock.h"

namespace {

using qv::posix::idleWaitUs;
using qv::posix::kHandOverLeadUs;
using qv::posix::kMinutePassedOver;
using qv::posix::localTimeOf;
using qv::posix::ticksAtMs;
using qv::posix::tickSecondsAtMs;

TEST(Clock, TicksFromTheTimeOfDay) {
    struct Case {
        uint32_t ms;
        uint32_t ticks;
    };
    const std::vector<Case> cases = {
        {0, 0},     {54, 0},    {55, 1},          {988, 17},           {989, 18},
        {1000, 18}, {1044, 19}, {3600000, 65543}, {86399999, 1573039},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ticksAtMs(c.ms), c.ticks) << c.ms;
    }
}

TEST(Clock, IdleWaitEndsAtTheLiveFieldsSecondOrJustBeforeAnExpectedMinute) {
    // The live fields repaint when the tick count's second changes, up to a
    // tick after the clock's; an expected command starts at the clock's
    // minute. One wait a second serves both. It never passes a change of
    // either (a clock shown late, a command started late), ends at a change
    // of the live fields' second and not before (a wake-up for nothing), and
    // ends some milliseconds before an expected minute, where a short last
    // wait reaches it. A minute with nothing expected wakes nobody.
    EXPECT_EQ(tickSecondsAtMs(36000000), 35999u); // 10:00:00.000 still reads 9:59:59
    struct Case {
        uint64_t us;
        int64_t stretch;
        int64_t wait;
    };
    const std::vector<Case> cases = {
        {36000036000, kHandOverLeadUs, 989000}, // the tick that reads 10:00:01 comes at .025
        {36000036999, kHandOverLeadUs, 988001}, // microseconds count
        {35999500000, kHandOverLeadUs, 500000 - kHandOverLeadUs}, // the minute first
        {36000000000 - kHandOverLeadUs, kHandOverLeadUs, kHandOverLeadUs},
        {35999999000, kHandOverLeadUs, 1000},
        {35999999999, kHandOverLeadUs, 1},
        {35999500000, kMinutePassedOver, 536000}, // to 10:00:00.036, the fields' second
        {36000036000, kMinutePassedOver, 989000},
        {86399005000, kHandOverLeadUs, 5000}, // the day's last tick second at .010
        {86399500000, kHandOverLeadUs, 500000 - kHandOverLeadUs}, // then only the midnight
        {86399500000, kMinutePassedOver, 500000},                 // is left
    };
    for (const Case& c : cases) {
        EXPECT_EQ(idleWaitUs(c.us, c.stretch), c.wait) << c.us << " " << c.stretch;
    }
    auto fieldsSecond = [](uint64_t us) {
        return tickSecondsAtMs(static_cast<uint32_t>(us / 1000));
    };
    for (const int64_t stretch : {kHandOverLeadUs, kMinutePassedOver}) {
        for (uint64_t start : {uint64_t{0}, uint64_t{35940000000}, uint64_t{86340000000}}) {
            for (uint64_t ms = 0; ms < 60000; ++ms) {
                for (uint64_t us : {start + ms * 1000, start + ms * 1000 + 777}) {
                    const uint64_t minute = (us / 60000000 + 1) * 60000000;
                    const uint64_t end = us + static_cast<uint64_t>(idleWaitUs(us, stretch));
                    ASSERT_GT(end, us);
                    ASSERT_EQ(fieldsSecond(end - 1), fieldsSecond(us)) << us;
                    const bool atFieldsSecond = fieldsSecond(end) != fieldsSecond(us);
                    const bool atMidnight = end == 86400000000;
                    if (stretch == kMinutePassedOver) {
                        ASSERT_TRUE(atFieldsSecond || atMidnight) << us;
                        continue;
                    }
                    ASSERT_LE(end, minute) << us;
                    const bool atMinute = end == minute || end == minute - kHandOverLeadUs;
                    ASSERT_TRUE(atFieldsSecond || atMinute) << us;
                }
            }
        }
    }
}

} // namespace

// The seconds asked for as a scheduler asks (forward a second or more at a
// time, sometimes back), in zones whose offset changes: across both changes
// of a summer time, a zone whose offset has seconds, and a leap second.
TEST(Clock, LocalTimeOfEverySecondIsTheLibrarys) {
    struct Zone {
        const char* tz;
        time_t from;
    };
    const std::vector<Zone> zones = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1774746000 - 400}, // 2026-03-29 01:00 UTC
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1792890000 - 400}, // 2026-10-25 01:00 UTC
        {"<-0044>0:44:30", 1774746000 - 400},
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", 1775311200 - 400}, // 2026-04-04 14:00 UTC
    };
    const char* saved = std::getenv("TZ");
    const std::string before = saved != nullptr ? saved : "";
    for (const Zone& zone : zones) {
        ::setenv("TZ", zone.tz, 1);
        ::tzset();
        unsigned seed = 7;
        time_t second = zone.from;
        for (int step = 0; step < 3000; ++step) {
            seed = seed * 1103515245u + 12345u;
            const int r = static_cast<int>(seed >> 16) % 100;
            second += r < 80 ? 1 : r < 95 ? (r - 78) : -(r - 94) * 7;
            tm expected{};
            ::localtime_r(&second, &expected);
            const tm got = localTimeOf(second);
            EXPECT_EQ(got.tm_hour, expected.tm_hour) << zone.tz << " " << second;
            EXPECT_EQ(got.tm_min, expected.tm_min) << zone.tz << " " << second;
            EXPECT_EQ(got.tm_sec, expected.tm_sec) << zone.tz << " " << second;
            EXPECT_EQ(got.tm_mday, expected.tm_mday) << zone.tz << " " << second;
            EXPECT_EQ(got.tm_isdst, expected.tm_isdst) << zone.tz << " " << second;
        }
    }
    if (saved != nullptr) {
        ::setenv("TZ", before.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}
