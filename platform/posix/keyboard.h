#pragma once
// Terminal input translated to PC keystrokes.

#include <cstdint>

#include "platform/platform.h"
#include "platform/posix/key_decoder.h"

namespace qv::posix {

class Terminal;

class Keyboard {
  public:
    explicit Keyboard(Terminal& terminal) : terminal_(terminal) {}
    // Takes the next key; false at once when none waits.
    bool poll(platform::KeyStroke& key);
    // Whether a decoded key waits, so that a wait must not block.
    bool ready() const { return decoder_.ready(); }
    // Milliseconds until a partly read character settles; -1 when none.
    int settleInMs();

  private:
    void setUp();
    void drain(uint32_t nowMs);

    Terminal& terminal_;
    bool setUp_ = false;
    KeyDecoder decoder_;
};

} // namespace qv::posix
