/*
 * Drives the ScreenSaver through its ring-wise clearing, its stack of saved screens and the switch
 * into and out of blank mode. Time belongs to the fake platform: it records the waits and runs the
 * tick handler during them, which lets a test look at the screen in the middle of a clear. Fatal
 * errors arrive as a ProcessEnded exception, with the message in the fake's error stream. A
 * replaced global operator new makes one large allocation fail on request. Each test gets a new
 * fixture, but the flag for that failure is global and has to be reset.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <new>
#include <vector>

#include "app/program_exit.h"
#include "fake/fake_platform.h"
#include "foundation/settings.h"
#include "screen/live_fields.h"
#include "screen/screen_saver.h"
#include "screen/text_screen.h"

// Lets a test make the next allocation of at least kFailSize bytes fail. The
// replacement allocates with malloc, so its delete frees with free; GCC cannot
// see that the two belong together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Good for one failure: operator new clears it before throwing, so that allocations made while the
// error is reported succeed.
bool failLargeAllocation = false;
// 25 rows of 80 cells with 2 bytes each make 4000, so a request for a whole screen reaches the
// limit while small strings and messages pass.
constexpr std::size_t kFailSize = 4000;
} // namespace

// Replaces the allocator for the whole test program, not just for this test. It asks for at least
// 1 byte because malloc(0) may return null, whereas operator new must return a valid pointer or
// throw.
void* operator new(std::size_t size) {
    if (failLargeAllocation && size >= kFailSize) {
        failLargeAllocation = false;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
// The compiler may call the sized or the plain form, so both must free what malloc returned.
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
#pragma GCC diagnostic pop

namespace {

using qv::fake::FakePlatform;
using qv::fake::ProcessEnded;
using Screen = std::array<uint8_t, qv::platform::kScreenBytes>;

class ScreenSaverTest : public ::testing::Test {
  protected:
    // Returns a copy, so that later drawing does not change what a test compares against.
    Screen snapshot() const {
        Screen cells{};
        std::copy_n(platform.screen.memory(), cells.size(), cells.begin());
        return cells;
    }
    // Every cell a different character and attribute.
    void fillPattern(uint8_t seed) {
        // Letters and attributes 0x10 to 0x6F: no pattern cell can pass for a blank 0x0F cell or
        // for the '.' used as a fill. The seeds 0, 7 and 13 give a different letter in every cell,
        // so one pattern cannot be taken for another.
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                platform.screen.putCell(r, c, static_cast<uint8_t>('A' + (r + c + seed) % 26),
                                        static_cast<uint8_t>(0x10 + (r * 3 + c + seed) % 0x60));
            }
        }
    }
    bool blankCell(int r, int c) const {
        return platform.screen.charAt(r, c) == ' ' && platform.screen.attrAt(r, c) == 0x0F;
    }

    // The declaration order is needed, as each object takes references to those above it.
    FakePlatform platform;
    qv::Settings settings;
    qv::TextScreen screen{platform};
    qv::LiveFields fields{platform};
    qv::ProgramExit exit{platform, screen, fields};
    qv::ScreenSaver saver{platform, screen, fields, settings, exit};
};

TEST_F(ScreenSaverTest, WholeScreenClearsRingByRing) {
    fillPattern(0);
    // A wait of 60 ms lets a tick come due after every ring: look then.
    std::vector<std::vector<std::pair<int, int>>> rings;
    std::array<std::array<bool, 80>, 25> seen{};
    // Collects the cells that turned blank since the previous tick; seen keeps a cell from being
    // counted for two rings. The scan runs row by row, the order in which expected is built below,
    // so the vectors compare directly.
    platform.setTickVector([&] {
        std::vector<std::pair<int, int>> ring;
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                if (!seen[r][c] && blankCell(r, c)) {
                    seen[r][c] = true;
                    ring.emplace_back(r, c);
                }
            }
        }
        rings.push_back(ring);
    });
    saver.implodeClear(60, 0, 0, 24, 79, ' ', 0x0F);
    // Every ring takes the top and bottom row still left: 12 rings use up 24 rows, and the 13th is
    // row 12 alone.
    ASSERT_EQ(rings.size(), 13u);
    for (int k = 0; k < 13; ++k) {
        SCOPED_TRACE(k);
        std::vector<std::pair<int, int>> expected;
        for (int r = k; r <= 24 - k; ++r) {
            for (int c = k; c <= 79 - k; ++c) {
                if (r == k || r == 24 - k || c == k || c == 79 - k) {
                    expected.emplace_back(r, c);
                }
            }
        }
        EXPECT_EQ(rings[k], expected);
    }
    EXPECT_EQ(rings[12].size(), 56u); // row 12, columns 12-67
    EXPECT_EQ(rings[12].front(), std::make_pair(12, 12));
    EXPECT_EQ(rings[12].back(), std::make_pair(12, 67));
}

TEST_F(ScreenSaverTest, RingsAndWaitsForSmallRectangles) {
    struct Case {
        int top, left, bottom, right;
        std::size_t waits;
    };
    // A ring takes two rows and two columns, so the shorter side decides: 25 rows need 13 waits, a
    // width of 2 or a single row needs 1. A rectangle with top below bottom or left beyond right
    // has no ring, does not wait and changes no cell.
    const std::vector<Case> cases = {
        {0, 0, 24, 79, 13}, {5, 10, 5, 30, 1}, {2, 7, 20, 8, 1},
        {6, 0, 5, 79, 0},   {0, 9, 24, 8, 0},  {3, 3, 3, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.top << "," << c.left << "-" << c.bottom << "," << c.right);
        fillPattern(1);
        platform.waits.clear();
        saver.implodeClear(30, c.top, c.left, c.bottom, c.right, '.', 0x2A);
        EXPECT_EQ(platform.waits, std::vector<uint32_t>(c.waits, 30));
        for (int r = 0; r < 25; ++r) {
            for (int col = 0; col < 80; ++col) {
                const bool inside = r >= c.top && r <= c.bottom && col >= c.left && col <= c.right;
                const bool filled =
                    platform.screen.charAt(r, col) == '.' && platform.screen.attrAt(r, col) == 0x2A;
                ASSERT_EQ(filled, inside) << r << "," << col;
            }
        }
    }
}

TEST_F(ScreenSaverTest, PointerHiddenOnlyWhenInsideTheRectangle) {
    platform.mousePresent = true;
    screen.showPointer();
    // Eight pixels to a cell place the pointer at column 40, row 12: inside the full screen, but
    // below the second rectangle, whose rows 0-5 clear in three rings.
    platform.mouseX = 8 * 40;
    platform.mouseY = 8 * 12;
    std::vector<bool> shownDuring;
    platform.setTickVector([&] { shownDuring.push_back(platform.mouseShown); });

    saver.implodeClear(60, 0, 0, 24, 79, ' ', 0x0F);
    EXPECT_EQ(shownDuring, std::vector<bool>(13, false));
    EXPECT_TRUE(platform.mouseShown);

    shownDuring.clear();
    saver.implodeClear(60, 0, 0, 5, 79, ' ', 0x0F);
    EXPECT_EQ(shownDuring, std::vector<bool>(3, true));
}

TEST_F(ScreenSaverTest, SavesAndRestoresNest) {
    fillPattern(0);
    const Screen first = snapshot();
    saver.saveScreen();
    fillPattern(7);
    const Screen second = snapshot();
    saver.saveScreen();
    fillPattern(13);
    platform.screen.setCursor(9, 9);

    // Paints the newest saved screen but leaves it on the stack, so the count stays 2 and the next
    // restoreScreen brings the same picture again.
    saver.restoreScreenKeep();
    EXPECT_EQ(snapshot(), second);
    EXPECT_EQ(saver.savedCount(), 2u);
    // Overwrites the screen once more; otherwise a restore that did nothing would also pass.
    fillPattern(13);
    saver.restoreScreen();
    EXPECT_EQ(snapshot(), second);
    saver.restoreScreen();
    EXPECT_EQ(snapshot(), first);
    EXPECT_EQ(saver.savedCount(), 0u);
    EXPECT_EQ(platform.screen.cursorRow(), 9); // only cells come back
}

TEST_F(ScreenSaverTest, RuntimeErrors) {
    for (int keep = 0; keep < 2; ++keep) {
        try {
            keep ? saver.restoreScreenKeep() : saver.restoreScreen();
            FAIL() << "restored from an empty stack";
        } catch (const ProcessEnded&) {
        }
        EXPECT_NE(platform.errorStream.find("ZDR Laufzeitfehler Nr.: 000278"), std::string::npos);
        // Emptied so that the second round cannot find the message of the first.
        platform.errorStream.clear();
    }

    failLargeAllocation = true;
    EXPECT_THROW(saver.saveScreen(), ProcessEnded);
    // Disarmed in case saveScreen made no large request; a later allocation would fail otherwise.
    failLargeAllocation = false;
    EXPECT_NE(platform.errorStream.find("ZDR Laufzeitfehler Nr.: 000273"), std::string::npos);
    EXPECT_EQ(saver.savedCount(), 0u);
}

TEST_F(ScreenSaverTest, EnterAndLeaveTheBlankMode) {
    // The saver can be entered with either setting. The value only decides whether slot 1 is
    // enabled again on return.
    for (uint16_t saverOn : {1, 0}) {
        SCOPED_TRACE(saverOn);
        settings.saverOn = saverOn;
        fields.installTimerHook();
        for (uint16_t slot = 0; slot < 3; ++slot) {
            fields.setLiveFieldType(slot, slot == 2 ? 6 : 5);
            fields.setLiveFieldCounter(slot, 100);
            fields.startLiveField(slot);
        }
        platform.setTime(10, 0, 0, 100);
        // Ticks already due run before the pattern is drawn, so anything they paint is covered and
        // cannot disturb the comparison with before.
        platform.runDueTicks();
        fillPattern(3);
        const Screen before = snapshot();
        platform.waits.clear();

        saver.toggleScreenSaver();
        EXPECT_FALSE(saver.screenVisible());
        EXPECT_EQ(saver.savedCount(), 1u);
        EXPECT_EQ(platform.waits, std::vector<uint32_t>(13, 30));
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                ASSERT_TRUE(blankCell(r, c)) << r << "," << c;
            }
        }
        for (uint16_t slot = 0; slot < 3; ++slot) {
            EXPECT_EQ(fields.liveFieldEnabled(slot), 0);
        }
        EXPECT_EQ(fields.field(0).counter, 100); // not cleared
        // The elapsed time went on counting through the 0.39 s of clearing.
        platform.setTime(10, 0, 5, 100);
        platform.runDueTicks();
        // Slot 2 is disabled but has type 6, and its counter must still have moved on from 100 by
        // at least two.
        EXPECT_GT(fields.field(2).counter, 101);
        EXPECT_TRUE(blankCell(24, 70)); // but nothing painted

        saver.toggleScreenSaver();
        EXPECT_TRUE(saver.screenVisible());
        EXPECT_EQ(saver.savedCount(), 0u);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(fields.liveFieldEnabled(0), 1);
        EXPECT_EQ(fields.liveFieldEnabled(1), saverOn);
        EXPECT_EQ(fields.liveFieldEnabled(2), 1);

        // The next round sets up the same slots and hook again, so both are released here.
        for (uint16_t slot = 0; slot < 3; ++slot) {
            fields.stopLiveField(slot, 0);
        }
        fields.removeTimerHook();
    }
}

} // namespace
