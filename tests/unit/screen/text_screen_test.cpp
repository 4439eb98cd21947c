/*
 * Checks TextScreen cell by cell in the fake's video memory: boxes, separators, direct and console
 * output, scrolling and the handling of the mouse pointer. Two ways of writing are contrasted.
 * Direct writes name their position and leave the logical cursor where it was, while console
 * writes start at that cursor, move it and may wrap or scroll. The fixture prepares the console
 * first, since until then console text goes to the error stream. The pointer tests read a log of
 * driver calls, which shows when a write hid the pointer and when it left it alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "screen/text_screen.h"
#include "script/task_list.h"

namespace {

using qv::TextScreen;
using qv::fake::FakePlatform;

// The fake with a mouse driver that records what it was asked to do, and a
// video mode to choose.
class MousePlatform : public FakePlatform {
  public:
    // Mode 3 is the 80-column colour text mode, in which a cell is 8 pixels wide.
    uint8_t mode = 3;
    // Counts attempts, including those that find no driver, to show that the mouse is initialised
    // just once.
    int resets = 0;
    std::vector<std::string> events;

    uint8_t videoMode() override { return mode; }
    bool mouseReset(uint16_t& buttons) override {
        ++resets;
        return FakePlatform::mouseReset(buttons);
    }
    void mouseShow() override {
        // Logged before the call is passed on; the base class still keeps mouseShown up to date.
        events.push_back("show");
        FakePlatform::mouseShow();
    }
    void mouseHide() override {
        events.push_back("hide");
        FakePlatform::mouseHide();
    }
};

class TextScreenTest : public ::testing::Test {
  protected:
    // Both members are already constructed here, although they are declared further down. Most
    // tests rely on 0x1F as the attribute in use when they pass 0 or write to the console.
    TextScreenTest() {
        screen.prepareConsole();
        screen.setTextAttribute(0x1F);
    }

    // Fills the whole screen with one character and attribute.
    void paintAll(uint8_t character, uint8_t attribute) {
        // Goes to the fake directly, so that no cursor moves and no pointer call is logged.
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                fake.screen.putCell(r, c, character, attribute);
            }
        }
    }

    MousePlatform fake;
    TextScreen screen{fake};
};

TEST_F(TextScreenTest, DrawBoxFramesFillsAndShadowsTheTaskListBox) {
    paintAll(0xB1, 0x1F);
    fake.screen.putCell(5, 45, 0xB1, 0x0F); // bright on black also ends as 07h
    // The rectangle given includes the shadow: with 21 and 45 as its lower right corner, the frame
    // ends at row 20, column 44, and the shadow takes row 21 and column 45. Without a shadow the
    // frame itself reaches the given corner.
    screen.drawBox(3, 2, 21, 45, qv::kDoubleFrame, " ", 0x1F, 0x1F,
                   qv::kShadowRight | qv::kShadowBottom);

    EXPECT_EQ(fake.screen.charAt(3, 2), 0xC9);
    EXPECT_EQ(fake.screen.charAt(3, 44), 0xBB);
    EXPECT_EQ(fake.screen.charAt(20, 44), 0xBC);
    EXPECT_EQ(fake.screen.charAt(20, 2), 0xC8);
    EXPECT_EQ(fake.rowText(3, 3, 41), std::string(41, '\xCD'));
    EXPECT_EQ(fake.rowText(20, 3, 41), std::string(41, '\xCD'));
    for (int r = 4; r <= 19; ++r) {
        EXPECT_EQ(fake.screen.charAt(r, 2), 0xBA) << r;
        EXPECT_EQ(fake.screen.charAt(r, 44), 0xBA) << r;
        EXPECT_EQ(fake.rowText(r, 3, 41), std::string(41, ' ')) << r;
    }
    // Shadow: column 45 rows 4-21 and row 21 columns 3-44 keep their
    // character and lose brightness, background and blink.
    for (int r = 4; r <= 21; ++r) {
        EXPECT_EQ(fake.screen.charAt(r, 45), 0xB1) << r;
        EXPECT_EQ(fake.screen.attrAt(r, 45), 0x07) << r;
    }
    for (int c = 3; c <= 44; ++c) {
        EXPECT_EQ(fake.screen.charAt(21, c), 0xB1) << c;
        EXPECT_EQ(fake.screen.attrAt(21, c), 0x07) << c;
    }
    EXPECT_EQ(fake.screen.attrAt(3, 45), 0x1F);
    EXPECT_EQ(fake.screen.attrAt(21, 2), 0x1F);
    EXPECT_EQ(fake.screen.attrAt(22, 45), 0x1F);
    EXPECT_EQ(fake.screen.attrAt(21, 46), 0x1F);
    EXPECT_EQ(fake.screen.attrAt(4, 46), 0x1F);
}

TEST_F(TextScreenTest, DrawBoxShadowKeepsForegroundOnly) {
    fake.screen.putCell(2, 5, 'x', 0xCE); // blinking yellow on red
    // The frame covers rows 0-1 and columns 0-4, so cell 2,5 is the corner of the shadow. Of 0xCE
    // only the low three bits remain, which gives 0x06.
    screen.drawBox(0, 0, 2, 5, qv::kDoubleFrame, "", 0x1F, 0x1F,
                   qv::kShadowRight | qv::kShadowBottom);
    EXPECT_EQ(fake.screen.charAt(2, 5), 'x');
    EXPECT_EQ(fake.screen.attrAt(2, 5), 0x06);
}

TEST_F(TextScreenTest, DrawBoxFrameOrderDecidesOverlappingCells) {
    // A box one row high: the bottom side is drawn after the top, the
    // bottom-left corner last but for the left edge.
    const qv::FrameChars frame = {'1', '2', '3', '4', '5', '6', '7', '8'};
    screen.drawBox(10, 10, 10, 15, frame, "", 0x1F, 0x1F, qv::kShadowNone);
    EXPECT_EQ(fake.rowText(10, 10, 6), "766665");
    // One column wide: the right corners come after the left ones on top,
    // the left edge is drawn last.
    screen.drawBox(12, 30, 15, 30, frame, "", 0x1F, 0x1F, qv::kShadowNone);
    EXPECT_EQ(fake.screen.charAt(12, 30), '3');
    EXPECT_EQ(fake.screen.charAt(13, 30), '8');
    EXPECT_EQ(fake.screen.charAt(14, 30), '8');
    EXPECT_EQ(fake.screen.charAt(15, 30), '7');
}

TEST_F(TextScreenTest, DrawBoxFillCyclesInReadingOrder) {
    // The interior is 2 rows of 3 cells. The fill does not start again on a new row: a b c is
    // followed by d a b. Frame and fill have separate attributes.
    screen.drawBox(0, 0, 3, 4, qv::kDoubleFrame, "abcd", 0x1F, 0x4E, qv::kShadowNone);
    EXPECT_EQ(fake.rowText(1, 1, 3), "abc");
    EXPECT_EQ(fake.rowText(2, 1, 3), "dab");
    EXPECT_EQ(fake.screen.attrAt(1, 1), 0x4E);
    EXPECT_EQ(fake.screen.attrAt(0, 0), 0x1F);

    // An empty fill leaves the interior alone.
    fake.screen.putCell(6, 2, 'z', 0x07);
    screen.drawBox(5, 1, 8, 4, qv::kDoubleFrame, "", 0x1F, 0x1F, qv::kShadowNone);
    EXPECT_EQ(fake.screen.charAt(6, 2), 'z');
    EXPECT_EQ(fake.screen.attrAt(6, 2), 0x07);
}

TEST_F(TextScreenTest, ShadeBoxIsSolidRectangle) {
    // Fill and frame use the same character and attribute, so no border can be told from the
    // interior.
    screen.drawBox(1, 0, 23, 79, qv::kShadeFrame, "\xB1", 0x1F, 0x1F, qv::kShadowNone);
    for (int r = 1; r <= 23; ++r) {
        EXPECT_EQ(fake.rowText(r), std::string(80, '\xB1')) << r;
        EXPECT_EQ(fake.rowAttributes(r), std::vector<uint8_t>(80, 0x1F)) << r;
    }
    EXPECT_EQ(fake.rowText(0), std::string(80, ' '));
    EXPECT_EQ(fake.rowText(24), std::string(80, ' '));
}

// A separator that leaves the screen on any side is refused as a whole, not clipped as writeDirect
// does.
TEST_F(TextScreenTest, DrawSeparatorDrawsOrRefusesWholly) {
    struct Case {
        int row, first, last;
        bool drawn;
    };
    const Case cases[] = {
        {18, 2, 44, true},  {5, 0, 79, true},   {5, 0, 80, false},
        {-1, 2, 44, false}, {5, -1, 44, false},
    };
    for (const Case& k : cases) {
        // A new platform for each case, so that a line drawn earlier cannot hide a refusal.
        FakePlatform local;
        TextScreen s(local);
        s.setTextAttribute(0x1E);
        s.drawSeparator(k.row, k.first, k.last, qv::kListSeparator, 0);
        // Row -1 cannot be read back; row 0 is a harmless substitute, since a refused case checks
        // the whole screen anyway.
        const int row = k.row < 0 ? 0 : k.row;
        const std::string text = local.rowText(row);
        if (!k.drawn) {
            for (int r = 0; r < 25; ++r) {
                EXPECT_EQ(local.rowText(r), std::string(80, ' ')) << k.row << " " << k.last;
            }
            continue;
        }
        EXPECT_EQ(text[k.first], '\xC7');
        EXPECT_EQ(text.substr(k.first + 1, k.last - k.first - 1),
                  std::string(k.last - k.first - 1, '\xC4'));
        EXPECT_EQ(text[k.last], '\xBA');                    // the plain vertical, not a T-piece
        EXPECT_EQ(local.screen.attrAt(row, k.first), 0x1E); // 0 means textAttribute
    }
}

TEST_F(TextScreenTest, WriteDirectClipsAtTheRightEdgeAndStoresControls) {
    screen.moveCursor(7, 7);
    // Ten columns remain from 70 on, so the second half of the text is dropped and does not appear
    // in row 4.
    screen.writeDirect(3, 70, "0123456789ABCDEFGHIJ", 0x4E);
    EXPECT_EQ(fake.rowText(3, 70, 10), "0123456789");
    EXPECT_EQ(fake.screen.attrAt(3, 79), 0x4E);
    EXPECT_EQ(fake.rowText(4), std::string(80, ' '));
    EXPECT_EQ(fake.screen.attrAt(4, 0), 0x07);
    EXPECT_EQ(screen.cursorRow(), 7);
    EXPECT_EQ(fake.screen.cursorColumn(), 7);

    // Carriage return, line feed, tab and bell are stored as plain cells here; consoleWrite would
    // act on them.
    screen.writeDirect(10, 0, "a\r\n\t\x07z", 0x1F);
    EXPECT_EQ(fake.rowText(10, 0, 6), "a\r\n\t\x07z");
    EXPECT_EQ(fake.bells, 0);
}

TEST_F(TextScreenTest, WriteAtKeepsCursorsAndTextAttribute) {
    screen.moveCursor(12, 34);
    screen.writeAt(5, 51, "Aktuelle Zeit:", 0x17);
    EXPECT_EQ(fake.rowText(5, 51, 14), "Aktuelle Zeit:");
    EXPECT_EQ(fake.screen.attrAt(5, 51), 0x17);
    EXPECT_EQ(screen.cursorRow(), 12);
    EXPECT_EQ(screen.cursorColumn(), 34);
    EXPECT_EQ(fake.screen.cursorRow(), 12);
    EXPECT_EQ(fake.screen.cursorColumn(), 34);
    EXPECT_EQ(screen.textAttribute(), 0x1F);

    screen.writeAt(6, 0, "ab", 0); // 0: in textAttribute
    EXPECT_EQ(fake.screen.attrAt(6, 1), 0x1F);
    EXPECT_EQ(screen.cursorColumn(), 34);
}

TEST_F(TextScreenTest, ConsoleWriteStoresWrapsAndPlacesTheHardwareCursor) {
    screen.moveCursor(2, 78);
    // The length is given because consoleWrite takes a string with control bytes. Two characters
    // fill columns 78 and 79, and the other six wrap to row 3, leaving the cursor at column 6.
    // Codes 01, 08, 0B, 0C and 0E have no effect as controls and are stored as glyphs.
    screen.consoleWrite(std::string("ab\x01\x08\x0B\x0C\x0E\xDB", 8));
    EXPECT_EQ(fake.rowText(2, 78, 2), "ab");
    EXPECT_EQ(fake.rowText(3, 0, 6), "\x01\x08\x0B\x0C\x0E\xDB");
    EXPECT_EQ(fake.screen.attrAt(3, 5), 0x1F);
    EXPECT_EQ(screen.cursorRow(), 3);
    EXPECT_EQ(screen.cursorColumn(), 6);
    EXPECT_EQ(fake.screen.cursorRow(), 3);
    EXPECT_EQ(fake.screen.cursorColumn(), 6);

    screen.consoleWrite(std::string("xy\0zz", 5)); // 0 ends the text
    EXPECT_EQ(fake.rowText(3, 6, 3), "xy ");

    // The bell takes no cell, so the cursor stays at column 8, where "xy" left it.
    screen.consoleWrite("\x07");
    EXPECT_EQ(fake.bells, 1);
    EXPECT_EQ(screen.cursorColumn(), 8);

    // Carriage return only goes to column 0, so the 3 replaces the first cell. Line feed only goes
    // down, so the 4 lands in column 1 of row 4.
    screen.consoleWrite("12\r3\n4");
    EXPECT_EQ(fake.rowText(3, 0, 3), "3\x08\x0B");
    EXPECT_EQ(fake.rowText(4, 0, 2), " 4");
    EXPECT_EQ(screen.cursorRow(), 4);
    EXPECT_EQ(screen.cursorColumn(), 2);
}

TEST_F(TextScreenTest, ConsoleTabGoesToTheNextMultipleOfEight) {
    struct Case {
        int column, endRow, endColumn, blanks;
    };
    // A tab writes blanks up to the next stop: from 3 it takes 5 to reach 8, while from 8 it takes
    // a full 8 to reach 16. From 72 the stop is column 80, which is column 0 of the next row.
    const Case cases[] = {
        {0, 10, 8, 8}, {3, 10, 8, 5}, {7, 10, 8, 1}, {8, 10, 16, 8}, {72, 11, 0, 8}};
    for (const Case& k : cases) {
        // A character other than a blank, so that cells the tab wrote can be told from cells it
        // skipped.
        paintAll('#', 0x07);
        screen.moveCursor(10, k.column);
        screen.consoleWrite("\t");
        EXPECT_EQ(screen.cursorRow(), k.endRow) << k.column;
        EXPECT_EQ(screen.cursorColumn(), k.endColumn) << k.column;
        EXPECT_EQ(fake.rowText(10, k.column, k.blanks), std::string(k.blanks, ' ')) << k.column;
        EXPECT_EQ(fake.screen.attrAt(10, k.column), 0x1F);
        // From column 72 the blanks reach the right edge, and no cell is left in the row to
        // compare.
        if (k.column + k.blanks < 80) {
            EXPECT_EQ(fake.screen.charAt(10, k.column + k.blanks), '#') << k.column;
        }
    }
}

TEST_F(TextScreenTest, ConsoleScrollLosesOnlyTheTopRow) {
    // Rows are filled with A to Y, so each row's letter tells where it came from.
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            fake.screen.putCell(r, c, static_cast<uint8_t>('A' + r), 0x4E);
        }
    }
    screen.setTextAttribute(0x17);
    screen.moveCursor(24, 79);
    // Writing into the last cell scrolls at once, without waiting for another character: the row
    // of Y with its "!" is already at row 23. The new bottom row takes textAttribute, not the
    // attribute of the text above it.
    screen.consoleWrite("!");
    EXPECT_EQ(fake.rowText(0), std::string(80, 'B')); // row 0 is the one lost
    EXPECT_EQ(fake.rowText(1), std::string(80, 'C'));
    EXPECT_EQ(fake.rowAttributes(0), std::vector<uint8_t>(80, 0x4E));
    EXPECT_EQ(fake.rowText(22), std::string(80, 'X'));
    EXPECT_EQ(fake.rowText(23), std::string(79, 'Y') + "!");
    EXPECT_EQ(fake.rowText(24), std::string(80, ' '));
    EXPECT_EQ(fake.rowAttributes(24), std::vector<uint8_t>(80, 0x17));
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 0);

    // A line feed on the last row scrolls and keeps the column.
    screen.moveCursor(24, 30);
    screen.consoleWrite("\n");
    EXPECT_EQ(fake.rowText(0), std::string(80, 'C'));
    EXPECT_EQ(fake.rowText(22), std::string(79, 'Y') + "!");
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 30);
    EXPECT_EQ(fake.screen.cursorRow(), 24);
    EXPECT_EQ(fake.screen.cursorColumn(), 30);
}

TEST(TextScreenLineMode, ConsoleWritesToTheErrorStreamUntilPrepared) {
    FakePlatform fake;
    TextScreen screen(fake);
    // Until prepareConsole is called the carriage return is dropped, a new line becomes a plain
    // line feed, padding still applies, and video memory stays untouched.
    screen.consoleWrite("Fehler\rA");
    screen.consoleNewLine();
    screen.consolePrint(5, "ab");
    EXPECT_EQ(fake.errorStream, "FehlerA\nab   ");
    EXPECT_EQ(fake.rowText(0), std::string(80, ' '));

    // Prepared, the console goes on where the hardware cursor stands.
    fake.screen.setCursor(6, 9);
    screen.prepareConsole();
    screen.consoleWrite("x");
    EXPECT_EQ(fake.screen.charAt(6, 9), 'x');
    EXPECT_EQ(fake.screen.attrAt(6, 9), 0x07); // textAttribute starts as 07h
    // Unchanged, so the "x" went to the screen instead of the stream and not to both.
    EXPECT_EQ(fake.errorStream, "FehlerA\nab   ");
}

TEST_F(TextScreenTest, ConsolePrintCutsOrPadsToTheWidth) {
    struct Case {
        int width;
        std::string text, written;
    };
    // A width of -1 prints the text as it is, and 0 prints nothing. Larger widths are capped at
    // 255 characters: for 300 the "x" is followed by 254 blanks.
    const Case cases[] = {
        {-1, "abc", "abc"},
        {0, "abc", ""},
        {10, "abc", "abc       "},
        {2, "abc", "ab"},
        {300, "x", "x" + std::string(254, ' ')},
    };
    for (const Case& k : cases) {
        paintAll('#', 0x07);
        screen.moveCursor(1, 0);
        screen.consolePrint(k.width, k.text);
        // Screen positions are counted as row times 80 plus column. Output starts at row 1, which
        // is 80, and 255 characters run on into row 4, so the check has to follow them across
        // rows.
        const int linear = static_cast<int>(k.written.size());
        EXPECT_EQ(screen.cursorRow() * 80 + screen.cursorColumn(), 80 + linear) << k.width;
        std::string shown;
        for (int i = 0; i < linear; ++i) {
            shown += static_cast<char>(fake.screen.charAt(1 + i / 80, i % 80));
        }
        EXPECT_EQ(shown, k.written) << k.width;
    }
}

TEST(TextScreenPad, PadTextCutsOrFills) {
    struct Case {
        std::string text;
        int width;
        char fill;
        std::string result;
    };
    // A negative width counts as 0 here, whereas consolePrint takes -1 to mean the uncut text.
    const Case cases[] = {
        {"abc", 5, ' ', "abc  "}, {"abcdefg", 5, ' ', "abcde"}, {"abc", 0, ' ', ""},
        {"", 3, '.', "..."},      {"abc", -4, ' ', ""},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(TextScreen::padText(k.text, k.width, k.fill), k.result) << k.text << k.width;
    }
}

TEST_F(TextScreenTest, WriteListRowPadsWithoutInterpretingOrEdgeTest) {
    qv::TaskList list;
    list.append("10:00:00 dir\r\n");
    list.append("11:00:00 a very long command");
    paintAll('#', 0x07);
    screen.setTextAttribute(0x1E);

    // Entries count from 1. The 14 characters, carriage return and line feed included, are stored
    // as they are and 6 blanks fill up the width of 20. The '#' in column 23 shows that nothing
    // was written beyond it.
    screen.writeListRow(4, 3, list, 1, 20);
    EXPECT_EQ(fake.rowText(4, 3, 21), "10:00:00 dir\r\n      #");
    EXPECT_EQ(fake.screen.attrAt(4, 22), 0x1E);
    EXPECT_EQ(screen.cursorColumn(), 23);
    EXPECT_EQ(fake.screen.cursorColumn(), 23);

    screen.writeListRow(5, 3, list, 2, 10);
    EXPECT_EQ(fake.rowText(5, 3, 11), "11:00:00 a#");

    screen.writeListRow(6, 3, list, 3, 5); // beyond the list: blanks
    EXPECT_EQ(fake.rowText(6, 3, 6), "     #");

    // Unlike writeDirect, a list row is not clipped: five characters fit into columns 75-79 and
    // three go to row 8, where the cursor follows them.
    screen.writeListRow(7, 75, list, 1, 8); // on into the next row
    EXPECT_EQ(fake.rowText(7, 75, 5), "10:00");
    EXPECT_EQ(fake.rowText(8, 0, 4), ":00#");
    EXPECT_EQ(screen.cursorRow(), 8);
    EXPECT_EQ(screen.cursorColumn(), 3);
}

TEST_F(TextScreenTest, PaintAttributesKeepsCharacters) {
    screen.writeDirect(9, 3, "Task", 0x1F);
    // Three cells from column 3 on are painted, so the "k" in column 6 keeps 0x1F.
    screen.paintAttributes(9, 3, 0x70, 3);
    EXPECT_EQ(fake.rowText(9, 3, 4), "Task");
    EXPECT_EQ(fake.screen.attrAt(9, 3), 0x70);
    EXPECT_EQ(fake.screen.attrAt(9, 5), 0x70);
    EXPECT_EQ(fake.screen.attrAt(9, 6), 0x1F);
}

TEST_F(TextScreenTest, CursorShapeAndVideoSegment) {
    screen.hideCursor();
    // Bit 5 of the start line, the high byte, is what switches the cursor off.
    EXPECT_EQ(fake.screen.cursorShape(), 0x2020);
    EXPECT_TRUE(fake.screen.cursorHidden());
    EXPECT_EQ(screen.videoSegment(), 0xB800);
    // The segment follows the adapter at the time of the call, not the one found when the screen
    // was created: B800 for colour, B000 for monochrome.
    fake.monochrome = true;
    EXPECT_EQ(screen.videoSegment(), 0xB000);
}

TEST_F(TextScreenTest, WithoutMouseDriverPointerOperationsDoNothing) {
    screen.showPointer();
    EXPECT_FALSE(screen.pointerShown());
    EXPECT_FALSE(screen.pointerInRect(0, 0, 24, 79));
    EXPECT_TRUE(fake.events.empty());
    // Initialised once, whatever the result: a driver found later is ignored.
    fake.mousePresent = true;
    screen.showPointer();
    EXPECT_FALSE(screen.pointerShown());
    EXPECT_EQ(fake.resets, 1);
}

TEST_F(TextScreenTest, GuardedWritesHideAShownPointer) {
    // Has to be set before the first pointer call, because the driver is looked for only then.
    fake.mousePresent = true;
    EXPECT_FALSE(screen.pointerShown()); // initialises: present, hidden
    screen.showPointer();
    ASSERT_TRUE(screen.pointerShown());
    screen.showPointer(); // already shown: no driver call
    EXPECT_EQ(fake.events, (std::vector<std::string>{"show"}));
    fake.events.clear();

    // Both writes hide the pointer and show it again on their own, which makes two pairs of calls.
    screen.writeAt(1, 1, "x", 0);
    screen.paintAttributes(1, 1, 0x70, 2);
    EXPECT_EQ(fake.events, (std::vector<std::string>{"hide", "show", "hide", "show"}));
    EXPECT_TRUE(fake.mouseShown);
    fake.events.clear();

    // Boxes, window scrolls and list rows leave the pointer alone.
    qv::TaskList list;
    screen.drawBox(0, 0, 5, 5, qv::kDoubleFrame, " ", 0x1F, 0x1F, qv::kShadowNone);
    screen.scrollWindow(true, 0, 0, 5, 5, 1, 0x1F);
    screen.writeListRow(2, 2, list, 1, 3);
    EXPECT_TRUE(fake.events.empty());
    EXPECT_EQ(fake.resets, 1);
}

TEST_F(TextScreenTest, WriteDirectAndSeparatorHideOnlyAPointerInTheirCells) {
    fake.mousePresent = true;
    screen.showPointer();
    fake.events.clear();
    fake.mouseX = 10 * 8; // column 10 in an 80-column text mode
    fake.mouseY = 4 * 8;  // row 4
    // The first three writes miss the pointer's cell: one row below, one column to the right and
    // one row above. No driver call may result.
    screen.writeDirect(5, 0, "far below", 0x1F);
    screen.writeDirect(4, 11, "right of it", 0x1F);
    screen.drawSeparator(3, 0, 79, qv::kListSeparator, 0);
    EXPECT_TRUE(fake.events.empty());
    // The text itself fills columns 5-9, yet the pointer in column 10 is hidden: the rectangle
    // tested reaches one column past the text.
    screen.writeDirect(4, 5, "abcde", 0x1F); // rectangle columns 5-10
    screen.drawSeparator(4, 10, 20, qv::kListSeparator, 0);
    EXPECT_EQ(fake.events, (std::vector<std::string>{"hide", "show", "hide", "show"}));
}

TEST(TextScreenMouse, PixelsPerCellFollowTheVideoMode) {
    struct Case {
        uint8_t mode;
        uint16_t x;
        bool inColumnTwo;
    };
    // The pointer at pixel x; the rectangle is column 2 alone.
    const Case cases[] = {{3, 16, true},  {7, 16, true},   {2, 17, false},   {1, 32, true},
                          {0, 16, false}, {0x13, 2, true}, {0x13, 16, false}};
    for (const Case& k : cases) {
        MousePlatform fake;
        fake.mousePresent = true;
        fake.mode = k.mode;
        fake.mouseX = k.x;
        // Pixel 8 is row 1. The cases that expect a hit show that the row height stays at 8
        // pixels, whatever the width.
        fake.mouseY = 8;
        TextScreen screen(fake);
        screen.showPointer();
        // The mode is converted to int because a uint8_t would be printed as a character.
        EXPECT_EQ(screen.pointerInRect(1, 2, 1, 2), k.inColumnTwo) << int(k.mode) << " " << k.x;
    }
}

} // namespace
