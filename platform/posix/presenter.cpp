#include "platform/posix/presenter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/posix/code_page.h"
#include "platform/posix/curses_api.h"
#include "platform/posix/line_glyphs.h"
#include "platform/posix/terminal_strings.h"

namespace qv::posix {

namespace {

constexpr int kRows = platform::kScreenRows;
constexpr int kColumns = platform::kScreenColumns;
// Beyond two rows of cells the terminal library's refresh, which clears
// lines and skips what stands, sends fewer bytes than the cells one by one.
constexpr std::size_t kMostCellsSentAlone = 2 * kColumns;

// Characters, not bytes: every character of the notice is one column wide.
int width(const std::string& text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

} // namespace

Placement Placement::forSize(int lines, int columns) {
    Placement placement;
    if (columns >= kColumns && lines >= kRows) {
        placement.fit = Fit::Whole;
        placement.originRow = (lines - kRows) / 2;
    } else if (columns >= kColumns && lines == kRows - 1) {
        placement.fit = Fit::WithoutRow23;
    } else {
        placement.fit = Fit::TooSmall;
    }
    placement.originColumn = std::max(0, (columns - kColumns) / 2);
    return placement;
}

int Placement::terminalRow(int row) const {
    if (row < 0 || row >= kRows) {
        return -1;
    }
    switch (fit) {
    case Fit::Whole:
        return originRow + row;
    case Fit::WithoutRow23:
        return row < kRows - 2 ? row : row == kRows - 1 ? kRows - 2 : -1;
    case Fit::TooSmall:
        break;
    }
    return -1;
}

int Placement::videoRow(int y) const {
    for (int row = 0; row < kRows; ++row) {
        if (terminalRow(row) == y && y >= 0) {
            return row;
        }
    }
    return -1;
}

int Placement::videoColumn(int x) const {
    const int column = x - originColumn;
    return fit != Fit::TooSmall && column >= 0 && column < kColumns ? column : -1;
}

std::vector<std::string> sizeNotice(int columns, bool utf8) {
    // The size needed stays in one piece, whatever the width.
    const std::string size = utf8 ? "80 \u00d7 24" : "80 x 24";
    const std::vector<std::string> words = {"qvtakt", "needs", "a",     "terminal",
                                            "of",     "at",    "least", size};
    std::vector<std::string> rows(1);
    for (const std::string& word : words) {
        std::string& row = rows.back();
        if (row.empty()) {
            row = word;
        } else if (width(row) + 1 + width(word) <= columns) {
            row += ' ' + word;
        } else {
            rows.push_back(word);
        }
    }
    return rows;
}

bool Presenter::showing(const platform::Video& video) const {
    return std::memcmp(video.memory(), shown_.data(), shown_.size()) == 0;
}

void Presenter::present(const platform::Video& video) {
    // Another video memory's versions say nothing of this one's rows.
    const bool sameVideo = lastVideo_ == &video;
    lastVideo_ = &video;
    const Placement placement = Placement::forSize(surface_.lines(), surface_.columns());
    if (!(placement == placement_)) {
        placement_ = placement;
        repaint_ = true;
    }
    bool drawn = false;
    if (placement_.fit == Placement::Fit::TooSmall) {
        if (repaint_) {
            surface_.clear();
            drawn = true;
            const std::vector<std::string> notice = sizeNotice(surface_.columns(), surface_.utf8());
            for (std::size_t row = 0; row < notice.size(); ++row) {
                surface_.text(static_cast<int>(row), 0, notice[row]);
            }
        }
        repaint_ = false;
        if (cursorShown_ != 0) {
            surface_.showCursor(false);
            cursorShown_ = 0;
            drawn = true;
        }
        if (drawn) {
            surface_.send();
        }
        return;
    }
    const uint8_t* memory = video.memory();
    changes_.clear();
    constexpr std::size_t kRowBytes = kColumns * 2;
    for (int row = 0; row < kRows; ++row) {
        const int y = placement_.terminalRow(row);
        const std::size_t rowAt = static_cast<std::size_t>(row) * kRowBytes;
        const uint32_t version = video.rowVersion(row);
        const bool written =
            std::exchange(seenVersions_[static_cast<std::size_t>(row)], version) != version ||
            !sameVideo;
        if (y < 0 || (!repaint_ && !written)) {
            continue; // most rows stand as they were shown
        }
        // Four cells at a time: a row written holds a few changed cells, if any.
        constexpr int kCellsAWord = sizeof(uint64_t) / 2;
        static_assert(kColumns % kCellsAWord == 0);
        for (int first = 0; first < kColumns; first += kCellsAWord) {
            const std::size_t wordAt = rowAt + static_cast<std::size_t>(first) * 2;
            uint64_t now = 0;
            uint64_t was = 0;
            std::memcpy(&now, memory + wordAt, sizeof now);
            std::memcpy(&was, shown_.data() + wordAt, sizeof was);
            if (!repaint_ && now == was) {
                continue;
            }
            for (int column = first; column < first + kCellsAWord; ++column) {
                const std::size_t at = rowAt + static_cast<std::size_t>(column) * 2;
                if (repaint_ || memory[at] != shown_[at] || memory[at + 1] != shown_[at + 1]) {
                    changes_.push_back(
                        {y, placement_.terminalColumn(column), memory[at], memory[at + 1]});
                    shown_[at] = memory[at];
                    shown_[at + 1] = memory[at + 1];
                }
            }
        }
    }
    const bool repainted = repaint_;
    repaint_ = false;
    if (sendChanges(video, repainted)) {
        return;
    }
    if (repainted) {
        surface_.clear();
        drawn = true;
    }
    for (const CellChange& change : changes_) {
        surface_.cell(change.y, change.x, change.character, change.attribute);
        drawn = true;
    }
    placeCursor(video, drawn);
}

Presenter::CursorPlace Presenter::cursorPlace(const platform::Video& video) const {
    const int y = placement_.terminalRow(video.cursorRow());
    const int column = video.cursorColumn();
    const bool visible = !video.cursorHidden() && y >= 0 && column >= 0 && column < kColumns;
    return {visible, y, placement_.terminalColumn(column)};
}

bool Presenter::sendChanges(const platform::Video& video, bool repainted) {
    // The few cells of an ordinary presentation (the clock's second), or
    // every cell of a repaint on a cleared terminal; the cursor's look stays
    // as it is, but a repaint sets it first.
    const CursorPlace place = cursorPlace(video);
    if (changes_.empty() || (!repainted && changes_.size() > kMostCellsSentAlone)) {
        return false;
    }
    if (static_cast<int>(place.visible) != cursorShown_) {
        if (!repainted) {
            return false;
        }
        surface_.showCursor(place.visible);
        cursorShown_ = place.visible;
    }
    if (!surface_.sendCells(changes_.data(), changes_.size(), place.visible, place.y, place.x,
                            repainted)) {
        return false;
    }
    if (place.visible) {
        cursorY_ = place.y;
        cursorX_ = place.x;
    }
    return true;
}

void Presenter::placeCursor(const platform::Video& video, bool drawn) {
    const CursorPlace place = cursorPlace(video);
    const int y = place.y;
    const bool visible = place.visible;
    if (static_cast<int>(visible) != cursorShown_) {
        surface_.showCursor(visible);
        cursorShown_ = visible;
        drawn = true;
    }
    const int x = place.x;
    // Drawing moved the terminal library's cursor: put back where it shows.
    if (visible && (drawn || y != cursorY_ || x != cursorX_)) {
        surface_.moveCursor(y, x);
        cursorY_ = y;
        cursorX_ = x;
        drawn = true;
    }
    if (drawn) {
        surface_.send();
    }
}

std::string Presenter::screenText(const platform::Video& video, bool utf8) {
    std::string text;
    std::size_t kept = 0; // the text up to its last non-empty row
    for (int row = 0; row < kRows; ++row) {
        int end = kColumns;
        while (end > 0 && (video.charAt(row, end - 1) == ' ' || video.charAt(row, end - 1) == 0)) {
            --end;
        }
        for (int column = 0; column < end; ++column) {
            appendTerminalChar(text, video.charAt(row, column), utf8);
        }
        text += '\n';
        if (end > 0) {
            kept = text.size();
        }
    }
    text.resize(kept);
    return text;
}

int CursesSurface::lines() const {
    return LINES;
}

int CursesSurface::columns() const {
    return COLS;
}

void CursesSurface::clear() {
    catchUp();
    attrset(A_NORMAL);
    erase();
}

void CursesSurface::cell(int y, int x, uint8_t character, uint8_t attribute) {
    catchUp();
    drawCell(y, x, character, attribute);
}

void CursesSurface::drawCell(int y, int x, uint8_t character, uint8_t attribute) {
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
        cchar_t shown;
        setcchar(&shown, text, attributes, pair, nullptr);
        mvadd_wch(y, x, &shown);
        return;
    }
    const NarrowGlyph glyph = cp437Narrow(character);
    chtype shown = static_cast<unsigned char>(glyph.ascii);
    if (glyph.line != LineGlyph::None) {
        shown = lineCharacter(glyph.line);
    }
    mvaddch(y, x, shown | attributes | COLOR_PAIR(pair));
}

void CursesSurface::text(int y, int x, const std::string& text) {
    catchUp();
    mvaddnstr(y, x, text.c_str(), -1);
}

void CursesSurface::showCursor(bool visible) {
    curs_set(visible ? 1 : 0);
}

void CursesSurface::moveCursor(int y, int x) {
    move(y, x);
}

void CursesSurface::send() {
    catchUp();
    refresh();
}

void CursesSurface::catchUp() {
    if (behind_.empty()) {
        return;
    }
    // The library's screens as the terminal shows them: the cells drawn and
    // handed on as a refresh would, then marked as shown, so that its next
    // refresh starts from the truth and sends none of them again.
    int y = 0;
    int x = 0;
    getyx(curscr, y, x);
    int drawY = 0; // where the drawing left its own cursor
    int drawX = 0;
    getyx(stdscr, drawY, drawX);
    for (const CellChange& change : behind_) {
        if (change.y < LINES && change.x < COLS) {
            drawCell(change.y, change.x, change.character, change.attribute);
        }
    }
    move(drawY, drawX);
    wnoutrefresh(stdscr);
    for (const CellChange& change : behind_) {
        if (change.y < LINES && change.x < COLS) {
            cchar_t shown;
            mvwin_wch(newscr, change.y, change.x, &shown);
            mvwadd_wch(curscr, change.y, change.x, &shown);
        }
        behindAt_[static_cast<std::size_t>(change.y) * behindColumns_ +
                  static_cast<std::size_t>(change.x)] = -1;
    }
    wmove(curscr, y, x);
    untouchwin(newscr);
    untouchwin(curscr);
    behind_.clear();
}

void CursesSurface::prepareCodes() {
    codesReady_ = false;
    addresses_.fill(MadeAddress());
    addressColumns_ = 0;
    const bool colours = depth_ != ColourDepth::None;
    // A terminal whose attributes take a cell of their own, or that lacks
    // what the cells need, is left to the terminal library.
    if (cur_term == nullptr || !capabilityPresent("cup") || !capabilityPresent("sgr0") ||
        tigetnum("xmc") > 0 ||
        (colours && (!capabilityPresent("setaf") || !capabilityPresent("setab")))) {
        return;
    }
    // Attributes the terminal cannot show with colours, as the library
    // leaves them out.
    const int noColourVideo = colours ? std::max(tigetnum("ncv"), 0) : 0;
    // ncv's bits: reverse 4, blink 8, bold 32.
    // Each capability looked up and each colour formatted once, not for
    // every one of the 256 attributes.
    const std::string bold = capability("bold");
    const std::string reverse = capability("rev");
    const std::string blink = capability("blink");
    std::array<std::string, 16> foregrounds;
    std::array<std::string, 16> backgrounds;
    const auto colour = [](std::array<std::string, 16>& made, const char* name, short number) {
        std::string& bytes = made[static_cast<std::size_t>(number & 0x0F)];
        if (bytes.empty()) {
            bytes = formatted(tiparm(tigetstr(name), number));
        }
        return bytes;
    };
    const auto mode = [&](bool on, const std::string& bytes, int bit, bool coloured) {
        return on && !(coloured && (noColourVideo & bit) != 0) ? bytes : std::string();
    };
    for (int attribute = 0; attribute < 256; ++attribute) {
        const CellStyle style = cellStyle(static_cast<uint8_t>(attribute), depth_);
        const short pair = style.pair < COLOR_PAIRS ? style.pair : 0;
        std::string& bytes = codes_.attribute[static_cast<std::size_t>(attribute)];
        bytes = mode(style.bold, bold, 32, pair > 0) + mode(style.reverse, reverse, 4, pair > 0) +
                mode(style.blink, blink, 8, pair > 0);
        codes_.coloursOnly[static_cast<std::size_t>(attribute)] = pair > 0 && bytes.empty();
        codes_.setsColours[static_cast<std::size_t>(attribute)] = pair > 0;
        if (pair > 0) {
            short foreground = 0;
            short background = 0;
            pairColours(depth_, pair, foreground, background);
            bytes += colour(foregrounds, "setaf", foreground);
            bytes += colour(backgrounds, "setab", background);
        }
    }
    // SGR 0 sets the terminal's own colours as well.
    const std::string plain = capability("sgr0");
    const bool plainColours = plain.find("\033[m") != std::string::npos ||
                              plain.find("\033[0m") != std::string::npos ||
                              plain.find("\033[0;") != std::string::npos;
    codes_.normal = plain + (colours && !plainColours ? capability("op") : std::string());
    codes_.forward.assign(static_cast<std::size_t>(std::max(COLS, 1)), std::string());
    for (std::size_t n = 1; n < codes_.forward.size(); ++n) {
        std::string bytes;
        if (n == 1 && capabilityPresent("cuf1")) {
            bytes = capability("cuf1");
        } else if (capabilityPresent("cuf")) {
            bytes = formatted(tiparm(tigetstr("cuf"), static_cast<int>(n)));
        }
        // A move that prints (a blank) would paint the cell it passes.
        if (!bytes.empty() && bytes[0] == '\033') {
            codes_.forward[n] = bytes;
        }
    }
    codes_.utf8 = utf8_;
    codes_.moveInAttributes = tigetflag("msgr") > 0;
    codes_.clear = capability("clear");
    codes_.lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    codes_.address = [this](int y, int x) -> const std::string& { return address(y, x); };
    codesReady_ = true;
}

const std::string& CursesSurface::address(int y, int x) {
    if (addressColumns_ != COLS) {
        addressColumns_ = COLS;
        addresses_.fill(MadeAddress());
    }
    const int place = y * COLS + x;
    MadeAddress& made = addresses_[static_cast<std::size_t>(place) % addresses_.size()];
    if (made.place != place) {
        made.place = place;
        made.bytes = formatted(tiparm(tigetstr("cup"), y, x));
    }
    return made.bytes;
}

bool CursesSurface::cellsFit(const CellChange* changes, std::size_t count) const {
    for (std::size_t i = 0; i < count; ++i) {
        if (needsLineSet(changes[i].character, utf8_) || changes[i].y >= LINES ||
            changes[i].x >= COLS) {
            return false;
        }
        // A glyph in the last cell scrolls a terminal that wraps at once:
        // the library knows how to fill it.
        if (codes_.lastCellScrolls && changes[i].y == LINES - 1 && changes[i].x == COLS - 1) {
            return false;
        }
    }
    return true;
}

bool CursesSurface::sendCells(const CellChange* changes, std::size_t count, bool cursorVisible,
                              int cursorY, int cursorX, bool clearFirst) {
    // Out of its mode (a command had the terminal) the library's next
    // refresh first takes the terminal back: the alternate screen, the keypad.
    if (!codesReady_ || isendwin() || (clearFirst && codes_.clear.empty()) ||
        !cellsFit(changes, count)) {
        return false;
    }
    if (clearFirst) {
        // The library's screens as the cleared terminal will be: blank,
        // nothing left to refresh (a key's read would otherwise send what
        // they held), the cursor where this leaves it; the cells follow as
        // below.
        const int endY = cursorVisible ? cursorY : 0;
        const int endX = cursorVisible ? cursorX : 0;
        if (endY < 0 || endX < 0 || endY >= LINES || endX >= COLS) {
            return false;
        }
        clearok(curscr, FALSE);
        for (WINDOW* screen : {stdscr, newscr, curscr}) {
            werase(screen);
            untouchwin(screen);
        }
        wmove(curscr, endY, endX);
        wmove(stdscr, endY, endX);
        wnoutrefresh(stdscr);
        behind_.clear();
        std::fill(behindAt_.begin(), behindAt_.end(), -1);
    }
    // Where the library left the terminal's cursor: it stays there, so that
    // the library's next moves start from where they believe.
    int y = 0;
    int x = 0;
    getyx(curscr, y, x);
    if ((cursorVisible && (cursorY != y || cursorX != x)) || y < 0 || x < 0 || y >= LINES ||
        x >= COLS) {
        return false;
    }
    // The library's screens are told only before it next draws (catchUp):
    // an ordinary presentation touches none of their memory. The cursor
    // stays where the library believes it.
    if (behindColumns_ != static_cast<std::size_t>(COLS) ||
        behindAt_.size() != static_cast<std::size_t>(LINES) * behindColumns_) {
        catchUp();
        behindColumns_ = static_cast<std::size_t>(COLS);
        behindAt_.assign(static_cast<std::size_t>(LINES) * behindColumns_, -1);
    }
    for (std::size_t i = 0; i < count; ++i) {
        int32_t& at = behindAt_[static_cast<std::size_t>(changes[i].y) * behindColumns_ +
                                static_cast<std::size_t>(changes[i].x)];
        if (at < 0) {
            at = static_cast<int32_t>(behind_.size());
            behind_.push_back(changes[i]);
        } else {
            behind_[static_cast<std::size_t>(at)] = changes[i];
        }
    }
    bytes_.clear();
    if (clearFirst) {
        // In the terminal's own colours, as the library clears; what stood
        // beyond the screen goes with it.
        bytes_ = codes_.normal + codes_.clear;
    }
    codes_.columns = COLS;
    appendCellBytes(bytes_, codes_, changes, count, y, x);
    writeAll(1, bytes_);
    return true;
}

} // namespace qv::posix
