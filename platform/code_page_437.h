#pragma once
// Code page 437, the PC's character set, against Unicode: the one table for
// the screen, the keyboard and the scripts.

#include <cstdint>
#include <string>

namespace qv::platform {

// The PC glyph of the code; 00h (an empty cell) is a blank.
char32_t cp437ToUnicode(uint8_t code);
// The code of a Unicode character, or -1 when the code page lacks it.
int unicodeToCp437(char32_t character);
// The UTF-8 bytes of the code's glyph, appended to OUT.
void appendCp437AsUtf8(std::string& out, uint8_t code);

} // namespace qv::platform
