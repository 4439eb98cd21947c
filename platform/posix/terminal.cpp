#include "platform/posix/terminal.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
// term.h names its capabilities as macros; these collide with ours.
#undef bell
#undef lines
#undef columns

#include "platform/posix/code_page.h"
#include "platform/posix/signals.h"

namespace qv::posix {

namespace {

constexpr int kRows = platform::kScreenRows;
constexpr int kColumns = platform::kScreenColumns;

Terminal* activeTerminal = nullptr;

// An exit that did not pass through close still gives the terminal back.
void restoreAtExit() {
    if (activeTerminal) {
        activeTerminal->restoreModes();
    }
}

bool capabilityPresent(const char* name) {
    char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
}

// The terminal's description before curses starts: whether it can address
// the cursor at all, and how many colours it has (-1 when unusable). The
// description stays loaded: the first clearing comes before curses starts.
int probedColours() {
    static int colours = -2;
    if (colours != -2) {
        return colours;
    }
    colours = -1;
    int error = 0;
    if (!::isatty(1) || setupterm(nullptr, 1, &error) != OK) {
        return colours;
    }
    if (capabilityPresent("cup")) {
        colours = std::max(tigetnum("colors"), 0);
    }
    return colours;
}

chtype lineCharacter(LineGlyph line) {
    switch (line) {
    case LineGlyph::UpperLeft:
        return ACS_ULCORNER;
    case LineGlyph::UpperRight:
        return ACS_URCORNER;
    case LineGlyph::LowerLeft:
        return ACS_LLCORNER;
    case LineGlyph::LowerRight:
        return ACS_LRCORNER;
    case LineGlyph::Horizontal:
        return ACS_HLINE;
    case LineGlyph::Vertical:
        return ACS_VLINE;
    case LineGlyph::TeeRight:
        return ACS_LTEE;
    case LineGlyph::TeeLeft:
        return ACS_RTEE;
    case LineGlyph::TeeDown:
        return ACS_TTEE;
    case LineGlyph::TeeUp:
        return ACS_BTEE;
    case LineGlyph::Cross:
        return ACS_PLUS;
    case LineGlyph::Shade:
        return ACS_CKBOARD;
    case LineGlyph::Block:
        return ACS_BLOCK;
    case LineGlyph::Degree:
        return ACS_DEGREE;
    case LineGlyph::PlusMinus:
        return ACS_PLMINUS;
    case LineGlyph::Bullet:
        return ACS_BULLET;
    case LineGlyph::Diamond:
        return ACS_DIAMOND;
    case LineGlyph::LessEqual:
        return ACS_LEQUAL;
    case LineGlyph::GreaterEqual:
        return ACS_GEQUAL;
    case LineGlyph::Pi:
        return ACS_PI;
    case LineGlyph::Sterling:
        return ACS_STERLING;
    case LineGlyph::ArrowLeft:
        return ACS_LARROW;
    case LineGlyph::ArrowRight:
        return ACS_RARROW;
    case LineGlyph::ArrowUp:
        return ACS_UARROW;
    case LineGlyph::ArrowDown:
        return ACS_DARROW;
    case LineGlyph::None:
        break;
    }
    return 0;
}

std::string capability(const char* name) {
    return capabilityPresent(name) ? std::string(tigetstr(name)) : std::string();
}

// Alt as Esc before the key while the screen is shown (a stock xterm sends
// Alt-x as an 8-bit meta character); saved first and put back on leaving.
constexpr const char* kMetaSendsEscape = "\033[?1036s\033[?1036h";
constexpr const char* kMetaBack = "\033[?1036r";

// What a command may have left that would spoil the screen or the shell:
// attributes, the line-drawing set in G0 or shifted in, mouse reporting,
// autowrap off.
std::string scrubBytes() {
    std::string bytes = capabilityPresent("sgr0") ? capability("sgr0") : "\033[m";
    bytes += "\033(B\017";
    for (const char* mode : {"9", "1000", "1001", "1002", "1003", "1005", "1006", "1015"}) {
        bytes += std::string("\033[?") + mode + "l";
    }
    bytes += capabilityPresent("smam") ? capability("smam") : "\033[?7h";
    return bytes;
}

// What endwin would send, precomputed for a handler that may only write:
// plain attributes, the cursor, the keypad's normal mode, the normal screen;
// then the meta keys and what a command may have left, as on every end.
std::string leaveScreenBytes() {
    return capability("sgr0") + capability("cnorm") + capability("rmkx") + capability("rmcup") +
           kMetaBack + scrubBytes();
}

std::string* collected = nullptr;
int collect(int c) {
    collected->push_back(static_cast<char>(c));
    return c;
}

// A capability with its parameters and padding, as bytes.
std::string formatted(const char* text) {
    std::string bytes;
    collected = &bytes;
    tputs(text, 1, collect);
    collected = nullptr;
    return bytes;
}

// The clearing: from the last row, as many line feeds as the terminal has
// rows scroll everything shown into the scrollback; then the cursor home.
std::string clearingBytes() {
    if (cur_term == nullptr || !capabilityPresent("cup")) {
        return {};
    }
    int rows = 0;
    winsize size{};
    if (::ioctl(1, TIOCGWINSZ, &size) == 0) {
        rows = size.ws_row;
    }
    if (rows <= 0) {
        rows = std::max(tigetnum("lines"), 1);
    }
    char* address = tigetstr("cup");
    std::string bytes = formatted(tiparm(address, rows - 1, 0));
    bytes.append(static_cast<std::size_t>(rows), '\n');
    bytes +=
        capabilityPresent("home") ? formatted(tigetstr("home")) : formatted(tiparm(address, 0, 0));
    return bytes;
}

// Lets the terminal take in what was sent before the next write: xterm drops
// lines of its scrollback when a switch of the alternate screen and
// scrolling reach it in one read.
void settleOutput() {
    std::fflush(stdout);
    ::tcdrain(1);
    const timespec pause{0, 2 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
}

// A press of the left button and the wheel's notches, each at once: no
// wait to tell clicks from presses.
constexpr mmask_t kMouseEvents = BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED;

void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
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
    if (open_) {
        return;
    }
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C"); // numbers in texts stay as the core writes them
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    const bool mono = monochrome();
    ::tcgetattr(1, &shellModes_);
    inputFlags_ = ::fcntl(0, F_GETFL);
    outputFlags_ = ::fcntl(1, F_GETFL);

    std::fflush(stdout);
    writeAll(1, kMetaSendsEscape);
    if (!newterm(nullptr, stdout, stdin)) {
        writeAll(1, kMetaBack);
        std::fputs(unavailableMessage().c_str(), stderr);
        std::exit(1);
    }
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(25); // ncurses waits a whole second for a lone Esc by default
    alternateScreen_ = capabilityPresent("smcup");

    depth_ = ColourDepth::None;
    if (!mono && has_colors() && start_color() == OK) {
        // The cells around the screen in the terminal's own colours; every
        // cell of the screen has a pair of its own. It also makes the reset
        // that ends each refresh ten bytes shorter.
        use_default_colors();
        if (COLORS >= 16 && COLOR_PAIRS > pairsNeeded(ColourDepth::Sixteen)) {
            depth_ = ColourDepth::Sixteen;
        } else if (COLORS >= 8 && COLOR_PAIRS >= pairsNeeded(ColourDepth::Eight)) {
            depth_ = ColourDepth::Eight;
        }
        const int pairs = std::min(pairsNeeded(depth_), COLOR_PAIRS - 1);
        for (short pair = 1; pair <= pairs; ++pair) {
            short foreground = 0;
            short background = 0;
            pairColours(depth_, pair, foreground, background);
            init_pair(pair, foreground, background);
        }
    }

    batchScreenOutput();

    open_ = true;
    entered_ = true;
    repaint_ = true;
    cursorShown_ = -1;
    signals::setRestore(leaveScreenBytes(), shellModes_);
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
    const bool commandRan = !handOverReady_;
    handOverReady_ = false;
    restoreFileFlags();
    settleOutput(); // the command's last output apart from the switch
    writeAll(1, scrubBytes() + kMetaSendsEscape);
    reset_prog_mode();
    if (commandRan) {
        flushinp(); // keys typed for the command that it did not read
        normalCleared_ = false;
    }
    signals::setScreenTaken(true);
    if (mouseWanted_) {
        applyMouse(true);
    }
    clearok(curscr, TRUE);
    entered_ = true;
    repaint_ = true;
    cursorShown_ = -1;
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
    entered_ = false;
    cursorShown_ = -1;
}

void Terminal::retake() {
    if (!open_ || entered_ || signals::terminalLost()) {
        return;
    }
    if (handOverReady_) {
        // Handed over ahead of a command: it stands until a key comes.
        pollfd input{0, POLLIN, 0};
        if (::poll(&input, 1, 0) <= 0) {
            return;
        }
    }
    enter();
}

void Terminal::reportMouse(bool on) {
    mouseWanted_ = on;
    if (open_ && entered_) {
        applyMouse(on);
    }
}

void Terminal::applyMouse(bool on) {
    mouseinterval(0);
    mousemask(on ? kMouseEvents : 0, nullptr);
}

void Terminal::drawCell(int y, int x, uint8_t character, uint8_t attribute) {
    const CellStyle style = cellStyle(attribute, depth_);
    attr_t attributes = A_NORMAL;
    if (style.bold) {
        attributes |= A_BOLD;
    }
    if (style.reverse) {
        attributes |= A_REVERSE;
    }
    if (style.blink) {
        attributes |= A_BLINK;
    }
    const short pair = style.pair < COLOR_PAIRS ? style.pair : 0;
    if (utf8_) {
        wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(character)), L'\0'};
        cchar_t cell;
        setcchar(&cell, text, attributes, pair, nullptr);
        mvadd_wch(y, x, &cell);
        return;
    }
    const NarrowGlyph glyph = cp437Narrow(character);
    chtype shown = static_cast<unsigned char>(glyph.ascii);
    if (glyph.line != LineGlyph::None) {
        shown = lineCharacter(glyph.line);
    }
    mvaddch(y, x, shown | attributes | COLOR_PAIR(pair));
}

int Terminal::terminalRow(int row) const {
    switch (fit_) {
    case Fit::Whole:
        return originRow_ + row;
    case Fit::WithoutRow23:
        // Row 23 is a plain background row; the banner and the elapsed time
        // on row 24 matter more.
        return row < kRows - 2 ? row : row == kRows - 1 ? kRows - 2 : -1;
    case Fit::TooSmall:
        break;
    }
    return -1;
}

void Terminal::drawSizeNotice() {
    const wchar_t* notice = utf8_ ? L"qvtakt needs a terminal of at least 80 \u00d7 24"
                                  : L"qvtakt needs a terminal of at least 80 x 24";
    mvaddnwstr(0, 0, notice, COLS);
}

void Terminal::serviceSignals() {
    if (signals::takeStopRequest()) {
        suspend();
        signals::stopProcess();
        signals::takeContinued(); // this continue is the one we waited for
        return;                   // re-entered below, with a full repaint
    }
    if (signals::takeContinued() && entered_) {
        // Stopped from outside, where no handler could leave the terminal:
        // the shell had it meanwhile. Leave and retake it in order.
        suspend();
    }
}

void Terminal::present(const platform::Video& video) {
    if (!open_ || signals::terminalLost()) {
        return;
    }
    serviceSignals();
    lastVideo_ = &video;
    if (handOverReady_ && std::memcmp(video.memory(), shown_.data(), shown_.size()) == 0) {
        return; // nothing new to show: the hand-over stands
    }
    if (!entered_) {
        enter();
    }
    Fit fit = Fit::TooSmall;
    if (COLS >= kColumns && LINES >= kRows) {
        fit = Fit::Whole;
    } else if (COLS >= kColumns && LINES == kRows - 1) {
        fit = Fit::WithoutRow23;
    }
    const int originRow = fit == Fit::Whole ? (LINES - kRows) / 2 : 0;
    const int originColumn = std::max(0, (COLS - kColumns) / 2);
    if (fit != fit_ || originRow != originRow_ || originColumn != originColumn_) {
        fit_ = fit;
        originRow_ = originRow;
        originColumn_ = originColumn;
        repaint_ = true;
    }
    if (repaint_) {
        attrset(A_NORMAL);
        erase();
    }
    if (fit_ == Fit::TooSmall) {
        if (repaint_) {
            drawSizeNotice();
        }
        repaint_ = false;
        if (cursorShown_ != 0) {
            curs_set(0);
            cursorShown_ = 0;
        }
        refresh();
        return;
    }
    const uint8_t* memory = video.memory();
    for (int row = 0; row < kRows; ++row) {
        const int y = terminalRow(row);
        if (y < 0) {
            continue;
        }
        for (int column = 0; column < kColumns; ++column) {
            const int at = (row * kColumns + column) * 2;
            if (repaint_ || memory[at] != shown_[at] || memory[at + 1] != shown_[at + 1]) {
                drawCell(y, originColumn_ + column, memory[at], memory[at + 1]);
                shown_[at] = memory[at];
                shown_[at + 1] = memory[at + 1];
            }
        }
    }
    repaint_ = false;

    const int cursorRow = video.cursorRow();
    const int cursorColumn = video.cursorColumn();
    const bool visible = !video.cursorHidden() && cursorRow >= 0 && cursorRow < kRows &&
                         terminalRow(cursorRow) >= 0 && cursorColumn >= 0 &&
                         cursorColumn < kColumns;
    if (static_cast<int>(visible) != cursorShown_) {
        curs_set(visible ? 1 : 0);
        cursorShown_ = visible;
    }
    if (visible) {
        move(terminalRow(cursorRow), originColumn_ + cursorColumn);
    }
    refresh();
}

void Terminal::handleResize() {
    repaint_ = true;
    if (open_ && entered_ && lastVideo_) {
        present(*lastVideo_);
    }
}

void Terminal::repaintAll() {
    repaint_ = true;
    if (open_ && entered_ && lastVideo_) {
        clearok(curscr, TRUE);
        present(*lastVideo_);
    }
}

void Terminal::suspend() {
    if (handOverReady_) {
        handOverReady_ = false;
        signals::setScreenTaken(false);
        ::tcsetattr(1, TCSANOW, &handOverModes_);
    } else if (!open_ || !entered_) {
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
    repaint_ = true;
}

void Terminal::clearScreen(platform::Video& video) {
    video.blank();
    repaint_ = true;
    if (signals::terminalLost() || !::isatty(1)) {
        return;
    }
    if (handOverReady_) {
        return; // cleared just before, and nothing written since
    }
    if (open_ && entered_) {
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
    writeAll(1, clearingBytes());
    settleOutput();
    normalCleared_ = true;
}

void Terminal::prepareHandOver() {
    if (!open_ || !entered_ || signals::terminalLost() || !::isatty(1)) {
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
    handOverReady_ = true;
    repaint_ = true;
}

void Terminal::cancelHandOver() {
    if (handOverReady_ && !signals::terminalLost()) {
        enter();
    }
}

void Terminal::bell() {
    if (signals::terminalLost()) {
        return;
    }
    if (open_ && entered_) {
        beep();
        return;
    }
    writeAll(2, "\a");
}

void Terminal::restoreModes() {
    if (signals::terminalLost()) {
        open_ = entered_ = false;
        return;
    }
    if (open_ && lastVideo_) {
        close(*lastVideo_);
    } else if (open_) {
        if (entered_) {
            leave();
        }
        handBack();
    }
    open_ = false;
    entered_ = false;
}

void Terminal::handBack() {
    restoreFileFlags();
    ::tcsetattr(1, TCSADRAIN, &shellModes_);
    std::fflush(stdout);
    writeAll(1, scrubBytes());
}

void Terminal::close(const platform::Video& video) {
    if (!open_) {
        return;
    }
    if (signals::terminalLost()) {
        // A hung-up terminal takes nothing more; writing would only fail.
        entered_ = false;
    } else {
        if (!entered_) {
            // A command had the terminal last (an end asked while it ran):
            // taken once more, so that leaving puts back what was found at
            // the start, whatever the command changed.
            retakeFromCommand();
        }
        const bool shown = entered_;
        if (shown) {
            present(video); // what the screen holds now, e.g. a fatal stop's message
            leave();
        }
        // Whatever a command left after the last presentation goes too.
        handBack();
        // The alternate screen took the screen's text away with it.
        if (shown && alternateScreen_) {
            writeScreenText(video);
        }
    }
    open_ = false;
    if (activeTerminal == this) {
        activeTerminal = nullptr;
    }
}

void Terminal::writeScreenText(const platform::Video& video) {
    std::string text;
    std::size_t kept = 0; // the text up to its last non-empty row
    for (int row = 0; row < kRows; ++row) {
        int end = kColumns;
        while (end > 0 && (video.charAt(row, end - 1) == ' ' || video.charAt(row, end - 1) == 0)) {
            --end;
        }
        for (int column = 0; column < end; ++column) {
            const uint8_t c = video.charAt(row, column);
            appendTerminalChar(text, c, utf8_);
        }
        text += '\n';
        if (end > 0) {
            kept = text.size();
        }
    }
    text.resize(kept);
    std::fflush(stdout);
    writeAll(1, text);
}

} // namespace qv::posix
