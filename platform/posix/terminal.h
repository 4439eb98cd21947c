#pragma once
// The terminal: presents video memory with ncursesw, hands the terminal to
// commands and takes it back.

#include <array>
#include <cstdint>
#include <string>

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

    // Standard input and output are a terminal that can show the screen.
    bool available();
    // Why not, when available() is false: the message for standard error.
    std::string unavailableMessage();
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
    // Takes the terminal back after a command before anything is read from
    // it; the next presentation would do it too.
    void retake();
    // The clearing of the screen: the normal screen's text scrolls into the
    // terminal's scrollback, the cursor goes home; video memory is blank. The
    // screen, when shown, is left for the normal screen first.
    void clearScreen(platform::Video& video);
    // Just before a command is expected: the screen left and the terminal
    // cleared, each write with its pause, as the hand-over would do them
    // once the command is due, while the keys stay the scheduler's. The
    // clearing and the hand-over that follow then write nothing; a key or a
    // presentation first takes the screen back, keeping the key.
    void prepareHandOver();
    bool handOverPrepared() const { return handOverReady_; }
    // The command did not come: the screen taken back, drawn at the next
    // presentation.
    void cancelHandOver();
    void bell();
    // Whether the terminal reports the mouse while the screen is shown.
    void reportMouse(bool on);
    // Where video row 0, column 0 stands on the terminal.
    int originRow() const { return originRow_; }
    int originColumn() const { return originColumn_; }
    // The terminal changed its size (wgetch gave KEY_RESIZE): repaint at once.
    void handleResize();
    // Sends every cell again, the terminal cleared first (Ctrl-L): whatever
    // else wrote on it is gone.
    void repaintAll();

    // Only restores the modes; for the exit handler.
    void restoreModes();

  private:
    void enter();
    // A command had the terminal last: taken once more before the end.
    void retakeFromCommand();
    // Leaves curses mode for the shell's modes and the normal screen.
    void leave();
    // At every end: the modes and file flags found at the start, and nothing
    // a command left set.
    void handBack();
    // Asks the terminal library for the mouse as wanted, or for none.
    void applyMouse(bool on);
    // Makes the terminal library write each presentation in one write.
    void batchScreenOutput();
    // Acts on a stop or a continue that came since the last presentation.
    void serviceSignals();
    // Puts back the file status flags found at the start: a command may
    // leave the terminal non-blocking, which would lose the screen's output.
    void restoreFileFlags();
    void drawCell(int y, int x, uint8_t character, uint8_t attribute);
    // Where video row `row` stands on the terminal; -1 where it is left out.
    int terminalRow(int row) const;
    void drawSizeNotice();
    // Clears the normal screen into the scrollback, unless it is cleared.
    void writeClearing();
    void writeScreenText(const platform::Video& video);

    bool open_ = false;    // the scheduler has the terminal
    bool entered_ = false; // curses mode is on (not given to a command)
    // Left and cleared ahead of a command, the keys still read raw.
    bool handOverReady_ = false;
    termios handOverModes_{}; // the shell's modes as leaving set them
    // The normal screen is as a clearing left it, nothing written since: a
    // hand-over taken back (a key, a step of the clock in its last
    // milliseconds) and made again, or the command's own clearing after it,
    // clears it no second time.
    bool normalCleared_ = false;
    bool repaint_ = true;  // the next presentation sends every cell
    bool utf8_ = false;
    bool alternateScreen_ = false;
    // How the screen fits the terminal: whole, without row 23 (24 rows), or
    // not at all (a notice instead).
    enum class Fit : uint8_t { Whole, WithoutRow23, TooSmall };
    Fit fit_ = Fit::Whole;
    bool mouseWanted_ = false;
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
