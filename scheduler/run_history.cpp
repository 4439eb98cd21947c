#include "scheduler/run_history.h"

#include "foundation/text.h"
#include "foundation/time_text.h"
#include "logbook/log_book.h"

namespace qv {

namespace {

// Room for a row and a command as written (35 characters of up to four
// bytes each), so that recording a run reuses it and allocates nothing.
constexpr std::size_t kRowRoom = 64;
constexpr std::size_t kCommandRoom = 35 * 4;

} // namespace

RunHistory::RunHistory() = default;

void RunHistory::record(const platform::ClockReading& start, uint16_t status,
                        const std::string& command, const std::string& shown) {
    if (ring_.empty()) {
        // All of the room at the first run, not at the start, which it
        // would slow by a fifth of a millisecond.
        ring_.resize(kCapacity);
        for (RunRecord& room : ring_) {
            room.row.reserve(kRowRoom);
            room.command.reserve(kCommandRoom);
        }
    }
    RunRecord& run = ring_[next_];
    // DD.MM. HH:MM:SS SSS and the command, written into the room kept.
    run.row.clear();
    appendTwoDigits(run.row, start.date.day);
    run.row += '.';
    appendTwoDigits(run.row, start.date.month);
    run.row += ". ";
    run.row += timeText(start.time);
    run.row += ' ';
    run.row += statusText3(status);
    run.row += ' ';
    run.shownAt = static_cast<uint8_t>(run.row.size());
    run.row += shown;
    run.command.assign(command);
    run.status = status;
    next_ = (next_ + 1) % kCapacity;
    size_ = size_ < kCapacity ? size_ + 1 : size_;
    ++recorded_;
}

const RunRecord& RunHistory::newest(std::size_t n) const {
    return ring_[(next_ + kCapacity - n) % kCapacity];
}

uint16_t RunHistory::count() const {
    return static_cast<uint16_t>(size_);
}

std::string_view RunHistory::rowText(uint16_t i) const {
    return i >= 1 && i <= size_ ? std::string_view(newest(i).row) : std::string_view();
}

bool RunHistory::rowWarns(uint16_t i) const {
    return i >= 1 && i <= size_ && newest(i).status != 0;
}

} // namespace qv
