// Where the screen stands on the terminal, and which screen cell a terminal
// cell shows: one rule for drawing and for the mouse.
#include "platform/posix/placement.h"

#include <algorithm>

#include "platform/video.h"

namespace qv::posix {

namespace {
// Works out from the terminal's size how much of the screen fits and where it starts, then
// converts cells both ways. videoRow searches terminalRow's answers instead of inverting them, so
// a change to terminalRow needs no second edit.
constexpr int kRows = platform::kScreenRows;
constexpr int kColumns = platform::kScreenColumns;
} // namespace

Placement Placement::forSize(int lines, int columns) {
    Placement placement;
    if (columns >= kColumns && lines >= kRows) {
        placement.fit = Fit::Whole;
        placement.originRow = (lines - kRows) / 2;
    } else if (columns >= kColumns && lines == kRows - 1) {
        placement.fit = Fit::WithoutRow23;
    } else {
        placement.fit = Fit::TooSmall;
    }
    // 100 columns leave 20 over, so the screen starts at column 10.
    placement.originColumn = std::max(0, (columns - kColumns) / 2);
    return placement;
}

int Placement::terminalRow(int row) const {
    if (row < 0 || row >= kRows) {
        return -1;
    }
    switch (fit) {
    case Fit::Whole:
        return originRow + row;
    case Fit::WithoutRow23:
        // Row 24 moves up into the gap: 22 gives 22, 23 gives -1, 24 gives 23.
        return row < kRows - 2 ? row : row == kRows - 1 ? kRows - 2 : -1;
    case Fit::TooSmall:
        break;
    }
    return -1;
}

int Placement::videoRow(int y) const {
    for (int row = 0; row < kRows; ++row) {
        // Left-out rows answer -1, so without the y >= 0 test a y of -1 would match one.
        if (terminalRow(row) == y && y >= 0) {
            return row;
        }
    }
    return -1;
}

int Placement::videoColumn(int x) const {
    const int column = x - originColumn;
    return fit != Fit::TooSmall && column >= 0 && column < kColumns ? column : -1;
}

} // namespace qv::posix
