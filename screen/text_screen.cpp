#include "screen/text_screen.h"
namespace qv {
TextScreen::TextScreen(platform::Platform& platform) : platform_(platform) {}
void TextScreen::prepareConsole() { directVideo_ = true; }
void TextScreen::drawBox(int, int, int, int, const FrameChars&, const std::string&, uint8_t, uint8_t, uint16_t) {}
void TextScreen::drawSeparator(int, int, int, const SeparatorChars&, uint8_t) {}
void TextScreen::writeAt(int, int, const std::string&, uint8_t) {}
void TextScreen::writeDirect(int, int, const std::string&, uint8_t) {}
void TextScreen::consoleWrite(const std::string& text) { if (!directVideo_) platform_.writeErrorStream(text); }
void TextScreen::consolePrint(int, const std::string& text) { consoleWrite(text); }
void TextScreen::consoleNewLine() { consoleWrite("\n"); }
void TextScreen::moveCursor(int row, int column) { cursorRow_ = row; cursorColumn_ = column; }
void TextScreen::setHardwareCursor(int, int) {}
void TextScreen::hideCursor() {}
void TextScreen::paintAttributes(int, int, uint8_t, int) {}
void TextScreen::scrollWindow(bool, int, int, int, int, int, uint8_t) {}
void TextScreen::writeListRow(int, int, const TaskList&, uint16_t, int) {}
std::string TextScreen::padText(const std::string& text, int, char) { return text; }
uint16_t TextScreen::videoSegment() { return 0xB800; }
bool TextScreen::pointerShown() { return false; }
void TextScreen::showPointer() {}
void TextScreen::hidePointer() {}
bool TextScreen::pointerInRect(int, int, int, int) { return false; }
void TextScreen::initMouse() {}
void TextScreen::storeChar(uint8_t) {}
void TextScreen::scrollConsole() {}
} // namespace qv
