#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "foundation/text.h"
#include "script/task_list.h"

namespace {

using namespace std::string_literals;
using qv::TaskList;

std::vector<std::string> entriesOf(const TaskList& list) {
    std::vector<std::string> entries;
    for (uint16_t i = 1; i <= list.count(); ++i) {
        entries.push_back(list.entryAt(i));
    }
    return entries;
}

TaskList listOf(const std::vector<std::string>& texts) {
    TaskList list;
    for (const std::string& text : texts) {
        list.append(text);
    }
    return list;
}

// The bubble sort of compareTexts, pass after pass of swaps of neighbours,
// written out plainly over a vector: the reference for the orders the
// comparison's quirks produce.
std::vector<std::string> referenceBubbleSort(std::vector<std::string> texts, uint16_t ascending,
                                             uint16_t caseSensitive) {
    for (std::size_t pass = 1; pass < texts.size(); ++pass) {
        for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
            const int16_t r = qv::compareTexts(texts[i], texts[i + 1], caseSensitive);
            if (ascending ? r > 0 : r < 0) {
                std::swap(texts[i], texts[i + 1]);
            }
        }
    }
    return texts;
}

TEST(TaskList, AddressesFromOneAndGivesEmptyTextOutOfRange) {
    TaskList list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.entryAt(1), "");
    list.append("08:00:00 B");
    list.append("08:00:00 B"); // identical entries both stay
    list.append("07:30:00 A");
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.entryAt(0), "");
    EXPECT_EQ(list.entryAt(1), "08:00:00 B");
    EXPECT_EQ(list.entryAt(3), "07:30:00 A");
    EXPECT_EQ(list.entryAt(4), "");
    EXPECT_EQ(list.entryRef(4), "");
    EXPECT_EQ(list.entryRef(2), "08:00:00 B");
}

TEST(TaskList, KeepsAtMost255CharactersOfAnEntry) {
    TaskList list;
    list.append(std::string(300, 'x'));
    list.append(std::string(255, 'y'));
    EXPECT_EQ(list.entryAt(1), std::string(255, 'x'));
    EXPECT_EQ(list.entryAt(2), std::string(255, 'y'));
}

// The sort moves each command as written with its entry, on the path for
// plain texts as on the one for bytes of 128 and more.
TEST(TaskList, KeepsEachCommandAsWrittenWithItsEntry) {
    for (const std::string& other : {"echo ?"s, "K\x94ln"s}) {
        TaskList list;
        list.append("12:00:00 " + other, "written " + other);
        list.append("08:00:00 " + std::string(40, 'x')); // its own command, cut to 35
        list.append("07:00:00");
        for (const uint16_t caseSensitive : {1, 0}) {
            list.sort(1, caseSensitive);
            EXPECT_EQ(list.entryAt(3), "12:00:00 " + other);
            EXPECT_EQ(list.writtenCommand(1), "");
            EXPECT_EQ(list.writtenCommand(2), std::string(35, 'x'));
            EXPECT_EQ(list.writtenCommand(3), "written " + other);
            list.sort(0, caseSensitive);
            EXPECT_EQ(list.writtenCommand(1), "written " + other);
            EXPECT_EQ(list.writtenCommand(3), "");
        }
        EXPECT_EQ(list.writtenCommand(0), "");
        EXPECT_EQ(list.writtenCommand(4), "");
    }
}

// Entries and their commands as written lie in blocks of 64 KB: full-length
// entries over several blocks, commands as written of every size up to and
// beyond the 255 bytes kept, and empty ones, read back before and after a
// sort that moves every entry.
TEST(TaskList, KeepsLongEntriesAndTheirCommandsAsWrittenAcrossItsBlocks) {
    TaskList list;
    std::vector<std::string> entries;
    std::vector<std::string> written;
    for (int i = 0; i < 700; ++i) {
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d ", 23 - i / 60 % 24, 59 - i % 60, i % 7);
        std::string entry = i % 50 == 7 ? std::string() : time + std::string(246, 'a' + i % 26);
        entry.replace(entry.size() / 2, std::min<std::size_t>(entry.size() / 2, 5),
                      std::to_string(i).substr(0, entry.size() / 2));
        const std::string command =
            i % 3 == 0 ? TaskList::commandOf(entry) : std::string(i % 300, 'A' + i % 26);
        list.append(entry, command);
        entries.push_back(entry);
        written.push_back(command.substr(0, 255));
    }
    const auto check = [&](const std::vector<uint32_t>& order) {
        ASSERT_EQ(list.count(), order.size());
        for (uint32_t i = 0; i < order.size(); ++i) {
            const auto at = static_cast<uint16_t>(i + 1);
            ASSERT_EQ(list.entryAt(at), entries[order[i]]) << i;
            ASSERT_EQ(list.writtenCommand(at), written[order[i]]) << i;
        }
    };
    std::vector<uint32_t> order(entries.size());
    for (uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    check(order);
    list.sort(1, 1);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return entries[a] < entries[b]; });
    check(order);
}

// Entries the comparison finds equal keep the order they stand in, as in
// the bubble sort: after one sort that is no longer the order appended. The
// commands as written tell equal entries apart.
TEST(TaskList, EqualEntriesKeepTheirOrderThroughSortAfterSort) {
    using Pair = std::pair<std::string, std::string>;
    std::vector<Pair> pairs;
    for (int i = 0; i < 150; ++i) {
        std::string text = "12:0" + std::to_string(i % 3) + ":00 " + "aA"[i % 2];
        text += i % 5 == 0 ? "b" : "B";
        pairs.emplace_back(text, "written " + std::to_string(i));
    }
    TaskList list;
    for (const Pair& p : pairs) {
        list.append(p.first, p.second);
    }
    for (const auto& [ascending, caseSensitive] :
         std::vector<std::pair<uint16_t, uint16_t>>{{0, 1}, {1, 1}, {1, 0}, {0, 0}, {1, 1}}) {
        list.sort(ascending, caseSensitive);
        for (std::size_t pass = 1; pass < pairs.size(); ++pass) {
            for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
                const int16_t r =
                    qv::compareTexts(pairs[i].first, pairs[i + 1].first, caseSensitive);
                if (ascending != 0 ? r > 0 : r < 0) {
                    std::swap(pairs[i], pairs[i + 1]);
                }
            }
        }
        for (uint16_t i = 1; i <= list.count(); ++i) {
            ASSERT_EQ(list.entryAt(i), pairs[i - 1].first) << i;
            ASSERT_EQ(list.writtenCommand(i), pairs[i - 1].second)
                << i << " after ascending " << ascending << " case " << caseSensitive;
        }
    }
}

struct SortCase {
    const char* name;
    std::vector<std::string> given;
    uint16_t ascending;
    uint16_t caseSensitive;
    std::vector<std::string> sorted;
};

class TaskListSort : public ::testing::TestWithParam<SortCase> {};

TEST_P(TaskListSort, GivesTheBubbleSortOrder) {
    const SortCase& c = GetParam();
    TaskList list = listOf(c.given);
    list.sort(c.ascending, c.caseSensitive);
    EXPECT_EQ(entriesOf(list), c.sorted);
    EXPECT_EQ(entriesOf(list), referenceBubbleSort(c.given, c.ascending, c.caseSensitive));
}

INSTANTIATE_TEST_SUITE_P(
    Table, TaskListSort,
    ::testing::Values(SortCase{"ByTimeThenCommand",
                               {"08:00:00 B", "07:30:00 A", "08:00:00 A"},
                               1,
                               1,
                               {"07:30:00 A", "08:00:00 A", "08:00:00 B"}},
                      SortCase{"CapitalsFirstWithCase",
                               {"12:00:00 alpha", "12:00:00 Zeta"},
                               1,
                               1,
                               {"12:00:00 Zeta", "12:00:00 alpha"}},
                      SortCase{"AlphabeticWithoutCase",
                               {"12:00:00 Zeta", "12:00:00 alpha"},
                               1,
                               0,
                               {"12:00:00 alpha", "12:00:00 Zeta"}},
                      // Equal without case: they keep the order they came in.
                      SortCase{"EqualKeepTheirOrder",
                               {"09:00:00 b", "09:00:00 B", "08:00:00 x", "09:00:00 b"},
                               1,
                               0,
                               {"08:00:00 x", "09:00:00 b", "09:00:00 B", "09:00:00 b"}},
                      SortCase{"Descending",
                               {"07:00:00 A", "09:00:00 A", "08:00:00 A", "09:00:00 A"},
                               0,
                               1,
                               {"09:00:00 A", "09:00:00 A", "08:00:00 A", "07:00:00 A"}},
                      SortCase{"OneEntry", {"12:00:00 only"}, 1, 1, {"12:00:00 only"}},
                      SortCase{"Empty", {}, 1, 1, {}},
                      // Bytes 128 and more compare as negative differences: ß (E1h) before
                      // the digits, and a text after the same text with a byte >= 129.
                      SortCase{"HighBytes",
                               {"12:00:00 1", "12:00:00 \xE1", "12:00:00 A\x81", "12:00:00 A"},
                               1,
                               1,
                               {"12:00:00 \xE1", "12:00:00 1", "12:00:00 A\x81", "12:00:00 A"}},
                      // Not transitive: 0x10 < 0x70 < 0xD0 < 0x10. Only the full passes in
                      // their order give this result; a library sort would differ.
                      SortCase{"Cycle",
                               {"\xD0", "\x70", "\x10", "\xD0", "\x70"},
                               1,
                               1,
                               {"\x70", "\xD0", "\xD0", "\x10", "\x70"}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return info.param.name; });

} // namespace
