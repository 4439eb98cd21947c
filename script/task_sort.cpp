// The order of the task list: the bubble sort of the text comparison, as
// the list is sorted, got by faster sorts wherever they give the same order.
// Apart from the storage, which it only reorders.
#include "script/task_list.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/text.h"

namespace qv {

namespace {

constexpr std::size_t kGroupKey = 9;      // HH:MM:SS and its blank
constexpr std::size_t kCheckedGroup = 32; // larger mixed groups are not examined
// Runs up to this length are put in order by insertion; lists up to
// kShortSort by comparisons alone.
constexpr std::size_t kShortRun = 16;
constexpr std::size_t kShortSort = 64;
constexpr uint32_t kLastSecond = 24 * 3600 - 1;

std::string_view groupKeyOf(std::string_view text) {
    return text.substr(0, kGroupKey);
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

} // namespace qv
