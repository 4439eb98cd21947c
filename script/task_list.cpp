#include "script/task_list.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <numeric>
#include <string_view>
#include <utility>

#include "foundation/text.h"

namespace qv {

namespace {

constexpr std::size_t kMaxEntry = 255;    // a text buffer of 256 bytes
constexpr std::size_t kCommandStart = 9;  // position 10 of HH:MM:SS command
constexpr std::size_t kMaxCommand = 35;   // characters from there
constexpr std::size_t kMinute = 5;        // HH:MM
constexpr std::size_t kGroupKey = 9;      // HH:MM:SS and its blank
constexpr std::size_t kCheckedGroup = 32; // larger mixed groups are not examined

std::string_view minuteOf(const std::string& entry) {
    return std::string_view(entry).substr(0, kMinute);
}

std::string_view groupKeyOf(const std::string& text) {
    return std::string_view(text).substr(0, kGroupKey);
}

// Whether the bubble sort puts x before y when they meet (x after y).
bool goesBefore(const std::string& x, const std::string& y, uint16_t ascending) {
    const int16_t result = compareTexts(y, x, 1);
    return ascending != 0 ? result > 0 : result < 0;
}

// A strict weak order on these few texts: asymmetric and negatively
// transitive, tried on every pair and triple.
bool weakOrderWithin(const std::vector<std::string>& keys, const std::vector<uint32_t>& members) {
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
bool weakOrder(const std::vector<std::string>& keys, uint16_t ascending) {
    if (ascending == 0) {
        // Two texts whose first difference is 128 apart would each come
        // first: only plain texts are safe.
        return std::all_of(keys.begin(), keys.end(),
                           [](const std::string& key) { return plainText(key); });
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
void bubbleSort(const std::vector<std::string>& keys, std::vector<uint32_t>& order,
                uint16_t ascending) {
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

void permute(std::vector<std::string>& texts, const std::vector<uint32_t>& order) {
    std::vector<std::string> sorted;
    sorted.reserve(texts.size());
    for (const uint32_t i : order) {
        sorted.push_back(std::move(texts[i]));
    }
    texts = std::move(sorted);
}

// The command of an entry, without a copy: at most 35 characters from
// position 10 on.
std::string_view commandView(const std::string& entry) {
    return entry.size() > kCommandStart ? std::string_view(entry).substr(kCommandStart, kMaxCommand)
                                        : std::string_view();
}

// The order of plain texts (bytes 1 to 127, where the byte comparison is the
// library's), stable. Each is first told by its first eight bytes as one
// number (the time of an entry), which decides nearly every comparison of a
// task list without touching the texts.
std::vector<uint32_t> plainOrder(const std::vector<std::string>& keys, uint16_t ascending) {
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
    // byte that is the same in every text (the colons of the times) is
    // skipped. Equal prefixes keep the order of the indexes.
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

} // namespace

std::string TaskList::commandOf(const std::string& entry) {
    return std::string(commandView(entry));
}

void TaskList::append(const std::string& text) {
    const std::string entry = text.substr(0, kMaxEntry);
    append(entry, commandOf(entry));
}

void TaskList::append(std::string_view text, std::string_view writtenCommand) {
    // The count is 16 bits; an entry beyond it could never be addressed.
    if (entries_.size() >= 0xFFFF) {
        return;
    }
    entries_.emplace_back(text.substr(0, kMaxEntry));
    // Kept apart only once a command as written differs from the entry's
    // (a script in UTF-8): a code page 437 script keeps one copy of each.
    const bool differs = writtenCommand != commandView(entries_.back());
    if (writtenCommands_.empty() && differs) {
        writtenCommands_.reserve(entries_.capacity());
        for (std::size_t i = 0; i + 1 < entries_.size(); ++i) {
            writtenCommands_.push_back(commandOf(entries_[i]));
        }
    }
    if (!writtenCommands_.empty() || differs) {
        writtenCommands_.emplace_back(writtenCommand);
    }
    const std::string_view minute = minuteOf(entries_.back());
    allPlain_ = allPlain_ && plainText(entries_.back());
    orderedByMinute_ = orderedByMinute_ && plainText(minute) &&
                       (entries_.size() == 1 || minuteOf(entries_[entries_.size() - 2]) <= minute);
    cached_ = false;
    generation_ = newGeneration();
}

uint16_t TaskList::count() const {
    return static_cast<uint16_t>(entries_.size());
}

std::string TaskList::entryAt(uint16_t i) const {
    return entryRef(i);
}

const std::string& TaskList::entryRef(uint16_t i) const {
    static const std::string empty;
    return (i == 0 || i > entries_.size()) ? empty : entries_[i - 1];
}

std::string TaskList::writtenCommand(uint16_t i) const {
    if (i == 0 || i > entries_.size()) {
        return std::string();
    }
    return writtenCommands_.empty() ? commandOf(entries_[i - 1]) : writtenCommands_[i - 1];
}

void TaskList::sort(uint16_t ascending, uint16_t caseSensitive) {
    const std::size_t n = entries_.size();
    if (n <= 1) {
        return;
    }
    // Upper-cased once, not in every comparison.
    std::vector<std::string> upper;
    if (caseSensitive == 0) {
        upper.reserve(n);
        for (const std::string& entry : entries_) {
            upper.push_back(upperCase(entry));
        }
    }
    const std::vector<std::string>& keys = caseSensitive != 0 ? entries_ : upper;

    // Plain texts are ordered by the byte comparison whatever the direction.
    const bool allPlain = allPlain_;
    const bool weak = allPlain || weakOrder(keys, ascending);
    const bool plain = allPlain && caseSensitive != 0;
    std::vector<uint32_t> order;
    if (plain &&
        std::is_sorted(keys.begin(), keys.end(), [&](const std::string& a, const std::string& b) {
            return ascending != 0 ? a < b : a > b;
        })) {
        // A script written in time order, as most are: already the order a
        // stable sort gives.
        changed(ascending != 0);
        return;
    }
    if (plain) {
        order = plainOrder(keys, ascending);
    } else if (weak) {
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

    permute(entries_, order);
    if (!writtenCommands_.empty()) {
        permute(writtenCommands_, order);
    }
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
        [](const std::string& entry, std::string_view m) { return minuteOf(entry) < m; });
    cachedFirst_ = first != entries_.end() && minuteOf(*first) == minute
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

void TaskList::changed(bool plainAscending) {
    generation_ = newGeneration();
    cached_ = false;
    orderedByMinute_ = true;
    if (plainAscending) {
        // Plain texts in ascending byte order have ascending minutes: the
        // walk would only fetch every entry's bytes once more, out of the
        // order they lie in memory.
        return;
    }
    for (std::size_t i = 0; i < entries_.size() && orderedByMinute_; ++i) {
        orderedByMinute_ = plainText(minuteOf(entries_[i])) &&
                           (i == 0 || minuteOf(entries_[i - 1]) <= minuteOf(entries_[i]));
    }
}

} // namespace qv
