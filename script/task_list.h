#pragma once
// The ordered list of task entries "HH:MM:SS command", addressed from 1.
// Each entry keeps its command twice: in the entry's text, in code page 437
// for the screen and the sort, and as the script wrote it, the bytes that
// run and are logged (they differ for a script in UTF-8).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_directives.h"
#include "script/week_days.h"

namespace qv {

// The most characters a command may have: the reader refuses a longer one,
// and an entry's command is taken this long.
inline constexpr std::size_t kCommandLimit = 35;

class TaskList {
  public:
    TaskList() = default;
    TaskList(TaskList&&) noexcept = default;
    TaskList& operator=(TaskList&&) noexcept = default;
    // The entries point into the list's own blocks of text.
    TaskList(const TaskList&) = delete;
    TaskList& operator=(const TaskList&) = delete;

    // The command of an entry: at most 35 characters from position 10 on.
    static std::string commandOf(std::string_view entry);

    // Adds a copy of the text (at most 255 characters kept) as the last entry;
    // its command as written is the text's own, from position 10 on, or the
    // one given (at most 255 bytes kept).
    void append(std::string_view text);
    void append(std::string_view text, std::string_view writtenCommand);
    // The same for the entry of time, a blank and command, put together in
    // place: the reader's, with a time as normaliseTime gives it.
    // days: those it runs on, kept only where not every day.
    void appendTask(std::string_view time, std::string_view command,
                    std::string_view writtenCommand, DaySet days = kEveryDay);
    uint16_t count() const { return static_cast<uint16_t>(entries_.size()); }
    // The i-th entry (from 1); the empty text when i is 0 or beyond count.
    std::string entryAt(uint16_t i) const;
    // Without a copy, for the hot paths; same addressing as entryAt. Valid
    // while the list lives, whatever is appended or sorted.
    std::string_view entryRef(uint16_t i) const;
    // The i-th entry's command as written in the script; empty out of range.
    std::string writtenCommand(uint16_t i) const;
    // The days the i-th entry runs on; every day out of range.
    DaySet daysOf(uint16_t i) const;
    // Whether an entry runs on fewer days than all: lists without one keep
    // every path as it was.
    bool anyDays() const { return anyDays_; }
    // The i-th entry as the list and CHECK show it: its days, where it has
    // them, between the time and the command.
    std::string shownEntry(uint16_t i) const;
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

    // The lines of the script that are no task (ONFAIL, LIMIT).
    ScriptDirectives& directives() { return directives_; }
    const ScriptDirectives& directives() const { return directives_; }

  private:
    // An entry where its text lies, in eight bytes: the texts stay put, a
    // sort moves only these. Behind the entry's text follow its days (one
    // byte) where not every day, then a command as written that differs
    // from the entry's, behind a byte of its length.
    struct Entry {
        uint32_t at; // block number x 64 KB + offset in the block
        // The length (at most 255), whether a command as written follows,
        // whether days follow, and the time HH:MM:SS at the start as seconds
        // of the day, or 2^22-1.
        uint32_t bits;
        static uint32_t pack(std::size_t length, bool written, bool dayed, uint32_t seconds) {
            return static_cast<uint32_t>(length) | (written ? 1u << 8 : 0u) |
                   (dayed ? 1u << 9 : 0u) | seconds << 10;
        }
        std::size_t length() const { return bits & 0xFFu; }
        bool written() const { return (bits & 1u << 8) != 0; }
        bool dayed() const { return (bits & 1u << 9) != 0; }
        uint32_t seconds() const { return bits >> 10; }
    };

    std::string_view textOf(const Entry& entry) const;
    // Room for size bytes (at most 64 KB) in the blocks, which never move;
    // at: its address.
    char* room(std::size_t size, uint32_t& at);
    void newBlock();
    // Adds the entry just written at the address, with its time and
    // whether it is plain when known.
    void added(uint32_t at, std::string_view text, bool written);
    void added(uint32_t at, std::string_view text, bool written, bool dayed, uint32_t seconds,
               bool plain);
    // The bubble sort's order where every entry starts with a time and the
    // comparison is a strict weak order on the entries.
    void sortByTime(uint16_t ascending, uint16_t caseSensitive);
    // minutesAscend: known to hold already, the walk is not needed.
    void changed(bool minutesAscend);
    static uint64_t newGeneration();

    std::vector<Entry> entries_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;
    uint32_t freeAt_ = 0; // the address of free_
    std::size_t left_ = 0;
    bool orderedByMinute_ = true;
    // Whether every entry is plain text (bytes 1 to 127); upper-casing keeps
    // that, and the sort keeps it.
    bool allPlain_ = true;
    // Whether every entry starts with a time of day HH:MM:SS: then the time
    // decides the order of all entries but those of one second.
    bool allTimed_ = true;
    // Whether the entries ascend in the byte order (with allPlain_, the
    // order the sort gives).
    bool ascending_ = true;
    bool anyDays_ = false;
    uint64_t generation_ = 0;
    ScriptDirectives directives_;
    // The last firstOfMinute, valid until the list changes.
    mutable bool cached_ = false;
    mutable std::string cachedMinute_;
    mutable uint32_t cachedFirst_ = 0;
};

} // namespace qv
