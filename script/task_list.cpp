#include "script/task_list.h"

#include <utility>

#include "script/text.h"

namespace qv {

namespace {
constexpr std::size_t kMaxEntry = 255; // a text buffer of 256 bytes
} // namespace

void TaskList::append(const std::string& text) {
    // The count is 16 bits; an entry beyond it could never be addressed.
    if (entries_.size() >= 0xFFFF) {
        return;
    }
    entries_.push_back(text.substr(0, kMaxEntry));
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

void TaskList::sort(uint16_t ascending, uint16_t caseSensitive) {
    const std::size_t n = entries_.size();
    if (n <= 1) {
        return;
    }
    // Every pass covers the whole list and none ends early: the byte
    // comparison is not transitive for bytes of 128 and more, so only the
    // full bubble sort gives its order.
    for (std::size_t pass = 1; pass < n; ++pass) {
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const int16_t result = compareTexts(entries_[i], entries_[i + 1], caseSensitive);
            if (ascending != 0 ? result > 0 : result < 0) {
                std::swap(entries_[i], entries_[i + 1]);
            }
        }
    }
}

} // namespace qv
