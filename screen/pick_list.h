#pragma once
// The pick-list over rows of any list (the task list, the history of the
// runs) and the keyboard stream it reads.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/keys.h"
#include "platform/platform.h"

namespace qv {

class TaskList;
class TextScreen;

// The rows a pick-list shows, numbered from 1: the task list's entries, or
// any other list.
class PickRows {
  public:
    virtual ~PickRows() = default;
    virtual uint16_t count() const = 0;
    // The i-th row's text in code page 437 (from 1); empty out of range.
    virtual std::string_view rowText(uint16_t i) const = 0;
    // Whether the i-th row stands in the warning attribute.
    virtual bool rowWarns(uint16_t) const { return false; }
    // What an empty list shows on its first row, plainly and with no bar,
    // since there is nothing to choose; empty: the bar on a blank row.
    virtual std::string_view emptyText() const { return std::string_view(); }
    // Whether it stands in the attribute of a missed minute.
    virtual bool rowMissed(uint16_t) const { return false; }
};

// The task list's entries as rows.
class TaskRows final : public PickRows {
  public:
    explicit TaskRows(const TaskList& list) : list_(list) {}
    uint16_t count() const override;
    // With its days where the entry names them; valid until the next call.
    std::string_view rowText(uint16_t i) const override;

  private:
    const TaskList& list_;
    mutable std::string shown_; // the last row shown with its days
};

// (item, position, barRow) -> one of the answers below.
using PickCallback = std::function<uint16_t(uint16_t item, uint16_t position, uint16_t barRow)>;

// What a PickCallback answers.
namespace pickAnswer {
inline constexpr uint16_t kGoOn = 0;
inline constexpr uint16_t kIgnoreKey = 1; // the key only woke the screen
inline constexpr uint16_t kRedraw = 2;
inline constexpr uint16_t kBackToTop = 3;
inline constexpr uint16_t kJump = 4; // to pickJumpTarget
inline constexpr uint16_t kEndList = 5;
} // namespace pickAnswer

// How one runPickList call behaves, beyond its rows and its window.
struct PickOptions {
    bool displayOnly = false;        // only draw the rows: no bar, no keys, result 0
    bool endOnOtherKey = false;      // a key the list has no use for ends it
    PickCallback callback = nullptr; // the scheduler's work on the polls
    bool callbackAlways = false;     // on every poll, not only on one that read a key
    uint16_t initialRow = 0;         // the window row (from 0) the bar starts on; 0: none
    uint16_t initialItem = 0;        // the item the bar starts on; 0: none
};

class PickList {
  public:
    PickList(platform::Platform& platform, TextScreen& screen);

    uint16_t runPickList(const PickRows* list, uint16_t top, uint16_t left, uint16_t bottom,
                         uint16_t right, const PickOptions& options);

    uint16_t readKeyNoWait();
    uint16_t keyWaiting();
    uint16_t readKey();
    // The key the current poll read, 0 when it read none.
    uint16_t polledKey() const { return polledKey_; }
    uint16_t getPendingKey() const { return pendingKey_; }
    void setPendingKey(uint16_t value) { pendingKey_ = value; }
    uint16_t pickJumpTarget() const { return pickJumpTarget_; }
    void setPickJumpTarget(uint16_t item) { pickJumpTarget_ = item; }

  private:
    // The state of one runPickList call.
    struct Run {
        const PickRows* list = nullptr;
        int top = 0;
        int left = 0;
        int bottom = 0;
        int height = 0;    // H
        int width = 0;     // W
        int count = 0;     // C
        int selection = 1; // s, 1-based; may pass C only by an initial row
        int barRow = 0;    // r, within the window
        int first = 1;     // f
        int last = 0;      // l
        bool barToPaint = true;
        bool plainEmpty = false; // the empty list shows its text, with no bar
        // The last press on a task row, for a double click.
        int pressItem = 0;
        int pressRow = -1;
        uint32_t pressMs = 0;
    };

    void drawListRows(Run& run, int firstItem);
    // One item on one row of the window, in its own attribute.
    void drawRow(const Run& run, int windowRow, int item);
    uint8_t rowAttribute(const Run& run, int item) const;
    void clearWindow(const Run& run);
    void scrollListRow(Run& run, bool towardsStart);
    void paintBar(Run& run);
    void unpaintBar(Run& run);
    void stepUp(Run& run);
    void stepDown(Run& run);
    void goHome(Run& run);
    void goEnd(Run& run);
    // false: the key ends the list.
    bool handleKey(Run& run, uint16_t key, bool endOnOtherKey);
    bool handleMouse(Run& run);
    static uint16_t translate(const platform::KeyStroke& stroke);

    platform::Platform& platform_;
    TextScreen& screen_;
    uint16_t pendingKey_ = 0;
    uint16_t polledKey_ = 0;
    uint16_t pickJumpTarget_ = 0;
    bool buffered_ = false;
    uint16_t bufferedKey_ = 0;
    platform::MouseReport mouse_; // the report of the last kMouse
};

} // namespace qv
