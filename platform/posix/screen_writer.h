#pragma once
// The one writer of the screen: each presentation as bytes made from the
// terminal's description (terminfo, through tputs), in one write. The
// terminal library gives the description only; nothing else keeps a record
// of what the terminal shows.

#include <string>
#include <vector>

#include "platform/posix/cell_style.h"
#include "platform/posix/cell_writer.h"
#include "platform/posix/presenter.h"

namespace qv::posix {

class ScreenWriter final : public Surface {
  public:
    // The strings for the colours and the locale, from the description
    // loaded (probedColours).
    void setUp(ColourDepth depth, bool utf8);
    // The terminal's size, as the terminal tells it.
    void setSize(int lines, int columns);
    int lines() const override { return lines_; }
    int columns() const override { return columns_; }
    bool utf8() const override { return codes_.utf8; }
    // Sends the frame's bytes in one write to standard output.
    void present(const Frame& frame) override;
    // The bytes of a frame, as present sends them; valid until the next call.
    const std::string& bytesOf(const Frame& frame);

  private:
    const std::string& address(int y, int x);

    int lines_ = 25;
    int columns_ = 80;
    CellCodes codes_;
    std::string eraseLine_; // to the end of the row; empty: blanks
    std::string hideCursor_;
    std::string showCursor_;
    // Addresses made, by place (modulo their number on a huge terminal):
    // a presentation sends the same ones again and again, and making one
    // through the description costs more than all the rest of it.
    struct MadeAddress {
        int place = -1;
        std::string bytes;
    };
    std::vector<MadeAddress> addresses_ =
        std::vector<MadeAddress>(static_cast<std::size_t>(lines_ * columns_));
    std::string bytes_; // of the frame at hand, kept for its memory
};

} // namespace qv::posix
