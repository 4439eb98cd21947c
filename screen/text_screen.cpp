// The drawing primitives and the console writer over video memory.
#include "screen/text_screen.h"

#include <algorithm>

#include "script/task_list.h"

namespace qv {

namespace {
// Writes text, boxes and attributes into video memory in two ways. The console writer
// (consoleWrite, and writeAt on top of it) keeps a cursor, obeys control codes, wraps and scrolls;
// writeDirect and the box methods store cells at given places and leave the cursor alone. The
// single-cell stores are clipped to the screen. Several methods hide the mouse pointer while they
// draw and show it again only if they hid it themselves. prepareConsole switches the console
// writer from the error stream to video memory, so it must run before text is meant for the
// screen.
constexpr int kLastColumn = platform::kScreenColumns - 1;
constexpr int kLastRow = platform::kScreenRows - 1;
constexpr int kCells = platform::kScreenRows * platform::kScreenColumns;
constexpr uint8_t kShadowMask = 0x07; // foreground without brightness, on black, no blink

bool onScreen(int row, int column) {
    return row >= 0 && row <= kLastRow && column >= 0 && column <= kLastColumn;
}
} // namespace

TextScreen::TextScreen(platform::Platform& platform) : platform_(platform) {}

void TextScreen::prepareConsole() {
    directVideo_ = true;
    const platform::Video& video = platform_.video();
    // The writer goes on from where the hardware cursor stands.
    cursorRow_ = video.cursorRow();
    cursorColumn_ = video.cursorColumn();
}

// Every store is clipped to the buffer: callers do not check coordinates, and
// a stray cell must never land outside video memory.
void TextScreen::putCell(int row, int column, uint8_t character, uint8_t attribute) {
    if (onScreen(row, column)) {
        platform_.video().putCell(row, column, character, attribute);
    }
}

void TextScreen::putAttribute(int row, int column, uint8_t attribute) {
    if (onScreen(row, column)) {
        platform_.video().putAttribute(row, column, attribute);
    }
}

// The rectangle includes the shadow, so the frame moves in by one on each shadowed side. Corners
// 3, 2, 21, 45 with right and bottom shadow give a frame from 3, 2 to 20, 44, with the shadow in
// column 45, rows 4 to 21, and row 21, columns 3 to 44.
void TextScreen::drawBox(int top, int left, int bottom, int right, const FrameChars& frame,
                         const std::string& fill, uint8_t frameAttribute, uint8_t fillAttribute,
                         uint16_t shadowSides) {
    const int t = top + ((shadowSides & kShadowTop) ? 1 : 0);
    const int l = left + ((shadowSides & kShadowLeft) ? 1 : 0);
    const int b = bottom - ((shadowSides & kShadowBottom) ? 1 : 0);
    const int r = right - ((shadowSides & kShadowRight) ? 1 : 0);

    putCell(t, l, frame[0], frameAttribute);
    for (int c = l + 1; c <= r - 1; ++c) {
        putCell(t, c, frame[1], frameAttribute);
    }
    putCell(t, r, frame[2], frameAttribute);
    for (int row = t + 1; row <= b - 1; ++row) {
        putCell(row, r, frame[3], frameAttribute);
    }
    putCell(b, r, frame[4], frameAttribute);
    for (int c = r - 1; c >= l + 1; --c) {
        putCell(b, c, frame[5], frameAttribute);
    }
    putCell(b, l, frame[6], frameAttribute);
    for (int row = t + 1; row <= b - 1; ++row) {
        putCell(row, l, frame[7], frameAttribute);
    }

    // An empty fill leaves the inside as it was. A longer one repeats and carries on from one row
    // to the next.
    if (!fill.empty()) {
        std::size_t next = 0; // reading order goes on across rows
        for (int row = t + 1; row <= b - 1; ++row) {
            for (int c = l + 1; c <= r - 1; ++c) {
                putCell(row, c, static_cast<uint8_t>(fill[next]), fillAttribute);
                next = (next + 1) % fill.size();
            }
        }
    }

    // Keeps the character and changes the attribute alone: 0x1F becomes 0x07, and 0x71 becomes
    // 0x01.
    auto darken = [this](int row, int column) {
        if (onScreen(row, column)) {
            putAttribute(row, column, platform_.video().attrAt(row, column) & kShadowMask);
        }
    };
    if (shadowSides & kShadowRight) {
        for (int row = top + 1; row <= bottom; ++row) {
            darken(row, right);
        }
    }
    if (shadowSides & kShadowBottom) {
        for (int c = left + 1; c <= right - 1; ++c) {
            darken(bottom, c);
        }
    }
    // Top and left mirror the right and bottom shadow: offset up and left.
    if (shadowSides & kShadowLeft) {
        for (int row = top; row <= bottom - 1; ++row) {
            darken(row, left);
        }
    }
    if (shadowSides & kShadowTop) {
        for (int c = left + 1; c <= right - 1; ++c) {
            darken(top, c);
        }
    }
}

void TextScreen::drawSeparator(int row, int firstColumn, int lastColumn,
                               const SeparatorChars& chars, uint8_t attribute) {
    // Refuses a line that would lose one of its ends. A row below the screen is not tested here,
    // as putCell drops its cells.
    if (row < 0 || firstColumn < 0 || lastColumn > kLastColumn) {
        return;
    }
    if (attribute == 0) {
        attribute = textAttribute_;
    }
    const bool hid = pointerInRect(row, firstColumn, row, lastColumn);
    if (hid) {
        hidePointer();
    }
    putCell(row, firstColumn, chars[0], attribute);
    for (int c = firstColumn + 1; c <= lastColumn - 1; ++c) {
        putCell(row, c, chars[1], attribute);
    }
    putCell(row, lastColumn, chars[2], attribute);
    if (hid) {
        showPointer();
    }
}

// Writes through the console and then puts cursor and text attribute back, so it can come between
// other console output unnoticed. Attribute 0 means the current one. Text running past column 79
// wraps to the next row, and filling the last cell scrolls the screen.
void TextScreen::writeAt(int row, int column, const std::string& text, uint8_t attribute) {
    const int noteRow = cursorRow_;
    const int noteColumn = cursorColumn_;
    const uint8_t noteAttribute = textAttribute_;
    if (attribute != 0) {
        textAttribute_ = attribute;
    }
    moveCursor(row, column);
    const bool hid = pointerShown();
    if (hid) {
        hidePointer();
    }
    consoleWrite(text);
    if (hid) {
        showPointer();
    }
    moveCursor(noteRow, noteColumn);
    textAttribute_ = noteAttribute;
}

void TextScreen::writeDirect(int row, int column, const std::string& text, uint8_t attribute) {
    // find gives npos when there is no zero character, and min then yields the full size.
    const std::size_t length = std::min(text.find('\0'), text.size());
    const bool hid = pointerInRect(row, column, row, column + static_cast<int>(length));
    if (hid) {
        hidePointer();
    }
    for (std::size_t i = 0; i < length; ++i) {
        const int c = column + static_cast<int>(i);
        // Cut at the right edge, where consoleWrite would wrap.
        if (c > kLastColumn) {
            break;
        }
        putCell(row, c, static_cast<uint8_t>(text[i]), attribute);
    }
    if (hid) {
        showPointer();
    }
}

void TextScreen::scrollConsole() {
    // The whole screen: rows 1-24 move up to 0-23 and the top row is lost.
    platform_.video().scrollWindow(true, 0, 0, kLastRow, kLastColumn, 1, textAttribute_);
}

void TextScreen::storeChar(uint8_t character) {
    putCell(cursorRow_, cursorColumn_, character, textAttribute_);
    // After the last cell the text moves up one row and the cursor stays on row 24, at column 0.
    if (cursorRow_ == kLastRow && cursorColumn_ == kLastColumn) {
        scrollConsole();
        cursorColumn_ = 0;
        return;
    }
    if (++cursorColumn_ > kLastColumn) {
        cursorColumn_ = 0;
        ++cursorRow_;
    }
}

void TextScreen::consoleWrite(const std::string& text) {
    if (!directVideo_) {
        // The line-mode console: the terminal turns LF into a line break of
        // its own, so the CR of a CR LF pair (or alone) is dropped.
        std::string bytes;
        for (char ch : text) {
            if (ch == '\0') {
                break;
            }
            if (ch != '\r') {
                bytes += ch;
            }
        }
        if (!bytes.empty()) {
            platform_.writeErrorStream(bytes);
        }
        return;
    }
    for (char ch : text) {
        const uint8_t code = static_cast<uint8_t>(ch);
        if (code == 0) {
            break;
        }
        switch (code) {
        case 13:
            cursorColumn_ = 0;
            break;
        case 10:
            // A line feed keeps the column; returning to column 0 takes a carriage return, hence
            // the pair in consoleNewLine.
            if (cursorRow_ == kLastRow) {
                scrollConsole();
            } else {
                ++cursorRow_;
            }
            break;
        case 9:
            // A tab writes at least one blank: from column 5 it writes three, up to column 8, and
            // from column 8 it writes eight. In the last stop the wrap to column 0 ends the loop.
            do {
                storeChar(' ');
            } while (cursorColumn_ % 8 != 0);
            break;
        case 7:
            platform_.bell();
            break;
        default:
            storeChar(code);
            break;
        }
    }
    // The hardware cursor follows once, after the whole text.
    platform_.video().setCursor(cursorRow_, cursorColumn_);
}

// Width -1 prints the text as it is; 0 and other negative widths print nothing. Otherwise the text
// is cut or padded to the width, at most 255 cells.
void TextScreen::consolePrint(int width, const std::string& text) {
    if (width == -1) {
        consoleWrite(text);
        return;
    }
    if (width <= 0) {
        return;
    }
    consoleWrite(padText(text, std::min(width, 255), ' '));
}

void TextScreen::consoleNewLine() {
    consoleWrite("\r\n");
}

void TextScreen::moveCursor(int row, int column) {
    cursorRow_ = row;
    cursorColumn_ = column;
    platform_.video().setCursor(row, column);
}

// Leaves cursorRow_ and cursorColumn_ alone, so the next console output still goes on at the
// writer's own position.
void TextScreen::setHardwareCursor(int row, int column) {
    platform_.video().setCursor(row, column);
}

void TextScreen::hideCursor() {
    platform_.video().setCursorShape(platform::kHiddenCursorShape);
}

// Recolours cells without touching their characters. Cells past column 79 are dropped, not carried
// to the next row.
void TextScreen::paintAttributes(int row, int column, uint8_t attribute, int count) {
    const bool hid = pointerShown();
    if (hid) {
        hidePointer();
    }
    for (int i = 0; i < count; ++i) {
        putAttribute(row, column + i, attribute);
    }
    if (hid) {
        showPointer();
    }
}

void TextScreen::scrollWindow(bool up, int top, int left, int bottom, int right, int rows,
                              uint8_t attribute) {
    platform_.video().scrollWindow(up, top, left, bottom, right, rows, attribute);
}

void TextScreen::writeListRow(int row, int column, const TaskList& list, uint16_t item, int width) {
    writeListRow(row, column, list.entryRef(item), width);
}

void TextScreen::writeListRow(int row, int column, std::string_view text, int width) {
    moveCursor(row, column);
    const std::string cells = padText(text, width, ' ');
    // No edge test: the cells follow one another in memory, so a row that
    // runs past column 79 goes on at the start of the next.
    int cell = row * platform::kScreenColumns + column;
    for (char ch : cells) {
        if (cell >= 0 && cell < kCells) {
            platform_.video().putCell(cell / platform::kScreenColumns,
                                      cell % platform::kScreenColumns, static_cast<uint8_t>(ch),
                                      textAttribute_);
        }
        ++cell;
    }
    moveCursor(cell / platform::kScreenColumns, cell % platform::kScreenColumns);
}

std::string TextScreen::padText(std::string_view text, int width, char fill) {
    if (width <= 0) {
        return {};
    }
    const std::size_t size = static_cast<std::size_t>(width);
    // Text ends at a zero character, if there is one, or at the width. The resize then fills up
    // what is missing.
    std::string result(text.substr(0, std::min(size, std::min(text.find('\0'), text.size()))));
    result.resize(size, fill);
    return result;
}

// The text buffer's segment: 0xB000 on a monochrome adapter, 0xB800 on a colour one.
uint16_t TextScreen::videoSegment() {
    return platform_.monochromeAdapter() ? 0xB000 : 0xB800;
}

void TextScreen::initMouse() {
    if (mouseInitialised_) {
        return;
    }
    mouseInitialised_ = true; // once, whatever the result
    mousePresent_ = platform_.mouseReset(mouseButtons_);
    if (!mousePresent_) {
        return;
    }
    // The mouse position comes in units that depend on the video mode: 640 across make 8 for each
    // of 80 columns, and 16 for each of 40.
    switch (platform_.videoMode()) {
    case 2:
    case 3:
    case 7:
        pixelsPerCell_ = 8;
        break;
    case 0:
    case 1:
        pixelsPerCell_ = 16;
        break;
    default:
        pixelsPerCell_ = 1;
        break;
    }
}

// False without a mouse. The first call also resets the mouse, so callers need no set-up of their
// own.
bool TextScreen::pointerShown() {
    initMouse();
    return mousePresent_ && pointerShown_;
}

void TextScreen::showPointer() {
    initMouse();
    // Passes on changes only, so repeated calls do not upset the balance of shows and hides that a
    // mouse driver counts.
    if (mousePresent_ && !pointerShown_) {
        platform_.mouseShow();
        pointerShown_ = true;
    }
}

void TextScreen::hidePointer() {
    initMouse();
    if (mousePresent_ && pointerShown_) {
        platform_.mouseHide();
        pointerShown_ = false;
    }
}

// False also while the pointer is hidden, so callers can take true to mean that they must hide it
// and show it again.
bool TextScreen::pointerInRect(int top, int left, int bottom, int right) {
    if (!pointerShown()) {
        return false;
    }
    uint16_t x = 0;
    uint16_t y = 0;
    platform_.mousePosition(x, y);
    const int s = pixelsPerCell_;
    // Rows are 8 units high: rows 3 to 13 match y from 24 to 104. Both ends count, since in text
    // modes the position is that of a cell's upper left corner.
    return top * 8 <= y && y <= bottom * 8 && left * s <= x && x <= right * s;
}

} // namespace qv
