#pragma once
// Who has the terminal, and the moves between: the scheduler's screen shown
// in the terminal's raw modes, the terminal handed to commands and taken
// back, given back at the end. The cells themselves are the presenter's and
// the writer's.

#include <cstdint>
#include <string>

#include <termios.h>

#include "platform/posix/presenter.h"
#include "platform/posix/screen_writer.h"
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
    bool isOpen() const { return mode_ != Mode::Closed; }
    // The scheduler has the terminal in its own modes, its screen shown.
    bool shown() const { return mode_ == Mode::Shown; }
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
    bool handOverPrepared() const { return mode_ == Mode::HandedAhead; }
    // The command did not come: the screen taken back, drawn at the next
    // presentation.
    void cancelHandOver();
    void bell();
    // Whether the terminal reports the mouse while the screen is shown.
    void reportMouse(bool on);
    // Where the screen stands on the terminal, as last presented.
    const Placement& placement() const { return presenter_.placement(); }
    // The terminal changed its size (a SIGWINCH): the screen repainted at
    // once on the new size.
    void handleResize();
    // How often the input was flushed (after a command): a read that a wait
    // promised before a flush might find nothing.
    uint32_t inputFlushes() const { return inputFlushes_; }
    // Sends every cell again, the terminal cleared first (Ctrl-L): whatever
    // else wrote on it is gone.
    void repaintAll();

    // Only restores the modes; for the exit handler.
    void restoreModes();

  private:
    // Who has the terminal.
    enum class Mode : uint8_t {
        Closed,      // the shell: never opened, or given back
        Shown,       // the scheduler, in its raw modes, its screen shown
        Given,       // a command (or the shell while stopped)
        HandedAhead, // left and cleared ahead of a command, keys still read raw
    };

    // Into the screen's modes, its next presentation a repaint.
    void enter();
    // Leaves the screen's modes for the shell's and the normal screen (ours
    // erased from it where there is no alternate screen).
    void leave();
    // At every end: the modes and file flags found at the start, and nothing
    // a command left set.
    void handBack();
    // Sends the mouse reporting asked for, where it changes.
    void applyMouse(bool on);
    // The terminal's size as it tells it, for the writer.
    void takeSize();
    // Acts on a stop or a continue that came since the last presentation.
    void serviceSignals();
    // Puts back the file status flags found at the start: a command may
    // leave the terminal non-blocking, which would lose the screen's output.
    void restoreFileFlags();
    // Clears the normal screen into the scrollback, unless it is cleared.
    void writeClearing();
    // Between the start's clearing and the open: keys typed are not echoed.
    void quietInput();
    void releaseQuietInput();

    Mode mode_ = Mode::Closed;
    termios handOverModes_{}; // the shell's modes as leaving set them
    // The normal screen is as a clearing left it, nothing written since: a
    // hand-over taken back (a key, a step of the clock in its last
    // milliseconds) and made again, or the command's own clearing after it,
    // clears it no second time.
    bool normalCleared_ = false;
    bool utf8_ = false;
    bool alternateScreen_ = false;
    bool mouseWanted_ = false;
    bool mouseReporting_ = false; // as last sent
    bool mouseReports_ = false;   // the terminal can report the mouse
    termios screenModes_{};       // the raw modes of the screen
    uint32_t inputFlushes_ = 0;
    int monochrome_ = -1;        // unknown until asked
    termios shellModes_{};       // the modes found at the start
    bool inputQuiet_ = false;    // the echo off, from the start's clearing to the open
    int64_t settledUntilNs_ = 0; // no write before this (monotonic ns): the pause
    int inputFlags_ = -1;        // file status flags of standard input and output
    int outputFlags_ = -1;
    ScreenWriter writer_;
    Presenter presenter_{writer_};
};

} // namespace qv::posix
