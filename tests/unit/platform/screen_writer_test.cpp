#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/curses_api.h"
#include "platform/posix/screen_writer.h"
#include "platform/posix/terminal_strings.h"

namespace {

using qv::posix::CellChange;
using qv::posix::ColourDepth;
using qv::posix::Frame;
using qv::posix::ScreenWriter;

// The writer over a terminal's real description, loaded by name.
class ScreenWriterTest : public ::testing::Test {
  protected:
    void TearDown() override { qv::posix::releaseDescription(); }

    bool load(const char* term) {
        qv::posix::releaseDescription();
        int error = 0;
        return setupterm(const_cast<char*>(term), 1, &error) == OK;
    }

    // Every cell of an 80 x 25 screen of box lines and text, as a repaint.
    static std::vector<CellChange> everyCell() {
        std::vector<CellChange> cells;
        for (int y = 0; y < 25; ++y) {
            for (int x = 0; x < 80; ++x) {
                const uint8_t character = y == 0 ? 0xCD : x == 0 ? 0xBA : 'a' + (x % 26);
                cells.push_back({y, x, character, static_cast<uint8_t>(y % 2 ? 0x1F : 0x4E)});
            }
        }
        return cells;
    }
};

// Nothing of the screen may reach a multiplexer's scrollback: GNU screen and
// tmux keep a screen erased by ED; and padding is never text.
TEST_F(ScreenWriterTest, ARepaintErasesRowByRowOnEveryKindOfTerminal) {
    struct Case {
        const char* term;
        bool utf8;
        ColourDepth depth;
    };
    const Case cases[] = {
        {"xterm-256color", true, ColourDepth::Sixteen},
        {"screen", true, ColourDepth::Eight},
        {"linux", false, ColourDepth::Eight},
        {"vt100", false, ColourDepth::None},
        {"ansi", false, ColourDepth::Eight},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.term);
        ASSERT_TRUE(load(k.term));
        ScreenWriter writer;
        writer.setUp(k.depth, k.utf8);
        writer.setSize(25, 80);
        const std::vector<CellChange> cells = everyCell();
        Frame frame;
        frame.erase = true;
        frame.cells = cells.data();
        frame.count = cells.size();
        frame.showCursor = 0;
        const std::string bytes = writer.bytesOf(frame);
        for (const char* erase : {"\033[J", "\033[0J", "\033[2J", "\033[3J"}) {
            EXPECT_EQ(bytes.find(erase), std::string::npos) << "an erase of the whole screen";
        }
        EXPECT_EQ(bytes.find("$<"), std::string::npos) << "padding as text";
        const std::string erase = qv::posix::capability("el");
        std::size_t rows = 0;
        for (std::size_t at = bytes.find(erase); at != std::string::npos;
             at = bytes.find(erase, at + 1)) {
            ++rows;
        }
        EXPECT_EQ(rows, 25u) << "each row erased on its own";
        if (!k.utf8) {
            EXPECT_NE(bytes.find(qv::posix::capability("smacs")), std::string::npos)
                << "box lines from the line-drawing set";
            EXPECT_EQ(bytes.find("\xE2\x95"), std::string::npos) << "no UTF-8 outside it";
        } else {
            EXPECT_NE(bytes.find("\xE2\x95\x90"), std::string::npos) << "═ as UTF-8";
        }
    }
}

TEST_F(ScreenWriterTest, TheClocksSecondIsAFewBytesWithTheCursorKeptHidden) {
    ASSERT_TRUE(load("xterm-256color"));
    ScreenWriter writer;
    writer.setUp(ColourDepth::Sixteen, true);
    writer.setSize(25, 80);
    const CellChange second[] = {{5, 70, '6', 0x1F}, {5, 71, '7', 0x1F}};
    Frame frame;
    frame.cells = second;
    frame.count = 2;
    // The address, the attribute, the two digits, back to normal: no move
    // after them, no cursor shown.
    const std::string normal = qv::posix::capability("sgr0");
    EXPECT_EQ(writer.bytesOf(frame), "\033[6;71H\033[97m\033[44m67" + normal);
    frame.cursorVisible = true;
    frame.cursorY = 20;
    frame.cursorX = 3;
    frame.showCursor = 1;
    EXPECT_EQ(writer.bytesOf(frame),
              "\033[6;71H\033[97m\033[44m67" + normal + "\033[21;4H" +
                  qv::posix::capability("cnorm"));
}

// Addresses are kept once made: places that share a keeping slot on a huge
// terminal, and the same place after the terminal's width changed, each go
// where they say.
TEST_F(ScreenWriterTest, AKeptAddressIsAlwaysThePlaceAskedFor) {
    ASSERT_TRUE(load("xterm-256color"));
    ScreenWriter writer;
    writer.setUp(ColourDepth::Sixteen, true);
    const auto cursorAt = [&writer](int y, int x) {
        Frame frame;
        frame.cursorVisible = true;
        frame.cursorY = y;
        frame.cursorX = x;
        return writer.bytesOf(frame);
    };
    struct Case {
        int y;
        int x;
        const char* bytes;
    };
    // On 100 x 200, places 1, 8193 and 16385 share a slot.
    writer.setSize(100, 200);
    const Case cases[] = {{0, 1, "\033[1;2H"},    {40, 193, "\033[41;194H"}, {81, 185, "\033[82;186H"},
                          {0, 1, "\033[1;2H"},    {40, 193, "\033[41;194H"}, {99, 199, "\033[100;200H"}};
    for (int round = 0; round < 2; ++round) {
        for (const Case& k : cases) {
            EXPECT_EQ(cursorAt(k.y, k.x), k.bytes) << k.y << ',' << k.x;
        }
    }
    writer.setSize(25, 80);
    EXPECT_EQ(cursorAt(3, 17), "\033[4;18H");
    writer.setSize(30, 120);
    EXPECT_EQ(cursorAt(2, 17), "\033[3;18H"); // the place 3 * 80 + 17 was
}

} // namespace
