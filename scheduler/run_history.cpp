// The history's ring of runs and missed minutes, and its rows.
#include "scheduler/run_history.h"

#include "foundation/text.h"
#include "foundation/time_text.h"
#include "foundation/utf8_text.h"
#include "logbook/log_book.h"

namespace qv {

// While the ring grows, next_ equals the old size, so the entry just added is the one filled; once
// full, next_ names the oldest run. A reused record keeps its old fields except the row, so the
// caller must set every other one.
RunRecord& RunHistory::nextRecord(const platform::Date& date) {
    if (ring_.size() < kCapacity) {
        ring_.emplace_back();
    }
    RunRecord& run = ring_[next_];
    next_ = (next_ + 1) % kCapacity;
    ++recorded_;
    run.row.clear();
    appendTwoDigits(run.row, date.day);
    run.row += '.';
    appendTwoDigits(run.row, date.month);
    run.row += ". ";
    return run;
}

void RunHistory::record(const platform::ClockReading& start, uint16_t status,
                        const std::string& command, const std::string& shown) {
    RunRecord& run = nextRecord(start.date);
    run.row += timeText(start.time);
    run.row += ' ';
    run.row += statusText3(status);
    run.row += ' ';
    // Taken before the command is appended: 7 characters of date, 8 of time, a blank, 3 of status
    // and a blank make 20.
    run.shownAt = static_cast<uint8_t>(run.row.size());
    run.row += shown;
    run.command.assign(command);
    run.status = status;
    run.missed = false;
}

void RunHistory::recordMissed(const platform::Date& date, const platform::TimeOfDay& minute,
                              const std::string& command, const std::string& shown) {
    RunRecord& run = nextRecord(date);
    run.row += timeText({minute.hours, minute.minutes, 0, 0});
    // As wide as a status between its blanks, so that commands line up in both kinds of row.
    run.row += " --- ";
    run.shownAt = static_cast<uint8_t>(run.row.size());
    run.row += shown;
    run.command.assign(command);
    run.status = 0;
    run.missed = true;
}

// Order comes from the calls alone, not from the dates, so entries must be restored oldest first.
void RunHistory::restore(const JournalEntry& entry) {
    const std::string shown = isUtf8(entry.command) ? utf8ToCp437(entry.command) : entry.command;
    if (entry.kind == RunKind::Missed) {
        recordMissed(entry.date, entry.time, entry.command, shown);
    } else {
        record({entry.date, entry.time, 0}, entry.status, entry.command, shown);
    }
}

const RunRecord& RunHistory::newest(std::size_t n) const {
    // kCapacity is added first so that the unsigned difference cannot wrap: with next_ at 0 in a
    // full ring, n = 1 gives 999.
    return ring_[(next_ + kCapacity - n) % kCapacity];
}

uint16_t RunHistory::count() const {
    return static_cast<uint16_t>(ring_.size());
}

// The view points into the ring and holds only until the next run is recorded.
std::string_view RunHistory::rowText(uint16_t i) const {
    return i >= 1 && i <= ring_.size() ? std::string_view(newest(i).row) : std::string_view();
}

bool RunHistory::rowWarns(uint16_t i) const {
    return i >= 1 && i <= ring_.size() && !newest(i).missed && newest(i).status != 0;
}

bool RunHistory::rowMissed(uint16_t i) const {
    return i >= 1 && i <= ring_.size() && newest(i).missed;
}

} // namespace qv
