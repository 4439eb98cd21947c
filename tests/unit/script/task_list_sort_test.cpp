// The sort must give the bubble sort's order for every input, also where the
// byte comparison stops being an order; a literal bubble sort is the judge.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/text.h"
#include "script/task_list.h"

namespace {

using qv::TaskList;

std::vector<std::string> literalBubbleSort(std::vector<std::string> texts, uint16_t ascending,
                                           uint16_t caseSensitive) {
    for (std::size_t pass = 1; pass < texts.size(); ++pass) {
        for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
            const int16_t r = qv::compareTexts(texts[i], texts[i + 1], caseSensitive);
            if (ascending != 0 ? r > 0 : r < 0) {
                std::swap(texts[i], texts[i + 1]);
            }
        }
    }
    return texts;
}

std::vector<std::string> sortedByTaskList(const std::vector<std::string>& texts, uint16_t ascending,
                                          uint16_t caseSensitive) {
    TaskList list;
    for (const std::string& text : texts) {
        list.append(text);
    }
    list.sort(ascending, caseSensitive);
    std::vector<std::string> out;
    for (uint32_t i = 1; i <= list.count(); ++i) {
        out.emplace_back(list.entryRef(static_cast<uint16_t>(i)));
    }
    return out;
}

// How the random texts of one kind are made.
enum class Kind {
    Plain,       // task entries in ASCII, a few times, letters of both cases
    Umlauts,     // task entries whose commands hold bytes of 128 and more
    PairsOnly,   // as Umlauts, but at most two entries share a time
    Adversarial, // short texts of 01h 41h 81h C1h: differences of 64 and 128
    HighTimes,   // entries whose time field itself holds a high byte
    ShortPlain,  // plain texts of 0 to 11 bytes of few letters: many share
                 // their first eight bytes, many are shorter
    // Longer lists of entries whose times are all valid, as the reader
    // gives them, so that the list is sorted by the number of its times:
    Seconds,       // 20 times over 5 minutes in any order: long runs of one time
    MinuteOrdered, // appended minute by minute, the seconds in any order
    TimedPairs,    // each time at most twice, the commands with bytes of 128 and more
};

struct RandomCase {
    const char* name;
    Kind kind;
    int lists;
    int maxSize;
};

void PrintTo(const RandomCase& c, std::ostream* os) {
    *os << c.name;
}

class TextMaker {
  public:
    explicit TextMaker(uint32_t seed) : random_(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    std::string from(const std::string& alphabet, int length) {
        std::string text;
        for (int i = 0; i < length; ++i) {
            text += alphabet[below(static_cast<int>(alphabet.size()))];
        }
        return text;
    }

    // HH:MM:SS and the blank of the minute and second of the day.
    static std::string clock(int minute, int second) {
        std::string t = "00:00:00 ";
        for (const auto& [at, value] : {std::pair{0, minute / 60}, {3, minute % 60}, {6, second}}) {
            t[at] = static_cast<char>('0' + value / 10);
            t[at + 1] = static_cast<char>('0' + value % 10);
        }
        return t;
    }

    std::string time(int hour) {
        std::string t = "00:00:00 ";
        t[0] = static_cast<char>('0' + hour / 10);
        t[1] = static_cast<char>('0' + hour % 10);
        t[4] = static_cast<char>('0' + below(2) * 3);
        return t;
    }

    std::vector<std::string> list(Kind kind, int size) {
        static const std::string plain = "aAbBzZ 1.";
        static const std::string umlauts = "aAzZ\x84\x8E\x94\x99\x81\x9A\xE1\xC1\x01";
        static const std::string adversarial = "\x01\x41\x81\xC1";
        std::vector<std::string> texts;
        for (int i = 0; i < size; ++i) {
            switch (kind) {
            case Kind::Plain:
                texts.push_back(time(below(4)) + from(plain, 1 + below(3)));
                break;
            case Kind::Umlauts:
                texts.push_back(time(below(3)) + from(umlauts, below(4)));
                break;
            case Kind::PairsOnly:
                // Each time at most twice: hours i / 2 are distinct pairs.
                texts.push_back(time(i / 2 % 24) + from(umlauts, below(4)));
                if (i / 2 >= 24) {
                    texts.back()[3] = 'x'; // a further plain key per pair
                    texts.back()[4] = static_cast<char>('A' + i / 48);
                }
                break;
            case Kind::Adversarial:
                texts.push_back(from(adversarial, below(4)));
                break;
            case Kind::ShortPlain:
                texts.push_back(from("aB:", below(12)));
                break;
            case Kind::HighTimes:
                texts.push_back(time(below(2)) + from(plain, 1));
                if (below(4) == 0) {
                    texts.back()[below(9)] = '\xE1';
                }
                break;
            case Kind::Seconds:
                texts.push_back(clock(1439 - below(5), below(4) * 20) + from(plain, below(3)));
                break;
            case Kind::MinuteOrdered:
                texts.push_back(clock(i * 7 / size, below(60) / (1 + below(3))) +
                                from(plain, 1 + below(2)));
                break;
            case Kind::TimedPairs:
                texts.push_back(clock(i / 2 % 700 * 2, i / 2 % 60) + from(umlauts, below(4)));
                break;
            }
        }
        if (kind == Kind::TimedPairs) {
            std::shuffle(texts.begin(), texts.end(), random_);
        }
        return texts;
    }

  private:
    std::mt19937 random_;
};

class TaskListRandomSort : public ::testing::TestWithParam<RandomCase> {};

TEST_P(TaskListRandomSort, MatchesTheLiteralBubbleSortBothWaysAndInBothCaseModes) {
    const RandomCase& c = GetParam();
    TextMaker make(20261222 + static_cast<uint32_t>(c.kind));
    for (int n = 0; n < c.lists; ++n) {
        const std::vector<std::string> texts = make.list(c.kind, make.below(c.maxSize + 1));
        for (const uint16_t ascending : {1, 0}) {
            for (const uint16_t caseSensitive : {1, 0}) {
                ASSERT_EQ(sortedByTaskList(texts, ascending, caseSensitive),
                          literalBubbleSort(texts, ascending, caseSensitive))
                    << "list " << n << " ascending " << ascending << " case " << caseSensitive;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TaskListRandomSort,
    ::testing::Values(RandomCase{"Plain", Kind::Plain, 300, 40},
                      RandomCase{"Umlauts", Kind::Umlauts, 300, 30},
                      RandomCase{"PairsOnly", Kind::PairsOnly, 200, 60},
                      RandomCase{"Adversarial", Kind::Adversarial, 400, 12},
                      RandomCase{"HighTimes", Kind::HighTimes, 300, 20},
                      RandomCase{"ShortPlain", Kind::ShortPlain, 300, 60},
                      RandomCase{"Seconds", Kind::Seconds, 12, 400},
                      RandomCase{"MinuteOrdered", Kind::MinuteOrdered, 12, 400},
                      RandomCase{"TimedPairs", Kind::TimedPairs, 12, 300}),
    [](const ::testing::TestParamInfo<RandomCase>& info) { return info.param.name; });

// Hand-made lists at the edge of what an ordinary sort may take over.
struct EdgeCase {
    const char* name;
    std::vector<std::string> texts;
};

class TaskListEdgeSort : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(TaskListEdgeSort, MatchesTheLiteralBubbleSort) {
    const std::vector<std::string>& texts = GetParam().texts;
    for (const uint16_t ascending : {1, 0}) {
        for (const uint16_t caseSensitive : {1, 0}) {
            EXPECT_EQ(sortedByTaskList(texts, ascending, caseSensitive),
                      literalBubbleSort(texts, ascending, caseSensitive))
                << "ascending " << ascending << " case " << caseSensitive;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TaskListEdgeSort,
    ::testing::Values(
        // 10h < 70h < D0h < 10h within one time: three texts that form a cycle.
        EdgeCase{"CycleInOneMinute",
                 {"12:00:00 \xD0", "12:00:00 \x70", "12:00:00 \x10", "08:00:00 a"}},
        // Two texts 128 apart: each counts as the smaller; in ascending order
        // they stay, in descending order they would swap on every pass.
        EdgeCase{"HalfTurnApart", {"12:00:00 \x81", "12:00:00 \x01", "11:00:00 b", "12:00:00 A"}},
        // The same pair beside many plain entries of other times.
        EdgeCase{"PairAmongPlain",
                 {"13:00:00 z", "12:00:00 \x81", "09:00:00 q", "12:00:00 \x01", "07:00:00 Q",
                  "13:00:00 Z", "10:00:00 m"}},
        // Three texts of one time that still form an order: umlauts after z.
        EdgeCase{"OrderedUmlauts",
                 {"12:00:00 \x94", "12:00:00 z", "12:00:00 \x84", "12:00:00 \x81", "06:00:00 x"}},
        // A text before the same text followed by a high byte, and a zero byte
        // that ends a text early for one direction of the comparison only.
        EdgeCase{"PrefixAndZero",
                 {std::string("12:00:00 A\x81"), std::string("12:00:00 A"),
                  std::string("12:00:00 A\0B", 12), std::string("12:00:00 A\0", 11)}},
        // Entries shorter than their time, and one that is empty.
        EdgeCase{"ShortTexts", {"12:0", "12", "", "12:00:00 a", "1\xE1"}}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

TEST(TaskListSortScale, SortsAFullListOfDistinctEntriesByTime) {
    // 65,535 entries in reverse order: the bubble sort would need 4 x 10^9
    // comparisons; the result is simply by time.
    TaskList list;
    for (int i = 0xFFFF - 1; i >= 0; --i) {
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d job%05d", i / 3600 % 24, i / 60 % 60,
                      i % 60, i);
        list.append(text);
    }
    list.sort(1, 1);
    ASSERT_EQ(list.count(), 0xFFFF);
    for (uint32_t i = 1; i < list.count(); ++i) {
        ASSERT_LE(qv::compareTexts(list.entryRef(static_cast<uint16_t>(i)),
                                   list.entryRef(static_cast<uint16_t>(i + 1)), 1),
                  0)
            << i;
    }
    EXPECT_TRUE(list.orderedByMinute());
}

struct MinuteOrderCase {
    const char* name;
    std::vector<std::string> appended;
    bool sortFirst;
    bool ordered;
};

class TaskListMinuteOrder : public ::testing::TestWithParam<MinuteOrderCase> {};

TEST_P(TaskListMinuteOrder, TellsWhetherTheMinutesAscendInPlainBytes) {
    const MinuteOrderCase& c = GetParam();
    TaskList list;
    for (const std::string& text : c.appended) {
        list.append(text);
    }
    if (c.sortFirst) {
        list.sort(1, 1);
    }
    EXPECT_EQ(list.orderedByMinute(), c.ordered);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TaskListMinuteOrder,
    ::testing::Values(
        MinuteOrderCase{"Empty", {}, false, true},
        MinuteOrderCase{"AppendedInOrder", {"08:00:00 a", "08:00:00 b", "09:00:00 a"}, false, true},
        // Seconds and commands may go down, minutes may not.
        MinuteOrderCase{"SecondsDown", {"08:00:30 b", "08:00:00 a"}, false, true},
        MinuteOrderCase{"AppendedOutOfOrder", {"09:00:00 a", "08:00:00 b"}, false, false},
        MinuteOrderCase{"SortedAfterwards", {"09:00:00 a", "08:00:00 b"}, true, true},
        MinuteOrderCase{"ShorterMinute", {"08:0", "08:00:00 a"}, false, true},
        MinuteOrderCase{"HighByteInMinute", {"08:00:00 a", "0\xE1:00:00 b"}, true, false},
        MinuteOrderCase{"HighByteInCommand", {"08:00:00 \xE1", "09:00:00 b"}, true, true}),
    [](const ::testing::TestParamInfo<MinuteOrderCase>& info) { return info.param.name; });

TEST(TaskListMinuteOrder, DescendingSortClearsIt) {
    TaskList list;
    list.append("08:00:00 a");
    list.append("09:00:00 b");
    list.sort(0, 1);
    EXPECT_EQ(list.entryRef(1), "09:00:00 b");
    EXPECT_FALSE(list.orderedByMinute());
}

} // namespace

namespace {

TEST(TaskListFirstOfMinute, AnswersAfreshOnceTheListChanges) {
    TaskList list;
    list.append("08:00:00 b");
    list.append("09:00:00 a");
    EXPECT_EQ(list.firstOfMinute("09:00"), 2u);
    EXPECT_EQ(list.firstOfMinute("09:00"), 2u); // the kept answer
    EXPECT_EQ(list.firstOfMinute("10:00"), 0u);
    list.append("10:00:00 c");
    EXPECT_EQ(list.firstOfMinute("10:00"), 3u);
    list.append("08:30:00 d"); // out of order until sorted
    EXPECT_FALSE(list.orderedByMinute());
    list.sort(1, 1);
    ASSERT_TRUE(list.orderedByMinute());
    EXPECT_EQ(list.firstOfMinute("10:00"), 4u);
    EXPECT_EQ(list.firstOfMinute("08:30"), 2u);
    EXPECT_EQ(list.firstOfMinute("08:0"), 0u); // a shorter text is no minute of the list
}

} // namespace
