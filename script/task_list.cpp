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

constexpr std::size_t kMaxEntry = 255; // a text buffer of 256 bytes
constexpr std::size_t kMaxEntries = 0xFFFF;
constexpr std::size_t kMaxWritten = 255;  // behind a byte of its length
constexpr std::size_t kCommandStart = 9;  // position 10 of HH:MM:SS command
constexpr std::size_t kMaxCommand = 35;   // characters from there
constexpr std::size_t kMinute = 5;        // HH:MM
constexpr std::size_t kTime = 8;          // HH:MM:SS
constexpr std::size_t kGroupKey = 9;      // HH:MM:SS and its blank
constexpr std::size_t kCheckedGroup = 32; // larger mixed groups are not examined
// The texts lie in blocks of 64 KB; an entry never spans two.
constexpr unsigned kBlockBits = 16;
constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
// A list longer than this reserves room for the longest at once: address
// space only, whose pages are touched as the entries come, where doubling
// would copy the entries and touch twice the pages.
constexpr std::size_t kShortList = 1024;
// Runs up to this length are put in order by insertion; lists up to
// kShortSort by comparisons alone.
constexpr std::size_t kShortRun = 16;
constexpr std::size_t kShortSort = 64;

std::string_view minuteOf(std::string_view entry) {
    return entry.substr(0, kMinute);
}

std::string_view groupKeyOf(std::string_view text) {
    return text.substr(0, kGroupKey);
}

// The time of day HH:MM:SS at the start as seconds of the day, or kNoTime:
// for such times the order of the numbers is that of the bytes.
constexpr uint32_t kNoTime = (1u << 22) - 1;
constexpr uint32_t kLastSecond = 24 * 3600 - 1;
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

template <class T, class Less> void insertionSort(T* first, T* last, Less less) {
    for (T* i = first + 1; i < last; ++i) {
        const T moved = *i;
        T* j = i;
        for (; j > first && less(moved, *(j - 1)); --j) {
            *j = *(j - 1);
        }
        *j = moved;
    }
}

// One pass of a stable radix sort: the items by their digit, below
// kBuckets, from one place to the other.
template <std::size_t kBuckets, class T, class Digit>
void radixPass(const T* from, T* to, std::size_t n, Digit digit) {
    std::array<uint32_t, kBuckets> next{};
    for (std::size_t i = 0; i < n; ++i) {
        ++next[digit(from[i])];
    }
    uint32_t sum = 0;
    for (uint32_t& start : next) {
        sum += std::exchange(start, sum);
    }
    for (std::size_t i = 0; i < n; ++i) {
        to[next[digit(from[i])]++] = from[i];
    }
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
            ? command.size() > kMaxCommand
            : writtenCommand != command.substr(0, kMaxCommand);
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

void TaskList::sort(uint16_t ascending, uint16_t caseSensitive) {
    const std::size_t n = entries_.size();
    if (n <= 1) {
        return;
    }
    // Plain texts are ordered by the byte comparison whatever the direction.
    const bool plain = allPlain_ && caseSensitive != 0;
    if (plain && ascending != 0 && ascending_) {
        // A script written in time order, as most are: already the order a
        // stable sort gives.
        changed(true);
        return;
    }
    Keys keys;
    const auto entryKeys = [&]() {
        keys.reserve(n);
        for (const Entry& e : entries_) {
            keys.push_back(textOf(e));
        }
    };
    int weak = allPlain_ ? 1 : -1; // -1: not known yet
    if (allTimed_ && (allPlain_ || caseSensitive != 0)) {
        // Entries of different times are told apart by their plain times.
        if (weak < 0) {
            entryKeys();
            weak = weakOrder(keys, ascending) ? 1 : 0;
        }
        if (weak > 0) {
            sortByTime(ascending, caseSensitive);
            ascending_ = plain && ascending != 0;
            changed(ascending != 0);
            return;
        }
    }

    // Upper-cased once, not in every comparison.
    std::vector<std::string> upper;
    if (caseSensitive == 0) {
        upper.reserve(n);
        keys.clear();
        for (const Entry& e : entries_) {
            upper.push_back(upperCase(textOf(e)));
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

void TaskList::sortByTime(uint16_t ascending, uint16_t caseSensitive) {
    const auto keyOf = [ascending](const Entry& e) -> uint32_t {
        return ascending != 0 ? e.seconds() : kLastSecond - e.seconds();
    };
    // Entries of one time go by their whole text; those the comparison finds
    // equal (or, where not plain, neither before the other) keep their order,
    // as in the bubble sort: every step below is stable.
    const bool plain = allPlain_;
    const auto before = [&](const Entry& a, const Entry& b) {
        const std::string_view x = textOf(a);
        const std::string_view y = textOf(b);
        int order = 0;
        if (!plain) {
            order = goesBefore(x, y, ascending) ? -1 : goesBefore(y, x, ascending) ? 1 : 0;
        } else {
            order = caseSensitive != 0 ? x.compare(y) : compareUpper(x, y);
            order = ascending != 0 ? order : -order;
        }
        return order < 0;
    };
    const auto less = [&](const Entry& a, const Entry& b) {
        const uint32_t x = keyOf(a);
        const uint32_t y = keyOf(b);
        return x != y ? x < y : before(a, b);
    };
    const auto byText = [&](Entry* first, Entry* last) {
        if (last - first <= static_cast<std::ptrdiff_t>(kShortRun)) {
            insertionSort(first, last, before);
        } else {
            std::stable_sort(first, last, before);
        }
    };
    constexpr std::size_t kMinutes = 24 * 60;
    constexpr std::size_t kSeconds = 60;
    const auto minuteOf = [&](const Entry& e) { return keyOf(e) / kSeconds; };
    const auto secondOf = [&](const Entry& e) { return keyOf(e) % kSeconds; };
    const std::size_t n = entries_.size();
    Entry* const items = entries_.data();
    if (n <= kShortSort) {
        insertionSort(items, items + n, less);
        return;
    }
    // Entries of one time are put in order by their texts; a stable sort
    // left them in the order appended.
    const auto timesByText = [&](Entry* first, Entry* last) {
        while (first < last) {
            Entry* end = first + 1;
            while (end < last && end->seconds() == first->seconds()) {
                ++end;
            }
            if (end - first > 1) {
                byText(first, end);
            }
            first = end;
        }
    };
    if (orderedByMinute_ && ascending != 0) {
        // Appended in the order of the minutes, as most lists are: each
        // minute is put in order where it lies, by a stable sort of its
        // seconds through a place as large as the longest minute.
        std::vector<Entry> spare;
        for (std::size_t first = 0; first < n;) {
            const uint32_t minute = minuteOf(items[first]);
            std::size_t last = first + 1;
            while (last < n && minuteOf(items[last]) == minute) {
                ++last;
            }
            Entry* const from = items + first;
            const std::size_t count = last - first;
            if (count <= kShortRun) {
                insertionSort(from, from + count, less);
            } else {
                spare.resize(std::max(spare.size(), count));
                radixPass<kSeconds>(from, spare.data(), count, secondOf);
                std::copy_n(spare.data(), count, from);
                timesByText(from, from + count);
            }
            first = last;
        }
        return;
    }
    // A stable radix sort by the second and then the minute.
    const std::unique_ptr<Entry[]> spare(new Entry[n]);
    radixPass<kSeconds>(items, spare.get(), n, secondOf);
    radixPass<kMinutes>(spare.get(), items, n, minuteOf);
    timesByText(items, items + n);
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
