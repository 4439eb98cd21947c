#pragma once
// Code page 437, the PC's character set, on a terminal: every code as its
// Unicode glyph for a UTF-8 locale, and for any other locale the terminal's
// line-drawing character where there is one, else a plain ASCII stand-in.

#include <cstdint>
#include <string>

#include "platform/code_page_437.h"

namespace qv::posix {

using platform::cp437ToUnicode;
using platform::unicodeToCp437;

// The terminal line-drawing set (the ACS characters), named by shape. Double
// lines have no ACS form and take the single line of the same shape.
enum class LineGlyph : uint8_t {
    None,
    UpperLeft,
    UpperRight,
    LowerLeft,
    LowerRight,
    Horizontal,
    Vertical,
    TeeRight, // vertical with a branch to the right
    TeeLeft,
    TeeDown,
    TeeUp,
    Cross,
    Shade,
    Block,
    Degree,
    PlusMinus,
    Bullet,
    Diamond,
    LessEqual,
    GreaterEqual,
    Pi,
    Sterling,
    ArrowLeft,
    ArrowRight,
    ArrowUp,
    ArrowDown,
};

struct NarrowGlyph {
    LineGlyph line = LineGlyph::None; // None: show the ASCII stand-in
    char ascii = ' ';                 // always a printable ASCII character
};

NarrowGlyph cp437Narrow(uint8_t code);

// Appends the code as the terminal shows it: UTF-8 of its glyph, or the ASCII
// stand-in outside a UTF-8 locale.
void appendTerminalChar(std::string& out, uint8_t code, bool utf8);

// Whether the terminal speaks UTF-8, as the user's locale says. Takes the
// user's locale on the first call (numbers stay as the core writes them).
bool utf8Locale();

} // namespace qv::posix
