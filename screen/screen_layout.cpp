// The screen frame drawn once and the info values written into it.
#include "screen/screen_layout.h"

#include <algorithm>

#include "foundation/settings.h"
#include "foundation/text.h"
#include "foundation/time_text.h"
#include "screen/screen_geometry.h"
#include "screen/text_screen.h"

namespace qv {

namespace {

using geometry::kLabelColumn;
using geometry::kValueColumn;
// Paints the fixed text screen: a shaded background, three boxes, title row and banner, then the
// values in the info panel. setupScreen must come first, since it chooses the palette from which
// the drawing methods take their attributes; drawScreenFrame then lays down boxes and labels, and
// drawInfoValues writes beside them. history_ and nextRun_ keep the banner's state between calls,
// so switching the view can repaint the row without being told the next run again. The free
// functions at the end are text searches with which the panel recognises a blank value and cuts
// the script name at its dot.
constexpr std::size_t kLogNameWidth = 12; // may run over the frame and the shadow

// 30 blanks, 19 characters and 31 blanks make 80 cells, so the title colours the whole top row.
const std::string kTitle = std::string(30, ' ') + "QV TAKT Version 1.0" + std::string(31, ' ');

// Row 24: the next run from column 1, the key hint ending two columns
// before the elapsed time, which the live field writes from its column on.
using geometry::kBannerRow;
using geometry::kElapsedColumn;
constexpr int kNextColumn = 1;
// The literal is split because a hex escape takes in all hex digits that follow: unsplit, the "c"
// would become part of \x84.
constexpr char kNextWord[] = "N\x84"
                             "chste "; // code page 437
// What Tab and Esc do, over the task list and over the history; the two
// are as long, so the next run has the same room in both.
constexpr char kTaskListHint[] = "Tab Verlauf  Esc Ende";
constexpr char kHistoryHint[] = "Tab Liste  Esc zur\x81"
                                "ck"; // code page 437
constexpr std::size_t kHintLength = sizeof kTaskListHint - 1;
static_assert(sizeof kHistoryHint - 1 == kHintLength);
// 70 - 2 - 21 = 47: the hint fills columns 47 to 67, and 68 and 69 stay blank. The next run then
// has 47 - 2 - 1 = 44 cells, columns 1 to 44.
constexpr int kHintColumn = kElapsedColumn - 2 - static_cast<int>(kHintLength);
// The next run's text ends two blanks before the hint.
constexpr std::size_t kNextWidth = static_cast<std::size_t>(kHintColumn - 2 - kNextColumn);
static_assert(kNextWidth >= sizeof kNextWord - 1 + 6 + 20, "room for a command of 20 cells");

// Where a title stands on the task-list box's edge: centred over the window,
// an odd cell over to the right.
int titleColumn(const std::string& title) {
    const int width = geometry::kListWindow.width();
    // "[ Task Liste ]" has 14 characters: 3 + (41 - 14 + 1) / 2 = 17, with 14 cells free on its
    // left and 13 on its right.
    return geometry::kListWindow.left + (width - static_cast<int>(title.size()) + 1) / 2;
}

// Builds columns 0 to 69 of the row. The line stops short of the elapsed time, so redrawing the
// banner never wipes that field.
std::string bannerLine(const std::string& nextRun, const char* hint) {
    std::string line(static_cast<std::size_t>(kElapsedColumn), ' ');
    if (!nextRun.empty()) {
        const std::string text = (kNextWord + nextRun).substr(0, kNextWidth);
        line.replace(kNextColumn, text.size(), text);
    }
    line.replace(static_cast<std::size_t>(kHintColumn), kHintLength, hint);
    return line;
}

// The file name part of a log path: after the last backslash, else after
// the first colon.
std::string logFileName(const std::string& path) {
    // "C:\LOG\A.TXT" and "C:A.TXT" both give "A.TXT"; a path with neither separator is taken
    // whole. A path ending in a backslash gives an empty name.
    std::string name;
    const std::size_t separator = path.rfind('\\');
    if (separator != std::string::npos) {
        name = path.substr(separator + 1);
    } else {
        const std::size_t colon = path.find(':');
        name = colon == std::string::npos ? path : path.substr(colon + 1);
    }
    return name.substr(0, kLogNameWidth);
}

} // namespace

ScreenLayout::ScreenLayout(platform::Platform& platform, TextScreen& screen,
                           const Settings& settings)
    : platform_(platform), screen_(screen), settings_(settings) {}

void ScreenLayout::setupScreen() {
    // The palette comes before setTextAttribute below, which reads the panel attribute from it. A
    // colour setting other than 1 selects the monochrome palette.
    screen_.setPalette(settings_.colour != 1 ? kMonochromePalette : kColourPalette);
    screen_.hideCursor();
    platform_.openScreen();
    // After openScreen, because the console writer takes over the cursor position that the video
    // reports at this moment.
    screen_.prepareConsole();
    screen_.setTextAttribute(panelAttr());
}

uint8_t ScreenLayout::panelAttr() const {
    return screen_.palette().panel;
}

uint8_t ScreenLayout::barAttr() const {
    return screen_.palette().bar;
}

uint8_t ScreenLayout::labelAttr() const {
    return screen_.palette().label;
}

void ScreenLayout::drawScreenFrame() {
    const uint8_t panel = panelAttr();
    const uint8_t label = labelAttr();
    const uint16_t shadow = kShadowRight | kShadowBottom;
    const geometry::Area& list = geometry::kListFrame;
    // The background goes first: the boxes overwrite it, and their shadows darken the cells
    // already lying there.
    screen_.drawBox(1, 0, 23, 79, kShadeFrame, "\xB1", panel, panel, kShadowNone);
    // The box's corners with its shadow one further out.
    screen_.drawBox(list.top, list.left, list.bottom + 1, list.right + 1, kDoubleFrame, " ", panel,
                    panel, shadow);
    screen_.drawBox(3, 48, 14, 77, kDoubleFrame, " ", panel, panel, shadow);
    screen_.drawBox(16, 48, 21, 77, kDoubleFrame, " ", panel, panel, shadow);
    // Follows the list box, whose blank fill would wipe it out. It runs from frame edge to frame
    // edge, so its end characters replace two cells of the frame.
    screen_.drawSeparator(geometry::kListSeparatorRow, list.left, list.right, kListSeparator,
                          panel);
    screen_.writeDirect(0, 0, kTitle, barAttr());
    // All 80 cells, since bannerLine covers just 70. writeDirect is needed here: writeAt would
    // scroll the whole screen on filling the last cell of row 24.
    screen_.writeDirect(kBannerRow, 0, std::string(platform::kScreenColumns, ' '), barAttr());
    drawBanner(std::string());
    drawListTitle(kTaskListTitle);
    screen_.writeAt(3, 58, "[ Info ]", panel);
    screen_.writeAt(geometry::kClockRow, kLabelColumn, "Aktuelle Zeit:", label);
    screen_.writeAt(geometry::kLogoffRow, kLabelColumn, "Programmende :", label);
    screen_.writeAt(geometry::kDateRow, kLabelColumn, "akt. Datum   :", label);
    screen_.writeAt(geometry::kScriptRow, kLabelColumn, "Steuerdatei  :", label);
    screen_.writeAt(geometry::kLogBookRow, kLabelColumn, "Logbuch ist  :", label);
    screen_.writeAt(geometry::kCountdownRow, kLabelColumn, "Screensave in:", label);
    screen_.writeAt(geometry::kCountdownRow, geometry::kSaverUnitColumn, "sec", label);
    screen_.writeAt(geometry::kListSeparatorRow, geometry::kStatusTitleColumn, "[ Status ]", panel);
    screen_.writeAt(17, 54, "Entwicklungssystem", label);
    screen_.writeAt(19, 52, "ZDR 2.4 / QV Adv. 2.4", panel);
}

void ScreenLayout::drawListTitle(const std::string& title) {
    const geometry::Area& list = geometry::kListFrame;
    // 43 - 2 = 41 edge characters, columns 3 to 43, so the corners stay. Without them the 11 cells
    // of "[ Verlauf ]" would leave the ends of the 14-cell title standing.
    const std::string edge(static_cast<std::size_t>(list.width() - 2),
                           static_cast<char>(kDoubleFrame[1]));
    screen_.writeDirect(list.top, list.left + 1, edge, panelAttr());
    screen_.writeAt(list.top, titleColumn(title), title, panelAttr());
}

void ScreenLayout::drawInfoValues() {
    screen_.writeAt(geometry::kLogoffRow, kValueColumn,
                    isBlank(settings_.logoffTime) ? std::string("nicht def.")
                                                  : settings_.logoffTime,
                    panelAttr());

    drawDate(platform_.date());

    // The name up to its first dot: "PLAN.TXT" shows as "PLAN". A name without a dot shows
    // nothing, because textBefore returns the empty text when it finds no match.
    screen_.writeAt(geometry::kScriptRow, kValueColumn,
                    textBefore(".", settings_.shownScriptName, 1, 0), panelAttr());

    screen_.writeAt(geometry::kLogBookRow, kValueColumn,
                    settings_.logOn == 0 ? std::string("unbenutzt")
                                         : logFileName(settings_.shownLogPath),
                    panelAttr());

    // "unbenutzt" takes columns 66 to 74 and so covers the unit at 72 to 74; that is why the unit
    // is written again when the saver is on.
    if (settings_.saverOn == 1) {
        screen_.writeAt(geometry::kCountdownRow, geometry::kSaverUnitColumn, "sec", labelAttr());
    } else {
        screen_.writeAt(geometry::kCountdownRow, kValueColumn, "unbenutzt", panelAttr());
    }
    screen_.setHardwareCursor(0, 0);
}

void ScreenLayout::drawBanner(const std::string& nextRun) {
    // Kept for showListView, which passes nextRun_ itself back in; assigning a string to itself
    // leaves it unchanged.
    nextRun_ = nextRun;
    screen_.writeDirect(kBannerRow, 0, bannerLine(nextRun, history_ ? kHistoryHint : kTaskListHint),
                        barAttr());
}

void ScreenLayout::showListView(bool history) {
    // Set before drawBanner, which picks the key hint by it.
    history_ = history;
    drawListTitle(history ? kHistoryTitle : kTaskListTitle);
    drawBanner(nextRun_);
}

void ScreenLayout::drawDate(const platform::Date& date) {
    screen_.writeAt(geometry::kDateRow, kValueColumn,
                    twoDigitFields(date.day, date.month, date.year % 100, '.'), panelAttr());
}

int isBlank(const std::string& text) {
    // The limit counts characters looked at: a text with 255 blanks and then a letter still counts
    // as blank.
    const std::size_t length = std::min<std::size_t>(text.size(), 255);
    for (std::size_t i = 0; i < length; ++i) {
        switch (text[i]) {
        case '\0':
            return 1; // the end of a zero-terminated text
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '\f':
            break;
        default:
            return 0;
        }
    }
    return 1;
}

// Searches on from the end of the previous match: in "abcabab" the second "ab" is found at index 3
// and returned as 4. Counting from 1 leaves 0 free to mean no match. A negative start index counts
// as 0.
int findOccurrence(const std::string& pattern, const std::string& text, int n, int startIndex) {
    const std::size_t start = static_cast<std::size_t>(std::max(startIndex, 0));
    // An empty pattern must be turned away here: it would match without moving the search on, and
    // so be counted again and again at one place.
    if (n <= 0 || pattern.empty() || text.size() <= start) {
        return 0;
    }
    std::size_t from = start;
    int count = 0;
    for (;;) {
        const std::size_t found = text.find(pattern, from);
        if (found == std::string::npos) {
            return 0;
        }
        if (++count == n) {
            return static_cast<int>(found) + 1;
        }
        from = found + pattern.size(); // occurrences do not overlap
    }
}

// The result begins at the start of the text even when the search begins later. A match on the
// very first character gives the empty text, just as no match does.
std::string textBefore(const std::string& pattern, const std::string& text, int n, int startIndex) {
    const int position = findOccurrence(pattern, text, n, startIndex);
    return position == 0 ? std::string() : text.substr(0, static_cast<std::size_t>(position - 1));
}

} // namespace qv
