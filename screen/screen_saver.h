#pragma once
// The blank screen after idle seconds, the stack of saved screens and the
// ring-by-ring clearing.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace qv {

struct Settings;
class TextScreen;
class LiveFields;
class ProgramEnd;

// Whether the saver shows the blank screen: 1 while it does. The clock's
// handler sets it as it blanks and wakes the screen; a run and a re-read of
// the script ask it.
struct SaverWord {
    uint16_t saverActive = 0;
};

struct SavedScreen {
    uint16_t top = 0;
    uint16_t left = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    std::vector<uint8_t> cells; // row by row, character then attribute
};

class ScreenSaver {
  public:
    ScreenSaver(platform::Platform& platform, TextScreen& screen, LiveFields& fields,
                const Settings& settings, ProgramEnd& exit);

    void toggleScreenSaver();
    void saveScreen();
    void restoreScreen();
    void restoreScreenKeep();
    void implodeClear(uint16_t delay, int top, int left, int bottom, int right, uint8_t character,
                      uint8_t attribute);

    bool screenVisible() const { return visible_; }
    std::size_t savedCount() const { return stack_.size(); }

  private:
    platform::Platform& platform_;
    TextScreen& screen_;
    LiveFields& fields_;
    const Settings& settings_;
    ProgramEnd& exit_;
    bool visible_ = true;
    std::vector<SavedScreen> stack_; // back() is the newest
};

} // namespace qv
