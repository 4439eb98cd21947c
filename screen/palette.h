#pragma once
// The screen's attributes: one set for a colour display, one for a
// monochrome one, chosen once when the screen is set up.

#include <cstdint>

namespace qv {

struct Palette {
    uint8_t panel;     // background, boxes, titles, values, the list's rows
    uint8_t bar;       // title and banner lines, the elapsed time
    uint8_t label;     // the info labels, "sec", the status box's first text
    uint8_t highlight; // the pick-list's bar
    uint8_t blank;     // the screen saver's empty screen
    uint8_t warning;   // a row that tells of a failure
    uint8_t missed;    // a row of a minute whose task did not run
};

inline constexpr Palette kColourPalette = {0x1F, 0x4E, 0x17, 0x70, 0x0F, 0x4F, 0x1E};
inline constexpr Palette kMonochromePalette = {0x0F, 0x70, 0x07, 0x70, 0x0F, 0x07, 0x01};

} // namespace qv
