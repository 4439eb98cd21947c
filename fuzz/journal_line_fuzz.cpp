// A line of the run journal, as the start reads it back from a file anyone
// with the user's rights may have edited: a line that reads as an entry
// writes back to the same entry.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "logbook/run_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    qv::JournalEntry entry;
    if (!qv::parseJournalLine(line, entry)) {
        return 0;
    }
    QV_FUZZ_CHECK(entry.date.month >= 1 && entry.date.month <= 12);
    QV_FUZZ_CHECK(entry.date.day >= 1 && entry.date.day <= 31);
    QV_FUZZ_CHECK(entry.time.hours <= 23 && entry.time.minutes <= 59 && entry.time.seconds <= 59);
    QV_FUZZ_CHECK(entry.durationMs >= -1);
    const std::string written = qv::journalLine(entry, -(5 * 3600 + 30 * 60));
    QV_FUZZ_CHECK(!written.empty() && written.back() == '\n');
    qv::JournalEntry again;
    QV_FUZZ_CHECK(
        qv::parseJournalLine(std::string_view(written).substr(0, written.size() - 1), again));
    QV_FUZZ_CHECK(again.date.year == entry.date.year && again.date.month == entry.date.month &&
                  again.date.day == entry.date.day);
    QV_FUZZ_CHECK(again.time.hours == entry.time.hours &&
                  again.time.minutes == entry.time.minutes &&
                  again.time.seconds == entry.time.seconds);
    QV_FUZZ_CHECK(again.kind == entry.kind && again.hasStatus == entry.hasStatus &&
                  again.status == entry.status && again.durationMs == entry.durationMs &&
                  again.command == entry.command);
    return 0;
}
