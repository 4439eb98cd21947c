#pragma once
// How a PC text attribute looks on a terminal with 16, 8 or no colours.

#include <cstdint>

namespace qv::posix {

enum class ColourDepth : uint8_t {
    Sixteen, // bright foreground as a bright colour
    Eight,   // bright foreground as bold
    None,    // light-on-dark normal, dark-on-light reverse, bright bold
};

struct CellStyle {
    short pair = 0; // colour pair; 0 without colours
    bool bold = false;
    bool reverse = false;
    bool blink = false;
};

// A PC colour (bits blue 0, green 1, red 2, bright 3) as a terminal colour
// number, whose bits run red 0, green 1, blue 2.
short cursesColour(uint8_t pcColour);

// The pairs the depth needs: 1 + (attribute & 7Fh) for sixteen colours,
// 1 + background * 8 + foreground for eight; each pair's colours by index.
int pairsNeeded(ColourDepth depth);
void pairColours(ColourDepth depth, short pair, short& foreground, short& background);

CellStyle cellStyle(uint8_t attribute, ColourDepth depth);

} // namespace qv::posix
