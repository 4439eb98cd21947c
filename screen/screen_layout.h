#pragma once
// The fixed screen: title, background, task-list box, info box, status box,
// banner, and the info panel's values.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace qv {

struct Settings;
class TextScreen;

// The task-list box's titles: over the task list, over the history.
inline constexpr char kTaskListTitle[] = "[ Task Liste ]";
inline constexpr char kHistoryTitle[] = "[ Verlauf ]";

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

    // Writes the title on the task-list box's top edge, centred, the edge
    // drawn again around it: the box shows the task list or the history.
    void drawListTitle(const std::string& title);
    // The task-list box shows the history (or the task list again): its
    // title, and the banner's key hint for what Tab and Esc do there.
    void showListView(bool history);

    uint8_t panelAttr() const;
    uint8_t barAttr() const;
    uint8_t labelAttr() const;

  private:
    platform::Platform& platform_;
    TextScreen& screen_;
    const Settings& settings_;
    bool history_ = false; // the box shows the history: the banner's hint says so
    std::string nextRun_;  // as the banner shows it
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
