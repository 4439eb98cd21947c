#include "script/task_list.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <string_view>
#include <utility>

#include "foundation/text.h"

namespace qv {

namespace {

using Entry = TaskList::Entry;

constexpr std::size_t kMaxEntry = 255; // a text buffer of 256 bytes
constexpr std::size_t kMaxEntries = 0xFFFF;
constexpr std::size_t kCommandStart = 9;  // position 10 of HH:MM:SS command
constexpr std::size_t kMaxCommand = 35;   // characters from there
constexpr std::size_t kMinute = 5;        // HH:MM
constexpr std::size_t kTime = 8;          // HH:MM:SS
constexpr std::size_t kGroupKey = 9;      // HH:MM:SS and its blank
constexpr std::size_t kCheckedGroup = 32; // larger mixed groups are not examined
// The texts lie in blocks of this size; an entry never spans two.
constexpr std::size_t kBlockSize = 64 * 1024;
// A list longer than this reserves room for the longest at once: address
// space only, whose pages are touched as the entries come, where doubling
// would copy the entries and touch twice the pages.
constexpr std::size_t kShortList = 1024;
// Runs of one time up to this length are put in order by insertion.
constexpr std::size_t kShortRun = 16;

std::string_view minuteOf(std::string_view entry) {
    return entry.substr(0, kMinute);
}

std::string_view groupKeyOf(std::string_view text) {
    return text.substr(0, kGroupKey);
}

// The first eight bytes as the number HHMMSS when they are digits and
// colons in that form; its order is the order of the bytes.
uint32_t timeOf(const char* text, std::size_t length) {
    if (length < kTime || text[2] != ':' || text[5] != ':') {
        return TaskList::kNoTime;
    }
    uint32_t time = 0;
    for (const std::size_t i : {0, 1, 3, 4, 6, 7}) {
        const uint32_t digit = static_cast<uint8_t>(text[i]) - uint32_t{'0'};
        if (digit > 9) {
            return TaskList::kNoTime;
        }
        time = time * 10 + digit;
    }
    return time;
}

// Whether the bubble sort puts x before y when they meet (x after y).
bool goesBefore(std::string_view x, std::string_view y, uint16_t ascending) {
    const int16_t result = compareTexts(y, x, 1);
    return ascending != 0 ? result > 0 : result < 0;
}

using Keys = std::vector<std::string_view>;

// A strict weak order on these few texts: asymmetric and negatively
// transitive, tried on every pair and triple.
bool weakOrderWithin(const Keys& keys, const std::vector<uint32_t>& members) {
    for (const uint32_t a : members) {
        for (const uint32_t b : members) {
            const bool ab = goesBefore(keys[a], keys[b], 1);
            if (ab && goesBefore(keys[b], keys[a], 1)) {
                return false;
            }
            if (ab) {
                continue;
            }
            for (const uint32_t c : members) {
                if (!goesBefore(keys[b], keys[c], 1) && goesBefore(keys[a], keys[c], 1)) {
                    return false;
                }
            }
        }
    }
    return true;
}

// Whether the comparison is a strict weak order on these texts; then the
// bubble sort is stable and ends in the one order a stable sort gives. The
// signed byte comparison is not transitive once bytes of 128 and more meet.
bool weakOrder(const Keys& keys, uint16_t ascending) {
    if (ascending == 0) {
        // Two texts whose first difference is 128 apart would each come
        // first: only plain texts are safe.
        return std::all_of(keys.begin(), keys.end(),
                           [](std::string_view key) { return plainText(key); });
    }
    // Texts whose keys differ are decided inside the keys; if those are plain,
    // only texts of the same key can meet bytes of 128 and more.
    std::map<std::string_view, std::vector<uint32_t>> mixedGroups;
    for (uint32_t i = 0; i < keys.size(); ++i) {
        if (!plainText(groupKeyOf(keys[i]))) {
            return false;
        }
        if (!plainText(keys[i])) {
            mixedGroups.emplace(groupKeyOf(keys[i]), std::vector<uint32_t>());
        }
    }
    if (mixedGroups.empty()) {
        return true;
    }
    for (uint32_t i = 0; i < keys.size(); ++i) {
        const auto group = mixedGroups.find(groupKeyOf(keys[i]));
        if (group != mixedGroups.end()) {
            group->second.push_back(i);
        }
    }
    for (const auto& [key, members] : mixedGroups) {
        // Two texts cannot both come first in ascending order.
        if (members.size() <= 2) {
            continue;
        }
        if (members.size() > kCheckedGroup || !weakOrderWithin(keys, members)) {
            return false;
        }
    }
    return true;
}

// The bubble sort itself. A pass that swaps nothing leaves the list as it
// was, so every later pass would swap nothing too: stopping there is exact.
void bubbleSort(const Keys& keys, std::vector<uint32_t>& order, uint16_t ascending) {
    const std::size_t n = order.size();
    for (std::size_t pass = 1; pass < n; ++pass) {
        bool swapped = false;
        for (std::size_t i = 0; i + 1 < n; ++i) {
            if (goesBefore(keys[order[i + 1]], keys[order[i]], ascending)) {
                std::swap(order[i], order[i + 1]);
                swapped = true;
            }
        }
        if (!swapped) {
            return;
        }
    }
}

// The command of an entry, without a copy: at most 35 characters from
// position 10 on.
std::string_view commandView(std::string_view entry) {
    return entry.size() > kCommandStart ? entry.substr(kCommandStart, kMaxCommand)
                                        : std::string_view();
}

// The order of plain texts (bytes 1 to 127, where the byte comparison is the
// library's), stable. Each is first told by its first eight bytes as one
// number, which decides most comparisons without touching the texts.
std::vector<uint32_t> plainOrder(const Keys& keys, uint16_t ascending) {
    struct Keyed {
        uint64_t prefix;
        uint32_t index;
    };
    const std::size_t n = keys.size();
    std::vector<Keyed> keyed(n);
    for (uint32_t i = 0; i < n; ++i) {
        uint64_t prefix = 0;
        for (std::size_t k = 0; k < sizeof prefix; ++k) {
            // A shorter text pads with 0, below every byte of a plain one.
            prefix = prefix << 8 | (k < keys[i].size() ? static_cast<uint8_t>(keys[i][k]) : 0u);
        }
        // Descending is ascending order of the complement.
        keyed[i] = {ascending != 0 ? prefix : ~prefix, i};
    }
    // A stable radix sort by the prefix, a byte at a time from the last; a
    // byte that is the same in every text is skipped. Equal prefixes keep
    // the order of the indexes.
    std::vector<Keyed> spare(n);
    for (unsigned shift = 0; shift < 64; shift += 8) {
        std::array<uint32_t, 257> counts{};
        for (const Keyed& k : keyed) {
            ++counts[(k.prefix >> shift & 0xFFu) + 1];
        }
        if (std::find(counts.begin(), counts.end(), n) != counts.end()) {
            continue;
        }
        for (std::size_t b = 1; b < counts.size(); ++b) {
            counts[b] += counts[b - 1];
        }
        for (const Keyed& k : keyed) {
            spare[counts[k.prefix >> shift & 0xFFu]++] = k;
        }
        keyed.swap(spare);
    }
    // Texts of one prefix are told apart by the rest of their bytes.
    for (std::size_t first = 0; first < n;) {
        std::size_t last = first + 1;
        while (last < n && keyed[last].prefix == keyed[first].prefix) {
            ++last;
        }
        if (last - first > 1) {
            std::sort(keyed.begin() + static_cast<std::ptrdiff_t>(first),
                      keyed.begin() + static_cast<std::ptrdiff_t>(last),
                      [&](const Keyed& a, const Keyed& b) {
                          const int order = keys[a.index].compare(keys[b.index]);
                          if (order != 0) {
                              return ascending != 0 ? order < 0 : order > 0;
                          }
                          return a.index < b.index; // stable
                      });
        }
        first = last;
    }
    std::vector<uint32_t> order(keys.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        order[i] = keyed[i].index;
    }
    return order;
}

// The byte order of plain texts with a-z read as A-Z: the order of their
// upper-cased texts.
int compareUpper(std::string_view a, std::string_view b) {
    const auto upper = [](char c) {
        return static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    };
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t x = upper(a[i]);
        const uint8_t y = upper(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Puts entries that all start with a time in the order of the bubble sort,
// where the comparison is a strict weak order on them (the caller knows).
// A stable radix sort by the time, ten bits at a time, moves only the
// entries; those of one time are then put in order by their whole text,
// stable (entries of one time lie in the order appended).
void timeOrder(std::vector<Entry>& entries, uint16_t ascending, uint16_t caseSensitive,
               bool plain) {
    constexpr unsigned kBits = 10;
    constexpr uint32_t kDigit = (1u << kBits) - 1;
    constexpr uint32_t kLastTime = 999999; // below 2 to the power of 2 x kBits
    const std::size_t n = entries.size();
    const auto keyOf = [ascending](const Entry& e) {
        return ascending != 0 ? e.time : kLastTime - e.time;
    };
    std::vector<std::array<uint32_t, kDigit + 2>> counts(2);
    for (const Entry& e : entries) {
        const uint32_t key = keyOf(e);
        ++counts[0][(key & kDigit) + 1];
        ++counts[1][(key >> kBits) + 1];
    }
    std::unique_ptr<Entry[]> spare;
    Entry* from = entries.data();
    for (unsigned pass = 0; pass < 2; ++pass) {
        std::array<uint32_t, kDigit + 2>& count = counts[pass];
        if (std::find(count.begin(), count.end(), n) != count.end()) {
            continue; // one digit for all
        }
        if (spare == nullptr) {
            spare.reset(new Entry[n]);
        }
        Entry* const to = from == entries.data() ? spare.get() : entries.data();
        for (std::size_t b = 1; b < count.size(); ++b) {
            count[b] += count[b - 1];
        }
        const unsigned shift = pass * kBits;
        for (std::size_t i = 0; i < n; ++i) {
            to[count[keyOf(from[i]) >> shift & kDigit]++] = from[i];
        }
        from = to;
    }
    if (from != entries.data()) {
        std::copy(from, from + n, entries.begin());
    }
    // Whether a goes before b, both of one time; only the text decides, so
    // a stable sort is needed.
    const auto before = [&](const Entry& a, const Entry& b) {
        if (!plain) {
            return goesBefore(a.view(), b.view(), ascending);
        }
        const int order =
            caseSensitive != 0 ? a.view().compare(b.view()) : compareUpper(a.view(), b.view());
        return ascending != 0 ? order < 0 : order > 0;
    };
    for (std::size_t first = 0; first < n;) {
        std::size_t last = first + 1;
        while (last < n && entries[last].time == entries[first].time) {
            ++last;
        }
        const auto from = entries.begin() + static_cast<std::ptrdiff_t>(first);
        const auto to = entries.begin() + static_cast<std::ptrdiff_t>(last);
        if (last - first <= kShortRun) {
            for (auto i = from + 1; i < to; ++i) {
                const Entry moved = *i;
                auto j = i;
                for (; j > from && before(moved, *(j - 1)); --j) {
                    *j = *(j - 1);
                }
                *j = moved;
            }
        } else if (plain) {
            std::sort(from, to, [&](const Entry& a, const Entry& b) {
                return before(a, b) || (!before(b, a) && a.place < b.place);
            });
        } else {
            std::stable_sort(from, to, before);
        }
        first = last;
    }
}

} // namespace

std::string TaskList::commandOf(std::string_view entry) {
    return std::string(commandView(entry));
}

char* TaskList::room(std::size_t size) {
    if (size > left_) {
        // A command as written longer than a block gets one of its own.
        const std::size_t block = std::max(size, kBlockSize);
        blocks_.emplace_back(new char[block]);
        free_ = blocks_.back().get();
        left_ = block;
    }
    char* const at = free_;
    free_ += size;
    left_ -= size;
    return at;
}

void TaskList::append(std::string_view text) {
    if (entries_.size() >= kMaxEntries) {
        return;
    }
    const std::size_t length = std::min(text.size(), kMaxEntry);
    char* const at = room(length);
    std::copy_n(text.data(), length, at);
    added(at, length, std::string_view(), true);
}

void TaskList::append(std::string_view text, std::string_view writtenCommand) {
    if (entries_.size() >= kMaxEntries) {
        return;
    }
    const std::size_t length = std::min(text.size(), kMaxEntry);
    char* const at = room(length);
    std::copy_n(text.data(), length, at);
    added(at, length, writtenCommand, false);
}

void TaskList::appendTask(std::string_view time, std::string_view command,
                          std::string_view writtenCommand) {
    if (entries_.size() >= kMaxEntries) {
        return;
    }
    const std::size_t length = std::min(time.size() + 1 + command.size(), kMaxEntry);
    char* const at = room(length);
    const std::size_t timeLength = std::min(time.size(), length);
    std::copy_n(time.data(), timeLength, at);
    if (timeLength < length) {
        at[timeLength] = ' ';
        std::copy_n(command.data(), length - timeLength - 1, at + timeLength + 1);
    }
    // The reader's command as written in code page 437, which the whole
    // entry holds: the same bytes, known without comparing them.
    const bool own = time.size() == kTime && writtenCommand.data() == command.data() &&
                     writtenCommand.size() == command.size() && command.size() <= kMaxCommand;
    added(at, length, writtenCommand, own);
}

void TaskList::added(const char* text, std::size_t length, std::string_view writtenCommand,
                     bool ownCommand) {
    if (entries_.size() == entries_.capacity() && entries_.size() >= kShortList) {
        entries_.reserve(kMaxEntries);
    }
    const Entry entry{text, timeOf(text, length), static_cast<uint16_t>(entries_.size()),
                      static_cast<uint8_t>(length)};
    const std::string_view view = entry.view();
    // Kept apart only once a command as written differs from the entry's
    // (a script in UTF-8): a code page 437 script keeps one copy of each.
    const bool differs = !ownCommand && writtenCommand != commandView(view);
    if (writtenCommands_.empty() && differs) {
        writtenCommands_.reserve(std::max(entries_.capacity(), entries_.size() + 1));
        for (const Entry& e : entries_) {
            writtenCommands_.push_back(commandView(e.view()));
        }
    }
    if (differs) {
        char* const at = room(writtenCommand.size());
        std::copy_n(writtenCommand.data(), writtenCommand.size(), at);
        writtenCommands_.emplace_back(at, writtenCommand.size());
    } else if (!writtenCommands_.empty()) {
        writtenCommands_.push_back(commandView(view));
    }
    if (writtenCommands_.size() == writtenCommands_.capacity() &&
        writtenCommands_.size() >= kShortList) {
        writtenCommands_.reserve(kMaxEntries);
    }

    const bool timed = entry.time != kNoTime;
    // A time is plain; the blank after it is looked at with the rest.
    allPlain_ = allPlain_ && plainText(timed ? view.substr(kTime) : view);
    if (entries_.empty()) {
        orderedByMinute_ = plainText(minuteOf(view));
    } else {
        const Entry& last = entries_.back();
        if (timed && last.time != kNoTime) {
            orderedByMinute_ = orderedByMinute_ && last.time / 100 <= entry.time / 100;
            ascending_ = ascending_ && (last.time < entry.time ||
                                        (last.time == entry.time && last.view() <= view));
        } else {
            orderedByMinute_ = orderedByMinute_ && plainText(minuteOf(view)) &&
                               minuteOf(last.view()) <= minuteOf(view);
            ascending_ = ascending_ && last.view() <= view;
        }
    }
    allTimed_ = allTimed_ && timed;
    entries_.push_back(entry);
    cached_ = false;
    generation_ = newGeneration();
}

uint16_t TaskList::count() const {
    return static_cast<uint16_t>(entries_.size());
}

std::string TaskList::entryAt(uint16_t i) const {
    return std::string(entryRef(i));
}

std::string_view TaskList::entryRef(uint16_t i) const {
    return (i == 0 || i > entries_.size()) ? std::string_view() : entries_[i - 1].view();
}

std::string TaskList::writtenCommand(uint16_t i) const {
    if (i == 0 || i > entries_.size()) {
        return std::string();
    }
    const Entry& entry = entries_[i - 1];
    return writtenCommands_.empty() ? commandOf(entry.view())
                                    : std::string(writtenCommands_[entry.place]);
}

void TaskList::sort(uint16_t ascending, uint16_t caseSensitive) {
    const std::size_t n = entries_.size();
    if (n <= 1) {
        return;
    }
    if (allPlain_ && caseSensitive != 0 && ascending != 0 && ascending_) {
        // A script written in time order, as most are: already the order a
        // stable sort gives.
        changed(true);
        return;
    }
    Keys keys;
    const auto entryKeys = [&]() {
        keys.reserve(n);
        for (const Entry& e : entries_) {
            keys.push_back(e.view());
        }
    };
    // Plain texts are ordered by the byte comparison whatever the direction.
    const bool plain = allPlain_ && caseSensitive != 0;
    int weak = allPlain_ ? 1 : -1; // -1: not known yet
    if (allTimed_ && (allPlain_ || caseSensitive != 0)) {
        // Entries of different times are told apart by their plain times.
        if (weak < 0) {
            entryKeys();
            weak = weakOrder(keys, ascending) ? 1 : 0;
        }
        if (weak > 0) {
            timeOrder(entries_, ascending, caseSensitive, allPlain_);
            changed(ascending != 0);
            ascending_ = plain && ascending != 0;
            return;
        }
    }

    // Upper-cased once, not in every comparison.
    std::vector<std::string> upper;
    if (caseSensitive == 0) {
        upper.reserve(n);
        keys.clear();
        for (const Entry& e : entries_) {
            upper.push_back(upperCase(e.view()));
            keys.emplace_back(upper.back());
        }
    } else if (keys.empty()) {
        entryKeys();
    }
    if (weak < 0) {
        weak = weakOrder(keys, ascending) ? 1 : 0;
    }
    ascending_ = plain && ascending != 0;
    if (plain &&
        std::is_sorted(keys.begin(), keys.end(), [&](std::string_view a, std::string_view b) {
            return ascending != 0 ? a < b : a > b;
        })) {
        changed(ascending != 0);
        return;
    }
    std::vector<uint32_t> order;
    if (plain) {
        order = plainOrder(keys, ascending);
    } else if (weak > 0) {
        order.resize(n);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return goesBefore(keys[a], keys[b], ascending);
        });
    } else {
        order.resize(n);
        std::iota(order.begin(), order.end(), 0);
        bubbleSort(keys, order, ascending);
    }
    std::vector<Entry> sorted;
    sorted.reserve(entries_.capacity());
    for (const uint32_t i : order) {
        sorted.push_back(entries_[i]);
    }
    entries_ = std::move(sorted);
    changed(plain && ascending != 0);
}

uint32_t TaskList::firstOfMinute(std::string_view minute) const {
    if (cached_ && cachedMinute_ == minute) {
        return cachedFirst_;
    }
    // The first entry not before the minute; in plain bytes the minutes
    // compare in the library's order.
    const auto first = std::lower_bound(
        entries_.begin(), entries_.end(), minute,
        [](const Entry& entry, std::string_view m) { return minuteOf(entry.view()) < m; });
    cachedFirst_ = first != entries_.end() && minuteOf(first->view()) == minute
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
        const std::string_view minute = minuteOf(entries_[i].view());
        orderedByMinute_ =
            plainText(minute) && (i == 0 || minuteOf(entries_[i - 1].view()) <= minute);
    }
}

} // namespace qv
