#include "platform/posix/presenter.h"

#include <algorithm>
#include <cstring>

#include "platform/posix/code_page.h"
#include "platform/posix/curses_api.h"
#include "platform/posix/line_glyphs.h"

namespace qv::posix {

namespace {

constexpr int kRows = platform::kScreenRows;
constexpr int kColumns = platform::kScreenColumns;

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
    lastVideo_ = &video;
    const Placement placement = Placement::forSize(surface_.lines(), surface_.columns());
    if (!(placement == placement_)) {
        placement_ = placement;
        repaint_ = true;
    }
    bool drawn = false;
    if (repaint_) {
        surface_.clear();
        drawn = true;
    }
    if (placement_.fit == Placement::Fit::TooSmall) {
        if (repaint_) {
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
    for (int row = 0; row < kRows; ++row) {
        const int y = placement_.terminalRow(row);
        if (y < 0) {
            continue;
        }
        for (int column = 0; column < kColumns; ++column) {
            const int at = (row * kColumns + column) * 2;
            if (repaint_ || memory[at] != shown_[at] || memory[at + 1] != shown_[at + 1]) {
                surface_.cell(y, placement_.terminalColumn(column), memory[at], memory[at + 1]);
                shown_[at] = memory[at];
                shown_[at + 1] = memory[at + 1];
                drawn = true;
            }
        }
    }
    repaint_ = false;
    placeCursor(video, drawn);
}

void Presenter::placeCursor(const platform::Video& video, bool drawn) {
    const int y = placement_.terminalRow(video.cursorRow());
    const int column = video.cursorColumn();
    const bool visible = !video.cursorHidden() && y >= 0 && column >= 0 && column < kColumns;
    if (static_cast<int>(visible) != cursorShown_) {
        surface_.showCursor(visible);
        cursorShown_ = visible;
        drawn = true;
    }
    const int x = placement_.terminalColumn(column);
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
    attrset(A_NORMAL);
    erase();
}

void CursesSurface::cell(int y, int x, uint8_t character, uint8_t attribute) {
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
    mvaddnstr(y, x, text.c_str(), -1);
}

void CursesSurface::showCursor(bool visible) {
    curs_set(visible ? 1 : 0);
}

void CursesSurface::moveCursor(int y, int x) {
    move(y, x);
}

void CursesSurface::send() {
    refresh();
}

} // namespace qv::posix
