// PC attributes as a terminal's colours and modes, apart from any bytes.
#include "platform/posix/cell_style.h"

namespace qv::posix {

namespace {
// Luma of the sixteen VGA text colours (sRGB weights), to tell light from dark
// where the terminal has no colours.
constexpr int kLuma[16] = {0,  19,  100, 119, 51,  70,  101, 170,
                           85, 104, 185, 204, 136, 155, 236, 255};
} // namespace

// Bits 1 and 3 stay in place while bits 0 and 2 change places: 1 becomes 4, and 14 (1110) becomes
// 11 (1011).
short cursesColour(uint8_t pcColour) {
    const int c = pcColour & 0x0F;
    return static_cast<short>((c & 0x0A) | ((c & 1) << 2) | ((c & 4) >> 2));
}

int pairsNeeded(ColourDepth depth) {
    switch (depth) {
    case ColourDepth::Sixteen:
        return 128;
    case ColourDepth::Eight:
        return 64;
    case ColourDepth::None:
        break;
    }
    return 0;
}

// Undoes the pair numbering of cellStyle, so the two must change together. With sixteen colours
// pair 32 is index 31 (1Fh): foreground 15 stays 15, background 1 becomes 4.
void pairColours(ColourDepth depth, short pair, short& foreground, short& background) {
    const int index = pair - 1;
    if (depth == ColourDepth::Sixteen) {
        foreground = cursesColour(static_cast<uint8_t>(index & 0x0F));
        background = cursesColour(static_cast<uint8_t>((index >> 4) & 0x07));
    } else {
        foreground = cursesColour(static_cast<uint8_t>(index & 0x07));
        background = cursesColour(static_cast<uint8_t>((index >> 3) & 0x07));
    }
}

// Bit 7 is blink, so backgrounds have three bits. Attribute 9Eh blinks, with background 1 and
// foreground 14: pair 31 at sixteen colours; at eight, pair 1 + 8 + 6 = 15 with bold for the
// bright bit.
CellStyle cellStyle(uint8_t attribute, ColourDepth depth) {
    CellStyle style;
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    style.blink = (attribute & 0x80) != 0;
    switch (depth) {
    case ColourDepth::Sixteen:
        style.pair = static_cast<short>(1 + (attribute & 0x7F));
        break;
    case ColourDepth::Eight:
        style.pair = static_cast<short>(1 + background * 8 + (foreground & 0x07));
        style.bold = (foreground & 0x08) != 0;
        break;
    case ColourDepth::None:
        // 70h has luma 170 behind 0 and is reversed; 07h is not. Equal colours stay unreversed.
        style.reverse = kLuma[background] > kLuma[foreground];
        style.bold = (foreground & 0x08) != 0;
        break;
    }
    return style;
}

} // namespace qv::posix
