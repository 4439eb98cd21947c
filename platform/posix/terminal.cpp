#include "platform/posix/terminal.h"

#include <unistd.h>

namespace qv::posix {

// Placeholder until the presenter lands.
bool Terminal::available() { return isatty(0) && isatty(1); }
bool Terminal::monochrome() { return false; }
void Terminal::open() { open_ = true; }
void Terminal::close(const platform::Video&) { open_ = false; }
void Terminal::present(const platform::Video&) {}
void Terminal::suspend() {}
void Terminal::resume() {}
void Terminal::bell() {}

} // namespace qv::posix
