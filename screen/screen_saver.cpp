// The saver: the screens saved and restored, the blanking ring by ring.
#include "screen/screen_saver.h"

#include <new>
#include <utility>

#include "foundation/program_end.h"
#include "foundation/settings.h"
#include "screen/live_fields.h"
#include "screen/text_screen.h"

namespace qv {

namespace {

// Blanks the screen and brings it back. toggleScreenSaver goes by visible_: it either saves the
// screen, stops the live fields and clears ring by ring, or restores the saved cells and starts
// the fields again. Saved screens form a stack, so each restoreScreen must pair with an earlier
// saveScreen; restoreScreenKeep repaints the newest one without removing it.
constexpr uint16_t kNothingSaved = 278;
constexpr uint16_t kRingDelay = 30;

} // namespace

ScreenSaver::ScreenSaver(platform::Platform& platform, TextScreen& screen, LiveFields& fields,
                         const Settings& settings, ProgramEnd& exit)
    : platform_(platform), screen_(screen), fields_(fields), settings_(settings), exit_(exit) {}

void ScreenSaver::toggleScreenSaver() {
    if (visible_) {
        // Saved before the clearing, which overwrites the cells.
        saveScreen();
        // The counters keep their values; the elapsed time goes on counting.
        fields_.stopLiveField(kClockSlot, 0);
        fields_.stopLiveField(kCountdownSlot, 0);
        fields_.stopLiveField(kElapsedSlot, 0);
        implodeClear(kRingDelay, 0, 0, platform::kScreenRows - 1, platform::kScreenColumns - 1, ' ',
                     screen_.palette().blank);
        visible_ = false;
        return;
    }
    // The old cells come back before the fields start; the other way round they would cover what
    // the fields had written.
    restoreScreen();
    fields_.startLiveField(kClockSlot);
    fields_.startLiveField(kElapsedSlot);
    if (settings_.saverOn != 0) {
        fields_.startLiveField(kCountdownSlot);
    }
    visible_ = true;
}

void ScreenSaver::saveScreen() {
    const uint8_t* memory = std::as_const(platform_.video()).memory();
    try {
        SavedScreen entry;
        entry.top = 0;
        entry.left = 0;
        entry.width = platform::kScreenColumns;
        entry.height = platform::kScreenRows;
        entry.cells.assign(memory, memory + platform::kScreenBytes);
        // Pushed once complete, so running out of memory leaves the stack as it was.
        stack_.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        exit_.runtimeError(ProgramEnd::kNoMemory);
    }
}

void ScreenSaver::restoreScreen() {
    restoreScreenKeep();
    stack_.pop_back();
}

void ScreenSaver::restoreScreenKeep() {
    if (stack_.empty()) {
        // back() below needs an entry, so this path relies on runtimeError not returning.
        exit_.runtimeError(kNothingSaved);
    }
    const SavedScreen& entry = stack_.back();
    platform::Video& video = platform_.video();
    std::size_t at = 0;
    for (int row = 0; row < entry.height; ++row) {
        for (int column = 0; column < entry.width; ++column, at += 2) {
            video.putCell(entry.top + row, entry.left + column, entry.cells[at],
                          entry.cells[at + 1]);
        }
    }
}

// Clears from the outer ring inwards, corners inclusive, waiting after each ring. The full screen
// of 25 rows takes 13 rings, so a delay of 30 makes about 390 milliseconds in which the caller
// waits.
void ScreenSaver::implodeClear(uint16_t delay, int top, int left, int bottom, int right,
                               uint8_t character, uint8_t attribute) {
    const bool hid = screen_.pointerInRect(top, left, bottom, right);
    if (hid) {
        screen_.hidePointer();
    }
    platform::Video& video = platform_.video();
    // Cells off the screen are skipped: video memory ends at its last cell.
    auto put = [&](int row, int column) {
        if (row >= 0 && row < platform::kScreenRows && column >= 0 &&
            column < platform::kScreenColumns) {
            video.putCell(row, column, character, attribute);
        }
    };
    while (top <= bottom && left <= right) {
        for (int column = left; column <= right; ++column) {
            put(top, column);
            // With an odd number of rows the last ring is a single row, and top and bottom write
            // the same cells twice, which does no harm.
            put(bottom, column);
        }
        ++top;
        --bottom;
        // The bounds have already moved in, so the corners are not written again.
        for (int row = top; row <= bottom; ++row) {
            put(row, left);
            put(row, right);
        }
        ++left;
        --right;
        platform_.waitMilliseconds(delay);
    }
    if (hid) {
        screen_.showPointer();
    }
}

} // namespace qv
