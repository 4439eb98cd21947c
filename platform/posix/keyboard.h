#pragma once
// Terminal input translated to PC keystrokes.

#include "platform/platform.h"

namespace qv::posix {

class Terminal;

class Keyboard {
  public:
    explicit Keyboard(Terminal& terminal) : terminal_(terminal) {}
    bool poll(platform::KeyStroke& key);
    // Whether a key could be read without waiting.
    bool ready();

  private:
    Terminal& terminal_;
};

} // namespace qv::posix
