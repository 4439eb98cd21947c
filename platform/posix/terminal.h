#pragma once
// The terminal: presents video memory with ncursesw, hands the terminal to
// commands and takes it back.

#include <array>
#include <cstdint>

#include <termios.h>

#include "platform/posix/cell_style.h"
#include "platform/video.h"

namespace qv::posix {

class Terminal {
  public:
    Terminal() = default;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    ~Terminal();

    // Standard input and output are a terminal.
    bool available();
    // The terminal has no colours, or NO_COLOR asks for none.
    bool monochrome();
    void open();
    bool isOpen() const { return open_; }
    // Gives the terminal back; the screen's text stays readable. Harmless
    // when never opened or already closed.
    void close(const platform::Video& video);
    // Sends what changed since the last presentation.
    void present(const platform::Video& video);
    // Before a command: the terminal in the shell's modes.
    void suspend();
    // After a command: the next presentation repaints everything.
    void resume();
    void bell();
    // The terminal changed its size (wgetch gave KEY_RESIZE): repaint at once.
    void handleResize();

    // Only restores the modes; for the exit handler.
    void restoreModes();

  private:
    void enter();
    void batchScreenOutput();
    // Acts on a stop or a continue that came since the last presentation.
    void serviceSignals();
    // Puts back the file status flags found at the start: a command may
    // leave the terminal non-blocking, which would lose the screen's output.
    void restoreFileFlags();
    void drawCell(int row, int column, uint8_t character, uint8_t attribute);
    void writeScreenText(const platform::Video& video);

    bool open_ = false;    // the scheduler has the terminal
    bool entered_ = false; // curses mode is on (not given to a command)
    bool repaint_ = true;  // the next presentation sends every cell
    bool utf8_ = false;
    bool alternateScreen_ = false;
    int monochrome_ = -1; // unknown until asked
    ColourDepth depth_ = ColourDepth::None;
    int originRow_ = 0; // where video row 0, column 0 stands on the terminal
    int originColumn_ = 0;
    int cursorShown_ = -1; // as last sent; -1 unknown
    termios shellModes_{}; // the modes found at the start
    int inputFlags_ = -1;  // file status flags of standard input and output
    int outputFlags_ = -1;
    const platform::Video* lastVideo_ = nullptr;
    std::array<uint8_t, platform::kScreenBytes> shown_{};
};

} // namespace qv::posix
