#pragma once
// The letters of the terminal's line-drawing set (the VT100's, which
// terminfo's acsc maps to each terminal's own) for the shapes of code page
// 437.

#include "platform/posix/code_page.h"

namespace qv::posix {

// The shape's letter in the VT100 line-drawing set; '\0' for none.
char acsLetter(LineGlyph line);

} // namespace qv::posix
