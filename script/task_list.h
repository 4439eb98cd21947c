#pragma once
// The ordered list of task entries "HH:MM:SS command", addressed from 1.

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TaskList {
  public:
    // Adds a copy of the text (at most 255 characters kept) as the last entry.
    void append(const std::string& text);
    uint16_t count() const;
    // The i-th entry (from 1); the empty text when i is 0 or beyond count.
    std::string entryAt(uint16_t i) const;
    // Without a copy, for the hot paths; same addressing as entryAt.
    const std::string& entryRef(uint16_t i) const;
    // Reorders the entries exactly as the bubble sort of compareTexts would.
    void sort(uint16_t ascending, uint16_t caseSensitive);
    // Whether every entry's first five bytes are below 128 (and not 0) and
    // never decrease from one entry to the next, so that a search for a
    // minute may halve the list instead of walking it.
    bool orderedByMinute() const { return orderedByMinute_; }

  private:
    void updateMinuteOrder();

    std::vector<std::string> entries_;
    bool orderedByMinute_ = true;
};

} // namespace qv
