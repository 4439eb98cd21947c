/*
 * Sets the screen up, draws it and compares the fake platform's video memory with a picture read
 * from disk and with tables of expected values. The drawing tests build a new Layout for each
 * case, so that no cell, cursor position or setting carries over. The order of calls matters:
 * settings first, then setupScreen, which picks the attributes, then drawScreenFrame, and
 * drawInfoValues last, because it writes into the finished frame. The last two tests call the free
 * text functions directly and need no screen.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "foundation/settings.h"
#include "platform/posix/code_page.h"
#include "screen/screen_layout.h"
#include "screen/text_screen.h"

namespace {

using qv::fake::FakePlatform;

// The screen after drawScreenFrame: 25 rows of glyphs, then 25 rows of
// attribute letters (P panel, B bar, L label, s shadow).
struct Picture {
    // One byte for each screen cell, so that a row compares directly with rowText.
    std::vector<std::string> rows;  // CP437 bytes
    std::vector<std::string> attrs; // letters
};

// The first 25 lines of the file become rows and all later ones attrs. A file that cannot be
// opened gives two empty vectors, which is why the frame test asserts both sizes before it indexes
// them.
Picture loadPicture() {
    Picture picture;
    std::ifstream in(QV_TEST_DATA "/screen_frame.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (picture.rows.size() < 25) {
            std::string bytes;
            // UTF-8 back to the code page, one character at a time.
            for (std::size_t i = 0; i < line.size();) {
                // Without the cast a byte such as 0xE2 could be negative where char is signed, and
                // both range tests below would miss it.
                const unsigned char lead = static_cast<unsigned char>(line[i]);
                char32_t c = lead;
                std::size_t length = 1;
                // The larger bound has to come first, since a three-byte lead is also at least
                // 0xC0. Sequences of up to three bytes are decoded, so the picture must keep to
                // those. Example: E2 95 90 starts as 2, becomes 0x95 and then 0x2550, the double
                // horizontal line.
                if (lead >= 0xE0) {
                    c = lead & 0x0F;
                    length = 3;
                } else if (lead >= 0xC0) {
                    c = lead & 0x1F;
                    length = 2;
                }
                for (std::size_t k = 1; k < length; ++k) {
                    c = (c << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
                }
                bytes += static_cast<char>(qv::posix::unicodeToCp437(c));
                i += length;
            }
            picture.rows.push_back(bytes);
        } else {
            picture.attrs.push_back(line);
        }
    }
    return picture;
}

// Members are constructed in the order written: fake and settings must exist before the objects
// that take them. Tests still change settings after construction, which counts as long as it
// happens before setupScreen.
struct Layout {
    FakePlatform fake;
    qv::Settings settings;
    qv::TextScreen screen{fake};
    qv::ScreenLayout layout{fake, screen, settings};
};

TEST(ScreenLayout, SetupChoosesAttributesAndTakesTheScreen) {
    struct Case {
        uint16_t colour;
        uint8_t panel, bar, label;
    };
    // Only colour 1 selects the coloured set; 0 and 2 give the same monochrome one. High digit
    // background, low digit foreground: 0x1F is white on blue, 0x4E yellow on red.
    const Case cases[] = {{1, 0x1F, 0x4E, 0x17}, {0, 0x0F, 0x70, 0x07}, {2, 0x0F, 0x70, 0x07}};
    for (const Case& k : cases) {
        Layout t;
        t.settings.colour = k.colour;
        t.fake.setTime(14, 30, 59);
        t.fake.screen.setCursor(3, 4); // where the clearing left the cursor
        t.layout.setupScreen();
        EXPECT_EQ(t.layout.panelAttr(), k.panel);
        EXPECT_EQ(t.layout.barAttr(), k.bar);
        EXPECT_EQ(t.layout.labelAttr(), k.label);
        EXPECT_EQ(t.screen.textAttribute(), k.panel);
        EXPECT_TRUE(t.fake.screen.cursorHidden());
        EXPECT_TRUE(t.fake.opened);
        // The console now writes into video memory at the hardware cursor.
        t.screen.consoleWrite("x");
        EXPECT_EQ(t.fake.screen.charAt(3, 4), 'x');
        EXPECT_EQ(t.fake.screen.attrAt(3, 4), k.panel);
        // Before the console is prepared its output goes to the error stream, so an empty stream
        // shows that setupScreen switched it over.
        EXPECT_TRUE(t.fake.errorStream.empty());
    }
}

TEST(ScreenLayout, FrameMatchesThePictureCellForCell) {
    const Picture picture = loadPicture();
    ASSERT_EQ(picture.rows.size(), 25u);
    ASSERT_EQ(picture.attrs.size(), 25u);
    // One picture serves both colour sets because it holds letters, not attribute values; the
    // letters are resolved through the layout's own getters.
    for (uint16_t colour : {1, 0}) {
        Layout t;
        t.settings.colour = colour;
        t.layout.setupScreen();
        t.layout.drawScreenFrame();
        for (int r = 0; r < 25; ++r) {
            EXPECT_EQ(t.fake.rowText(r), picture.rows[r]) << "row " << r;
            const std::vector<uint8_t> attrs = t.fake.rowAttributes(r);
            for (int c = 0; c < 80; ++c) {
                uint8_t expected = 0x07; // shadow: light grey on black
                // A letter other than P, B or L counts as shadow. Each attribute line needs 80
                // letters, one for each column.
                switch (picture.attrs[r][c]) {
                case 'P':
                    expected = t.layout.panelAttr();
                    break;
                case 'B':
                    expected = t.layout.barAttr();
                    break;
                case 'L':
                    expected = t.layout.labelAttr();
                    break;
                }
                EXPECT_EQ(attrs[c], expected) << "colour " << colour << " cell " << r << "," << c;
            }
        }
    }
}

TEST(ScreenLayout, InfoValues) {
    struct Case {
        std::string name;
        std::string logoff;
        uint16_t logOn;
        std::string logPath;
        uint16_t saverOn;
        std::string script;
        qv::platform::Date date;
        // Rows 6, 7, 9, 10 and 11 from column 66, twelve cells each.
        std::string row6, row7, row9, row10, row11;
    };
    const std::string none(12, ' ');
    // The script name is cut at its first point, so A.B.TKT shows A and a name without a point
    // shows nothing. The log name is what follows the last backslash or the drive colon, cut to
    // twelve characters. A logoff time of blanks alone counts as undefined, and a switched-off log
    // or saver reads "unbenutzt".
    const Case cases[] = {
        {"defaults",
         "",
         0,
         "",
         1,
         "QVTAKT.TKT",
         {2026, 12, 22},
         "nicht def.  ",
         "22.12.26    ",
         "QVTAKT      ",
         "unbenutzt   ",
         "      sec   "},
        {"logoff and DOS path",
         "23:15:00",
         1,
         "C:\\LOG\\RUN.LOG",
         0,
         "TAGE.TKT",
         {2005, 3, 7},
         "23:15:00    ",
         "07.03.05    ",
         "TAGE        ",
         "RUN.LOG     ",
         "unbenutzt   "},
        {"drive only",
         " \t",
         1,
         "D:RUN.LOG",
         1,
         "NOPOINT",
         {2000, 1, 1},
         "nicht def.  ",
         "01.01.00    ",
         none,
         "RUN.LOG     ",
         "      sec   "},
        {"plain name",
         "",
         1,
         "RUN.LOG",
         1,
         "A.B.TKT",
         {1999, 10, 31},
         "nicht def.  ",
         "31.10.99    ",
         "A           ",
         "RUN.LOG     ",
         "      sec   "},
        {"twelve characters",
         "",
         1,
         "C:\\ABCDEFGH.LOG",
         1,
         "X.TKT",
         {2026, 1, 2},
         "nicht def.  ",
         "02.01.26    ",
         "X           ",
         "ABCDEFGH.LOG",
         "      sec   "},
        {"cut to twelve",
         "",
         1,
         "C:\\LOG\\ABCDEFGHIJKLMN.LOG",
         1,
         "X.TKT",
         {2026, 1, 2},
         "nicht def.  ",
         "02.01.26    ",
         "X           ",
         "ABCDEFGHIJKL",
         "      sec   "},
    };
    const Picture picture = loadPicture();
    for (const Case& k : cases) {
        Layout t;
        t.settings.logoffTime = k.logoff;
        t.settings.logOn = k.logOn;
        t.settings.shownLogPath = k.logPath;
        t.settings.saverOn = k.saverOn;
        t.settings.shownScriptName = k.script;
        t.fake.today = k.date;
        t.layout.setupScreen();
        t.layout.drawScreenFrame();
        // Blank the value cells so that what drawInfoValues writes shows.
        for (int r : {6, 7, 9, 10, 11}) {
            // Attribute 0x07 differs from panelAttr, so the attribute check below can tell a
            // written blank from an untouched cell.
            t.screen.writeDirect(r, 66, std::string(12, ' '), 0x07);
        }
        // With the saver on, drawInfoValues must leave this unit alone; with it off, the nine
        // letters of "unbenutzt" in columns 66-74 have to cover it.
        t.screen.writeDirect(11, 72, "sec", t.layout.labelAttr());
        // A position other than 0,0, so that the hardware cursor going home and the logical cursor
        // staying can be told apart at the end.
        t.screen.moveCursor(15, 5);
        t.layout.drawInfoValues();

        EXPECT_EQ(t.fake.rowText(6, 66, 12), k.row6) << k.name;
        EXPECT_EQ(t.fake.rowText(7, 66, 12), k.row7) << k.name;
        EXPECT_EQ(t.fake.rowText(9, 66, 12), k.row9) << k.name;
        EXPECT_EQ(t.fake.rowText(10, 66, 12), k.row10) << k.name;
        EXPECT_EQ(t.fake.rowText(11, 66, 12), k.row11) << k.name;
        // Values in panelAttr, as far as they reach.
        const std::pair<int, std::string> values[] = {
            {6, k.row6}, {7, k.row7}, {9, k.row9}, {10, k.row10}};
        for (const auto& [row, text] : values) {
            // For an all-blank text find_last_not_of returns npos, and adding 1 wraps to 0, so
            // every cell must keep 0x07. "nicht def." gives 10: columns 66-75 are 0x1F, 76 and 77
            // stay 0x07.
            const std::size_t length = text.find_last_not_of(' ') + 1;
            for (std::size_t c = 0; c < 12; ++c) {
                EXPECT_EQ(t.fake.screen.attrAt(row, 66 + static_cast<int>(c)),
                          c < length ? 0x1F : 0x07)
                    << k.name << " cell " << row << "," << 66 + c;
            }
        }
        if (k.saverOn) {
            EXPECT_EQ(t.fake.screen.attrAt(11, 72), 0x17) << k.name;
        } else {
            for (int c = 66; c <= 74; ++c) {
                EXPECT_EQ(t.fake.screen.attrAt(11, c), 0x1F) << k.name << " column " << c;
            }
        }
        // The empty rows of the info box stay as drawn.
        for (int r : {4, 8, 12}) {
            EXPECT_EQ(t.fake.rowText(r), picture.rows[r]) << k.name << " row " << r;
        }
        EXPECT_EQ(t.fake.screen.cursorRow(), 0);
        EXPECT_EQ(t.fake.screen.cursorColumn(), 0);
        EXPECT_EQ(t.screen.cursorRow(), 15); // the logical cursor stays
        EXPECT_EQ(t.screen.cursorColumn(), 5);
    }
}

TEST(ScreenLayout, IsBlank) {
    struct Case {
        std::string text;
        int blank;
    };
    // The last case needs its explicit length, or the string would end before the zero byte. It is
    // blank because the zero ends the text and the x behind it is not looked at.
    const Case cases[] = {
        {"", 1},
        {" \t\n\r\f", 1},
        {"  x ", 0},
        {"\v", 0},                        // a vertical tab is not among the blanks
        {std::string(255, ' ') + "x", 1}, // only the first 255 characters count
        {std::string(254, ' ') + "x", 0},
        {std::string("  \0x", 4), 1},
    };
    // The size labels a failure, since most of these texts would print as nothing readable.
    for (const Case& k : cases) {
        EXPECT_EQ(qv::isBlank(k.text), k.blank) << k.text.size();
    }
}

// Positions count from 1 at the start of the text, even when the search begins later, and 0 means
// not found; start is an index from 0. So from index 2 the point in A.B.C at index 3 is position
// 4. textBefore returns the characters ahead of that position, here three, or an empty string when
// nothing was found.
TEST(ScreenLayout, FindOccurrenceAndTextBefore) {
    struct Case {
        std::string pattern, text;
        int n, start;
        int position;
        std::string before;
    };
    const Case cases[] = {
        {".", "QVTAKT.TKT", 1, 0, 7, "QVTAKT"},
        {".", "A.B.C", 2, 0, 4, "A.B"},
        {".", "A.B.C", 3, 0, 0, ""},
        {".", "A.B.C", 0, 0, 0, ""},
        {".", "NOPOINT", 1, 0, 0, ""},
        {".", "A.B.C", 1, 2, 4, "A.B"}, // searching from index 2 on
        {"aa", "aaaa", 2, 0, 3, "aa"},  // non-overlapping
        {"aa", "aaa", 2, 0, 0, ""},
        {".", "A.B", 1, 3, 0, ""}, // the text is not longer than the start
        {".", "A.B", 1, 2, 0, ""},
        {".", "", 1, 0, 0, ""},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(qv::findOccurrence(k.pattern, k.text, k.n, k.start), k.position)
            << k.pattern << " in " << k.text << " n " << k.n << " from " << k.start;
        EXPECT_EQ(qv::textBefore(k.pattern, k.text, k.n, k.start), k.before) << k.text;
    }
}

} // namespace
