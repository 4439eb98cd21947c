#pragma once
// The status line's message: a notice of the scheduler's own (a script
// that changed for the worse or went, one others can write, a journal that
// cannot be written) in the 41 cells of the status row, over what a run
// left there. The row is the runs' too; this part owns the message in it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qv {

class TextScreen;

class StatusLine {
  public:
    StatusLine(platform::Platform& platform, TextScreen& screen)
        : platform_(platform), screen_(screen) {}

    // The message from the next show on, in place of any other; empty takes
    // it back and brings back the cells it covered.
    void tell(const std::string& message) { wanted_ = message; }
    // The message wanted, or empty.
    const std::string& wanted() const { return wanted_; }
    // A run wrote its status text into the row: a message shown is done
    // with, and what is left of it beside the status text goes. One told
    // after that shows at the next show.
    void runWroteStatus();
    // Brings the row in line with the message wanted. Only while the screen
    // is seen: nothing is drawn on the saver's blank screen.
    void show();

  private:
    platform::Platform& platform_;
    TextScreen& screen_;
    std::string wanted_;         // the message the row should show
    std::string displayed_;      // what it shows of ours now
    std::vector<uint8_t> under_; // the cells the message covers: character, attribute
};

} // namespace qv
