#include <gtest/gtest.h>

#include <set>

#include "platform/posix/code_page.h"

namespace {

using qv::posix::cp437Narrow;
using qv::posix::cp437ToUnicode;
using qv::posix::LineGlyph;
using qv::posix::unicodeToCp437;

TEST(CodePage, GlyphsOfTheScreenAndTheGermanTexts) {
    struct Case {
        uint8_t code;
        char32_t glyph;
    };
    const Case cases[] = {
        {0x00, U' '}, {0x01, U'☺'}, {0x07, U'•'}, {0x0D, U'♪'}, {0x1F, U'▼'}, {0x20, U' '},
        {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x81, U'ü'}, {0x84, U'ä'},
        {0x8E, U'Ä'}, {0x94, U'ö'}, {0x99, U'Ö'}, {0x9A, U'Ü'}, {0xE1, U'ß'}, {0xB0, U'░'},
        {0xB1, U'▒'}, {0xB2, U'▓'}, {0xB6, U'╢'}, {0xBA, U'║'}, {0xBB, U'╗'}, {0xBC, U'╝'},
        {0xC4, U'─'}, {0xC7, U'╟'}, {0xC8, U'╚'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xDA, U'┌'},
        {0xDB, U'█'}, {0xDF, U'▀'}, {0xE0, U'α'}, {0xF8, U'°'}, {0xFE, U'■'}, {0xFF, 0x00A0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(cp437ToUnicode(k.code), k.glyph) << std::hex << int(k.code);
    }
}

TEST(CodePage, EveryCodeHasItsOwnGlyphAndMapsBack) {
    std::set<char32_t> seen;
    // Starts at 1 because codes 0x00 and 0x20 both show as a space. With 0 included, the insert at
    // 0x20 would find a duplicate, and the space maps back to 0x20, not to 0.
    for (int code = 1; code < 256; ++code) {
        const char32_t glyph = cp437ToUnicode(static_cast<uint8_t>(code));
        EXPECT_TRUE(seen.insert(glyph).second) << std::hex << code;
        EXPECT_GE(glyph, 0x20u) << std::hex << code; // no control character reaches the terminal
        EXPECT_EQ(unicodeToCp437(glyph), code) << std::hex << code;
    }
    // -1 means that no code shows this character. The line feed is refused although code 0x0A
    // exists, since that code stands for a picture, and the capital sharp s is not folded into the
    // small one at 0xE1.
    EXPECT_EQ(unicodeToCp437(U'€'), -1);
    EXPECT_EQ(unicodeToCp437(0x0A), -1);
    EXPECT_EQ(unicodeToCp437(U'ẞ'), -1);
}

TEST(CodePage, NarrowFormsUseLineDrawingByShape) {
    struct Case {
        uint8_t code;
        LineGlyph line;
        char ascii;
    };
    // Single and double lines share a shape: 0xDA and 0xC9 are both UpperLeft. In ASCII the
    // horizontals still differ, '-' for 0xC4 and '=' for 0xCD. Accented letters have no shape and
    // fall back to a base letter, as 0x84 gives 'a'.
    const Case cases[] = {
        {0xC9, LineGlyph::UpperLeft, '+'},  {0xBB, LineGlyph::UpperRight, '+'},
        {0xC8, LineGlyph::LowerLeft, '+'},  {0xBC, LineGlyph::LowerRight, '+'},
        {0xDA, LineGlyph::UpperLeft, '+'},  {0xD9, LineGlyph::LowerRight, '+'},
        {0xCD, LineGlyph::Horizontal, '='}, {0xC4, LineGlyph::Horizontal, '-'},
        {0xBA, LineGlyph::Vertical, '|'},   {0xB3, LineGlyph::Vertical, '|'},
        {0xC7, LineGlyph::TeeRight, '+'},   {0xB6, LineGlyph::TeeLeft, '+'},
        {0xCB, LineGlyph::TeeDown, '+'},    {0xCA, LineGlyph::TeeUp, '+'},
        {0xCE, LineGlyph::Cross, '+'},      {0xB1, LineGlyph::Shade, '#'},
        {0xB0, LineGlyph::Shade, '#'},      {0xDB, LineGlyph::Block, '#'},
        {0x41, LineGlyph::None, 'A'},       {0x20, LineGlyph::None, ' '},
        {0x00, LineGlyph::None, ' '},       {0x84, LineGlyph::None, 'a'},
        {0x9A, LineGlyph::None, 'U'},       {0xE1, LineGlyph::None, 's'},
        {0x7F, LineGlyph::None, '^'},       {0xF8, LineGlyph::Degree, 'o'},
    };
    for (const Case& k : cases) {
        const auto glyph = cp437Narrow(k.code);
        EXPECT_EQ(glyph.line, k.line) << std::hex << int(k.code);
        EXPECT_EQ(glyph.ascii, k.ascii) << std::hex << int(k.code);
    }
    for (int code = 0; code < 256; ++code) {
        const char ascii = cp437Narrow(static_cast<uint8_t>(code)).ascii;
        EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << std::hex << code;
    }
}

} // namespace
