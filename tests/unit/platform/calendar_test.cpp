/*
 * Checks how the zone's name and the clock's reading follow the TZ variable. The fixture notes TZ
 * before a test and puts it back afterwards; in between, a test changes it through setTz, which
 * also has the C library take up the new value. One test holds a table of TZ values against the
 * names they give, the other reads the clock on both sides of a change of offset.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include <sys/time.h>

#include "platform/posix/calendar.h"

namespace {

// TZ set for the test and put back afterwards.
class ZoneFromTz : public ::testing::Test {
  protected:
    ZoneFromTz() {
        const char* tz = std::getenv("TZ");
        // Unset and empty are kept apart: an empty TZ stands for UTC, an unset one leaves the zone
        // to the system.
        hadTz_ = tz != nullptr;
        savedTz_ = hadTz_ ? tz : "";
    }
    ~ZoneFromTz() override {
        if (hadTz_) {
            setenv("TZ", savedTz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    void setTz(const char* value) {
        setenv("TZ", value, 1);
        tzset();
    }

  private:
    bool hadTz_ = false;
    std::string savedTz_;
};

TEST_F(ZoneFromTz, NamesTheZoneTzNamesAndNothingForARule) {
    struct Case {
        const char* tz;
        const char* name;
    };
    const Case cases[] = {
        {"Europe/Berlin", "Europe/Berlin"},
        {":Europe/Berlin", "Europe/Berlin"},
        {"/usr/share/zoneinfo/Asia/Tokyo", "Asia/Tokyo"},
        {"", "UTC"},                        // POSIX: an empty TZ is UTC
        {"CET-1CEST,M3.5.0,M10.5.0/3", ""}, // a rule names no zone
        {"Nowhere/Land", ""},
        {"../../../etc/passwd", ""},
    };
    for (const Case& c : cases) {
        setTz(c.tz);
        EXPECT_EQ(qv::posix::timeZoneName(), c.name) << c.tz;
    }
}

TEST_F(ZoneFromTz, ALaterReadingFollowsTheZonesChangeOfOffset) {
    setTz("Europe/Berlin");
    timeval now{};
    gettimeofday(&now, nullptr);
    // 28 March 2027, 01:00 UTC: 02:00 CET is 03:00 CEST.
    const int64_t change = 1806195600;
    // The microseconds are cut to whole milliseconds, so the result is less than 1 ms too large:
    // the first reading lands at 01:59:59.000 or just after, not at :58.
    const int64_t untilMs = (change - now.tv_sec) * 1000 - now.tv_usec / 1000;
    if (untilMs <= 1000) {
        GTEST_SKIP() << "the clock is past the spring of 2027";
    }
    const qv::platform::ClockReading before = qv::posix::clockAfter(untilMs - 1000);
    const qv::platform::ClockReading after = qv::posix::clockAfter(untilMs + 10);
    EXPECT_EQ(before.date.day, 28);
    EXPECT_EQ(before.time.hours, 1);
    EXPECT_EQ(before.time.minutes, 59);
    EXPECT_EQ(before.time.seconds, 59);
    EXPECT_EQ(after.time.hours, 3);
    EXPECT_EQ(after.time.minutes, 0);
    // Real time moves the monotonic clock alike.
    EXPECT_NEAR(static_cast<double>(after.monotonicMs - before.monotonicMs), 1010.0, 50.0);
}

} // namespace
