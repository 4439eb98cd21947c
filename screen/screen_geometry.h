#pragma once
// Where things stand on the fixed screen, named once for the parts that
// draw them, the parts that write into them and the parts that read them
// back. Header-only, so that the scheduler may use it.

#include "platform/video.h"

namespace qv::geometry {

// A rectangle of cells, corners inclusive.
struct Area {
    int top;
    int left;
    int bottom;
    int right;
    constexpr int height() const { return bottom - top + 1; }
    constexpr int width() const { return right - left + 1; }
};

// The pick-list window: the task-list box's inside above its separator.
inline constexpr Area kListWindow = {4, 3, 17, 43};
inline constexpr int kListSeparatorRow = kListWindow.bottom + 1;

// The status line below the separator, as wide as the window.
inline constexpr int kStatusRow = kListSeparatorRow + 1;
inline constexpr int kStatusLeft = kListWindow.left;
inline constexpr int kStatusWidth = kListWindow.width();
// Where a run writes its status text in that line.
inline constexpr int kRunStatusLeft = 5;
inline constexpr int kRunStatusRight = 24;
inline constexpr int kRunStatusWidth = kRunStatusRight - kRunStatusLeft + 1;

// The task-list box's frame around the window, the separator and the status
// line; its shadow lies one column and one row outside.
inline constexpr Area kListFrame = {kListWindow.top - 1, kListWindow.left - 1, kStatusRow + 1,
                                    kListWindow.right + 1};
// The status line's title on the separator.
inline constexpr int kStatusTitleColumn = 19;

// The info panel: a label a row from its column on, its value after it;
// the clock and the saver's countdown are live fields there, the countdown
// followed by its unit.
inline constexpr int kLabelColumn = 51;
inline constexpr int kValueColumn = 66;
inline constexpr int kClockRow = 5;
inline constexpr int kLogoffRow = 6;
inline constexpr int kDateRow = 7;
inline constexpr int kScriptRow = 9;
inline constexpr int kLogBookRow = 10;
inline constexpr int kClockWidth = 8;
inline constexpr int kCountdownRow = 11;
inline constexpr int kCountdownWidth = 5;
inline constexpr int kSaverUnitColumn = 72;

// The banner line at the bottom, and the elapsed time at its end; the
// banner's own text ends before it.
inline constexpr int kBannerRow = platform::kScreenRows - 1;
inline constexpr int kElapsedRow = kBannerRow;
inline constexpr int kElapsedColumn = 70;
inline constexpr int kElapsedWidth = 8;

static_assert(kListWindow.height() == 14 && kListWindow.width() == 41);
static_assert(kRunStatusLeft >= kStatusLeft && kRunStatusRight < kStatusLeft + kStatusWidth,
              "the run status lies inside the status line");
static_assert(kListFrame.right + 1 < platform::kScreenColumns, "the shadow fits on the screen");
static_assert(kLabelColumn + 14 < kValueColumn, "a label of 14 cells ends before its value");
static_assert(kClockRow < kLogoffRow && kLogoffRow < kDateRow && kDateRow < kScriptRow &&
                  kScriptRow < kLogBookRow && kLogBookRow < kCountdownRow,
              "the panel's rows in their order");
static_assert(kValueColumn + kCountdownWidth < kSaverUnitColumn,
              "the countdown ends before its unit");
static_assert(kElapsedColumn + kElapsedWidth <= platform::kScreenColumns,
              "the elapsed time fits on its row");

} // namespace qv::geometry
