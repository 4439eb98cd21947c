#include "screen/screen_layout.h"

#include <algorithm>

#include "foundation/settings.h"
#include "foundation/text.h"
#include "foundation/time_text.h"
#include "screen/text_screen.h"

namespace qv {

namespace {

constexpr int kValueColumn = 66;
constexpr std::size_t kLogNameWidth = 12; // may run over the frame and the shadow

const std::string kTitle = std::string(30, ' ') + "QV TAKT Version 1.0" + std::string(31, ' ');

// Row 24: the next run from column 1, the key hint ending two columns
// before the elapsed time, which the live field writes at (24, 70) onwards.
constexpr int kBannerRow = 24;
constexpr int kNextColumn = 1;
constexpr int kElapsedColumn = 70;
constexpr char kNextWord[] = "N\x84"
                             "chste "; // code page 437
constexpr char kKeyHint[] = "Tab Verlauf  Esc Ende";
constexpr std::size_t kHintLength = sizeof kKeyHint - 1;
constexpr int kHintColumn = kElapsedColumn - 2 - static_cast<int>(kHintLength);
// The next run's text ends two blanks before the hint.
constexpr std::size_t kNextWidth = static_cast<std::size_t>(kHintColumn - 2 - kNextColumn);
static_assert(kNextWidth >= sizeof kNextWord - 1 + 6 + 20, "room for a command of 20 cells");

std::string bannerLine(const std::string& nextRun) {
    std::string line(static_cast<std::size_t>(kElapsedColumn), ' ');
    if (!nextRun.empty()) {
        const std::string text = (kNextWord + nextRun).substr(0, kNextWidth);
        line.replace(kNextColumn, text.size(), text);
    }
    line.replace(static_cast<std::size_t>(kHintColumn), kHintLength, kKeyHint);
    return line;
}

// The file name part of a log path: after the last backslash, else after
// the first colon.
std::string logFileName(const std::string& path) {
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
    if (settings_.colour != 1) {
        panelAttr_ = 0x0F;
        barAttr_ = 0x70;
        labelAttr_ = 0x07;
    } else {
        panelAttr_ = 0x1F;
        barAttr_ = 0x4E;
        labelAttr_ = 0x17;
    }
    screen_.hideCursor();
    platform_.openScreen();
    screen_.prepareConsole();
    screen_.setTextAttribute(panelAttr_);
}

void ScreenLayout::drawScreenFrame() {
    const uint16_t shadow = kShadowRight | kShadowBottom;
    screen_.drawBox(1, 0, 23, 79, kShadeFrame, "\xB1", panelAttr_, panelAttr_, kShadowNone);
    screen_.drawBox(3, 2, 21, 45, kDoubleFrame, " ", panelAttr_, panelAttr_, shadow);
    screen_.drawBox(3, 48, 14, 77, kDoubleFrame, " ", panelAttr_, panelAttr_, shadow);
    screen_.drawBox(16, 48, 21, 77, kDoubleFrame, " ", panelAttr_, panelAttr_, shadow);
    screen_.drawSeparator(18, 2, 44, kListSeparator, panelAttr_);
    screen_.writeDirect(0, 0, kTitle, barAttr_);
    screen_.writeDirect(kBannerRow, 0, std::string(80, ' '), barAttr_);
    drawBanner(std::string());
    screen_.writeAt(3, 17, "[ Task Liste ]", panelAttr_);
    screen_.writeAt(3, 58, "[ Info ]", panelAttr_);
    screen_.writeAt(5, 51, "Aktuelle Zeit:", labelAttr_);
    screen_.writeAt(6, 51, "Programmende :", labelAttr_);
    screen_.writeAt(7, 51, "akt. Datum   :", labelAttr_);
    screen_.writeAt(9, 51, "Steuerdatei  :", labelAttr_);
    screen_.writeAt(10, 51, "Logbuch ist  :", labelAttr_);
    screen_.writeAt(11, 51, "Screensave in:", labelAttr_);
    screen_.writeAt(11, 72, "sec", labelAttr_);
    screen_.writeAt(18, 19, "[ Status ]", panelAttr_);
    screen_.writeAt(17, 54, "Entwicklungssystem", labelAttr_);
    screen_.writeAt(19, 52, "ZDR 2.4 / QV Adv. 2.4", panelAttr_);
}

void ScreenLayout::drawInfoValues() {
    screen_.writeAt(6, kValueColumn,
                    isBlank(settings_.logoffTime) ? std::string("nicht def.")
                                                  : settings_.logoffTime,
                    panelAttr_);

    drawDate(platform_.date());

    screen_.writeAt(9, kValueColumn, textBefore(".", settings_.shownScriptName, 1, 0), panelAttr_);

    screen_.writeAt(10, kValueColumn,
                    settings_.logOn == 0 ? std::string("unbenutzt")
                                         : logFileName(settings_.shownLogPath),
                    panelAttr_);

    if (settings_.saverOn == 1) {
        screen_.writeAt(11, 72, "sec", labelAttr_);
    } else {
        screen_.writeAt(11, kValueColumn, "unbenutzt", panelAttr_);
    }
    screen_.setHardwareCursor(0, 0);
}

void ScreenLayout::drawBanner(const std::string& nextRun) {
    screen_.writeDirect(kBannerRow, 0, bannerLine(nextRun), barAttr_);
}

void ScreenLayout::drawDate(const platform::Date& date) {
    screen_.writeAt(7, kValueColumn, twoDigitFields(date.day, date.month, date.year % 100, '.'),
                    panelAttr_);
}

int isBlank(const std::string& text) {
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

int findOccurrence(const std::string& pattern, const std::string& text, int n, int startIndex) {
    const std::size_t start = static_cast<std::size_t>(std::max(startIndex, 0));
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

std::string textBefore(const std::string& pattern, const std::string& text, int n, int startIndex) {
    const int position = findOccurrence(pattern, text, n, startIndex);
    return position == 0 ? std::string() : text.substr(0, static_cast<std::size_t>(position - 1));
}

} // namespace qv
