#pragma once
// The runs of this scheduler run, newest first, as the history shows them:
// the start's date and time, the exit status and the command. The last
// runs are kept in a ring that takes all its room at the first run, so that
// a run of months holds the same memory from then to its end.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "screen/pick_list.h"

namespace qv {

struct RunRecord {
    std::string row;     // DD.MM. HH:MM:SS SSS and the command, in code page 437
    std::string command; // as written in the script: what runs again
    uint16_t status = 0;
    uint8_t shownAt = 0; // where the command starts in the row
    // The command in code page 437, for the status line.
    std::string_view shown() const { return std::string_view(row).substr(shownAt); }
};

class RunHistory final : public PickRows {
  public:
    static constexpr std::size_t kCapacity = 1000;
    // The one row the history shows before any run.
    static constexpr char kNoRunText[] = "Noch kein Lauf";

    RunHistory();

    void record(const platform::ClockReading& start, uint16_t status, const std::string& command,
                const std::string& shown);
    // How many runs are kept, at most kCapacity.
    std::size_t size() const { return size_; }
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

  private:
    std::vector<RunRecord> ring_;
    std::size_t next_ = 0; // where the next run goes
    std::size_t size_ = 0;
    uint64_t recorded_ = 0;
};

} // namespace qv
