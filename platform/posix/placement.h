#pragma once
// Where the 80 x 25 screen stands on a terminal of a size, both ways: the
// presenter places cells with it and the keyboard maps the mouse's cells
// back to the screen's, so that both always agree.

#include <cstdint>

namespace qv::posix {

struct Placement {
    // Whole (centred), without row 23 (24 rows: row 23 is a plain background
    // row, the banner and the elapsed time on row 24 matter more), or not at
    // all (a notice instead).
    enum class Fit : uint8_t { Whole, WithoutRow23, TooSmall };

    static Placement forSize(int lines, int columns);

    // Where video row `row` stands on the terminal; -1 where it is left out.
    int terminalRow(int row) const;
    int terminalColumn(int column) const { return originColumn + column; }
    // The video row a terminal row shows; -1 where it shows none.
    int videoRow(int y) const;
    // The video column under a terminal column; -1 where none stands.
    int videoColumn(int x) const;

    bool operator==(const Placement&) const = default;

    Fit fit = Fit::Whole;
    int originRow = 0; // where video row 0, column 0 stands on the terminal
    int originColumn = 0;
};

} // namespace qv::posix
