// The task list's storage: entries in blocks of text that never move, their
// times, days and commands as written; the order is task_sort.cpp's.
#include "script/task_list.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "foundation/text.h"

namespace qv {

namespace {

constexpr std::size_t kMaxEntry = 255; // a text buffer of 256 bytes
constexpr std::size_t kMaxEntries = 0xFFFF;
constexpr std::size_t kMaxWritten = 255;  // behind a byte of its length
constexpr std::size_t kCommandStart = 9;  // position 10 of HH:MM:SS command
constexpr std::size_t kMinute = 5;        // HH:MM
constexpr std::size_t kTime = 8;          // HH:MM:SS
// The texts lie in blocks of 64 KB; an entry never spans two.
constexpr unsigned kBlockBits = 16;
constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
// A list longer than this reserves room for the longest at once: address
// space only, whose pages are touched as the entries come, where doubling
// would copy the entries and touch twice the pages.
constexpr std::size_t kShortList = 1024;

std::string_view minuteOf(std::string_view entry) {
    return entry.substr(0, kMinute);
}

// The time of day HH:MM:SS at the start as seconds of the day, or kNoTime:
// for such times the order of the numbers is that of the bytes.
constexpr uint32_t kNoTime = (1u << 22) - 1;
uint32_t timeOf(const char* text, std::size_t length) {
    if (length < kTime || text[2] != ':' || text[5] != ':') {
        return kNoTime;
    }
    const auto field = [text](std::size_t i) {
        const uint32_t tens = static_cast<uint8_t>(text[i]) - uint32_t{'0'};
        const uint32_t units = static_cast<uint8_t>(text[i + 1]) - uint32_t{'0'};
        return tens > 9 || units > 9 ? kNoTime : tens * 10 + units;
    };
    const uint32_t hours = field(0);
    const uint32_t minutes = field(3);
    const uint32_t seconds = field(6);
    if (hours > 23 || minutes > 59 || seconds > 59) {
        return kNoTime;
    }
    return (hours * 60 + minutes) * 60 + seconds;
}

// The command of an entry, without a copy: at most 35 characters from
// position 10 on.
std::string_view commandView(std::string_view entry) {
    return entry.size() > kCommandStart ? entry.substr(kCommandStart, kCommandLimit)
                                        : std::string_view();
}

} // namespace


std::string TaskList::commandOf(std::string_view entry) {
    return std::string(commandView(entry));
}

std::string_view TaskList::textOf(const Entry& entry) const {
    return std::string_view(blocks_[entry.at >> kBlockBits].get() + (entry.at & (kBlockSize - 1)),
                            entry.length());
}

void TaskList::newBlock() {
    blocks_.emplace_back(new char[kBlockSize]);
    free_ = blocks_.back().get();
    freeAt_ = static_cast<uint32_t>((blocks_.size() - 1) << kBlockBits);
    left_ = kBlockSize;
}

inline char* TaskList::room(std::size_t size, uint32_t& at) {
    // Never at a block's very end: the address holds offsets below 64 KB.
    if (size >= left_) {
        newBlock();
    }
    char* const place = free_;
    at = freeAt_;
    free_ += size;
    freeAt_ += static_cast<uint32_t>(size);
    left_ -= size;
    return place;
}

void TaskList::append(std::string_view text) {
    if (entries_.size() >= kMaxEntries) {
        return;
    }
    const std::size_t length = std::min(text.size(), kMaxEntry);
    uint32_t at = 0;
    char* const place = room(length, at);
    std::copy_n(text.data(), length, place);
    added(at, std::string_view(place, length), false);
}

void TaskList::append(std::string_view text, std::string_view writtenCommand) {
    if (entries_.size() >= kMaxEntries) {
        return;
    }
    const std::string_view entry = text.substr(0, kMaxEntry);
    // Kept only where it differs from the entry's (a script in UTF-8): a
    // code page 437 script keeps one copy of each.
    const bool differs = writtenCommand != commandView(entry);
    const std::string_view written = writtenCommand.substr(0, kMaxWritten);
    uint32_t at = 0;
    char* const place = room(entry.size() + (differs ? 1 + written.size() : 0), at);
    std::copy_n(entry.data(), entry.size(), place);
    if (differs) {
        place[entry.size()] = static_cast<char>(written.size());
        std::copy_n(written.data(), written.size(), place + entry.size() + 1);
    }
    added(at, std::string_view(place, entry.size()), differs);
}

void TaskList::appendTask(std::string_view time, std::string_view command,
                          std::string_view writtenCommand, DaySet days) {
    days &= kEveryDay;
    const bool dayed = days != kEveryDay;
    if (time.size() != kTime) {
        // Not the reader's: such a time holds no days.
        std::string entry(time);
        entry += ' ';
        entry += command;
        append(entry, writtenCommand);
        return;
    }
    if (entries_.size() >= kMaxEntries) {
        return;
    }
    const std::size_t commandLength = std::min(command.size(), kMaxEntry - kCommandStart);
    // The reader's command as written in code page 437 is the entry's: the
    // same bytes, known without comparing them.
    const bool differs =
        writtenCommand.data() == command.data() && writtenCommand.size() == command.size()
            ? command.size() > kCommandLimit
            : writtenCommand != command.substr(0, kCommandLimit);
    const std::string_view written = writtenCommand.substr(0, kMaxWritten);
    const std::size_t length = kCommandStart + commandLength;
    uint32_t at = 0;
    char* const place =
        room(length + (dayed ? 1 : 0) + (differs ? 1 + written.size() : 0), at);
    std::memcpy(place, time.data(), kTime);
    place[kTime] = ' ';
    std::memcpy(place + kCommandStart, command.data(), commandLength);
    if (dayed) {
        place[length] = static_cast<char>(days);
    }
    if (differs) {
        char* const behind = place + length + (dayed ? 1 : 0);
        behind[0] = static_cast<char>(written.size());
        std::memcpy(behind + 1, written.data(), written.size());
    }
    // Told from the bytes given, which are at hand, rather than the copy.
    const uint32_t seconds = timeOf(time.data(), kTime);
    added(at, std::string_view(place, length), differs, dayed, seconds,
          plainText(command.substr(0, commandLength)) && (seconds != kNoTime || plainText(time)));
}

void TaskList::added(uint32_t at, std::string_view view, bool written) {
    const uint32_t seconds = timeOf(view.data(), view.size());
    // A time is plain; the blank after it is looked at with the rest.
    added(at, view, written, false, seconds,
          plainText(seconds != kNoTime ? view.substr(kTime) : view));
}

void TaskList::added(uint32_t at, std::string_view view, bool written, bool dayed,
                     uint32_t seconds, bool plain) {
    if (entries_.size() == entries_.capacity() && entries_.size() >= kShortList) {
        entries_.reserve(kMaxEntries);
    }
    const Entry entry{at, Entry::pack(view.size(), written, dayed, seconds)};
    anyDays_ = anyDays_ || dayed;
    const bool timed = seconds != kNoTime;
    allPlain_ = allPlain_ && plain;
    if (entries_.empty()) {
        orderedByMinute_ = plainText(minuteOf(view));
    } else {
        const Entry& last = entries_.back();
        if (timed && last.seconds() != kNoTime) {
            orderedByMinute_ = orderedByMinute_ && last.seconds() / 60 <= entry.seconds() / 60;
            ascending_ =
                ascending_ && (last.seconds() < entry.seconds() ||
                               (last.seconds() == entry.seconds() && textOf(last) <= view));
        } else {
            const std::string_view lastText = textOf(last);
            orderedByMinute_ = orderedByMinute_ && plainText(minuteOf(view)) &&
                               minuteOf(lastText) <= minuteOf(view);
            ascending_ = ascending_ && lastText <= view;
        }
    }
    allTimed_ = allTimed_ && timed;
    entries_.push_back(entry);
    cached_ = false;
    generation_ = newGeneration();
}

std::string TaskList::entryAt(uint16_t i) const {
    return std::string(entryRef(i));
}

std::string_view TaskList::entryRef(uint16_t i) const {
    return (i == 0 || i > entries_.size()) ? std::string_view() : textOf(entries_[i - 1]);
}

std::string TaskList::writtenCommand(uint16_t i) const {
    if (i == 0 || i > entries_.size()) {
        return std::string();
    }
    const Entry& entry = entries_[i - 1];
    const std::string_view text = textOf(entry);
    if (!entry.written()) {
        return commandOf(text);
    }
    const char* const written = text.data() + text.size() + (entry.dayed() ? 1 : 0);
    return std::string(written + 1, static_cast<uint8_t>(*written));
}

DaySet TaskList::daysOf(uint16_t i) const {
    if (i == 0 || i > entries_.size() || !entries_[i - 1].dayed()) {
        return kEveryDay;
    }
    const std::string_view text = textOf(entries_[i - 1]);
    return static_cast<DaySet>(text.data()[text.size()]);
}

std::string TaskList::shownEntry(uint16_t i) const {
    const std::string_view entry = entryRef(i);
    const std::string days = daysText(daysOf(i));
    if (days.empty() || entry.size() < kCommandStart) {
        return std::string(entry);
    }
    std::string shown(entry.substr(0, kCommandStart));
    shown += days;
    shown += ' ';
    shown += entry.substr(kCommandStart);
    return shown;
}

uint32_t TaskList::firstOfMinute(std::string_view minute) const {
    if (cached_ && cachedMinute_ == minute) {
        return cachedFirst_;
    }
    // The first entry not before the minute; in plain bytes the minutes
    // compare in the library's order.
    const auto first = std::lower_bound(
        entries_.begin(), entries_.end(), minute,
        [this](const Entry& entry, std::string_view m) { return minuteOf(textOf(entry)) < m; });
    cachedFirst_ = first != entries_.end() && minuteOf(textOf(*first)) == minute
                       ? static_cast<uint32_t>(first - entries_.begin()) + 1
                       : 0;
    cachedMinute_.assign(minute);
    cached_ = true;
    return cachedFirst_;
}

uint64_t TaskList::newGeneration() {
    static uint64_t changes = 0;
    return ++changes;
}

void TaskList::changed(bool minutesAscend) {
    generation_ = newGeneration();
    cached_ = false;
    orderedByMinute_ = true;
    if (minutesAscend) {
        // The walk would only fetch every entry's bytes once more, out of
        // the order they lie in memory.
        return;
    }
    for (std::size_t i = 0; i < entries_.size() && orderedByMinute_; ++i) {
        const std::string_view minute = minuteOf(textOf(entries_[i]));
        orderedByMinute_ =
            plainText(minute) && (i == 0 || minuteOf(textOf(entries_[i - 1])) <= minute);
    }
}

} // namespace qv