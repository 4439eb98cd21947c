/*
 * Feeds lists of changed cells to appendCellBytes and compares the bytes it gives with an expected
 * string. The terminal is a made-up one whose codes are readable text, so an expected string shows
 * the order of moves, attributes and glyphs. Both tests take a fresh set of these codes for a
 * case, alter it to suit the case and go through cellBytes. The first test is about short output,
 * the second about terminals with other abilities.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/posix/cell_writer.h"

namespace {

using qv::posix::CellChange;
using qv::posix::CellCodes;

// The string starts empty because appendCellBytes adds to what is there; the result is then its
// bytes alone.
std::string cellBytes(const CellCodes& codes, const CellChange* changes, std::size_t count,
                      int endY, int endX) {
    std::string bytes;
    qv::posix::appendCellBytes(bytes, codes, changes, count, endY, endX);
    return bytes;
}

// Codes that name themselves: <y,x> an address, [1F] an attribute, [n] the
// way back to normal.
CellCodes namedCodes() {
    // The address function returns a reference, so the string has to outlive both the call and
    // namedCodes. It is one shared string: asking for a second address overwrites the first, which
    // must have been used by then.
    static std::string address;
    CellCodes codes;
    codes.address = [](int y, int x) -> const std::string& {
        // Appended in steps: g++ 12 at -O3 sees a false overlap in "<" + ...
        address.assign(1, '<');
        address += std::to_string(y);
        address += ',';
        address += std::to_string(x);
        address += '>';
        return address;
    };
    for (int a = 0; a < 256; ++a) {
        char name[8];
        // Two capital hex digits, so attribute 0x07 reads [07] and 0x1F reads [1F] in the expected
        // strings.
        std::snprintf(name, sizeof name, "[%02X]", a);
        codes.attribute[static_cast<std::size_t>(a)] = name;
    }
    codes.normal = "[n]";
    return codes;
}

TEST(CellWriter, CellsBecomeTheirPlacesAttributesAndGlyphs) {
    struct Case {
        const char* name;
        std::vector<CellChange> changes;
        int endY, endX;
        bool moveInAttributes;
        std::string bytes;
        bool coloursOnly = false; // every attribute sets only colours
    };
    // An expected string reads from left to right. In the case of two attributes, 'a' at 3,10
    // leaves the cursor at 3,11, so 'b' needs no address, but going from 1F to 4E costs an [n]
    // between them. After column 79 the cursor's place is not counted on: the next row is
    // addressed, and so is 5,79 itself when the cursor is wanted there.
    const Case cases[] = {
        {"none", {}, 0, 0, true, ""},
        {"the clock's second, the cursor back where it stood",
         {{3, 10, '7', 0x1F}},
         0,
         0,
         true,
         "<3,10>[1F]7[n]<0,0>"},
        {"a run in one attribute needs one address; the cursor ends where it is wanted",
         {{3, 10, '1', 0x1F}, {3, 11, '2', 0x1F}},
         3,
         12,
         true,
         "<3,10>[1F]12[n]"},
        {"a change of attribute goes by normal",
         {{3, 10, 'a', 0x1F}, {3, 11, 'b', 0x4E}},
         9,
         9,
         true,
         "<3,10>[1F]a[n][4E]b[n]<9,9>"},
        {"after the last column the next row is addressed",
         {{5, 79, 'x', 0x07}, {6, 0, 'y', 0x07}},
         6,
         1,
         true,
         "<5,79>[07]x<6,0>y[n]"},
        {"the last column leaves the cursor's place unknown",
         {{5, 79, 'x', 0x07}},
         5,
         79,
         true,
         "<5,79>[07]x[n]<5,79>"},
        {"a terminal that cannot move in attributes is normal at each move",
         {{1, 1, 'a', 0x07}, {2, 2, 'b', 0x07}},
         2,
         3,
         false,
         "<1,1>[07]a[n]<2,2>[07]b[n]"},
        {"between colours alone no way by normal; the moves on a row short ones",
         {{3, 10, '1', 0x1F}, {3, 12, '2', 0x4E}, {4, 0, '3', 0x4E}},
         4,
         3,
         true,
         "<3,10>[1F]1>[4E]2<4,0>3[n]>>",
         true},
        {"a move longer than the address is not taken",
         {{3, 10, '1', 0x1F}, {3, 14, '2', 0x1F}},
         3,
         15,
         true,
         "<3,10>[1F]1<3,14>2[n]",
         true},
        {"box drawing in UTF-8", {{0, 0, 0xC4, 0x70}}, 0, 1, true, "<0,0>[70]\xE2\x94\x80[n]"},
    };
    for (const Case& k : cases) {
        // Whether or not the writer knows how short an address can be, the
        // bytes are the shortest.
        for (const std::size_t shortest : {std::size_t{0}, std::string("<0,0>").size()}) {
            SCOPED_TRACE(k.name + std::string(shortest ? ", shortest address known" : ""));
            CellCodes codes = namedCodes();
            codes.moveInAttributes = k.moveInAttributes;
            // Zero stands for a length that is not known; the other value is 5, the length of
            // <0,0>.
            codes.shortestAddress = shortest;
            if (k.coloursOnly) {
                codes.coloursOnly.fill(true);
                codes.setsColours.fill(true);
                // Indexed by the number of columns to go right. One column costs 1 byte and two
                // cost 2, but three cost 8. From column 11 to 14 the address <3,14> with its 6
                // bytes is therefore the shorter way, while from 11 to 12 a single > wins.
                codes.forward = {"", ">", ">>", ">>>>>>>>"};
            }
            EXPECT_EQ(cellBytes(codes, k.changes.data(), k.changes.size(), k.endY, k.endX),
                      k.bytes);
        }
    }
}

// What a terminal lacks or does otherwise: the line-drawing set outside
// UTF-8, a last cell that would scroll, a hidden cursor.
TEST(CellWriter, TerminalsOfOtherKindsGetTheirOwnBytes) {
    struct Case {
        const char* name;
        std::function<void(CellCodes&)> terminal;
        std::vector<CellChange> changes;
        int endY, endX;
        std::string bytes;
    };
    // 0xC4 and 0xB3 have a letter in the set, 0xC9 has none and comes out as '+'. Two cells of
    // 0xC4 give {qq}, the plain 'A' has to stand outside the braces, and 0xB3 opens them again for
    // {x}.
    const auto lineSet = [](CellCodes& codes) {
        codes.utf8 = false;
        codes.lineSet[0xC4] = 'q'; // ─
        codes.lineSet[0xB3] = 'x'; // │
        // Assigned by count: g++ 12 at -O3 sees a false overlap in = "{".
        codes.lineSetOn.assign(1, '{');
        codes.lineSetOff.assign(1, '}');
    };
    const auto scrolls = [](CellCodes& codes) {
        // Rows and columns count from 0, so the last cell of this screen is 24,79.
        codes.lines = 25;
        codes.columns = 80;
        codes.lastCellScrolls = true;
    };
    const Case cases[] = {
        {"a run of lines in the set once, left before the way to normal",
         lineSet,
         {{0, 0, 0xC4, 0x70}, {0, 1, 0xC4, 0x70}, {0, 2, 'A', 0x70}, {0, 3, 0xB3, 0x70}},
         0,
         4,
         "<0,0>[70]{qq}A{x}[n]"},
        {"a code outside the set shows its ASCII stand-in",
         lineSet,
         {{0, 0, 0xC9, 0x07}},
         0,
         1,
         "<0,0>[07]+[n]"},
        {"the last cell with autowrap off around it",
         [&](CellCodes& codes) {
             // Builds on the scrolling terminal and adds the two switches around 'b'. The case
             // after it has the same cells without the switches, and there 'b' is missing from the
             // bytes.
             scrolls(codes);
             codes.wrapOff.assign(1, '(');
             codes.wrapOn.assign(1, ')');
         },
         {{24, 78, 'a', 0x07}, {24, 79, 'b', 0x07}},
         0,
         0,
         "<24,78>[07]a(b)[n]<0,0>"},
        {"the last cell left out where autowrap cannot be switched off",
         scrolls,
         {{24, 78, 'a', 0x07}, {24, 79, 'b', 0x07}},
         0,
         0,
         "<24,78>[07]a[n]<0,0>"},
        {"a hidden cursor stays where the last cell left it",
         [](CellCodes&) {},
         {{3, 10, '7', 0x1F}},
         qv::posix::kCursorAnywhere,
         0,
         "<3,10>[1F]7[n]"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Made anew for the case, so the line set or the switches of an earlier one do not carry
        // over.
        CellCodes codes = namedCodes();
        k.terminal(codes);
        EXPECT_EQ(cellBytes(codes, k.changes.data(), k.changes.size(), k.endY, k.endX), k.bytes);
    }
}

} // namespace
