// The one notice of the status line, and whether a run has written over it.
#include "screen/status_line.h"

#include "screen/screen_geometry.h"
#include "screen/text_screen.h"

namespace qv {

using geometry::kRunStatusLeft;
using geometry::kRunStatusRight;
using geometry::kStatusLeft;
using geometry::kStatusRow;
using geometry::kStatusWidth;

// Lays a notice over the status row and takes it off again by comparing wanted_ with displayed_;
// under_ holds the covered cells meanwhile. A run's own text ends the notice: the cells beside it
// are blanked, the saved ones dropped as out of date, and a different message still waiting is
// kept for the next show.
void StatusLine::runWroteStatus() {
    if (displayed_.empty()) {
        return;
    }
    platform::Video& video = platform_.video();
    for (int column = kStatusLeft; column < kStatusLeft + kStatusWidth; ++column) {
        if (column < kRunStatusLeft || column > kRunStatusRight) {
            video.putCell(kStatusRow, column, ' ', screen_.textAttribute());
        }
    }
    if (wanted_ == displayed_) {
        wanted_.clear();
    }
    displayed_.clear();
    under_.clear();
}

void StatusLine::show() {
    if (wanted_ == displayed_) {
        return;
    }
    platform::Video& video = platform_.video();
    // Saved when no notice is up yet; replacing one notice with another must not save the first as
    // if it were the run's text.
    if (displayed_.empty()) {
        under_.clear();
        for (int i = 0; i < kStatusWidth; ++i) {
            under_.push_back(video.charAt(kStatusRow, kStatusLeft + i));
            under_.push_back(video.attrAt(kStatusRow, kStatusLeft + i));
        }
    }
    if (wanted_.empty()) {
        for (int i = 0; i < kStatusWidth && !under_.empty(); ++i) {
            video.putCell(kStatusRow, kStatusLeft + i, under_[2 * i], under_[2 * i + 1]);
        }
        under_.clear();
    } else {
        // Padding to 41 cells wipes the tail of a longer notice before it; attribute 0 keeps the
        // current text attribute.
        screen_.writeAt(kStatusRow, kStatusLeft, TextScreen::padText(wanted_, kStatusWidth, ' '),
                        0);
    }
    displayed_ = wanted_;
}

} // namespace qv
