#include "scheduler/run_history.h"

#include "foundation/text.h"
#include "foundation/time_text.h"
#include "logbook/log_book.h"

namespace qv {

namespace {

// DD.MM. HH:MM:SS SSS and the command.
std::string rowOf(const platform::ClockReading& start, uint16_t status, const std::string& shown) {
    std::string row;
    appendTwoDigits(row, start.date.day);
    row += '.';
    appendTwoDigits(row, start.date.month);
    row += ". ";
    row += timeText(start.time);
    row += ' ';
    row += statusText3(status);
    row += ' ';
    row += shown;
    return row;
}

} // namespace

void RunHistory::record(const platform::ClockReading& start, uint16_t status,
                        const std::string& command, const std::string& shown) {
    RunRecord run{rowOf(start, status, shown), command, shown, status};
    ++recorded_;
    if (ring_.size() < kCapacity) {
        ring_.push_back(std::move(run));
        return;
    }
    ring_[next_] = std::move(run);
    next_ = (next_ + 1) % kCapacity;
}

const RunRecord& RunHistory::newest(std::size_t n) const {
    // The newest stands just before next_ (once full) or at the end.
    const std::size_t end = ring_.size() < kCapacity ? ring_.size() : next_ + kCapacity;
    return ring_[(end - n) % ring_.size()];
}

uint16_t RunHistory::count() const {
    return ring_.empty() ? 1 : static_cast<uint16_t>(ring_.size());
}

const std::string& RunHistory::rowText(uint16_t i) const {
    static const std::string noRun = kNoRunText;
    static const std::string none;
    if (ring_.empty()) {
        return i == 1 ? noRun : none;
    }
    return i >= 1 && i <= ring_.size() ? newest(i).row : none;
}

bool RunHistory::rowWarns(uint16_t i) const {
    return i >= 1 && i <= ring_.size() && newest(i).status != 0;
}

} // namespace qv
