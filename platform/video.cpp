// Video memory and the BIOS services over it, as the PC keeps them.
#include "platform/video.h"

#include <algorithm>

namespace qv::platform {

// Changes the 25 by 80 cells held as character and attribute pairs, and counts up the version of
// each row written so that a watcher can find it. Coordinates are not checked here: row 24, column
// 79 gives byte 3998, the last cell. scrollWindow clips its window first and writeCharAttr tests
// the cursor, while direct callers must stay in range.
void Video::putCell(int row, int column, uint8_t character, uint8_t attribute) {
    const int at = offset(row, column);
    memory_[at] = character;
    memory_[at + 1] = attribute;
    touch(row);
}

void Video::putAttribute(int row, int column, uint8_t attribute) {
    memory_[offset(row, column) + 1] = attribute;
    touch(row);
}

// Leaves the version counters alone, so a watcher has to compare the cursor separately.
void Video::setCursor(int row, int column) {
    cursorRow_ = row;
    cursorColumn_ = column;
}

void Video::scrollWindow(bool up, int top, int left, int bottom, int right, int rows,
                         uint8_t attribute) {
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, kScreenRows - 1);
    right = std::min(right, kScreenColumns - 1);
    if (top > bottom || left > right) {
        return;
    }
    const int height = bottom - top + 1;
    if (rows <= 0 || rows >= height) {
        rows = height; // the BIOS blanks the whole window
    }
    // In bytes, two to a cell: columns 0 to 79 make 160.
    const int width = (right - left + 1) * 2;
    auto rowAt = [&](int row) { return memory_.data() + offset(row, left); };
    if (up) {
        // Runs from the top so that each row is read before it is overwritten: with rows 0 to 4
        // and a scroll of 2, rows 0, 1, 2 take 2, 3, 4, then 3 and 4 are blanked. A full-height
        // scroll copies nothing.
        for (int row = top; row + rows <= bottom; ++row) {
            std::copy_n(rowAt(row + rows), width, rowAt(row));
            touch(row);
        }
        for (int row = bottom - rows + 1; row <= bottom; ++row) {
            for (int column = left; column <= right; ++column) {
                putCell(row, column, ' ', attribute);
            }
        }
    } else {
        // The mirror case runs from the bottom for the same reason: rows 4, 3, 2 take 2, 1, 0,
        // then 0 and 1 are blanked.
        for (int row = bottom; row - rows >= top; --row) {
            std::copy_n(rowAt(row - rows), width, rowAt(row));
            touch(row);
        }
        for (int row = top; row < top + rows; ++row) {
            for (int column = left; column <= right; ++column) {
                putCell(row, column, ' ', attribute);
            }
        }
    }
}

void Video::writeCharAttr(uint8_t character, uint8_t attribute) {
    // setCursor stores any position, so one off the screen is caught here and writes nothing.
    if (cursorRow_ < 0 || cursorRow_ >= kScreenRows || cursorColumn_ < 0 ||
        cursorColumn_ >= kScreenColumns) {
        return;
    }
    putCell(cursorRow_, cursorColumn_, character, attribute);
}

// The cursor's shape is kept, so a hidden cursor stays hidden.
void Video::blank() {
    for (int at = 0; at < kScreenBytes; at += 2) {
        memory_[at] = ' ';
        memory_[at + 1] = 0x07;
    }
    touchAll();
    cursorRow_ = 0;
    cursorColumn_ = 0;
}

} // namespace qv::platform
