#pragma once
// The runs and missed minutes the history shows, newest first: those of
// this scheduler run and, read back from the journal at the start, of the
// runs before it. The last kCapacity are kept in a ring.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logbook/run_journal.h"
#include "platform/platform.h"
#include "screen/pick_list.h"

namespace qv {

struct RunRecord {
    std::string row;     // DD.MM. HH:MM:SS SSS (or ---) and the command, in code page 437
    std::string command; // as written in the script: what runs again
    uint16_t status = 0;
    bool missed = false; // a minute whose task did not run: no status
    uint8_t shownAt = 0; // where the command starts in the row
    // The command in code page 437, for the status line.
    std::string_view shown() const { return std::string_view(row).substr(shownAt); }
};

class RunHistory final : public PickRows {
  public:
    static constexpr std::size_t kCapacity = 1000;
    // The one row the history shows before any run.
    static constexpr char kNoRunText[] = "Noch kein Lauf";

    void record(const platform::ClockReading& start, uint16_t status, const std::string& command,
                const std::string& shown);
    // A missed minute, at its date and HH:MM.
    void recordMissed(const platform::Date& date, const platform::TimeOfDay& minute,
                      const std::string& command, const std::string& shown);
    // An entry of the journal, whose command is UTF-8: it runs again as the
    // journal holds it and shows in code page 437.
    void restore(const JournalEntry& entry);
    // How many runs are kept, at most kCapacity.
    std::size_t size() const { return ring_.size(); }
    // Every run recorded, also those no longer kept.
    uint64_t recorded() const { return recorded_; }
    // The n-th newest run kept, from 1; n must lie within size().
    const RunRecord& newest(std::size_t n) const;

    // The rows: the runs newest first; before any run none, and kNoRunText
    // as the empty list's plain row.
    uint16_t count() const override;
    std::string_view rowText(uint16_t i) const override;
    bool rowWarns(uint16_t i) const override;
    std::string_view emptyText() const override { return kNoRunText; }
    bool rowMissed(uint16_t i) const override;

  private:
    // The room of the next record, its row begun with DD.MM. and a blank.
    RunRecord& nextRecord(const platform::Date& date);

    std::vector<RunRecord> ring_; // grows to kCapacity, then the oldest is reused
    std::size_t next_ = 0;        // where the next run goes
    uint64_t recorded_ = 0;
};

} // namespace qv
