// The pick-list: its box of rows, the bar, the keys and the mouse.
#include "screen/pick_list.h"

#include "screen/text_screen.h"
#include "script/task_list.h"

namespace qv {

namespace {

// Two presses on one row within this time are a double click.
constexpr uint32_t kDoubleClickMs = 400;
// Rows the bar moves for a notch of the wheel.
constexpr int kWheelRows = 3;

using pickAnswer::kBackToTop;
using pickAnswer::kEndList;
using pickAnswer::kIgnoreKey;
using pickAnswer::kJump;
using pickAnswer::kRedraw;

} // namespace

uint16_t TaskRows::count() const {
    return list_.count();
}

std::string_view TaskRows::rowText(uint16_t i) const {
    // An entry for every day is handed out as the list's own text, with no copy built.
    if (list_.daysOf(i) == kEveryDay) {
        return list_.entryRef(i);
    }
    // The text is kept in a member because the returned view would otherwise point into a string
    // that is gone.
    shown_ = list_.shownEntry(i);
    return shown_;
}

PickList::PickList(platform::Platform& platform, TextScreen& screen)
    : platform_(platform), screen_(screen) {}

// Draws the rows, places the bar, then loops: paint the bar if needed, poll for a key, ask the
// callback, act on the key and idle if nothing was read. The result is the chosen item from 1, or
// 0 for Esc, kEndList, a null or empty list, or displayOnly.
uint16_t PickList::runPickList(const PickRows* list, uint16_t top, uint16_t left, uint16_t bottom,
                               uint16_t right, const PickOptions& options) {
    if (list == nullptr) {
        return 0;
    }
    Run run;
    run.list = list;
    run.top = top;
    run.left = left;
    run.bottom = bottom;
    // Both edges belong to the window: rows 5 to 14 make a height of 10.
    run.height = bottom - top + 1;
    run.width = right - left + 1;
    // The count is read once, so a list that changes its length needs a new call.
    run.count = list->count();

    // Nothing to choose: the empty list's text is a plain row, never barred.
    run.plainEmpty = run.count == 0 && !list->emptyText().empty();
    clearWindow(run);
    drawListRows(run, 1);
    if (options.displayOnly) {
        return 0;
    }

    const PickCallback& callback = options.callback;
    const uint16_t initialRow = options.initialRow;
    const uint16_t initialItem = options.initialItem;
    const int height = run.height;
    const int count = run.count;
    // The row counts from 0 and the item from 1, so row 3 selects item 4. With only three items
    // the selection then stands one past the end, on a blank row, and counts as no item.
    if (initialRow != 0 && initialRow < height && initialRow <= count) {
        run.barRow = initialRow;
        run.selection = initialRow + 1;
    }
    // The initial item overrides the row chosen above. One that fits the first page is already
    // drawn, so only the bar moves.
    if (initialItem != 0 && initialItem <= count) {
        if (initialItem <= height) {
            run.selection = initialItem;
            run.barRow = initialItem - 1;
        } else {
            // Rows below the last item would keep the first drawing's items:
            // blank them so that no stale item shows under the list's end.
            clearWindow(run);
            if (initialRow != 0 && initialRow < height) {
                // The window starts so that the item lands on the wanted row: item 25 on row 4
                // makes item 21 the first.
                drawListRows(run, initialItem - initialRow);
                run.barRow = initialRow;
            } else {
                drawListRows(run, initialItem);
                run.barRow = 0;
            }
            run.selection = initialItem;
        }
    }

    bool running = true;
    while (running) {
        // Moves only mark the bar for painting, so a jump over many items paints it once.
        if (run.barToPaint) {
            paintBar(run);
        }
        uint16_t key = readKeyNoWait();
        polledKey_ = key;
        const bool idlePoll = key == 0;

        bool handle = true;
        if (callback && (options.callbackAlways || key != 0)) {
            // Cleared before each call, so that a target left from an earlier answer is not
            // followed.
            pickJumpTarget_ = 0;
            const int s = run.selection;
            const uint16_t item = s <= count ? static_cast<uint16_t>(s) : 0;
            uint16_t position = 0;
            // 3 is an empty list, 2 the last item, 1 the first and 0 any other. The last is tested
            // before the first, so a single item reports 2.
            if (count == 0) {
                position = 3;
            } else if (s == count) {
                position = 2;
            } else if (s == 1) {
                position = 1;
            }
            const uint16_t code =
                callback(item, position, static_cast<uint16_t>(run.top + run.barRow));
            switch (code) {
            case kIgnoreKey:
                handle = false;
                break;
            case kRedraw:
                // A short list leaves rows that drawing does not reach, so they are blanked first.
                if (count <= height) {
                    clearWindow(run);
                }
                // This also asks for the bar to be painted again on the next pass.
                unpaintBar(run);
                drawListRows(run, run.first);
                // With a real item selected, the key just read is dropped, since the answer only
                // asked for a redraw.
                if (run.selection <= count) {
                    handle = false;
                } else {
                    key = keys::kUp; // the selection steps back onto the list
                }
                break;
            case kBackToTop:
                if (count <= height) {
                    clearWindow(run);
                }
                unpaintBar(run);
                drawListRows(run, 1);
                run.selection = 1;
                run.barRow = 0;
                handle = false;
                break;
            case kJump: {
                const int target = pickJumpTarget_;
                // A target of 0 or past the end moves nothing. Stepping scrolls only as far as
                // needed: from item 4 on row 3 of a ten-row window, item 12 takes six bar moves
                // and two scrolls.
                if (target != 0 && target <= count) {
                    unpaintBar(run);
                    while (run.selection < target) {
                        stepDown(run);
                    }
                    while (run.selection > target) {
                        stepUp(run);
                    }
                }
                handle = false;
                break;
            }
            case kEndList:
                running = false;
                run.selection = 0;
                handle = false;
                break;
            default:
                break;
            }
        }
        if (handle && !handleKey(run, key, options.endOnOtherKey)) {
            running = false;
        }
        // A poll that read a key goes round at once, so waiting keys are used up before the loop
        // sleeps.
        if (running && idlePoll) {
            // Sleeps until a key, a tick or the next second: the callback
            // still runs many times a second without spinning the processor.
            platform_.idle();
        }
    }
    // A selection past the end, or on an empty list, comes back as 0.
    return run.selection >= 0 && run.selection <= run.count ? static_cast<uint16_t>(run.selection)
                                                            : 0;
}

// Each move checks its limit first, then takes the bar off while barRow and selection still name
// the old row, and only then changes them.
bool PickList::handleKey(Run& run, uint16_t key, bool endOnOtherKey) {
    const int height = run.height;
    const int count = run.count;
    int& s = run.selection;
    switch (key) {
    case keys::kEnter:
        return false;
    case keys::kEsc:
        s = 0;
        return false;
    case keys::kUp:
        if (s > 1) {
            unpaintBar(run);
            stepUp(run);
        }
        return true;
    case keys::kDown:
        if (s < count) {
            unpaintBar(run);
            stepDown(run);
        }
        return true;
    case keys::kHome:
        if (s > 1) {
            unpaintBar(run);
            goHome(run);
        }
        return true;
    case keys::kEnd:
        if (s < count) {
            unpaintBar(run);
            goEnd(run);
        }
        return true;
    case keys::kPgUp:
        if (s > 1) {
            unpaintBar(run);
            if (s <= height) {
                goHome(run);
            } else if (s - height < height) {
                // The target is on the first page, so the window goes to the top and the bar to
                // its row. With height 10, item 15 leads to item 5 on row 4.
                drawListRows(run, 1);
                s -= height;
                run.barRow = s - 1;
            } else {
                // Here the selection is at least twice the height, so the first item is above
                // height and the new one cannot fall below 1. The bar keeps its window row.
                drawListRows(run, run.first - height);
                s -= height;
            }
        }
        return true;
    case keys::kPgDn:
        if (s < count) {
            unpaintBar(run);
            // The item that heads the last full window: 30 items in 10 rows give 21.
            const int lastPage = count - height + 1;
            if (count <= height || s >= lastPage) {
                goEnd(run);
            } else if (run.last + height < lastPage) {
                drawListRows(run, run.last + 1);
                s += height;
            } else {
                // A whole page down would pass the last window, so that one is shown and the bar
                // keeps its row. From window 11 to 20 with the bar on row 3, the selection becomes
                // 21 + 3 = 24.
                drawListRows(run, lastPage);
                s = lastPage + run.barRow;
            }
        }
        return true;
    case keys::kMouse:
        return handleMouse(run);
    // An idle poll arrives here as 0 and must not end the list, even with endOnOtherKey.
    case 0:
        return true;
    default:
        return !endOnOtherKey;
    }
}

bool PickList::handleMouse(Run& run) {
    const platform::MouseReport& report = mouse_;
    if (report.kind != platform::MouseReport::Kind::Press) {
        // A notch of the wheel moves the bar as the arrow keys do.
        const bool up = report.kind == platform::MouseReport::Kind::WheelUp;
        for (int i = 0; i < kWheelRows; ++i) {
            // Each row is a separate arrow move, so the wheel stops at either end of the list.
            handleKey(run, up ? keys::kUp : keys::kDown, false);
        }
        return true;
    }
    const int windowRow = report.row - run.top;
    // With item 21 on the top row 5, a press on row 8 is window row 3 and item 24.
    const int item = run.first + windowRow;
    // The test against run.last leaves out blank rows under a short list. An empty list has last
    // 0, so no press hits an item.
    const bool onTask = windowRow >= 0 && windowRow < run.height && report.column >= run.left &&
                        report.column < run.left + run.width && item <= run.last;
    if (!onTask) {
        run.pressItem = 0; // a press elsewhere parts two presses on a row
        return true;
    }
    // Both the item and the screen row must match, so a press on the same place after a scroll
    // does not count as the second.
    const bool doubleClick = run.pressItem == item && run.pressRow == report.row &&
                             report.milliseconds - run.pressMs <= kDoubleClickMs;
    if (item != run.selection) {
        unpaintBar(run);
        run.selection = item;
        run.barRow = windowRow;
    }
    if (doubleClick) {
        run.pressItem = 0;
        return false; // as Enter: the item under the bar is chosen
    }
    run.pressItem = item;
    run.pressRow = report.row;
    run.pressMs = report.milliseconds;
    return true;
}

// The caller makes sure that an item lies above and that the bar is off. On the top row the window
// scrolls and the bar stays; elsewhere only the bar moves.
void PickList::stepUp(Run& run) {
    if (run.barRow == 0) {
        scrollListRow(run, true);
    } else {
        --run.barRow;
    }
    --run.selection;
}

void PickList::stepDown(Run& run) {
    if (run.barRow == run.height - 1) {
        scrollListRow(run, false);
    } else {
        ++run.barRow;
    }
    ++run.selection;
}

void PickList::goHome(Run& run) {
    if (run.first != 1) {
        drawListRows(run, 1);
    }
    run.selection = 1;
    run.barRow = 0;
}

void PickList::goEnd(Run& run) {
    // A short list always starts at item 1, so every item is on screen and nothing is redrawn.
    if (run.count <= run.height) {
        run.selection = run.count;
        run.barRow = run.count - 1;
        return;
    }
    drawListRows(run, run.count - run.height + 1);
    run.selection = run.count;
    run.barRow = run.height - 1;
}

// Sets the visible range that paging, scrolling and mouse hits rely on. Rows below the last item
// are not touched, so callers blank them where needed. Three items in ten rows give first 1 and
// last 3.
void PickList::drawListRows(Run& run, int firstItem) {
    if (run.plainEmpty) {
        screen_.writeListRow(run.top, run.left, run.list->emptyText(), run.width);
    }
    int rows = 0;
    while (rows < run.height && firstItem + rows <= run.count) {
        drawRow(run, rows, firstItem + rows);
        ++rows;
    }
    run.first = firstItem;
    run.last = firstItem + rows - 1;
}

void PickList::drawRow(const Run& run, int windowRow, int item) {
    const uint16_t i = static_cast<uint16_t>(item);
    const int row = run.top + windowRow;
    screen_.writeListRow(row, run.left, run.list->rowText(i), run.width);
    // A warning wins over a missed minute. rowAttribute must keep the same order, or a row would
    // change colour once the bar had passed over it.
    if (run.list->rowWarns(i)) {
        screen_.paintAttributes(row, run.left, screen_.palette().warning, run.width);
    } else if (run.list->rowMissed(i)) {
        screen_.paintAttributes(row, run.left, screen_.palette().missed, run.width);
    }
}

uint8_t PickList::rowAttribute(const Run& run, int item) const {
    // A selection past the end stands on a blank row, which has no item to ask for its colour.
    if (item < 1 || item > run.count) {
        return screen_.textAttribute();
    }
    const auto i = static_cast<uint16_t>(item);
    return run.list->rowWarns(i)    ? screen_.palette().warning
           : run.list->rowMissed(i) ? screen_.palette().missed
                                    : screen_.textAttribute();
}

void PickList::clearWindow(const Run& run) {
    screen_.scrollWindow(true, run.top, run.left, run.bottom, run.left + run.width - 1, 0,
                         screen_.textAttribute());
}

void PickList::scrollListRow(Run& run, bool towardsStart) {
    // The pointer is off while the cells move and comes back only if it was shown before.
    const bool hid = screen_.pointerShown();
    if (hid) {
        screen_.hidePointer();
    }
    const int right = run.left + run.width - 1;
    if (towardsStart) {
        screen_.scrollWindow(false, run.top, run.left, run.bottom, right, 1,
                             screen_.textAttribute());
        // The range moves before the drawing, since the new first item is the one that fills the
        // freed row.
        --run.first;
        --run.last;
        drawRow(run, 0, run.first);
    } else {
        screen_.scrollWindow(true, run.top, run.left, run.bottom, right, 1,
                             screen_.textAttribute());
        ++run.first;
        ++run.last;
        drawRow(run, run.height - 1, run.last);
    }
    if (hid) {
        screen_.showPointer();
    }
}

void PickList::paintBar(Run& run) {
    if (run.plainEmpty) {
        run.barToPaint = false;
        return;
    }
    screen_.paintAttributes(run.top + run.barRow, run.left, screen_.palette().highlight, run.width);
    run.barToPaint = false;
}

void PickList::unpaintBar(Run& run) {
    if (run.plainEmpty) {
        return;
    }
    // Gives the row its own colour back. It reads barRow and selection, so it must run before
    // either changes.
    screen_.paintAttributes(run.top + run.barRow, run.left, rowAttribute(run, run.selection),
                            run.width);
    run.barToPaint = true;
}

uint16_t PickList::translate(const platform::KeyStroke& stroke) {
    if (stroke.character != 0) {
        return stroke.character;
    }
    // A key without a character is told apart by its scan code, marked with kExtended.
    return static_cast<uint16_t>(keys::kExtended | stroke.scan);
}

uint16_t PickList::readKeyNoWait() {
    // When a key is waiting it is already buffered, so readKey returns it without blocking.
    return keyWaiting() == 0 ? 0 : readKey();
}

uint16_t PickList::keyWaiting() {
    if (buffered_) {
        return bufferedKey_;
    }
    platform::KeyStroke stroke;
    if (!platform_.pollKey(stroke)) {
        // The mouse is asked only when no key is there. While its event is buffered nothing polls
        // again, so mouse_ still holds the matching report when kMouse is read.
        if (!platform_.pollMouse(mouse_)) {
            return 0;
        }
        bufferedKey_ = keys::kMouse;
        buffered_ = true;
        return bufferedKey_;
    }
    // Taken from the system at once, so that asking again does not lose it.
    bufferedKey_ = translate(stroke);
    buffered_ = true;
    return bufferedKey_;
}

uint16_t PickList::readKey() {
    uint16_t code = 0;
    if (buffered_) {
        code = bufferedKey_;
        buffered_ = false;
    } else {
        // With an empty buffer this waits for the keyboard alone; mouse events come in only
        // through keyWaiting.
        code = translate(platform_.waitKey());
    }
    pendingKey_ = code;
    return code;
}

} // namespace qv
