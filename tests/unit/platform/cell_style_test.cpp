/*
 * Checks how a PC screen attribute byte becomes a curses style with sixteen colours, with eight
 * and with none. cellStyle gives a pair number and flags, and pairColours turns the number back
 * into two colours, so the tests pin what a pair looks like and not which number it has. Pair
 * numbers must also stay within pairsNeeded.
 */
#include <gtest/gtest.h>

#include "platform/posix/cell_style.h"

namespace {

using qv::posix::CellStyle;
using qv::posix::cellStyle;
using qv::posix::ColourDepth;
using qv::posix::pairColours;
using qv::posix::pairsNeeded;

TEST(CellStyle, ColoursSwapThePcBitOrder) {
    // PC: blue 1, green 2, red 4. curses: red 1, green 2, blue 4.
    const short expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    // Bits 0 and 2 change places while bits 1 and 3 stay: 9 (1001) becomes 12 (1100), and 10
    // (1010) stays 10.
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(qv::posix::cursesColour(static_cast<uint8_t>(c)), expected[c]) << c;
    }
}

TEST(CellStyle, AttributesOfTheScreenAtEachDepth) {
    struct Case {
        uint8_t attribute;
        ColourDepth depth;
        short foreground, background; // curses colours of the pair
        bool bold, reverse, blink;
    };
    // The low four bits are the foreground, the next three the background, and the top bit is
    // blink. 4Eh has foreground 14, which becomes 11 in curses order, and background 4, which
    // becomes 1. With eight colours the bright bit turns into bold, which leaves foreground 6, or
    // 3 in curses order. 9Eh blinks on background 1 and does not get a bright background.
    const Case cases[] = {
        {0x1F, ColourDepth::Sixteen, 15, 4, false, false, false}, // bright white on blue
        {0x4E, ColourDepth::Sixteen, 11, 1, false, false, false}, // yellow on red
        {0x17, ColourDepth::Sixteen, 7, 4, false, false, false},
        {0x70, ColourDepth::Sixteen, 0, 7, false, false, false},
        {0x07, ColourDepth::Sixteen, 7, 0, false, false, false},
        {0x9E, ColourDepth::Sixteen, 11, 4, false, false, true},
        {0x1F, ColourDepth::Eight, 7, 4, true, false, false},
        {0x4E, ColourDepth::Eight, 3, 1, true, false, false},
        {0x70, ColourDepth::Eight, 0, 7, false, false, false},
        {0xC7, ColourDepth::Eight, 7, 1, false, false, true},
    };
    for (const Case& k : cases) {
        const CellStyle style = cellStyle(k.attribute, k.depth);
        // Pair 0 is the terminal's default pair in curses, so coloured styles start at 1. Both
        // bounds are ASSERTs, because pairColours is asked about this number next.
        ASSERT_GE(style.pair, 1) << std::hex << int(k.attribute);
        ASSERT_LE(style.pair, pairsNeeded(k.depth));
        // -1 is no expected colour, so a value that pairColours left unset fails the test.
        short fg = -1, bg = -1;
        pairColours(k.depth, style.pair, fg, bg);
        EXPECT_EQ(fg, k.foreground) << std::hex << int(k.attribute);
        EXPECT_EQ(bg, k.background) << std::hex << int(k.attribute);
        EXPECT_EQ(style.bold, k.bold) << std::hex << int(k.attribute);
        EXPECT_EQ(style.reverse, k.reverse) << std::hex << int(k.attribute);
        EXPECT_EQ(style.blink, k.blink) << std::hex << int(k.attribute);
    }
}

TEST(CellStyle, WithoutColoursLightOnDarkIsNormalDarkOnLightReverse) {
    struct Case {
        uint8_t attribute;
        bool bold, reverse, blink;
    };
    // In these cases only background 7 counts as light and gives reverse (70h, 71h); blue, red and
    // green backgrounds are dropped. A bright foreground becomes bold, as in 2Fh, and the top bit
    // still gives blink.
    const Case cases[] = {
        {0x07, false, false, false}, {0x0F, true, false, false}, {0x70, false, true, false},
        {0x17, false, false, false}, {0x1F, true, false, false}, {0x4E, true, false, false},
        {0x71, false, true, false},  {0x2F, true, false, false}, {0x87, false, false, true},
    };
    for (const Case& k : cases) {
        const CellStyle style = cellStyle(k.attribute, ColourDepth::None);
        EXPECT_EQ(style.pair, 0);
        EXPECT_EQ(style.bold, k.bold) << std::hex << int(k.attribute);
        EXPECT_EQ(style.reverse, k.reverse) << std::hex << int(k.attribute);
        EXPECT_EQ(style.blink, k.blink) << std::hex << int(k.attribute);
    }
}

TEST(CellStyle, EveryAttributeFindsAnAllocatedPair) {
    for (ColourDepth depth : {ColourDepth::Sixteen, ColourDepth::Eight}) {
        // Goes through all 256 attributes, including ones the tables above leave out, such as 00h
        // with its equal colours. The int counter lets the loop end after 255.
        for (int a = 0; a < 256; ++a) {
            const CellStyle style = cellStyle(static_cast<uint8_t>(a), depth);
            EXPECT_GE(style.pair, 1);
            EXPECT_LE(style.pair, pairsNeeded(depth));
        }
    }
}

} // namespace
