#pragma once
// The presenter: video memory on the terminal's cells, sending only what
// changed since the last presentation, through a surface that is the
// terminal library in the product and a recorder in tests.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/cell_style.h"
#include "platform/posix/cell_writer.h"
#include "platform/video.h"

namespace qv::posix {

// Where the 80 × 25 screen stands on a terminal of a size, both ways.
struct Placement {
    // Whole (centred), without row 23 (24 rows: row 23 is a plain background
    // row, the banner and the elapsed time on row 24 matter more), or not at
    // all (a notice instead).
    enum class Fit : uint8_t { Whole, WithoutRow23, TooSmall };

    static Placement forSize(int lines, int columns);

    // Where video row `row` stands on the terminal; -1 where it is left out.
    int terminalRow(int row) const;
    int terminalColumn(int column) const { return originColumn + column; }
    // The video row a terminal row shows; -1 where it shows none.
    int videoRow(int y) const;
    // The video column under a terminal column; -1 where none stands.
    int videoColumn(int x) const;

    bool operator==(const Placement&) const = default;

    Fit fit = Fit::Whole;
    int originRow = 0; // where video row 0, column 0 stands on the terminal
    int originColumn = 0;
};

// The notice shown instead of a screen that does not fit, as rows of text in
// the terminal's encoding, each at most `columns` wide.
std::vector<std::string> sizeNotice(int columns, bool utf8);

// What the presenter writes on.
class Surface {
  public:
    virtual ~Surface() = default;
    virtual int lines() const = 0;
    virtual int columns() const = 0;
    virtual bool utf8() const = 0;
    // Every cell blank in the terminal's default colours.
    virtual void clear() = 0;
    virtual void cell(int y, int x, uint8_t character, uint8_t attribute) = 0;
    virtual void text(int y, int x, const std::string& text) = 0;
    virtual void showCursor(bool visible) = 0;
    virtual void moveCursor(int y, int x) = 0;
    // Sends what was drawn since the last send.
    virtual void send() = 0;
    // Draws and sends the changed cells at once, the cursor left where it
    // stands (and shown there when `cursorVisible`, at cursorY, cursorX),
    // on a terminal cleared first when `clearFirst`; false where it cannot,
    // and then nothing is drawn.
    virtual bool sendCells(const CellChange* /*changes*/, std::size_t /*count*/,
                           bool /*cursorVisible*/, int /*cursorY*/, int /*cursorX*/,
                           bool /*clearFirst*/) {
        return false;
    }
};

class Presenter {
  public:
    explicit Presenter(Surface& surface) : surface_(surface) {}

    // Draws what changed since the last presentation; sends nothing when
    // nothing did.
    void present(const platform::Video& video);
    // The next presentation draws every cell.
    void repaintNext() { repaint_ = true; }
    // The cursor's visibility and place are unknown: sent again next time.
    void forgetCursor() { cursorShown_ = -1; }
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
    // Where the video memory's cursor shows on the terminal.
    struct CursorPlace {
        bool visible;
        int y;
        int x;
    };
    CursorPlace cursorPlace(const platform::Video& video) const;
    // The changed cells through the surface's own bytes, when it can.
    bool sendChanges(const platform::Video& video, bool repainted);
    void placeCursor(const platform::Video& video, bool drawn);

    Surface& surface_;
    Placement placement_;
    bool repaint_ = true;
    int cursorShown_ = -1; // as last sent; -1 unknown
    int cursorY_ = -1;     // where it was last moved to
    int cursorX_ = -1;
    const platform::Video* lastVideo_ = nullptr;
    std::array<uint8_t, platform::kScreenBytes> shown_{};
    // Each row's version as last compared: a row not written since stands.
    std::array<uint32_t, platform::kScreenRows> seenVersions_{};
    std::vector<CellChange> changes_; // of the presentation at hand
};

// The surface of the terminal library: cells in the colours the terminal
// has, glyphs for its locale.
class CursesSurface : public Surface {
  public:
    void setUp(ColourDepth depth, bool utf8) {
        depth_ = depth;
        utf8_ = utf8;
        prepareCodes();
    }
    int lines() const override;
    int columns() const override;
    bool utf8() const override { return utf8_; }
    void clear() override;
    void cell(int y, int x, uint8_t character, uint8_t attribute) override;
    void text(int y, int x, const std::string& text) override;
    void showCursor(bool visible) override;
    void moveCursor(int y, int x) override;
    void send() override;
    // The cells' bytes written at once, without the terminal library's
    // refresh; its screens are told what the terminal shows now.
    bool sendCells(const CellChange* changes, std::size_t count, bool cursorVisible, int cursorY,
                   int cursorX, bool clearFirst) override;

  private:
    void drawCell(int y, int x, uint8_t character, uint8_t attribute);
    // The cells can be sent without the library: glyphs of the locale, on
    // the terminal, not scrolling it.
    bool cellsFit(const CellChange* changes, std::size_t count) const;
    // Tells the library's screens of the cells sent without it since.
    void catchUp();
    // The strings the cells' bytes need, for the terminal at hand.
    void prepareCodes();
    const std::string& address(int y, int x);

    ColourDepth depth_ = ColourDepth::None;
    bool utf8_ = false;
    bool codesReady_ = false;
    CellCodes codes_;
    // The addresses last made, by y * columns + x modulo their number: the
    // few places a wake-up writes to stay within one page of memory.
    struct MadeAddress {
        int place = -1; // y * columns + x
        std::string bytes;
    };
    int addressColumns_ = 0; // the width the addresses were made for
    std::array<MadeAddress, 64> addresses_;
    std::string bytes_;                  // of the cells at hand, kept for its memory
    // The cells sent without the library since it last drew, each once
    // (behindAt_: by y * columns + x, its place in behind_, or -1).
    std::vector<CellChange> behind_;
    std::vector<int32_t> behindAt_;
    std::size_t behindColumns_ = 0;
};

} // namespace qv::posix
