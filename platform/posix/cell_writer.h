#pragma once
// The bytes of changed cells, for a presentation that leaves the rest of the
// screen as it stands: each cell's place, its attribute and its glyph, the
// attributes back to normal and the cursor where it is wanted. Pure, so that
// the bytes are tested without a terminal.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv::posix {

struct CellChange {
    int y = 0; // on the terminal
    int x = 0;
    uint8_t character = 0;
    uint8_t attribute = 0;
};

// What the terminal needs, prepared once for the screen shown.
struct CellCodes {
    // The cursor addressed to a place; the bytes hold until the next call.
    std::function<const std::string&(int y, int x)> address;
    // From normal attributes to each PC attribute.
    std::array<std::string, 256> attribute;
    // The attribute's bytes set both colours and nothing else: the next
    // attribute that sets both colours follows without the way to normal.
    std::array<bool, 256> coloursOnly{};
    std::array<bool, 256> setsColours{};
    // The cursor moved right by n columns, by n; empty where there is no
    // such move (or none shorter than an address).
    std::vector<std::string> forward;
    // No address is shorter than this (0: unknown). A forward move shorter
    // still is taken without the address being made, which on a terminal's
    // first screens would cost more than the move saves.
    std::size_t shortestAddress = 0;
    // Back to normal attributes in the terminal's own colours.
    std::string normal;
    int lines = 25;
    int columns = 80;
    bool utf8 = true;
    // Whether a move may be made with attributes set.
    bool moveInAttributes = true;
    // Outside UTF-8: each code's character in the terminal's line-drawing
    // set, sent between lineSetOn and lineSetOff; 0 where the code shows its
    // ASCII stand-in.
    std::array<char, 256> lineSet{};
    std::string lineSetOn;
    std::string lineSetOff;
    // A glyph in the terminal's last cell scrolls it (it wraps at once):
    // autowrap is switched off around it, or the cell is left out where the
    // terminal cannot.
    bool lastCellScrolls = false;
    std::string wrapOff;
    std::string wrapOn;
};

// Where appendCellBytes may leave the cursor: anywhere (it is hidden).
inline constexpr int kCursorAnywhere = -1;

// Appends the bytes for the cells in order, ending in normal attributes with
// the cursor at (endY, endX), or wherever the last cell left it when endY is
// kCursorAnywhere. Nothing without cells. The glyph of a code is
// `appendTerminalChar`'s, or its character in the line-drawing set.
void appendCellBytes(std::string& bytes, const CellCodes& codes, const CellChange* changes,
                     std::size_t count, int endY, int endX);

} // namespace qv::posix
