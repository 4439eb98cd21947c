// The VT100 line-drawing letters by shape, in one table.
#include "platform/posix/line_glyphs.h"

#include <array>

namespace qv::posix {

namespace {

// Each shape's letter in the VT100 line-drawing set, in the order of
// LineGlyph.
constexpr std::array<char, 26> kAcsLetter = {
    '\0', // None
    'l',  // UpperLeft
    'k',  // UpperRight
    'm',  // LowerLeft
    'j',  // LowerRight
    'q',  // Horizontal
    'x',  // Vertical
    't',  // TeeRight
    'u',  // TeeLeft
    'w',  // TeeDown
    'v',  // TeeUp
    'n',  // Cross
    'a',  // Shade
    '0',  // Block
    'f',  // Degree
    'g',  // PlusMinus
    '~',  // Bullet
    '`',  // Diamond
    'y',  // LessEqual
    'z',  // GreaterEqual
    '{',  // Pi
    '}',  // Sterling
    ',',  // ArrowLeft
    '+',  // ArrowRight
    '-',  // ArrowUp
    '.',  // ArrowDown
};
static_assert(kAcsLetter.size() == static_cast<std::size_t>(LineGlyph::ArrowDown) + 1);

} // namespace

char acsLetter(LineGlyph line) {
    const auto index = static_cast<std::size_t>(line);
    return index < kAcsLetter.size() ? kAcsLetter[index] : '\0';
}

} // namespace qv::posix
