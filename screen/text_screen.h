#pragma once
// The drawing primitives of the 80 x 25 text screen and the console writer
// with its logical cursor. Everything but the cursor, the bell and window
// scrolling is stored straight into video memory.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/console.h"
#include "platform/platform.h"
#include "screen/palette.h"

namespace qv {

class TaskList;

// Clockwise from the top-left: corner, top edge, corner, right edge, corner,
// bottom edge, corner, left edge.
using FrameChars = std::array<uint8_t, 8>;
// Left end, middle, right end.
using SeparatorChars = std::array<uint8_t, 3>;

inline constexpr FrameChars kDoubleFrame = {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA};
inline constexpr FrameChars kShadeFrame = {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1};
inline constexpr SeparatorChars kListSeparator = {0xC7, 0xC4, 0xBA};

// Shadow sides of drawBox.
enum ShadowSide : uint16_t {
    kShadowNone = 0,
    kShadowTop = 1,
    kShadowRight = 2,
    kShadowBottom = 4,
    kShadowLeft = 8,
};

class TextScreen final : public Console {
  public:
    explicit TextScreen(platform::Platform& platform);

    // The console's current attribute; 07h until the screen is set up.
    uint8_t textAttribute() const { return textAttribute_; }
    void setTextAttribute(uint8_t attribute) { textAttribute_ = attribute; }
    // The attributes in use; the colour set until the screen is set up.
    const Palette& palette() const { return palette_; }
    void setPalette(const Palette& palette) { palette_ = palette; }

    // Before this the console is the line-mode stream (standard error);
    // afterwards it writes into video memory, starting at the hardware cursor.
    void prepareConsole();
    bool directVideo() const { return directVideo_; }
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }

    void drawBox(int top, int left, int bottom, int right, const FrameChars& frame,
                 const std::string& fill, uint8_t frameAttribute, uint8_t fillAttribute,
                 uint16_t shadowSides);
    // attribute 0 means textAttribute.
    void drawSeparator(int row, int firstColumn, int lastColumn, const SeparatorChars& chars,
                       uint8_t attribute);
    // attribute 0 means textAttribute; cursor and textAttribute are kept.
    void writeAt(int row, int column, const std::string& text, uint8_t attribute);
    void writeDirect(int row, int column, const std::string& text, uint8_t attribute);
    void consoleWrite(const std::string& text);
    void consolePrint(int width, const std::string& text) override;
    void consoleNewLine() override;
    void moveCursor(int row, int column);
    void setHardwareCursor(int row, int column);
    void hideCursor();
    void paintAttributes(int row, int column, uint8_t attribute, int count);
    void scrollWindow(bool up, int top, int left, int bottom, int right, int rows,
                      uint8_t attribute);
    void writeListRow(int row, int column, const TaskList& list, uint16_t item, int width);
    // The same for a row's text of any list.
    void writeListRow(int row, int column, std::string_view text, int width);
    static std::string padText(std::string_view text, int width, char fill);
    uint16_t videoSegment();

    // The mouse guard. Without a driver every operation does nothing.
    bool pointerShown();
    void showPointer();
    void hidePointer();
    bool pointerInRect(int top, int left, int bottom, int right);

  private:
    void initMouse();
    void storeChar(uint8_t character);
    void scrollConsole();
    void putCell(int row, int column, uint8_t character, uint8_t attribute);
    void putAttribute(int row, int column, uint8_t attribute);

    platform::Platform& platform_;
    uint8_t textAttribute_ = 0x07;
    Palette palette_ = kColourPalette;
    bool directVideo_ = false;
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    bool mouseInitialised_ = false;
    bool mousePresent_ = false;
    bool pointerShown_ = false;
    uint16_t mouseButtons_ = 0;
    uint16_t pixelsPerCell_ = 8;
};

} // namespace qv
