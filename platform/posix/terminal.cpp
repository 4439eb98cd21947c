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

// A press of the left button and the wheel's notches, each at once: no
// wait to tell clicks from presses.
constexpr mmask_t kMouseEvents = BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED;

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
    std::fflush(stdout);
    writeAll(1, kMetaSendsEscape);
    // The library keeps the modes it finds as the shell's, for every
    // hand-over: the shell's own, not the quiet ones of the start.
    releaseQuietInput();
    if (!newterm(nullptr, stdout, stdin)) {
        writeAll(1, kMetaBack);
        std::fputs(unavailableMessage().c_str(), stderr);
        std::exit(1);
    }
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // The keypad's mode, so that the keys send what the description names;
    // the terminal is read by the keyboard itself, never by the library.
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    // No look for typed keys in every refresh (two polls of the terminal a
    // presentation): a presentation is one write and short, and the keys
    // are read at the next poll all the same.
    typeahead(-1);
    set_escdelay(25); // ncurses waits a whole second for a lone Esc by default
    alternateScreen_ = capabilityPresent("smcup") && !underGnuScreen();
    if (!alternateScreen_) {
        normalCleared_ = false; // our screen is drawn on the normal one
    }

    ColourDepth depth = ColourDepth::None;
    if (!mono && has_colors() && start_color() == OK) {
        // The cells around the screen in the terminal's own colours; every
        // cell of the screen has a pair of its own. It also makes the reset
        // that ends each refresh ten bytes shorter.
        use_default_colors();
        if (COLORS >= 16 && COLOR_PAIRS > pairsNeeded(ColourDepth::Sixteen)) {
            depth = ColourDepth::Sixteen;
        } else if (COLORS >= 8 && COLOR_PAIRS >= pairsNeeded(ColourDepth::Eight)) {
            depth = ColourDepth::Eight;
        }
        const int pairs = std::min(pairsNeeded(depth), COLOR_PAIRS - 1);
        for (short pair = 1; pair <= pairs; ++pair) {
            short foreground = 0;
            short background = 0;
            pairColours(depth, pair, foreground, background);
            init_pair(pair, foreground, background);
        }
    }
    surface_.setUp(depth, utf8_);

    batchScreenOutput();

    mode_ = Mode::Shown;
    presenter_.repaintNext();
    presenter_.forgetCursor();
    signals::setRestore(leaveScreenBytes(!alternateScreen_), shellModes_);
    signals::setScreenTaken(true);
    if (!activeTerminal) {
        static bool registered = false;
        if (!registered) {
            std::atexit(restoreAtExit);
            registered = true;
        }
    }
    activeTerminal = this;
}

void Terminal::batchScreenOutput() {
    // Until its screen has once been left and re-entered, ncurses writes its
    // output at every cursor movement: four or five writes for the clock's
    // second, each a wake-up of the terminal. Leaving and re-entering before
    // anything is drawn makes a refresh one write.
    def_prog_mode();
    endwin();
    doupdate();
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
    // mode), the program's modes come back and the refresh after a full
    // clear sends everything anew.
    const bool commandRan = mode_ != Mode::HandedAhead;
    restoreFileFlags();
    settleOutput(); // the command's last output apart from the switch
    writeAll(1, scrubBytes() + kMetaSendsEscape);
    reset_prog_mode();
    if (commandRan) {
        flushinp(); // keys typed for the command that it did not read
        ++inputFlushes_;
    }
    // Without an alternate screen the next presentation draws on the normal
    // screen, taken back from a hand-over or not.
    if (commandRan || !alternateScreen_) {
        normalCleared_ = false;
    }
    signals::setScreenTaken(true);
    if (mouseWanted_) {
        applyMouse(true);
    }
    clearok(curscr, TRUE);
    mode_ = Mode::Shown;
    presenter_.repaintNext();
    presenter_.forgetCursor();
}

void Terminal::retakeFromCommand() {
    enter();
    // Since the hand-over the terminal library takes the cursor for visible,
    // whatever the command did to it: hidden now, so that leaving shows it.
    curs_set(0);
}

void Terminal::leave() {
    curs_set(1);
    applyMouse(false); // a command and the shell get the terminal without mouse reports
    def_prog_mode();
    signals::setScreenTaken(false);
    endwin();
    std::fflush(stdout);
    writeAll(1, kMetaBack);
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
    mouseinterval(0);
    mousemask(on ? kMouseEvents : 0, nullptr);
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
    // The terminal library has no handler of its own for the signal.
    winsize size{};
    if (::ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resizeterm(size.ws_row, size.ws_col);
    }
    presenter_.repaintNext();
    if (mode_ == Mode::Shown && presenter_.lastVideo()) {
        presenter_.present(*presenter_.lastVideo());
    }
}

void Terminal::repaintAll() {
    presenter_.repaintNext();
    if (mode_ == Mode::Shown && presenter_.lastVideo()) {
        clearok(curscr, TRUE);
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
    std::fflush(stdout);
    writeAll(1, clearing());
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

std::string Terminal::clearing() const {
    // Without an alternate screen the normal screen shows ours: blanked
    // first, so that no copy of it in our colours scrolls into the
    // scrollback.
    return (mode_ != Mode::Closed && !alternateScreen_ ? clearBytes() : std::string()) +
           clearingBytes();
}

void Terminal::prepareHandOver() {
    if (mode_ != Mode::Shown || signals::terminalLost() || !::isatty(1)) {
        return;
    }
    termios keys{};
    ::tcgetattr(1, &keys);
    leave();
    settleOutput();
    writeClearing();
    // Until the command starts, a key is the scheduler's, read as before:
    // not echoed on the cleared terminal, and kept if it takes the screen
    // back. A crash meanwhile still puts the shell's modes back.
    ::tcgetattr(1, &handOverModes_);
    ::tcsetattr(1, TCSANOW, &keys);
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
        beep();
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
    std::fflush(stdout);
    writeAll(1, scrubBytes());
}

void Terminal::close(const platform::Video& video) {
    if (mode_ == Mode::Closed) {
        if (!signals::terminalLost()) {
            releaseQuietInput(); // ended before the open
        }
        return;
    }
    if (!signals::terminalLost()) {
        // A hung-up terminal takes nothing more; writing would only fail.
        if (mode_ != Mode::Shown) {
            // A command had the terminal last (an end asked while it ran):
            // taken once more, so that leaving puts back what was found at
            // the start, whatever the command changed.
            retakeFromCommand();
        }
        const bool shown = mode_ == Mode::Shown;
        if (shown) {
            if (alternateScreen_) {
                present(video); // what the screen holds now, e.g. a fatal stop's message
            }
            leave();
        }
        // Whatever a command left after the last presentation goes too.
        handBack();
        std::fflush(stdout);
        if (!alternateScreen_) {
            // Our screen is the shell's: blank in the terminal's own colours,
            // the prompt at the top, below the text the screen holds.
            writeAll(1, clearBytes() + Presenter::screenText(video, utf8_));
        } else if (shown) {
            // The alternate screen took the screen's text away with it.
            writeAll(1, Presenter::screenText(video, utf8_));
        }
    }
    mode_ = Mode::Closed;
    if (activeTerminal == this) {
        activeTerminal = nullptr;
    }
}

} // namespace qv::posix
