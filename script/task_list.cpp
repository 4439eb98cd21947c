#include "script/task_list.h"
namespace qv {
void TaskList::append(const std::string& text) { entries_.push_back(text); }
uint16_t TaskList::count() const { return static_cast<uint16_t>(entries_.size()); }
std::string TaskList::entryAt(uint16_t i) const { return entryRef(i); }
const std::string& TaskList::entryRef(uint16_t i) const {
    static const std::string empty;
    return (i == 0 || i > entries_.size()) ? empty : entries_[i - 1];
}
void TaskList::sort(uint16_t, uint16_t) {}
} // namespace qv
