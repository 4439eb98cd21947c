#pragma once
// The terminal's line-drawing characters for the shapes of code page 437.

#include "platform/posix/code_page.h"
#include "platform/posix/curses_api.h"

namespace qv::posix {

// The ACS character of the shape; 0 for none.
chtype lineCharacter(LineGlyph line);

} // namespace qv::posix
