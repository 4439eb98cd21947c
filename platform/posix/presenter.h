#pragma once
// The presenter: video memory on the terminal's cells, sending only what
// changed since the last presentation, through a surface that is the
// terminal's writer in the product and a recorder in tests.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/cell_writer.h"
#include "platform/posix/placement.h"
#include "platform/video.h"

namespace qv::posix {

// The notice shown instead of a screen that does not fit, as rows of text in
// the terminal's encoding, each at most `columns` wide.
std::vector<std::string> sizeNotice(int columns, bool utf8);

// One presentation, sent by the surface at once.
struct Frame {
    // Every row of the terminal erased first, each on its own (no multiplexer
    // keeps a screen erased so), in the terminal's own colours.
    bool erase = false;
    // Rows of text from the top-left, in the terminal's encoding; or null.
    const std::vector<std::string>* notice = nullptr;
    const CellChange* cells = nullptr;
    std::size_t count = 0;
    // The cursor's visibility where it changes (-1: as it is), and where it
    // ends when it is visible.
    int showCursor = -1;
    bool cursorVisible = false;
    int cursorY = 0;
    int cursorX = 0;
};

// What the presenter writes on.
class Surface {
  public:
    virtual ~Surface() = default;
    virtual int lines() const = 0;
    virtual int columns() const = 0;
    virtual bool utf8() const = 0;
    virtual void present(const Frame& frame) = 0;
};

class Presenter {
  public:
    explicit Presenter(Surface& surface) : surface_(surface) {}

    // Sends what changed since the last presentation; nothing when nothing
    // did.
    void present(const platform::Video& video);
    // The next presentation erases the terminal and sends every cell.
    void repaintNext() { repaint_ = true; }
    // The cursor's visibility and place are unknown: sent again next time.
    void forgetCursor() {
        cursorShown_ = -1;
        cursorY_ = cursorX_ = -1;
    }
    // Whether the terminal shows the video memory as it is now.
    bool showing(const platform::Video& video) const;
    const Placement& placement() const { return placement_; }
    // The video memory last presented, or null.
    const platform::Video* lastVideo() const { return lastVideo_; }

    // The screen's text, each row without its trailing blanks, up to its
    // last row with text: what is written on the normal screen after leaving
    // the alternate one.
    static std::string screenText(const platform::Video& video, bool utf8);

  private:
    void presentNotice();
    // Collects the cells changed since the last presentation (all of them
    // on a repaint).
    void collectChanges(const platform::Video& video, bool sameVideo);

    Surface& surface_;
    Placement placement_;
    bool repaint_ = true;
    int cursorShown_ = -1; // as last sent; -1 unknown
    int cursorY_ = -1;     // where it was last left visible
    int cursorX_ = -1;
    const platform::Video* lastVideo_ = nullptr;
    std::array<uint8_t, platform::kScreenBytes> shown_{};
    // Each row's version as last compared: a row not written since stands.
    std::array<uint32_t, platform::kScreenRows> seenVersions_{};
    std::vector<CellChange> changes_; // of the presentation at hand
    std::vector<std::string> notice_;
};

} // namespace qv::posix
