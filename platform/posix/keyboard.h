#pragma once
// Terminal input translated to PC keystrokes: the terminal read here, the
// bytes decoded by the key decoder.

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
    // Takes the next mouse report, when it comes before any key.
    bool pollMouse(platform::MouseReport& report);
    // Drops the mouse reports that wait before the next key.
    void dropMouse();
    // Whether a key waits (a decoded one, or the Esc an end signal asks
    // for), so that a wait must not block.
    bool ready() const;
    // Milliseconds until a partly read character settles; -1 when none.
    int settleInMs();
    // Around the main wait on standard input (the clock's): what it found
    // (poll's answer and the input's events) tells whether the next read
    // finds bytes at once. A hang-up or the end of standard input ends the
    // scheduler as SIGHUP does.
    void startWait();
    void endWait(int ready, short events);

  private:
    void setUp();
    // Reads what the terminal has into the decoder.
    void drain(uint32_t nowMs);
    // The decoder's next key or report; Ctrl-L repaints and is no key.
    bool take(platform::KeyStroke& key, uint32_t nowMs);
    bool takeMouse(platform::MouseReport& report);

    // How long after a wait that timed out the keyboard counts as quiet: the
    // polls of one wake-up come within it.
    static constexpr uint32_t kQuietMs = 20;

    Terminal& terminal_;
    bool setUp_ = false;
    KeyDecoder decoder_;
    bool drained_ = false;       // the terminal was read until it had nothing
    bool drainedAtWait_ = false; // so when the last wait began
    bool inputReady_ = false;    // the last wait ended with input to read
    uint32_t flushesAtWait_ = 0; // the terminal's input flushes then
    uint32_t quietUntilMs_ = 0;  // on the monotonic clock
};

} // namespace qv::posix
