#include "platform/posix/keyboard.h"

namespace qv::posix {

// Placeholder until the keyboard lands.
bool Keyboard::poll(platform::KeyStroke&) { return false; }
bool Keyboard::ready() { return false; }

} // namespace qv::posix
