#include <gtest/gtest.h>

#include <vector>

#include "platform/posix/clock.h"

namespace {

using qv::posix::msUntilNextSecond;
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

TEST(Clock, IdleWaitLastsUntilASecondChanges) {
    // The clock's second starts a due task; the tick count's second, up to a
    // tick later, repaints the live fields. The wait ends exactly at the
    // first change of either: never before one (a busy loop), never after
    // one (a clock shown a second behind).
    EXPECT_EQ(tickSecondsAtMs(36000000), 35999u); // 10:00:00.000 still reads 9:59:59
    EXPECT_EQ(msUntilNextSecond(36000000), 36);   // until the tick that reads 10:00:00
    EXPECT_EQ(msUntilNextSecond(36000036), 964);  // then until the clock's next second
    for (uint32_t start : {0u, 36000000u, 86340000u}) {
        for (uint32_t ms = start; ms < start + 60000 && ms < 86400000; ++ms) {
            const uint32_t end = ms + static_cast<uint32_t>(msUntilNextSecond(ms));
            auto changed = [ms](uint32_t at) {
                return at / 1000 != ms / 1000 || tickSecondsAtMs(at) != tickSecondsAtMs(ms);
            };
            ASSERT_TRUE(changed(end) || end == 86400000) << ms;
            ASSERT_FALSE(changed(end - 1)) << ms;
        }
    }
}

} // namespace
