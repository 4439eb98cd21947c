#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "foundation/settings.h"
#include "screen/live_fields.h"

namespace {

using qv::LiveFields;
using qv::fake::FakePlatform;

// The earliest millisecond of the day at which the tick count reads `ticks`.
uint32_t msForTicks(uint32_t ticks) {
    // Adding the divisor less one rounds the division up. For 19 ticks, 1,245,184,000 / 1,193,180
    // is about 1043.6, so the result is 1044 ms; at 1043 ms the count would still read 18. The
    // product needs 64 bits, as it outgrows 32 bits from 66 ticks on.
    return static_cast<uint32_t>((static_cast<uint64_t>(ticks) * 65536000u + 1193179u) / 1193180u);
}

// Passes the whole time of day as milliseconds and leaves hour, minute and second at 0. The
// assertion proves that the rounding in msForTicks hit the wanted tick; when it fails it leaves
// this helper, not the calling test.
void setTicks(FakePlatform& platform, uint32_t ticks) {
    platform.setTime(0, 0, 0, static_cast<int>(msForTicks(ticks)));
    ASSERT_EQ(platform.tickCount(), ticks);
}

// Times are set 100 ms into their second: a tick count reads back as the
// second its tick began in, which for the first ~55 ms is the one before.
class LiveFieldsTest : public ::testing::Test {
  protected:
    // A field configured in one go, on the hook, started.
    void addField(uint16_t slot, uint16_t type, uint16_t row, uint16_t column,
                  uint16_t attribute = 0x1F, uint32_t counter = 0) {
        // The field is set up completely before it is started. startLiveField answers 1 only with
        // the hook installed and the slot not already running, so a test must install the hook
        // first and stop a slot before it adds a field there again.
        fields.setLiveFieldType(slot, type);
        fields.setLiveFieldPosition(slot, row, column);
        fields.setLiveFieldAttribute(slot, attribute);
        fields.setLiveFieldCounter(slot, counter);
        ASSERT_EQ(fields.startLiveField(slot), 1);
    }
    std::string text(int row, int column, int count) const {
        return platform.rowText(row, column, count);
    }

    FakePlatform platform;
    LiveFields fields{platform};
};

// One tick count and the three texts expected from it. The hour is padded with a blank, so both
// clock texts are always 8 characters long.
struct ClockCase {
    uint32_t ticks;
    const char* twentyFour;
    const char* twelve;
    const char* suffix;
};

TEST_F(LiveFieldsTest, ClockTextsFromTheTickCount) {
    const uint32_t t130509 = 13 * 3600 + 5 * 60 + 9;
    const uint32_t t123000 = 12 * 3600 + 30 * 60;
    // The first tick of the second: floor(S * 1,193,180 / 65,536) rounded up.
    auto ticksAt = [](uint32_t seconds) {
        // Second 1 gives 1,193,180 / 65,536 = 18.2, rounded up to 19, which agrees with the
        // literal cases below: 18 ticks still show second 0 and 19 show second 1.
        return static_cast<uint32_t>((static_cast<uint64_t>(seconds) * 1193180u + 65535u) / 65536u);
    };
    // The twelve-hour text is the hour modulo 12, so half past noon reads 0:30:00 with pm, not
    // 12:30:00. 1573039 is the last tick before midnight, about 86399.94 seconds into the day.
    const std::vector<ClockCase> cases = {
        {0, " 0:00:00", " 0:00:00", "am"},
        {18, " 0:00:00", " 0:00:00", "am"},
        {19, " 0:00:01", " 0:00:01", "am"},
        {1573039, "23:59:59", "11:59:59", "pm"},
        {ticksAt(t130509), "13:05:09", " 1:05:09", "pm"},
        {ticksAt(t123000), "12:30:00", " 0:30:00", "pm"},
        {ticksAt(11 * 3600 + 59 * 60 + 59), "11:59:59", "11:59:59", "am"},
        {ticksAt(9 * 3600), " 9:00:00", " 9:00:00", "am"},
    };
    // Until the first tick the texts hold their separators and blanks in place of the digits.
    EXPECT_EQ(fields.twentyFourHourText(), "  :  :  ");
    EXPECT_EQ(fields.twelveHourText(), "  :  :  ");
    EXPECT_EQ(fields.suffixText(), " m");
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.ticks);
        setTicks(platform, c.ticks);
        // Called directly with no hook installed: the texts are made from the tick count whether
        // or not a field is running.
        fields.liveFieldTick();
        EXPECT_EQ(fields.twentyFourHourText(), c.twentyFour);
        EXPECT_EQ(fields.twelveHourText(), c.twelve);
        EXPECT_EQ(fields.suffixText(), c.suffix);
    }
}

// Type 7 counts down and stays at 0; type 6 counts up and is shown as hours, minutes and seconds.
// The counter is loaded with `before`, one tick steps it, and both the painted text and the stored
// value are checked.
struct CounterCase {
    uint16_t type;
    uint32_t before; // the per-second step counts once before the paint
    const char* shown;
    uint32_t after;
};

TEST_F(LiveFieldsTest, CounterTextsAndCounting) {
    // 3724 steps to 3725 = 3600 + 2 * 60 + 5, shown as 1:02:05. The upper limit 359999 is 99 *
    // 3600 + 59 * 60 + 59, the largest time that fits the 8 cells.
    const std::vector<CounterCase> cases = {
        {7, 101, "  100", 100},
        {7, 6, "    5", 5},
        {7, 1, "    0", 0},
        {7, 0, "    0", 0},
        {6, 3724, " 1:02:05", 3725},
        {6, 65534, "18:12:15", 65535},
        // An elapsed time counts on past 16 bits and stays at 99:59:59.
        {6, 65535, "18:12:16", 65536},
        {6, 359998, "99:59:59", 359999},
        {6, 359999, "99:59:59", 359999},
    };
    fields.installTimerHook();
    uint32_t second = 0;
    for (const CounterCase& c : cases) {
        SCOPED_TRACE(c.shown);
        addField(0, c.type, 3, 10, 0x1F, c.before);
        platform.setTime(1, 0, static_cast<int>(second++), 100); // a new units digit each time
        fields.liveFieldTick();
        // A type 6 field is 8 cells wide and a type 7 field 5, with the number right-aligned.
        EXPECT_EQ(text(3, 10, c.type == 6 ? 8 : 5), c.shown);
        EXPECT_EQ(fields.field(0).counter, c.after);
        EXPECT_EQ(fields.liveFieldCounterNonZero(0), c.after != 0 ? 1 : 0);
        // The slot must be stopped before the next round, or startLiveField in addField would
        // answer 0 and its assertion would fail.
        fields.stopLiveField(0, 0);
    }
}

TEST_F(LiveFieldsTest, CountsOnlyWhenTheSecondsUnitsDigitChanges) {
    fields.installTimerHook();
    // Three slots see the same ticks: a running count up, a countdown that is set up but not
    // started, and a clock type with a counter value that has to stay as it is.
    addField(0, 6, 0, 0);
    fields.setLiveFieldType(1, 7);
    fields.setLiveFieldCounter(1, 50); // counts while not enabled
    fields.setLiveFieldType(2, 5);
    fields.setLiveFieldCounter(2, 9); // other types never count

    platform.setTime(8, 0, 0, 100);
    fields.liveFieldTick(); // the first tick steps: no digit is FFh
    // Still second 0, so this tick paints but does not count.
    platform.setTime(8, 0, 0, 900);
    fields.liveFieldTick();
    EXPECT_EQ(fields.field(0).counter, 1);
    platform.setTime(8, 0, 1, 100);
    fields.liveFieldTick();
    EXPECT_EQ(fields.field(0).counter, 2);
    // Ten seconds later the units digit is the same: no step.
    platform.setTime(8, 0, 11, 100);
    fields.liveFieldTick();
    EXPECT_EQ(fields.field(0).counter, 2);
    // 50 less the two steps, taken at 8:00:00 and 8:00:01.
    EXPECT_EQ(fields.field(1).counter, 48);
    EXPECT_EQ(fields.field(2).counter, 9);
}

// The seconds a step counts follow the monotonic clock: a stop of the
// process or a late poll counts every second it passed, a step of the time
// of day counts one, and the time the hook was off (a command) none.
TEST_F(LiveFieldsTest, CountersFollowTheClockThroughStopsAndSteps) {
    struct Step {
        const char* what;
        int64_t realMs;  // real time passed: both clocks move
        int64_t clockMs; // a step of the time of day alone
        bool rehook;     // the hook off meanwhile, as while a command runs
        uint32_t elapsed;
        uint32_t countdown;
    };
    const Step steps[] = {
        {"one second", 1000, 0, false, 2, 28},
        {"a poll 400 ms late", 1400, 0, false, 3, 27},
        {"and the next on time", 600, 0, false, 4, 26},
        // 8:00:03.100 to 8:00:14.100, then to 8:00:23.600: nine seconds more.
        {"stopped for eleven seconds", 11000, 0, false, 15, 15},
        {"stopped for nine and a half", 9500, 0, false, 24, 6},
        {"the clock set an hour ahead", 600, 3600 * 1000, false, 25, 5},
        {"the clock set back a minute and a half", 0, -90 * 1000 - 500, false, 26, 4},
        {"a command of a minute", 61000, 0, true, 27, 3},
        {"stopped past the countdown's end", 31000, 0, false, 58, 0},
    };
    fields.installTimerHook();
    addField(0, 6, 24, 70, 0x4E, 0);
    addField(1, 7, 11, 66, 0x1F, 30);
    platform.setTime(8, 0, 0, 100);
    fields.liveFieldTick();
    ASSERT_EQ(fields.field(0).counter, 1);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.rehook) {
            fields.removeTimerHook();
        }
        platform.advance(static_cast<uint32_t>(step.realMs));
        platform.stepClock(step.clockMs);
        if (step.rehook) {
            fields.installTimerHook();
        }
        fields.liveFieldTick();
        EXPECT_EQ(fields.field(0).counter, step.elapsed);
        EXPECT_EQ(fields.field(1).counter, step.countdown);
    }
    EXPECT_EQ(text(24, 70, 8), " 0:00:58");
    EXPECT_EQ(text(11, 66, 5), "    0");
}

TEST_F(LiveFieldsTest, FieldsFillExactlyTheirCellsAndKeepTheCursor) {
    fields.installTimerHook();
    // One field for each clock type used here: type 5 fills 8 cells, type 3 fills 10 with the
    // suffix, type 1 fills 7, and types 0 and 4 fill 5 without seconds.
    addField(0, 5, 5, 66, 0x1F);
    addField(1, 3, 7, 0, 0x4E);
    addField(2, 1, 9, 20, 0x70);
    addField(3, 0, 10, 20);
    addField(4, 4, 11, 20);
    // Placed away from the fields before the tick, so that painting through the cursor without
    // restoring it would show in the last two checks.
    platform.screen.setCursor(17, 3);
    platform.setTime(13, 5, 9, 100);
    fields.liveFieldTick();

    // The text is read from one cell before the field to one cell after it. Columns 66-73 belong
    // to the field; 65 and 74 must keep blanks and the attribute 07h.
    EXPECT_EQ(text(5, 65, 10), " 13:05:09 ");
    const std::vector<uint8_t> row5 = platform.rowAttributes(5);
    EXPECT_EQ(row5[65], 0x07);
    for (int c = 66; c <= 73; ++c) {
        EXPECT_EQ(row5[c], 0x1F) << c;
    }
    EXPECT_EQ(row5[74], 0x07);

    EXPECT_EQ(text(7, 0, 11), " 1:05:09pm ");
    EXPECT_EQ(platform.rowAttributes(7)[9], 0x4E);
    EXPECT_EQ(platform.rowAttributes(7)[10], 0x07);
    EXPECT_EQ(text(9, 20, 8), " 1:05pm ");
    EXPECT_EQ(text(10, 20, 6), " 1:05 ");
    EXPECT_EQ(text(11, 20, 6), "13:05 ");

    EXPECT_EQ(platform.screen.cursorRow(), 17);
    EXPECT_EQ(platform.screen.cursorColumn(), 3);
}

TEST_F(LiveFieldsTest, RefusalsChangeNothing) {
    // Before the hook: no start, no stop.
    EXPECT_EQ(fields.startLiveField(0), 0);
    EXPECT_EQ(fields.stopLiveField(0, 1), 0);
    EXPECT_EQ(fields.removeTimerHook(), 0);
    ASSERT_EQ(fields.installTimerHook(), 1);
    EXPECT_EQ(fields.installTimerHook(), 0);

    // Slot 5 and type 8 are ignored; queries on slot 5 give 0.
    fields.setLiveFieldType(0, 8);
    // 5 is the type a slot starts with, so the refused type 8 left it alone.
    EXPECT_EQ(fields.field(0).type, 5);
    fields.setLiveFieldType(0, 7);
    EXPECT_EQ(fields.field(0).type, 7);
    fields.setLiveFieldType(5, 1);
    fields.setLiveFieldPosition(5, 1, 1);
    fields.setLiveFieldAttribute(5, 1);
    fields.setLiveFieldCounter(5, 1);
    // Going through the valid slots shows that the writes to slot 5 did not land in one of them;
    // row 0, column 70 and attribute 0Fh are the starting values.
    for (uint16_t slot = 0; slot < LiveFields::kSlots; ++slot) {
        EXPECT_EQ(fields.field(slot).row, 0);
        EXPECT_EQ(fields.field(slot).column, 70);
        EXPECT_EQ(fields.field(slot).attribute, 0x0F);
    }
    EXPECT_EQ(fields.startLiveField(5), 0);
    EXPECT_EQ(fields.stopLiveField(5, 1), 0);
    EXPECT_EQ(fields.liveFieldEnabled(5), 0);
    EXPECT_EQ(fields.liveFieldCounterNonZero(5), 0);

    // Position and attribute keep their low bytes.
    fields.setLiveFieldPosition(1, 0x105, 0x142);
    fields.setLiveFieldAttribute(1, 0x21F);
    EXPECT_EQ(fields.field(1).row, 5);
    EXPECT_EQ(fields.field(1).column, 0x42);
    EXPECT_EQ(fields.field(1).attribute, 0x1F);

    // No tick runs in this test, so a change of the counter can only come from the calls
    // themselves.
    fields.setLiveFieldCounter(0, 40);
    EXPECT_EQ(fields.startLiveField(0), 1);
    EXPECT_EQ(fields.startLiveField(0), 0);
    EXPECT_EQ(fields.liveFieldEnabled(0), 1);
    EXPECT_EQ(fields.stopLiveField(0, 2), 1); // only exactly 1 clears
    EXPECT_EQ(fields.field(0).counter, 40);
    EXPECT_EQ(fields.stopLiveField(0, 1), 0); // already stopped: counter kept
    EXPECT_EQ(fields.field(0).counter, 40);
    // Started again because stopping with 1 clears the counter only when the field is running.
    fields.startLiveField(0);
    EXPECT_EQ(fields.stopLiveField(0, 1), 1);
    EXPECT_EQ(fields.field(0).counter, 0);
    EXPECT_EQ(fields.liveFieldEnabled(0), 0);
}

TEST_F(LiveFieldsTest, HookChainsThePreviousRoutineAndPutsItBack) {
    std::vector<std::string> calls;
    // The routine records the clock text at the moment it is called, which reveals whether it ran
    // before or after the new text was made.
    platform.setTickVector([&] { calls.push_back("previous:" + fields.twentyFourHourText()); });
    ASSERT_EQ(fields.installTimerHook(), 1);
    platform.setTime(10, 0, 0, 100);
    platform.runDueTicks();
    // The previous routine ran first, before this tick's texts were made.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "previous:  :  :  ");
    EXPECT_EQ(fields.twentyFourHourText(), "10:00:00");

    ASSERT_EQ(fields.removeTimerHook(), 1);
    platform.setTime(10, 0, 1, 100);
    platform.runDueTicks();
    // The previous routine is called again by the platform once the hook is gone.
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(fields.twentyFourHourText(), "10:00:00"); // the routine no longer runs
}

TEST_F(LiveFieldsTest, StoppedFieldsCountOnAndRemovedHookFreezesCounters) {
    fields.installTimerHook();
    addField(2, 6, 24, 70, 0x4E);
    platform.setTime(9, 0, 0, 100);
    platform.runDueTicks();
    EXPECT_EQ(text(24, 70, 8), " 0:00:01");

    fields.stopLiveField(2, 0);
    // The count goes from 1 to 4 during these three seconds although the field is stopped; the
    // tick after the restart makes it 5 and paints it.
    for (int s = 1; s <= 3; ++s) {
        platform.setTime(9, 0, s, 100);
        platform.runDueTicks();
    }
    EXPECT_EQ(text(24, 70, 8), " 0:00:01"); // not painted while stopped
    fields.startLiveField(2);
    platform.setTime(9, 0, 4, 100);
    platform.runDueTicks();
    EXPECT_EQ(text(24, 70, 8), " 0:00:05");

    fields.removeTimerHook();
    // The setters work without the hook. Seconds 5 to 7 must then pass without a step, because no
    // tick reaches the fields.
    fields.setLiveFieldCounter(2, 600);
    for (int s = 5; s <= 7; ++s) {
        platform.setTime(9, 0, s, 100);
        platform.runDueTicks();
    }
    EXPECT_EQ(fields.field(2).counter, 600);
    EXPECT_EQ(fields.liveFieldEnabled(2), 1); // the registry survives the removal
    fields.installTimerHook();
    platform.setTime(9, 0, 8, 100);
    platform.runDueTicks();
    // 600 plus a single step is 601, or 10 minutes and 1 second: the seconds that passed without
    // the hook are not made up.
    EXPECT_EQ(text(24, 70, 8), " 0:10:01");
}

TEST_F(LiveFieldsTest, SchedulerFieldsStartAndStop) {
    qv::Settings settings;
    settings.saverSeconds = 30;
    platform.setTime(14, 30, 0, 100);
    // The first attribute goes to the clock in slot 0 and the countdown in slot 1, the second to
    // the elapsed time in slot 2.
    fields.startLiveFields(settings, 0x1F, 0x4E);
    EXPECT_TRUE(fields.hookInstalled());
    platform.runDueTicks();
    EXPECT_EQ(text(5, 66, 8), "14:30:00");
    EXPECT_EQ(platform.rowAttributes(5)[66], 0x1F);
    // The first tick already counts, so the countdown shows 29 of its 30 seconds and the elapsed
    // time shows 1.
    EXPECT_EQ(text(11, 66, 5), "   29");
    EXPECT_EQ(platform.rowAttributes(11)[70], 0x1F);
    EXPECT_EQ(text(24, 70, 8), " 0:00:01");
    EXPECT_EQ(platform.rowAttributes(24)[77], 0x4E);

    fields.stopLiveFields();
    EXPECT_FALSE(fields.hookInstalled());
    // No routine was set before startLiveFields, so putting the previous one back leaves the
    // vector empty.
    EXPECT_FALSE(platform.tickVector());
}

TEST_F(LiveFieldsTest, NoCountdownWithoutTheSaver) {
    qv::Settings settings;
    // With the saver off, the other two fields still start, and the countdown's cells stay blank
    // after a tick.
    settings.saverOn = 0;
    fields.startLiveFields(settings, 0x0F, 0x70);
    EXPECT_EQ(fields.liveFieldEnabled(0), 1);
    EXPECT_EQ(fields.liveFieldEnabled(1), 0);
    EXPECT_EQ(fields.liveFieldEnabled(2), 1);
    platform.runDueTicks();
    EXPECT_EQ(text(11, 66, 5), "     ");
}

} // namespace
