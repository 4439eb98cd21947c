// The journal's lines written, rotated and read back.
#include "logbook/run_journal.h"

#include <algorithm>
#include <array>

#include "foundation/text.h"
#include "foundation/utf8_text.h"

namespace qv {

namespace {

constexpr std::array<std::string_view, 8> kKindWords = {"clock",  "hand",   "again", "caught",
                                                        "onfail", "missed", "start", "end"};

// What the start reads of a journal grown large (its rotation failing):
// the end of it, where the newest lines are.
constexpr uint64_t kReadBackBytes = 2 * RunJournal::kRotateBytes;
// It is read from the end in blocks of this size.
constexpr std::size_t kReadBlock = 64 * 1024;

void appendDigits(std::string& text, unsigned value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) {
        text.append(static_cast<std::size_t>(width) - digits.size(), '0');
    }
    text += digits;
}

// Digits only, at most max; false for anything else.
bool readNumber(std::string_view text, unsigned max, unsigned& value) {
    if (text.empty() || text.size() > 10) {
        return false;
    }
    uint64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number > max) {
        return false;
    }
    value = static_cast<unsigned>(number);
    return true;
}

// 2027-01-02T07:30:00+01:00: the local date and time; the offset is only
// checked for its place.
bool parseStart(std::string_view text, JournalEntry& entry) {
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':') {
        return false;
    }
    unsigned year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
    if (!readNumber(text.substr(0, 4), 9999, year) || !readNumber(text.substr(5, 2), 12, month) ||
        !readNumber(text.substr(8, 2), 31, day) || !readNumber(text.substr(11, 2), 23, hours) ||
        !readNumber(text.substr(14, 2), 59, minutes) ||
        !readNumber(text.substr(17, 2), 59, seconds) || month == 0 || day == 0) {
        return false;
    }
    entry.date = {static_cast<uint16_t>(year), static_cast<uint8_t>(month),
                  static_cast<uint8_t>(day)};
    entry.time = {static_cast<uint8_t>(hours), static_cast<uint8_t>(minutes),
                  static_cast<uint8_t>(seconds), 0};
    return true;
}

// 12.345 seconds as milliseconds.
bool parseDuration(std::string_view text, int64_t& ms) {
    const std::size_t point = text.find('.');
    unsigned seconds = 0;
    unsigned thousandths = 0;
    if (point == std::string_view::npos || text.size() - point != 4 ||
        !readNumber(text.substr(0, point), 0xFFFFFFFFu, seconds) ||
        !readNumber(text.substr(point + 1), 999, thousandths)) {
        return false;
    }
    ms = int64_t{seconds} * 1000 + thousandths;
    return true;
}

} // namespace

std::string_view runKindWord(RunKind kind) {
    return kKindWords[static_cast<std::size_t>(kind)];
}

bool historyKind(RunKind kind) {
    return kind != RunKind::Start && kind != RunKind::End;
}

std::string journalCommand(std::string_view written, std::string_view shown) {
    return written != shown ? std::string(written) : cp437ToUtf8(written);
}

std::string journalStartText(const platform::Date& date, const platform::TimeOfDay& time,
                             int32_t utcOffsetSeconds) {
    std::string text;
    appendDigits(text, date.year, 4);
    text += '-';
    appendTwoDigits(text, date.month);
    text += '-';
    appendTwoDigits(text, date.day);
    text += 'T';
    text += twoDigitFields(time.hours, time.minutes, time.seconds, ':');
    const int32_t offsetMinutes =
        (utcOffsetSeconds < 0 ? -utcOffsetSeconds : utcOffsetSeconds) / 60;
    text += utcOffsetSeconds < 0 ? '-' : '+';
    appendTwoDigits(text, static_cast<unsigned>(offsetMinutes / 60));
    text += ':';
    appendTwoDigits(text, static_cast<unsigned>(offsetMinutes % 60));
    return text;
}

std::string journalLine(const JournalEntry& entry, int32_t utcOffsetSeconds) {
    std::string line = journalStartText(entry.date, entry.time, utcOffsetSeconds);
    line += '\t';
    line += runKindWord(entry.kind);
    line += '\t';
    line += entry.hasStatus ? std::to_string(entry.status) : std::string("-");
    line += '\t';
    if (entry.durationMs >= 0) {
        line += std::to_string(entry.durationMs / 1000);
        line += '.';
        appendDigits(line, static_cast<unsigned>(entry.durationMs % 1000), 3);
    } else {
        line += '-';
    }
    line += '\t';
    line += entry.command;
    line += '\n';
    return line;
}

bool parseJournalLine(std::string_view line, JournalEntry& entry) {
    std::array<std::string_view, 4> fields;
    for (std::string_view& field : fields) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            return false;
        }
        field = line.substr(0, tab);
        line.remove_prefix(tab + 1);
    }
    if (!parseStart(fields[0], entry)) {
        return false;
    }
    const auto kind = std::find(kKindWords.begin(), kKindWords.end(), fields[1]);
    if (kind == kKindWords.end()) {
        return false;
    }
    entry.kind = static_cast<RunKind>(kind - kKindWords.begin());
    unsigned status = 0;
    entry.hasStatus = fields[2] != "-";
    if (entry.hasStatus && !readNumber(fields[2], 0xFFFF, status)) {
        return false;
    }
    entry.status = static_cast<uint16_t>(status);
    entry.durationMs = -1;
    if (fields[3] != "-" && !parseDuration(fields[3], entry.durationMs)) {
        return false;
    }
    entry.command.assign(line);
    return true;
}

bool RunJournal::open(const std::string& scriptName) {
    std::string reason;
    path_ = platform_.stateFile(scriptName, ".runs", reason);
    if (path_.empty()) {
        fail(reason);
        return false;
    }
    platform::FileIdentity identity;
    size_ = platform_.fileIdentity(path_, identity) ? identity.size : 0;
    return true;
}

namespace {

// The entries of one file, newest last, at most count of the history's
// kinds; the newest line of any kind into last where it has none yet.
void readFile(platform::Platform& platform, const std::string& path, std::size_t count,
              std::vector<JournalEntry>& history, std::optional<JournalEntry>& last) {
    platform::FileIdentity identity;
    if (!platform.fileIdentity(path, identity)) {
        return;
    }
    std::unique_ptr<platform::FileReader> file = platform.openFile(path);
    if (file == nullptr) {
        return;
    }
    // Blocks from the end backwards, each parsed from its end: only the
    // newest lines are read, and a line cut by a block's start is carried
    // into the next one.
    const uint64_t floor = identity.size > kReadBackBytes ? identity.size - kReadBackBytes : 0;
    uint64_t at = identity.size;
    std::string carried; // the first, partial line of the blocks read so far
    std::vector<JournalEntry> found;
    JournalEntry entry;
    while (at > floor && found.size() < count) {
        const auto size = static_cast<std::size_t>(std::min<uint64_t>(kReadBlock, at - floor));
        std::string block(size, '\0');
        std::size_t got = 0;
        while (got < size) {
            const int64_t n = file->readAt(at - size + got, block.data() + got, size - got);
            if (n <= 0) {
                return; // changed or unreadable meanwhile: what was found stays
            }
            got += static_cast<std::size_t>(n);
        }
        at -= size;
        block += carried;
        std::string_view text(block);
        while (!text.empty() && found.size() < count) {
            const std::string_view body =
                text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
            const std::size_t feed = body.rfind('\n');
            if (feed == std::string_view::npos && at > floor) {
                break; // its start lies in the block before
            }
            const std::size_t start = feed == std::string_view::npos ? 0 : feed + 1;
            // A line the read began in the middle of is no line.
            if ((feed != std::string_view::npos || at == 0) &&
                parseJournalLine(body.substr(start), entry)) {
                if (!last) {
                    last = entry;
                }
                if (historyKind(entry.kind)) {
                    found.push_back(std::move(entry));
                }
            }
            text.remove_suffix(text.size() - start);
        }
        carried.assign(text);
    }
    history.insert(history.begin(), std::make_move_iterator(found.rbegin()),
                   std::make_move_iterator(found.rend()));
}

} // namespace

JournalReadBack RunJournal::readBack(std::size_t count) {
    JournalReadBack back;
    if (path_.empty()) {
        return back;
    }
    readFile(platform_, path_, count, back.history, back.last);
    if (back.history.size() < count) {
        std::optional<JournalEntry> olderLast;
        readFile(platform_, path_ + kOldSuffix, count - back.history.size(), back.history,
                 back.last ? olderLast : back.last);
    }
    return back;
}

void RunJournal::writeRun(RunKind kind, const platform::ClockReading& start, uint16_t status,
                          int64_t durationMs, const std::string& command) {
    JournalEntry entry;
    entry.date = start.date;
    entry.time = start.time;
    entry.kind = kind;
    entry.hasStatus = true;
    entry.status = status;
    entry.durationMs = std::max<int64_t>(durationMs, 0);
    entry.command = command;
    write(entry);
}

void RunJournal::writeMissed(const platform::Date& date, const platform::TimeOfDay& minute,
                             const std::string& command) {
    JournalEntry entry;
    entry.date = date;
    entry.time = {minute.hours, minute.minutes, 0, 0};
    entry.kind = RunKind::Missed;
    entry.command = command;
    write(entry);
}

void RunJournal::writeMark(RunKind kind, const platform::ClockReading& at) {
    JournalEntry entry;
    entry.date = at.date;
    entry.time = at.time;
    entry.kind = kind;
    entry.command = "-";
    write(entry);
}

void RunJournal::write(const JournalEntry& entry) {
    if (path_.empty()) {
        return; // no place: told once at the start
    }
    const std::string line = journalLine(entry, platform_.utcOffsetSeconds(entry.date, entry.time));
    if (held_) {
        heldLines_ += line;
        return;
    }
    append(line);
}

void RunJournal::release() {
    held_ = false;
    if (!heldLines_.empty()) {
        append(heldLines_);
        heldLines_.clear();
    }
}

void RunJournal::append(const std::string& lines) {
    if (size_ > 0 && size_ + lines.size() > kRotateBytes) {
        // One old file is kept; a failed rename only lets this one grow.
        if (platform_.renameFile(path_, path_ + kOldSuffix)) {
            size_ = 0;
        }
    }
    std::string reason;
    uint64_t size = 0;
    if (platform_.appendToJournal(path_, lines, size, reason)) {
        size_ = size;
        return;
    }
    size_ = size != 0 ? size : size_;
    fail(reason);
}

void RunJournal::fail(const std::string& reason) {
    if (failed_) {
        return;
    }
    failed_ = true;
    // The 41 cells keep the reason, not the path it may name first. The
    // system's reason may come in the locale's UTF-8; the row is code page 437.
    const std::size_t named = reason.rfind(": ");
    const std::string why = named == std::string::npos ? reason : reason.substr(named + 2);
    fault_ = "Journal: " + (isUtf8(why) ? utf8ToCp437(why) : why);
}

std::string RunJournal::takeFault() {
    std::string fault;
    fault.swap(fault_);
    return fault;
}

} // namespace qv
