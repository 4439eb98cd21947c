#pragma once
// The ordered list of task entries "HH:MM:SS command", addressed from 1.
// Each entry keeps its command twice: in the entry's text, in code page 437
// for the screen and the sort, and as the script wrote it, the bytes that
// run and are logged (they differ for a script in UTF-8).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TaskList {
  public:
    // The command of an entry: at most 35 characters from position 10 on.
    static std::string commandOf(const std::string& entry);

    // Adds a copy of the text (at most 255 characters kept) as the last entry;
    // its command as written is the text's own, from position 10 on.
    void append(const std::string& text);
    void append(std::string_view text, std::string_view writtenCommand);
    uint16_t count() const;
    // The i-th entry (from 1); the empty text when i is 0 or beyond count.
    std::string entryAt(uint16_t i) const;
    // Without a copy, for the hot paths; same addressing as entryAt.
    const std::string& entryRef(uint16_t i) const;
    // The i-th entry's command as written in the script; empty out of range.
    std::string writtenCommand(uint16_t i) const;
    // Reorders the entries exactly as the bubble sort of compareTexts would.
    void sort(uint16_t ascending, uint16_t caseSensitive);
    // Whether every entry's first five bytes are below 128 (and not 0) and
    // never decrease from one entry to the next, so that a search for a
    // minute may halve the list instead of walking it.
    bool orderedByMinute() const { return orderedByMinute_; }
    // While orderedByMinute: the number (from 1) of the first entry whose
    // first five bytes equal the minute's, or 0. The last answer is kept, so
    // that the polls of one minute cost the same for any length of list.
    uint32_t firstOfMinute(std::string_view minute) const;
    // Changes with every change of the list; a list moved in brings its own,
    // which no other list has had.
    uint64_t generation() const { return generation_; }

  private:
    // plainAscending: every entry is plain and they ascend (sorted so).
    void changed(bool plainAscending);
    static uint64_t newGeneration();

    std::vector<std::string> entries_;
    // Beside entries_, in their order; empty while every command as written
    // is the entry's own.
    std::vector<std::string> writtenCommands_;
    bool orderedByMinute_ = true;
    // Whether every entry is plain text (bytes 1 to 127); upper-casing keeps
    // that, and the sort keeps it.
    bool allPlain_ = true;
    uint64_t generation_ = 0;
    // The last firstOfMinute, valid until the list changes.
    mutable bool cached_ = false;
    mutable std::string cachedMinute_;
    mutable uint32_t cachedFirst_ = 0;
};

} // namespace qv
