#include "screen/screen_layout.h"
namespace qv {
ScreenLayout::ScreenLayout(platform::Platform& platform, TextScreen& screen, const Settings& settings, SchedulerWords& words)
    : platform_(platform), screen_(screen), settings_(settings), words_(words) {}
void ScreenLayout::setupScreen() {}
void ScreenLayout::drawScreenFrame() {}
void ScreenLayout::drawInfoValues() {}
int isBlank(const std::string&) { return 1; }
int findOccurrence(const std::string&, const std::string&, int, int) { return 0; }
std::string textBefore(const std::string&, const std::string&, int, int) { return {}; }
} // namespace qv
