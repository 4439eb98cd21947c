#pragma once
// Text-mode video memory and the BIOS video services over it, the same for
// the terminal and for tests: the core writes cells directly, as on the PC.

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv::platform {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr int kScreenBytes = kScreenRows * kScreenColumns * 2;
constexpr uint16_t kHiddenCursorShape = 0x2020;
constexpr uint16_t kNormalCursorShape = 0x0607;

class Video {
  public:
    Video() { blank(); }

    // Cell (r, c) at byte (r * 80 + c) * 2: character byte, attribute byte.
    // Written through the pointer, any row may have changed.
    uint8_t* memory() {
        touchAll();
        return memory_.data();
    }
    const uint8_t* memory() const { return memory_.data(); }
    uint8_t charAt(int row, int column) const { return memory_[offset(row, column)]; }
    uint8_t attrAt(int row, int column) const { return memory_[offset(row, column) + 1]; }
    void putCell(int row, int column, uint8_t character, uint8_t attribute);
    void putAttribute(int row, int column, uint8_t attribute);
    // Counted up by every write to a row's cells (and version by every
    // write), so that whoever watches the screen compares a few counters, not
    // the memory, and looks only at the rows written since.
    uint32_t rowVersion(int row) const { return rowVersions_[static_cast<std::size_t>(row)]; }
    uint32_t version() const { return version_; }

    // INT 10h 02h / 03h: the hardware cursor of display page 0.
    void setCursor(int row, int column);
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    // INT 10h 01h: the cursor shape; 2020h hides the cursor.
    void setCursorShape(uint16_t shape) { cursorShape_ = shape; }
    uint16_t cursorShape() const { return cursorShape_; }
    bool cursorHidden() const { return (cursorShape_ & 0x2000) != 0; }

    // INT 10h 06h (up) and 07h (down): rows 0 blanks the whole window;
    // otherwise the contents move by that many rows and the opened rows are
    // blanked in the attribute. Coordinates are clipped to the screen.
    void scrollWindow(bool up, int top, int left, int bottom, int right, int rows,
                      uint8_t attribute);
    // INT 10h 09h with a count of one: the cell at the cursor; the cursor stays.
    void writeCharAttr(uint8_t character, uint8_t attribute);

    // The screen as after CLS: blanks in 07h, the cursor at the top left.
    void blank();

  private:
    static int offset(int row, int column) { return (row * kScreenColumns + column) * 2; }
    void touch(int row) {
        ++rowVersions_[static_cast<std::size_t>(row)];
        ++version_;
    }
    void touchAll() {
        for (uint32_t& row : rowVersions_) {
            ++row;
        }
        ++version_;
    }

    std::array<uint8_t, kScreenBytes> memory_{};
    std::array<uint32_t, kScreenRows> rowVersions_{};
    uint32_t version_ = 0;
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    uint16_t cursorShape_ = kNormalCursorShape;
};

} // namespace qv::platform
