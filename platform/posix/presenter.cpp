// The presenter: which cells of video memory the terminal must be sent, and
// where on it they stand. It knows no terminal bytes; the surface does.
#include "platform/posix/presenter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/posix/code_page.h"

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
    if (placement_.fit == Placement::Fit::TooSmall) {
        presentNotice();
        return;
    }
    collectChanges(video, sameVideo);
    Frame frame;
    frame.erase = std::exchange(repaint_, false);
    frame.cells = changes_.data();
    frame.count = changes_.size();
    const int y = placement_.terminalRow(video.cursorRow());
    const int column = video.cursorColumn();
    const bool visible = !video.cursorHidden() && y >= 0 && column >= 0 && column < kColumns;
    const int x = placement_.terminalColumn(column);
    if (static_cast<int>(visible) != cursorShown_) {
        frame.showCursor = visible;
        cursorShown_ = visible;
    }
    frame.cursorVisible = visible;
    frame.cursorY = y;
    frame.cursorX = x;
    const bool moved = visible && (y != cursorY_ || x != cursorX_);
    if (!frame.erase && frame.count == 0 && frame.showCursor < 0 && !moved) {
        return; // the terminal shows it all already: nothing is written
    }
    if (visible) {
        cursorY_ = y;
        cursorX_ = x;
    }
    surface_.present(frame);
}

void Presenter::presentNotice() {
    Frame frame;
    if (std::exchange(repaint_, false)) {
        frame.erase = true;
        notice_ = sizeNotice(surface_.columns(), surface_.utf8());
        frame.notice = &notice_;
    }
    if (cursorShown_ != 0) {
        frame.showCursor = 0;
        cursorShown_ = 0;
    }
    if (frame.erase || frame.showCursor >= 0) {
        surface_.present(frame);
    }
}

void Presenter::collectChanges(const platform::Video& video, bool sameVideo) {
    const bool all = repaint_;
    changes_.clear();
    constexpr std::size_t kRowBytes = kColumns * 2;
    for (int row = 0; row < kRows; ++row) {
        const int y = placement_.terminalRow(row);
        const uint32_t version = video.rowVersion(row);
        const bool written =
            std::exchange(seenVersions_[static_cast<std::size_t>(row)], version) != version ||
            !sameVideo;
        if (y < 0 || (!all && !written)) {
            continue; // most rows stand as they were shown
        }
        const uint8_t* now = video.memory() + static_cast<std::size_t>(row) * kRowBytes;
        uint8_t* shown = shown_.data() + static_cast<std::size_t>(row) * kRowBytes;
        // Eight cells at a time where they stand as shown: a row that changed
        // keeps most of its cells, a scrolled list's as well.
        constexpr int kStretch = 8;
        static_assert(kColumns % kStretch == 0);
        for (int start = 0; start < kColumns; start += kStretch) {
            if (!all && std::memcmp(now + start * 2, shown + start * 2, kStretch * 2) == 0) {
                continue;
            }
            for (int column = start; column < start + kStretch; ++column) {
                const uint8_t character = now[column * 2];
                const uint8_t attribute = now[column * 2 + 1];
                if (all || character != shown[column * 2] || attribute != shown[column * 2 + 1]) {
                    changes_.push_back({y, placement_.terminalColumn(column), character, attribute});
                    shown[column * 2] = character;
                    shown[column * 2 + 1] = attribute;
                }
            }
        }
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

} // namespace qv::posix
