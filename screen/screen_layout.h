#pragma once
// The fixed screen: title, background, task-list box, info box, status box,
// banner, and the info panel's values.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace qv {

struct Settings;
class TextScreen;

class ScreenLayout {
  public:
    ScreenLayout(platform::Platform& platform, TextScreen& screen, const Settings& settings);

    void setupScreen();
    void drawScreenFrame();
    void drawInfoValues();
    // Row 24 left of the elapsed time: "N\x84chste " and the next run's
    // minute and command (HH:MM command, cut to fit), or nothing, then the
    // key hint.
    void drawBanner(const std::string& nextRun);
    // The info panel's date.
    void drawDate(const platform::Date& date);

    uint8_t panelAttr() const { return panelAttr_; }
    uint8_t barAttr() const { return barAttr_; }
    uint8_t labelAttr() const { return labelAttr_; }

  private:
    platform::Platform& platform_;
    TextScreen& screen_;
    const Settings& settings_;
    uint8_t panelAttr_ = 0x1F;
    uint8_t barAttr_ = 0x4E;
    uint8_t labelAttr_ = 0x17;
};

// 1 when the text holds, in its first 255 characters, only blanks, tabs,
// line feeds, carriage returns and form feeds (or nothing).
int isBlank(const std::string& text);
// The 1-based position of the n-th non-overlapping occurrence from the
// 0-based start index on; 0 when there is none.
int findOccurrence(const std::string& pattern, const std::string& text, int n, int startIndex);
// The text before that occurrence, or the empty text.
std::string textBefore(const std::string& pattern, const std::string& text, int n, int startIndex);

} // namespace qv
