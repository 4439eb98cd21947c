/*
 * Runs PickList against a fake platform and checks both the number it returns and what it left on
 * the fake screen. A test fills the task list, queues keys or mouse reports, and may set `answer`
 * or an idle hook to act while the list is running. The fixture's run() then calls runPickList
 * with a callback that records a Poll before it answers. Afterwards the assertions read the
 * returned item, the recorded polls, and the screen cells through shownItem() and barRow().
 * Queues, polls, `answer` and the task list live on between runs within one test, so a test that
 * runs several times resets what it needs first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "screen/pick_list.h"
#include "screen/text_screen.h"
#include "script/task_list.h"

namespace {

using qv::PickList;
using qv::TaskList;
using qv::fake::FakePlatform;
namespace keys = qv::keys;

// The scheduler's window: rows 4-17, columns 3-43.
constexpr int kTop = 4;
constexpr int kLeft = 3;
constexpr int kBottom = 17;
constexpr int kRight = 43;
constexpr uint8_t kListAttr = 0x1F;

// What one callback call was given, kept so that a test can check the sequence after the list has
// ended.
struct Poll {
    uint16_t item;
    // 1 on the first item, 0 in between, 2 on the last and 3 for an empty list; a list of one item
    // reports 2, not 1.
    uint16_t position;
    // A screen row, not a window row: the first row of the window is reported as kTop, so 4 and
    // not 0.
    uint16_t barRow;
    uint16_t key; // pendingKey as the callback saw it
};

class PickListTest : public ::testing::Test {
  protected:
    // Sets the attribute the list rows are drawn in. It must differ from 0x70, by which barRow()
    // recognises the bar.
    PickListTest() { screen.setTextAttribute(kListAttr); }

    // Appends to whatever the list already holds, so a test that needs another length assigns a
    // new TaskList first. Item 3 becomes "10:03:00 task 03"; the minutes wrap at 60 to stay a
    // valid time, while the task number counts on. shownItem() reads two digits, so counts must
    // stay below 100.
    void makeList(int count) {
        for (int i = 1; i <= count; ++i) {
            char text[32];
            std::snprintf(text, sizeof text, "10:%02d:00 task %02d", i % 60, i);
            list.append(text);
        }
    }
    // Queues keys ahead of the run. Keys that a run leaves unread stay queued and would be the
    // first ones the next run sees.
    void press(const std::vector<uint16_t>& codes) {
        for (uint16_t code : codes) {
            platform.pressKey(code);
        }
    }
    // Runs the scheduler's call. The callback records every poll, consumes
    // the key as the tick handler does, answers with `answer` (0 by
    // default), and ends the list should the keys run out without an Enter.
    uint16_t run(uint16_t callbackAlways = 1, uint16_t initialRow = 0, uint16_t initialItem = 0,
                 uint16_t endOnOtherKey = 0, uint16_t displayOnly = 0) {
        const qv::PickCallback callback = [this](uint16_t item, uint16_t position,
                                                 uint16_t barRow) -> uint16_t {
            // Recorded before `answer` is asked, so polls.size() is the number of the current poll
            // counted from 1, and `answer` can look at polls.back().
            polls.push_back({item, position, barRow, pick.getPendingKey()});
            const uint16_t code = answer ? answer(polls.size()) : 0;
            if (code != 0) {
                return code;
            }
            // Keeps a failing test from looping for ever: code 5 ends the list with no item. The
            // 1000 polls leave room for tests whose idle hook presses keys later on. The stop
            // needs polls without a key, so it cannot act when callbackAlways is off.
            if (pick.getPendingKey() == 0 && platform.keys.empty() && polls.size() > 1000) {
                return 5;
            }
            return 0;
        };
        // The adapter must live until runPickList returns, as the list is handed its address.
        const qv::TaskRows rows(list);
        return pick.runPickList(&rows, kTop, kLeft, kBottom, kRight,
                                {.displayOnly = displayOnly != 0,
                                 .endOnOtherKey = endOnOtherKey != 0,
                                 .callback = callback,
                                 .callbackAlways = callbackAlways != 0,
                                 .initialRow = initialRow,
                                 .initialItem = initialItem});
    }
    // The item number shown on a window row, 0 for a blank row.
    int shownItem(int windowRow) const {
        // 41 is the full window width, columns 3 to 43 inclusive.
        const std::string text = platform.rowText(kTop + windowRow, kLeft, 41);
        const std::size_t at = text.find("task ");
        // Takes the two digits behind "task ", so "10:08:00 task 08" gives 8; stoi reads decimal,
        // and the leading zero does no harm.
        return at == std::string::npos ? 0 : std::stoi(text.substr(at + 5, 2));
    }
    // The window row painted in the bar's attribute; -1 for none, -2 for more.
    int barRow() const {
        // Goes through the 14 window rows. A second bar turns the result into -2, which no
        // expected row equals, so a bar left behind at its old place fails the test.
        int found = -1;
        for (int r = 0; r < kBottom - kTop + 1; ++r) {
            const std::vector<uint8_t> attributes = platform.rowAttributes(kTop + r);
            // The left cell decides whether a row counts as the bar; the loop below then demands
            // the same attribute across the whole width.
            if (attributes[kLeft] == 0x70) {
                for (int c = kLeft; c <= kRight; ++c) {
                    EXPECT_EQ(attributes[c], 0x70) << "row " << r << " col " << c;
                }
                found = found == -1 ? r : -2;
            }
        }
        return found;
    }

    // The order of these members matters: screen is built on platform, and pick on both, so they
    // must be declared, and thus constructed, in this order.
    FakePlatform platform;
    qv::TextScreen screen{platform};
    PickList pick{platform, screen};
    TaskList list;
    std::vector<Poll> polls;
    // Gets the poll number counted from 1 and returns the callback code. While unset, the code is
    // 0. It stays in force for later runs of the same test until it is replaced.
    std::function<uint16_t(std::size_t poll)> answer;
};

// The parentheses are needed: with braces this would be a vector of the two elements `times` and
// `code`.
std::vector<uint16_t> repeat(uint16_t code, int times) {
    return std::vector<uint16_t>(times, code);
}

// Joins key sequences so that the case tables can be read from left to right. The left operand is
// a copy, so neither argument changes.
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The keys are given without the closing Enter, which the test adds. `selection`, `firstShown` and
// `lastShown` are item numbers from 1, `row` is a window row from 0.
struct NavigationCase {
    const char* name;
    int count;
    std::vector<uint16_t> keys;
    int selection;
    int row;
    int firstShown;
    int lastShown;
};

TEST_F(PickListTest, NavigationKeysMoveSelectionBarAndWindow) {
    using K = std::vector<uint16_t>;
    // The window holds 14 items. With 20, the 13th Down reaches row 13 and the 14th scrolls to
    // items 2-15. PgDn goes straight to the last page when the next page would reach its first
    // item: of 41 items the last page is 28-41 and the next 15-28, so item 28 comes to the top; of
    // 60 the last page begins at 47, so 15-28 is shown. PgUp goes back 14 items but not above item
    // 1: item 21 leads to item 7, with the window stopping at items 1-14.
    const std::vector<NavigationCase> cases = {
        {"5: Down x4", 5, repeat(keys::kDown, 4), 5, 4, 1, 5},
        {"5: Down past the end", 5, repeat(keys::kDown, 5), 5, 4, 1, 5},
        {"5: PgDn from item 1", 5, K{keys::kPgDn}, 5, 4, 1, 5},
        {"5: PgUp from item 5", 5, repeat(keys::kDown, 4) + K{keys::kPgUp}, 1, 0, 1, 5},
        {"5: Up, Home, PgUp on item 1", 5, K{keys::kUp, keys::kHome, keys::kPgUp}, 1, 0, 1, 5},
        {"5: End, then Down, End, PgDn", 5, K{keys::kEnd, keys::kDown, keys::kEnd, keys::kPgDn}, 5,
         4, 1, 5},
        {"13: PgDn", 13, K{keys::kPgDn}, 13, 12, 1, 13},
        {"20: Down x14 scrolls once", 20, repeat(keys::kDown, 14), 15, 13, 2, 15},
        {"20: then Home", 20, repeat(keys::kDown, 14) + K{keys::kHome}, 1, 0, 1, 14},
        {"20: End", 20, K{keys::kEnd}, 20, 13, 7, 20},
        {"20: End, Up x13 stays on the page", 20, K{keys::kEnd} + repeat(keys::kUp, 13), 7, 0, 7,
         20},
        {"20: End, Up x14 scrolls back", 20, K{keys::kEnd} + repeat(keys::kUp, 14), 6, 0, 6, 19},
        {"20: items 2-15, bar on row 1, PgUp", 20,
         repeat(keys::kDown, 14) + repeat(keys::kUp, 12) + K{keys::kPgUp}, 1, 0, 1, 14},
        {"20: items 2-15, bar on row 1, Home", 20,
         repeat(keys::kDown, 14) + repeat(keys::kUp, 12) + K{keys::kHome}, 1, 0, 1, 14},
        {"20: bar on row 9, PgDn", 20, repeat(keys::kDown, 9) + K{keys::kPgDn}, 20, 13, 7, 20},
        {"40: bar on row 3, PgDn", 40, repeat(keys::kDown, 3) + K{keys::kPgDn}, 30, 3, 27, 40},
        {"40: bar on row 3, PgDn twice", 40, repeat(keys::kDown, 3) + K{keys::kPgDn, keys::kPgDn},
         40, 13, 27, 40},
        {"40: items 15-28, bar on row 0, PgUp", 40,
         repeat(keys::kDown, 27) + repeat(keys::kUp, 13) + K{keys::kPgUp}, 1, 0, 1, 14},
        {"40: item 21 on row 13, PgUp onto the first page", 40,
         repeat(keys::kDown, 20) + K{keys::kPgUp}, 7, 6, 1, 14},
        {"40: End, PgUp a whole page", 40, K{keys::kEnd, keys::kPgUp}, 26, 13, 13, 26},
        {"41: the next page would end where the last begins", 41, K{keys::kPgDn}, 28, 0, 28, 41},
        {"60: PgDn shows the next page", 60, K{keys::kPgDn}, 15, 0, 15, 28},
        {"60: bar on row 2, PgDn x3", 60,
         repeat(keys::kDown, 2) + K{keys::kPgDn, keys::kPgDn, keys::kPgDn}, 49, 2, 47, 60},
    };
    for (const NavigationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case clean: a key left by a failed case would steer the next one, and
        // makeList() would append to the old items.
        platform.keys.clear();
        list = TaskList();
        polls.clear();
        makeList(c.count);
        press(c.keys + std::vector<uint16_t>{keys::kEnter});
        EXPECT_EQ(run(), c.selection);
        EXPECT_EQ(barRow(), c.row);
        // The last poll carried the Enter, so it saw the bar where the run ended.
        EXPECT_EQ(polls.back().barRow, kTop + c.row);
        EXPECT_EQ(shownItem(0), c.firstShown);
        const int shownRows = c.lastShown - c.firstShown + 1;
        EXPECT_EQ(shownItem(shownRows - 1), c.lastShown);
        // Checks that the row below a short list is blank. With 14 rows shown, that row would lie
        // outside the window.
        if (shownRows < 14) {
            EXPECT_EQ(shownItem(shownRows), 0);
        }
    }
}

TEST_F(PickListTest, BarMovesRepaintAttributesAndScrollsWriteOnlyTheIncomingRow) {
    makeList(20);
    press(repeat(keys::kDown, 14) + std::vector<uint16_t>{keys::kEnter});
    // Marks that only a redraw of their rows would wipe out.
    answer = [this](std::size_t) -> uint16_t {
        if (polls.back().key == keys::kDown && polls.size() == 2) {
            platform.screen.putCell(kTop + 1, 40, '#', kListAttr);
        }
        if (polls.back().key == keys::kDown && polls.size() == 14) {
            platform.screen.putCell(kTop + 5, 41, '*', kListAttr);
        }
        return 0;
    };
    EXPECT_EQ(run(), 15);
    EXPECT_EQ(platform.screen.charAt(kTop + 0, 40), '#'); // moved up by the scroll
    // The second mark was put on row 5 right before the scroll; one row higher shows that the row
    // was moved rather than written again.
    EXPECT_EQ(platform.screen.charAt(kTop + 4, 41), '*');
    EXPECT_EQ(shownItem(13), 15);
    EXPECT_EQ(platform.screen.attrAt(kTop + 13, kLeft - 1), 0x07); // outside the window
    EXPECT_EQ(platform.screen.attrAt(kTop + 13, kRight + 1), 0x07);
}

TEST_F(PickListTest, CallbackArgumentsOnEveryPoll) {
    makeList(3);
    // Feeds the keys in from the idle hook, so that polls without a key come between them: the
    // Downs after the third and fifth idle call, the Enter after the seventh.
    platform.onIdle = [](FakePlatform& p) {
        p.advance(55);
        if (p.idles == 3) {
            p.pressKey(keys::kDown);
        }
        if (p.idles == 5) {
            p.pressKey(keys::kDown);
        }
        if (p.idles == 7) {
            p.pressKey(keys::kEnter);
        }
    };
    EXPECT_EQ(run(), 3);
    // Three idle polls on item 1, the Down, one idle poll on item 2, ...
    ASSERT_GE(polls.size(), 8u);
    EXPECT_EQ(platform.idles, 7);
    // Seven idle polls and three with a key. Polls 0-2 are idle on item 1 and poll 3 has the first
    // Down; 4 and 5 are idle on item 2 and 6 has the second Down; 7 and 8 are idle on item 3 and 9
    // has the Enter.
    EXPECT_EQ(polls.size(), 10u);
    const Poll& first = polls[0];
    EXPECT_EQ(first.item, 1);
    EXPECT_EQ(first.position, 1);
    EXPECT_EQ(first.barRow, kTop);
    EXPECT_EQ(polls[3].key, keys::kDown);
    EXPECT_EQ(polls[4].item, 2);
    EXPECT_EQ(polls[4].position, 0);
    EXPECT_EQ(polls[4].barRow, kTop + 1);
    EXPECT_EQ(polls[7].item, 3);
    EXPECT_EQ(polls[7].position, 2);
}

TEST_F(PickListTest, PositionsOfOneItemAndEmptyLists) {
    makeList(1);
    press({keys::kEnter});
    EXPECT_EQ(run(), 1);
    // The one item is both first and last, and the last wins.
    EXPECT_EQ(polls[0].position, 2);

    list = TaskList();
    polls.clear();
    press({keys::kDown, keys::kEnter});
    EXPECT_EQ(run(), 0); // Enter on the empty row
    EXPECT_EQ(polls[0].item, 0);
    EXPECT_EQ(polls[0].position, 3);
    // The task list still shows a bar on the blank first row when it is empty, unlike a list that
    // has an empty text.
    EXPECT_EQ(barRow(), 0);
    EXPECT_EQ(platform.rowText(kTop, kLeft, 41), std::string(41, ' '));
}

// An empty list with a text of its own shows it as a plain row: no bar on
// it, not after keys, a redraw or a return to the top; Enter chooses nothing.
TEST_F(PickListTest, EmptyListTextIsAPlainRowWithNoBar) {
    class NothingYet final : public qv::PickRows {
      public:
        uint16_t count() const override { return 0; }
        std::string_view rowText(uint16_t) const override { return {}; }
        std::string_view emptyText() const override { return "nothing yet"; }
    };
    const NothingYet rows;
    screen.setTextAttribute(0x1F);
    // The code is returned on the second poll, the one with End. So the same keys run once with
    // nothing special, once through a redraw and once through a return to the top.
    for (const uint16_t code : {uint16_t{0}, qv::pickAnswer::kRedraw, qv::pickAnswer::kBackToTop}) {
        SCOPED_TRACE(code);
        platform.screen.blank();
        press({keys::kDown, keys::kEnd, keys::kEnter});
        std::vector<uint16_t> positions;
        const qv::PickCallback callback = [&](uint16_t item, uint16_t position,
                                              uint16_t) -> uint16_t {
            // Packs both values into one number: item 0 with position 3 gives 3, and an item other
            // than 0 would give at least 10.
            positions.push_back(static_cast<uint16_t>(item * 10 + position));
            return positions.size() == 2 ? code : qv::pickAnswer::kGoOn;
        };
        EXPECT_EQ(pick.runPickList(&rows, kTop, kLeft, kBottom, kRight,
                                   {.callback = callback, .callbackAlways = true}),
                  0);
        EXPECT_EQ(positions.front(), 3) << "item 0, position 3, as for any empty list";
        // The text has 11 characters, and the 30 blanks fill the row to its 41 columns.
        EXPECT_EQ(platform.rowText(kTop, kLeft, 41), "nothing yet" + std::string(30, ' '));
        EXPECT_EQ(barRow(), -1);
        EXPECT_EQ(platform.screen.attrAt(kTop, kLeft), 0x1F);
        EXPECT_EQ(platform.rowText(kTop + 1, kLeft, 41), std::string(41, ' '));
    }
}

TEST_F(PickListTest, WithoutCallbackAlwaysOnlyKeyPollsCall) {
    makeList(5);
    press({keys::kDown, keys::kDown});
    // Lets four idle rounds pass before the Enter; had they reached the callback, more than three
    // polls would be recorded.
    platform.onIdle = [](FakePlatform& p) {
        if (p.idles == 4) {
            p.pressKey(keys::kEnter);
        }
    };
    EXPECT_EQ(run(0), 3);
    ASSERT_EQ(polls.size(), 3u);
    EXPECT_EQ(polls[2].key, keys::kEnter);
}

TEST_F(PickListTest, CallbackCodes) {
    makeList(40);

    // 1: the Down of this poll is not handled.
    press({keys::kDown, keys::kDown, keys::kEnter});
    // The first Down is dropped and the second moves the bar, hence item 2. The numbers in
    // `answer` count recorded polls, which is why the later parts clear them before they run.
    answer = [](std::size_t poll) -> uint16_t { return poll == 1 ? 1 : 0; };
    EXPECT_EQ(run(), 2);

    // 2: the window is drawn again from f, the key is not handled.
    polls.clear();
    press({keys::kDown, keys::kDown, keys::kEnter});
    // Poll 2 carries the second Down, which the redraw swallows, so the bar stays on item 2.
    answer = [this](std::size_t poll) -> uint16_t {
        if (poll == 2) {
            platform.screen.putCell(kTop + 3, kLeft, '#', kListAttr);
            return 2;
        }
        return 0;
    };
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(shownItem(3), 4);
    EXPECT_EQ(barRow(), 1);

    // 3: back to the top, the key is not handled.
    polls.clear();
    press(repeat(keys::kDown, 20) + std::vector<uint16_t>{keys::kDown, keys::kEnter});
    // After 20 Downs the bar is on item 21 and the window has scrolled to items 8-21. Poll 21 has
    // one more Down: were it still handled after the return, the Enter would choose item 2.
    answer = [](std::size_t poll) -> uint16_t { return poll == 21 ? 3 : 0; };
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(barRow(), 0);
    EXPECT_EQ(shownItem(0), 1);

    // 4: a jump within the window, and one below it row by row.
    for (uint16_t target : {9, 30}) {
        SCOPED_TRACE(target);
        polls.clear();
        press({keys::kDown, 'x', keys::kEnter});
        answer = [this, target](std::size_t poll) -> uint16_t {
            if (poll == 2) {
                // The target must be set inside the callback, right before code 4 is returned,
                // since the list clears it ahead of the next call.
                pick.setPickJumpTarget(target);
                return 4;
            }
            return 0;
        };
        EXPECT_EQ(run(), target);
    }
    // Left by the second target: walking down to item 30 scrolls with the bar at the bottom, so
    // the window begins at 30 - 13 = 17.
    EXPECT_EQ(barRow(), 13);
    EXPECT_EQ(shownItem(0), 17);
    EXPECT_EQ(shownItem(13), 30);

    // 4 with a target of 0 or beyond the list: nothing; the list clears the
    // target before every call.
    for (uint16_t target : {0, 41}) {
        polls.clear();
        press({keys::kDown, keys::kDown, keys::kEnter});
        answer = [this, target](std::size_t poll) -> uint16_t {
            EXPECT_EQ(pick.pickJumpTarget(), 0);
            if (poll == 2) {
                pick.setPickJumpTarget(target);
                return 4;
            }
            return 0;
        };
        // The jump is ignored, but the Down of that poll is still used up: the first Down alone
        // counts.
        EXPECT_EQ(run(), 2);
    }

    // 5: the end, no item.
    polls.clear();
    press({keys::kDown, keys::kDown, keys::kEnter});
    answer = [](std::size_t poll) -> uint16_t { return poll == 2 ? 5 : 0; };
    EXPECT_EQ(run(), 0);
    // The list ended on the second Down, so the Enter is still queued.
    platform.keys.clear();
}

TEST_F(PickListTest, InitialPositions) {
    // The initial row counts window rows from 0, the initial item counts items from 1, with 0 for
    // none given.
    struct Case {
        int count;
        uint16_t initialRow;
        uint16_t initialItem;
        int selection; // returned on Enter
        int row;
        int firstShown;
    };
    // Item 30 on row 3 makes the window begin at 30 - 3 = 27. Item 5 with row 0 lies on the first
    // page, so the window stays at item 1 and the bar goes to row 4. Row 14 is past the last
    // window row 13, and item 21 is past the end of 20; both fall back to item 1.
    const std::vector<Case> cases =
        {
            {20, 3, 0, 4, 3, 1},    {20, 0, 5, 5, 4, 1},  {40, 3, 30, 30, 3, 27},
            {40, 0, 30, 30, 0, 30}, {20, 14, 0, 1, 0, 1}, {20, 0, 21, 1, 0, 1},
            {5, 5, 0, 0, 5, 1}, // the bar below the last item: nothing chosen
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.initialRow << " " << c.initialItem);
        list = TaskList();
        polls.clear();
        makeList(c.count);
        press({keys::kEnter});
        EXPECT_EQ(run(1, c.initialRow, c.initialItem), c.selection);
        EXPECT_EQ(barRow(), c.row);
        EXPECT_EQ(shownItem(0), c.firstShown);
    }
    // Drawn from item 30: items 30-40, and no stale rows below them.
    list = TaskList();
    makeList(40);
    press({keys::kEnter});
    run(1, 0, 30);
    // Items 30 to 40 take the 11 window rows 0-10, which leaves rows 11-13 blank.
    EXPECT_EQ(shownItem(10), 40);
    EXPECT_EQ(shownItem(11), 0);
    EXPECT_EQ(platform.rowText(kBottom, kLeft, 41), std::string(41, ' '));
}

// Five items fill rows 0-4, so a start on row 5 stands on no item. Code 2 on the 'x' redraws the
// window and moves the bar up to row 4, where the Enter chooses item 5.
TEST_F(PickListTest, BarBelowTheListStepsBackOnRedraw) {
    makeList(5);
    press({'x', keys::kEnter});
    answer = [](std::size_t poll) -> uint16_t { return poll == 1 ? 2 : 0; };
    EXPECT_EQ(run(1, 5, 0), 5);
    EXPECT_EQ(polls[0].item, 0);
    EXPECT_EQ(barRow(), 4);
}

TEST_F(PickListTest, EndingKeysAndDisplayOnly) {
    makeList(5);
    press({keys::kDown, keys::kEsc});
    // Esc gives 0 even though the bar stands on item 2.
    EXPECT_EQ(run(), 0);

    press({keys::kDown, 'a', 0x804B, keys::kEnter});
    EXPECT_EQ(run(), 2); // other keys do nothing by default
    press({keys::kDown, 0x804B});
    // The item under the bar is returned, so the result alone does not tell this ending from an
    // Enter.
    EXPECT_EQ(run(1, 0, 0, 1), 2); // Left ends the list with endOnOtherKey

    // A new call starts again on item 1 with a freshly drawn window.
    platform.screen.putCell(kTop + 2, kLeft + 30, '#', 0x07);
    press({keys::kEnter});
    EXPECT_EQ(run(), 1);
    // The 16 characters of text are followed by blanks up to the window's edge, which wipes the
    // mark put behind them.
    EXPECT_EQ(platform.rowText(kTop + 2, kLeft, 41), "10:03:00 task 03" + std::string(25, ' '));

    // Display only: drawn, no bar, no poll.
    polls.clear();
    platform.screen.blank();
    press({keys::kEnter});
    EXPECT_EQ(run(1, 0, 0, 0, 1), 0);
    EXPECT_TRUE(polls.empty());
    EXPECT_EQ(shownItem(4), 5);
    EXPECT_EQ(barRow(), -1);
    EXPECT_EQ(platform.keys.size(), 1u); // the Enter was not read
    platform.keys.clear();

    // No list: nothing drawn.
    platform.screen.blank();
    // A null list returns 0 before it draws; the cell keeps the 0x07 of the blanked screen.
    EXPECT_EQ(pick.runPickList(nullptr, kTop, kLeft, kBottom, kRight, {.callbackAlways = true}), 0);
    EXPECT_EQ(platform.screen.attrAt(kTop, kLeft), 0x07);
}

TEST_F(PickListTest, KeyInputBuffersOneKey) {
    EXPECT_EQ(pick.readKeyNoWait(), 0);
    EXPECT_EQ(pick.keyWaiting(), 0);
    platform.pressKey(keys::kPgDn);
    platform.pressKey('q');
    // keyWaiting() moves the key from the platform into a buffer of one and leaves it there. The
    // pending key changes only when readKey() or readKeyNoWait() takes the key out, which is why
    // it is still 0 below.
    EXPECT_EQ(pick.keyWaiting(), keys::kPgDn);
    EXPECT_EQ(pick.keyWaiting(), keys::kPgDn); // reported again, not lost
    EXPECT_EQ(pick.getPendingKey(), 0);
    EXPECT_EQ(platform.keys.size(), 1u); // taken from the system at once
    EXPECT_EQ(pick.readKey(), keys::kPgDn);
    EXPECT_EQ(pick.getPendingKey(), keys::kPgDn);
    EXPECT_EQ(pick.readKeyNoWait(), 'q');
    EXPECT_EQ(pick.getPendingKey(), 'q');

    // readKey waits for the next key.
    platform.onIdle = [](FakePlatform& p) {
        if (p.idles == 3) {
            // Pushed as a raw pair: a zero first half with this second half is read back as kAltX.
            p.keys.push_back({0, 0x2D});
        }
    };
    EXPECT_EQ(pick.readKey(), keys::kAltX);
    EXPECT_EQ(platform.idles, 3);
    pick.setPendingKey(27);
    EXPECT_EQ(pick.getPendingKey(), 27);
}

TEST_F(PickListTest, MousePointerHiddenAroundTheOneRowScroll) {
    platform.mousePresent = true;
    makeList(20);
    screen.showPointer();
    ASSERT_TRUE(platform.mouseShown);
    // The 14th Down scrolls the window to items 2-15. Thirteen Ups then reach its top row, and the
    // 14th scrolls it back, so both directions occur once.
    press(repeat(keys::kDown, 14) + repeat(keys::kUp, 14) + std::vector<uint16_t>{keys::kEnter});
    EXPECT_EQ(run(), 1);
    // Shown again after the scrolls both ways.
    EXPECT_TRUE(platform.mouseShown);
    // The screen's own record must agree with the state of the platform.
    EXPECT_TRUE(screen.pointerShown());
}

using Kind = qv::platform::MouseReport::Kind;

// A press at screen coordinates, not window ones. The defaulted time makes presses without a time
// simultaneous.
qv::platform::MouseReport at(int row, int column, uint32_t ms = 0) {
    return {Kind::Press, static_cast<int16_t>(row), static_cast<int16_t>(column), ms};
}
// The fixed cell 10,10 lies inside the window.
qv::platform::MouseReport wheel(Kind kind) {
    return {kind, 10, 10, 0};
}

// Holds no closing key: unless a double click chooses an item, the run is ended by the test's
// `answer` and returns 0.
struct MouseCase {
    const char* name;
    int count;
    std::vector<uint16_t> keysFirst;
    std::vector<qv::platform::MouseReport> reports;
    uint16_t result; // the item chosen, 0 when none
    int row;         // the bar's window row afterwards
    int firstShown;
};

TEST_F(PickListTest, MouseMovesTheBarAndDoubleClickChooses) {
    using K = std::vector<uint16_t>;
    const Kind up = Kind::WheelUp;
    const Kind down = Kind::WheelDown;
    // Rows are screen rows, so a press on row 7 means window row 3 and, unscrolled, item 4. A
    // second press on the same row chooses the item up to 400 ms later, in another column too, but
    // not after 401 ms, nor when a press elsewhere came between. A wheel notch moves the bar by
    // three items: five notches lead from item 1 to 16, with the window beginning at 16 - 13 = 3.
    const std::vector<MouseCase> cases = {
        {"press on a task row", 20, {}, {at(6, 10)}, 0, 2, 1},
        {"first and last cell of a row", 20, {}, {at(5, kLeft), at(7, kRight)}, 0, 3, 1},
        {"press on a row without a task", 5, {}, {at(10, 10)}, 0, 0, 1},
        {"press on the frame or beside the window",
         20,
         {},
         {at(6, kLeft - 1), at(6, kRight + 1), at(kTop - 1, 10), at(kBottom + 1, 10), at(-1, -1)},
         0,
         0,
         1},
        {"row after scrolling", 20, K{keys::kEnd}, {at(kTop, 10)}, 0, 0, 7},
        {"double click", 20, {}, {at(7, 10, 1000), at(7, 12, 1400)}, 4, 3, 1},
        {"double click on the bar's row", 20, {}, {at(4, 10, 50), at(4, 10, 60)}, 1, 0, 1},
        {"presses too far apart", 20, {}, {at(7, 10, 1000), at(7, 10, 1401)}, 0, 3, 1},
        {"presses on two rows", 20, {}, {at(7, 10, 1000), at(8, 10, 1100)}, 0, 4, 1},
        {"a press elsewhere between",
         20,
         {},
         {at(7, 10, 1000), at(2, 10, 1100), at(7, 10, 1200)},
         0,
         3,
         1},
        {"wheel down a notch", 20, {}, {wheel(down)}, 0, 3, 1},
        {"wheel down five notches scrolls", 20, {}, std::vector(5, wheel(down)), 0, 13, 3},
        {"wheel up at the top", 20, {}, {wheel(up)}, 0, 0, 1},
        {"wheel stops at the end", 5, {}, std::vector(2, wheel(down)), 0, 4, 1},
        {"wheel up from the end", 20, K{keys::kEnd}, {wheel(up)}, 0, 10, 7},
    };
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned into the existing object, because screen and pick go on using that one; this
        // resets its screen, its queues and its counters together.
        platform = FakePlatform();
        list = TaskList();
        polls.clear();
        makeList(c.count);
        press(c.keysFirst);
        platform.mouse.assign(c.reports.begin(), c.reports.end());
        answer = [this](std::size_t) -> uint16_t {
            // Waits for both queues to empty and for more than 50 polls, so that the last report
            // has been handled before the list is ended.
            return platform.keys.empty() && platform.mouse.empty() && polls.size() > 50 ? 5 : 0;
        };
        EXPECT_EQ(run(), c.result);
        EXPECT_EQ(barRow(), c.row);
        EXPECT_EQ(shownItem(0), c.firstShown);
        bool sawMouse = false;
        for (const Poll& poll : polls) {
            sawMouse |= poll.key == keys::kMouse;
        }
        EXPECT_EQ(sawMouse, !c.reports.empty()) << "a report reaches the callback as a key";
    }
}

// Rows of another list than the task list, some in the warning attribute.
class WarningRows final : public qv::PickRows {
  public:
    // `warning` holds item numbers counted from 1, as the list passes them to rowWarns().
    WarningRows(int count, std::vector<int> warning) : warning_(std::move(warning)) {
        for (int i = 1; i <= count; ++i) {
            texts_.push_back("row " + std::to_string(i));
        }
    }
    uint16_t count() const override { return static_cast<uint16_t>(texts_.size()); }
    std::string_view rowText(uint16_t i) const override {
        // The result is a view, so the string for an index out of range must outlive the call.
        // Being a const std::string like the elements, it also keeps the conditional from building
        // a temporary copy, which would leave the view dangling.
        static const std::string none;
        return i >= 1 && i <= texts_.size() ? texts_[i - 1] : none;
    }
    bool rowWarns(uint16_t i) const override {
        return std::find(warning_.begin(), warning_.end(), i) != warning_.end();
    }

  private:
    std::vector<std::string> texts_;
    std::vector<int> warning_;
};

// A warning row keeps its attribute when drawn, scrolled in, and when the
// bar leaves it; the bar covers it while on it. Colour and monochrome.
TEST_F(PickListTest, WarningRowsKeepTheirAttributeAroundTheBar) {
    struct Case {
        const qv::Palette& palette;
        uint8_t rows;
        uint8_t warning;
    };
    for (const Case& c :
         {Case{qv::kColourPalette, 0x1F, 0x4F}, Case{qv::kMonochromePalette, 0x0F, 0x07}}) {
        screen.setPalette(c.palette);
        screen.setTextAttribute(c.rows);
        const WarningRows rows(20, {2, 15});
        // The attribute of each window row after the keys, from the left cell.
        auto attributesAfter = [&](const std::vector<uint16_t>& codes) {
            press(codes);
            const qv::PickCallback callback = [this](uint16_t, uint16_t, uint16_t) -> uint16_t {
                // Ends the list on the first poll that brings no key with none queued. Ending on
                // the poll of the last key would leave that key unhandled.
                return platform.keys.empty() && pick.polledKey() == 0 ? 5 : 0;
            };
            pick.runPickList(&rows, kTop, kLeft, kBottom, kRight,
                             {.callback = callback, .callbackAlways = true});
            std::vector<int> attributes;
            for (int r = kTop; r <= kBottom; ++r) {
                const std::vector<uint8_t> cells = platform.rowAttributes(r);
                // Demands one attribute over the whole row, so that the left cell can stand for it
                // in the result.
                EXPECT_TRUE(std::all_of(cells.begin() + kLeft, cells.begin() + kRight + 1,
                                        [&](uint8_t a) { return a == cells[kLeft]; }))
                    << "row " << r << " in one attribute";
                attributes.push_back(cells[kLeft]);
            }
            return attributes;
        };
        // One entry for each of the 14 window rows: the bar on item 1, and the warning item 2
        // right below it.
        std::vector<int> expected(14, c.rows);
        expected[0] = 0x70;
        expected[1] = c.warning;
        EXPECT_EQ(attributesAfter({}), expected) << "drawn, the bar on the first row";
        expected[0] = c.rows;
        expected[1] = 0x70;
        EXPECT_EQ(attributesAfter({keys::kDown}), expected) << "the bar on the warning row";
        expected[1] = c.warning;
        expected[2] = 0x70;
        // Each run starts again on item 1, so the keys are given in full and not as one further
        // Down.
        EXPECT_EQ(attributesAfter({keys::kDown, keys::kDown}), expected) << "and off it again";
        // Down 14 times: rows 2-15 shown, the bar on row 15 at the bottom.
        std::vector<int> scrolled(14, c.rows);
        // Items 2-15 are shown, so warning item 2 is at the top, while warning item 15 is at the
        // bottom, covered by the bar.
        scrolled[0] = c.warning;
        scrolled[13] = 0x70;
        EXPECT_EQ(attributesAfter(repeat(keys::kDown, 14)), scrolled) << "scrolled in";
        // Item 15 was first seen under the bar, so its warning attribute shows up only once the
        // bar has moved off.
        scrolled[13] = c.warning;
        scrolled[12] = 0x70;
        EXPECT_EQ(attributesAfter(repeat(keys::kDown, 14) + std::vector<uint16_t>{keys::kUp}),
                  scrolled)
            << "the bar left the row that scrolled in";
    }
}

} // namespace
