#pragma once
// The terminal: presents video memory with ncursesw, hands the terminal to
// commands and takes it back.

#include "platform/video.h"

namespace qv::posix {

class Terminal {
  public:
    // Standard input and output are a terminal.
    bool available();
    // The terminal has no colours, or NO_COLOR asks for none.
    bool monochrome();
    void open();
    bool isOpen() const { return open_; }
    // Gives the terminal back; the screen's text stays readable.
    void close(const platform::Video& video);
    // Sends what changed since the last presentation.
    void present(const platform::Video& video);
    // Before a command: the terminal in the shell's modes.
    void suspend();
    // After a command: the next presentation repaints everything.
    void resume();
    void bell();

  private:
    bool open_ = false;
};

} // namespace qv::posix
