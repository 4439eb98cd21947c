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
// the cursor at all, and how many colours it has (-1 when unusable).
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
    del_curterm(cur_term);
    cur_term = nullptr;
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

// What endwin would send, precomputed for a handler that may only write:
// plain attributes, the cursor, the keypad's normal mode, the normal screen.
std::string leaveScreenBytes() {
    return capability("sgr0") + capability("cnorm") + capability("rmkx") + capability("rmcup");
}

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

    if (!newterm(nullptr, stdout, stdin)) {
        std::fputs("qvtakt: this terminal cannot show the screen (check TERM)\n", stderr);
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
    // screen, colours, the keypad's mode), the program's modes come back and
    // the refresh after a full clear sends everything anew.
    restoreFileFlags();
    reset_prog_mode();
    signals::setScreenTaken(true);
    clearok(curscr, TRUE);
    entered_ = true;
    repaint_ = true;
    cursorShown_ = -1;
}

void Terminal::drawCell(int row, int column, uint8_t character, uint8_t attribute) {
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
    const int y = originRow_ + row;
    const int x = originColumn_ + column;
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
    if (!entered_) {
        enter();
    }
    const int originRow = std::max(0, (LINES - kRows) / 2);
    const int originColumn = std::max(0, (COLS - kColumns) / 2);
    if (originRow != originRow_ || originColumn != originColumn_) {
        originRow_ = originRow;
        originColumn_ = originColumn;
        repaint_ = true;
    }
    if (repaint_) {
        attrset(A_NORMAL);
        erase();
    }
    const int rows = std::min(kRows, LINES - originRow_);
    const int columns = std::min(kColumns, COLS - originColumn_);
    const uint8_t* memory = video.memory();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int at = (row * kColumns + column) * 2;
            if (repaint_ || memory[at] != shown_[at] || memory[at + 1] != shown_[at + 1]) {
                drawCell(row, column, memory[at], memory[at + 1]);
                shown_[at] = memory[at];
                shown_[at + 1] = memory[at + 1];
            }
        }
    }
    repaint_ = false;

    const int cursorRow = video.cursorRow();
    const int cursorColumn = video.cursorColumn();
    const bool visible = !video.cursorHidden() && cursorRow >= 0 && cursorRow < rows &&
                         cursorColumn >= 0 && cursorColumn < columns;
    if (static_cast<int>(visible) != cursorShown_) {
        curs_set(visible ? 1 : 0);
        cursorShown_ = visible;
    }
    if (visible) {
        move(originRow_ + cursorRow, originColumn_ + cursorColumn);
    }
    refresh();
}

void Terminal::handleResize() {
    repaint_ = true;
    if (open_ && entered_ && lastVideo_) {
        present(*lastVideo_);
    }
}

void Terminal::suspend() {
    if (!open_ || !entered_) {
        return;
    }
    curs_set(1);
    def_prog_mode();
    signals::setScreenTaken(false);
    endwin();
    entered_ = false;
    cursorShown_ = -1;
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
    if (open_ && entered_ && lastVideo_) {
        close(*lastVideo_);
    } else if (open_ && entered_) {
        curs_set(1);
        signals::setScreenTaken(false);
        endwin();
        restoreFileFlags();
    }
    open_ = false;
    entered_ = false;
}

void Terminal::close(const platform::Video& video) {
    if (!open_) {
        return;
    }
    if (signals::terminalLost()) {
        // A hung-up terminal takes nothing more; writing would only fail.
        entered_ = false;
    }
    if (entered_) {
        present(video); // what the screen holds now, e.g. a fatal stop's message
        curs_set(1);
        signals::setScreenTaken(false);
        endwin();
        restoreFileFlags();
        entered_ = false;
        // The alternate screen took the screen's text away with it.
        if (alternateScreen_) {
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
