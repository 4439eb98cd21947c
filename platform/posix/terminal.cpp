// Who has the terminal: the screen's modes entered and left, commands handed
// the terminal and the screen taken back, the terminal given back at every
// end as it was found.
#include "platform/posix/terminal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/posix/code_page.h"
#include "platform/posix/curses_api.h"
#include "platform/posix/signals.h"
#include "platform/posix/terminal_strings.h"

namespace qv::posix {

namespace {

Terminal* activeTerminal = nullptr;

// An exit that did not pass through close still gives the terminal back.
void restoreAtExit() {
    if (activeTerminal) {
        activeTerminal->restoreModes();
    }
}

// GNU screen holds a lone Esc back until the next key while a window has
// mouse reporting on, whatever the mode (9, 1000, 1002, 1003; 1006 alone
// reports nothing); and by default it has no alternate screen, whatever its
// description says.
bool underGnuScreen() {
    const char* session = std::getenv("STY");
    return session != nullptr && *session != '\0';
}

// The shell's modes made raw: no key sends a signal or is echoed, each byte
// is read as it comes, and the output goes to the terminal unprocessed (the
// screen's bytes hold no line feed to translate).
termios rawModes(const termios& shell) {
    termios raw = shell;
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON |
                                          PARMRK);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

// The colours the description offers: sixteen where 128 attributes find
// pairs of colours, eight where 64 do.
ColourDepth colourDepth() {
    const int colours = tigetnum("colors");
    const int pairs = tigetnum("pairs");
    if (!capabilityPresent("setaf") || !capabilityPresent("setab")) {
        return ColourDepth::None;
    }
    if (colours >= 16 && pairs > pairsNeeded(ColourDepth::Sixteen)) {
        return ColourDepth::Sixteen;
    }
    if (colours >= 8 && pairs >= pairsNeeded(ColourDepth::Eight)) {
        return ColourDepth::Eight;
    }
    return ColourDepth::None;
}

} // namespace

Terminal::~Terminal() {
    restoreModes();
    if (activeTerminal == this) {
        activeTerminal = nullptr;
    }
}

bool Terminal::available() {
    return ::isatty(0) && ::isatty(1) && probedColours() >= 0;
}

std::string Terminal::unavailableMessage() {
    if (!::isatty(0) || !::isatty(1)) {
        return "qvtakt: standard input and output must be a terminal\n";
    }
    const char* term = std::getenv("TERM");
    const std::string named = term ? std::string("TERM=") + term : std::string("TERM not set");
    return "qvtakt: the terminal (" + named + ") cannot show the screen\n";
}

bool Terminal::monochrome() {
    if (monochrome_ < 0) {
        const char* noColour = std::getenv("NO_COLOR");
        monochrome_ = (noColour && *noColour) || probedColours() < 8;
    }
    return monochrome_ != 0;
}

void Terminal::open() {
    if (mode_ != Mode::Closed) {
        return;
    }
    utf8_ = utf8Locale();
    const bool mono = monochrome();
    if (!inputQuiet_) {
        ::tcgetattr(1, &shellModes_);
    }
    inputFlags_ = ::fcntl(0, F_GETFL);
    outputFlags_ = ::fcntl(1, F_GETFL);
    waitSettled(settledUntilNs_); // the start's clearing taken in apart
    // The modes kept as the shell's, for every hand-over: the shell's own,
    // not the quiet ones of the start.
    releaseQuietInput();
    if (probedColours() < 0) {
        std::fputs(unavailableMessage().c_str(), stderr);
        std::exit(1);
    }
    alternateScreen_ = capabilityPresent("smcup") && !underGnuScreen();
    if (!alternateScreen_) {
        normalCleared_ = false; // our screen is drawn on the normal one
    }
    mouseReports_ = capabilityPresent("kmous");
    screenModes_ = rawModes(shellModes_);
    writer_.setUp(mono ? ColourDepth::None : colourDepth(), utf8_);
    takeSize();
    ::tcsetattr(1, TCSADRAIN, &screenModes_);
    writeAll(1, enterScreenBytes(alternateScreen_));
    mouseReporting_ = false;
    applyMouse(mouseWanted_);
    mode_ = Mode::Shown;
    presenter_.repaintNext();
    presenter_.forgetCursor();
    signals::setRestore(leaveScreenBytes(alternateScreen_), shellModes_);
    signals::setScreenTaken(true);
    static bool registered = false;
    if (!registered) {
        std::atexit(restoreAtExit);
        registered = true;
    }
    activeTerminal = this;
}

void Terminal::takeSize() {
    winsize size{};
    if (::ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        writer_.setSize(size.ws_row, size.ws_col);
    } else {
        writer_.setSize(std::max(tigetnum("lines"), 1), std::max(tigetnum("cols"), 1));
    }
}

void Terminal::restoreFileFlags() {
    if (inputFlags_ >= 0) {
        ::fcntl(0, F_SETFL, inputFlags_);
    }
    if (outputFlags_ >= 0) {
        ::fcntl(1, F_SETFL, outputFlags_);
    }
}

void Terminal::enter() {
    // Whatever a command left (raw modes, a hidden cursor, the alternate
    // screen, colours, the line-drawing set, mouse reporting, the keypad's
    // mode), the screen's modes come back and the next presentation sends
    // every cell anew.
    const bool commandRan = mode_ != Mode::HandedAhead;
    restoreFileFlags();
    settleOutput(); // the command's last output apart from the switch
    std::string bytes = scrubBytes();
    if (commandRan && !alternateScreen_) {
        // The screen is drawn where the command wrote: what it wrote goes
        // up into the scrollback first, not drawn over.
        bytes += clearingBytes();
    }
    ::tcsetattr(1, TCSADRAIN, &screenModes_);
    writeAll(1, bytes + enterScreenBytes(alternateScreen_));
    if (commandRan) {
        ::tcflush(0, TCIFLUSH); // keys typed for the command that it did not read
        ++inputFlushes_;
    }
    // Without an alternate screen the next presentation draws on the normal
    // screen, taken back from a hand-over or not.
    if (commandRan || !alternateScreen_) {
        normalCleared_ = false;
    }
    signals::setScreenTaken(true);
    mouseReporting_ = false;
    applyMouse(mouseWanted_);
    mode_ = Mode::Shown;
    presenter_.repaintNext();
    presenter_.forgetCursor();
}

void Terminal::leave() {
    // A command and the shell get the terminal without mouse reports, with
    // the cursor; without an alternate screen, our rows erased one by one,
    // as a clearing leaves the screen.
    std::string bytes = capability("sgr0") + (mouseReporting_ ? mouseBytes(false) : "") +
                        capability("cnorm") + capability("rmkx") +
                        (alternateScreen_ ? capability("rmcup") : eraseRowsBytes()) + kMetaBack;
    mouseReporting_ = false;
    signals::setScreenTaken(false);
    writeAll(1, bytes);
    ::tcsetattr(1, TCSADRAIN, &shellModes_);
    if (!alternateScreen_) {
        normalCleared_ = true;
    }
    mode_ = Mode::Given;
    presenter_.forgetCursor();
}

void Terminal::retake() {
    if (mode_ == Mode::Closed || mode_ == Mode::Shown || signals::terminalLost()) {
        return;
    }
    if (mode_ == Mode::HandedAhead) {
        // Handed over ahead of a command: it stands until a key comes.
        pollfd input{0, POLLIN, 0};
        if (::poll(&input, 1, 0) <= 0) {
            return;
        }
    }
    enter();
}

void Terminal::reportMouse(bool on) {
    // Under GNU screen one press of Esc must end the scheduler.
    mouseWanted_ = on && !underGnuScreen();
    if (mode_ == Mode::Shown) {
        applyMouse(mouseWanted_);
    }
}

void Terminal::applyMouse(bool on) {
    on = on && mouseReports_;
    if (on != mouseReporting_) {
        writeAll(1, mouseBytes(on));
        mouseReporting_ = on;
    }
}

void Terminal::serviceSignals() {
    if (signals::takeStopRequest()) {
        suspend();
        signals::stopProcess();
        signals::takeContinued(); // this continue is the one we waited for
        return;                   // re-entered below, with a full repaint
    }
    if (signals::takeContinued() && mode_ == Mode::Shown) {
        // Stopped from outside, where no handler could leave the terminal:
        // the shell had it meanwhile. Leave and retake it in order.
        suspend();
    }
}

void Terminal::present(const platform::Video& video) {
    if (mode_ == Mode::Closed || signals::terminalLost()) {
        return;
    }
    serviceSignals();
    if (mode_ == Mode::HandedAhead && presenter_.showing(video)) {
        return; // nothing new to show: the hand-over stands
    }
    if (mode_ != Mode::Shown) {
        enter();
    }
    presenter_.present(video);
}

void Terminal::handleResize() {
    takeSize();
    presenter_.repaintNext();
    if (mode_ == Mode::Shown && presenter_.lastVideo()) {
        presenter_.present(*presenter_.lastVideo());
    }
}

void Terminal::repaintAll() {
    presenter_.repaintNext();
    if (mode_ == Mode::Shown && presenter_.lastVideo()) {
        presenter_.present(*presenter_.lastVideo());
    }
}

void Terminal::suspend() {
    if (mode_ == Mode::HandedAhead) {
        mode_ = Mode::Given;
        signals::setScreenTaken(false);
        ::tcsetattr(1, TCSANOW, &handOverModes_);
    } else if (mode_ != Mode::Shown) {
        return;
    } else {
        leave();
    }
    // A stop asked just before the hand-over: the terminal is given back now.
    if (signals::takeStopRequest()) {
        signals::stopProcess();
    }
}

void Terminal::resume() {
    // The command drew on the terminal: the next presentation re-enters and
    // sends every cell.
    presenter_.repaintNext();
}

void Terminal::clearScreen(platform::Video& video) {
    video.blank();
    presenter_.repaintNext();
    if (signals::terminalLost() || !::isatty(1)) {
        return;
    }
    if (mode_ == Mode::HandedAhead) {
        return; // cleared just before, and nothing written since
    }
    if (mode_ == Mode::Shown) {
        suspend();
        settleOutput();
    }
    writeClearing();
}

void Terminal::writeClearing() {
    if (normalCleared_) {
        return;
    }
    writeAll(1, clearingBytes());
    if (mode_ == Mode::Closed) {
        // The start: the script is read during the pause, which the open
        // waits out, and what is typed meanwhile is not echoed on the
        // cleared screen.
        settledUntilNs_ = drainOutput();
        quietInput();
    } else {
        settleOutput();
    }
    normalCleared_ = true;
}

void Terminal::quietInput() {
    if (inputQuiet_ || ::tcgetattr(1, &shellModes_) != 0) {
        return;
    }
    termios quiet = shellModes_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    if (::tcsetattr(1, TCSANOW, &quiet) != 0) {
        return;
    }
    inputQuiet_ = true;
    // A crash before the open still puts the echo back.
    signals::setRestore(std::string(), shellModes_);
    signals::setScreenTaken(true);
}

void Terminal::releaseQuietInput() {
    if (!inputQuiet_) {
        return;
    }
    inputQuiet_ = false;
    signals::setScreenTaken(false);
    ::tcsetattr(1, TCSANOW, &shellModes_);
}

void Terminal::prepareHandOver() {
    if (mode_ != Mode::Shown || signals::terminalLost() || !::isatty(1)) {
        return;
    }
    leave();
    settleOutput();
    writeClearing();
    // Until the command starts, a key is the scheduler's, read as before:
    // not echoed on the cleared terminal, and kept if it takes the screen
    // back. A crash meanwhile still puts the shell's modes back.
    ::tcgetattr(1, &handOverModes_);
    ::tcsetattr(1, TCSANOW, &screenModes_);
    signals::setScreenTaken(true);
    mode_ = Mode::HandedAhead;
    presenter_.repaintNext();
}

void Terminal::cancelHandOver() {
    if (mode_ == Mode::HandedAhead && !signals::terminalLost()) {
        enter();
    }
}

void Terminal::bell() {
    if (signals::terminalLost()) {
        return;
    }
    if (mode_ == Mode::Shown) {
        writeAll(1, capabilityPresent("bel") ? capability("bel") : std::string("\a"));
        return;
    }
    writeAll(2, "\a");
}

void Terminal::restoreModes() {
    if (signals::terminalLost()) {
        mode_ = Mode::Closed;
        return;
    }
    releaseQuietInput();
    if (mode_ != Mode::Closed && presenter_.lastVideo()) {
        close(*presenter_.lastVideo());
    } else if (mode_ != Mode::Closed) {
        if (mode_ == Mode::Shown) {
            leave();
        }
        handBack();
    }
    mode_ = Mode::Closed;
}

void Terminal::handBack() {
    restoreFileFlags();
    ::tcsetattr(1, TCSADRAIN, &shellModes_);
    // Whatever a command left after the screen was last left goes too.
    writeAll(1, scrubBytes() + capability("cnorm"));
}

void Terminal::close(const platform::Video& video) {
    if (mode_ == Mode::Closed) {
        if (!signals::terminalLost()) {
            releaseQuietInput(); // ended before the open
        }
        releaseDescription();
        return;
    }
    if (!signals::terminalLost()) {
        // A hung-up terminal takes nothing more; writing would only fail.
        // The screen is left once: where a command or the clearing had the
        // terminal last, it is not entered again only to be left.
        const bool shown = mode_ == Mode::Shown;
        if (shown) {
            if (alternateScreen_) {
                present(video); // what the screen holds now, e.g. a fatal stop's message
            }
            leave();
        }
        handBack();
        if (shown) {
            // The alternate screen took the screen's text away with it, and
            // without one the rows were erased: the text once more, in the
            // terminal's own colours, the prompt below it.
            writeAll(1, Presenter::screenText(video, utf8_));
        }
    }
    mode_ = Mode::Closed;
    releaseDescription();
    if (activeTerminal == this) {
        activeTerminal = nullptr;
    }
}

} // namespace qv::posix
