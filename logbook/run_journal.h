#pragma once
// The run journal: one tab-separated UTF-8 line for every run, missed
// minute, start and end of the scheduler, kept beside the other state of the
// script so that what happened while nobody watched outlives the process.
// Apart from the log book, whose lines, place and rules the user chooses.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace qv {

// Why a line was written: a run (by the clock, by Enter, again from the
// history, caught up after a clock step, the failure command), a minute
// missed, the scheduler's start and end.
enum class RunKind : uint8_t { Clock, Hand, Again, Caught, OnFail, Missed, Start, End };

// The kind's word in the journal ("clock", "hand", ...).
std::string_view runKindWord(RunKind kind);
// Whether the kind is a run or a missed minute, which the history shows.
bool historyKind(RunKind kind);

// One line read back.
struct JournalEntry {
    platform::Date date;
    platform::TimeOfDay time; // of the start, to the second
    RunKind kind = RunKind::Clock;
    bool hasStatus = false;
    uint16_t status = 0;
    int64_t durationMs = -1; // -1 where none
    std::string command;     // UTF-8, as the journal holds it
};

// What the start reads of the journal.
struct JournalReadBack {
    std::vector<JournalEntry> history; // runs and missed minutes, oldest first
    std::optional<JournalEntry> last;  // the newest line of any kind
};

// A command as the journal writes it: in UTF-8. written is the command as
// the script holds it, shown its code page 437 form; they differ only for
// a script in UTF-8, whose text is UTF-8 already.
std::string journalCommand(std::string_view written, std::string_view shown);

// A start as the journal writes it: 2027-01-02T07:30:00+01:00.
std::string journalStartText(const platform::Date& date, const platform::TimeOfDay& time,
                             int32_t utcOffsetSeconds);

// The line of one entry (with its line feed); utcOffsetSeconds is the
// offset of its start. The command is UTF-8 already.
std::string journalLine(const JournalEntry& entry, int32_t utcOffsetSeconds);
// The line read back into an entry; false for a line that is none.
bool parseJournalLine(std::string_view line, JournalEntry& entry);

class RunJournal {
  public:
    // Past this size the journal is renamed to ".1" and a new one begun.
    static constexpr uint64_t kRotateBytes = 1024 * 1024;
    static constexpr const char* kOldSuffix = ".1";

    explicit RunJournal(platform::Platform& platform) : platform_(platform) {}

    // Finds the journal of the script; false when it has no place, which
    // is then the fault to tell.
    bool open(const std::string& scriptName);
    // The journal's path; empty when it has none.
    const std::string& path() const { return path_; }

    // The newest count runs and missed minutes (the old file's too, where
    // the journal holds fewer) and the newest line.
    JournalReadBack readBack(std::size_t count);

    // A run's line, written at its end: status and duration (monotonic
    // milliseconds) known.
    void writeRun(RunKind kind, const platform::ClockReading& start, uint16_t status,
                  int64_t durationMs, const std::string& command);
    // A minute the clock would have run a task in that passed without it.
    void writeMissed(const platform::Date& date, const platform::TimeOfDay& minute,
                     const std::string& command);
    // The start or the end of the scheduler.
    void writeMark(RunKind kind, const platform::ClockReading& at);

    // Lines written meanwhile are kept and go in one write at release: the
    // start's missed minutes and its own line.
    void hold() { held_ = true; }
    void release();

    // "Journal: <reason>" the first time a line could not be written (or
    // the journal has no place), once; empty otherwise.
    std::string takeFault();

  private:
    void write(const JournalEntry& entry);
    void append(const std::string& lines);
    void fail(const std::string& reason);

    platform::Platform& platform_;
    std::string path_;
    uint64_t size_ = 0; // of the file, as the last write left it
    bool held_ = false;
    std::string heldLines_;
    bool failed_ = false; // told once: later faults lose their lines silently
    std::string fault_;
};

} // namespace qv
