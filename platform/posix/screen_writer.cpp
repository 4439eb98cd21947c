// The screen's writer: cells, erasing and the cursor as the terminal's own
// strings, so that one record (the presenter's) says what the terminal shows.
#include "platform/posix/screen_writer.h"

#include <algorithm>
#include <array>

#include "platform/posix/code_page.h"
#include "platform/posix/curses_api.h"
#include "platform/posix/line_glyphs.h"
#include "platform/posix/terminal_strings.h"

namespace qv::posix {

void ScreenWriter::setSize(int lines, int columns) {
    lines_ = std::max(lines, 1);
    columns_ = std::max(columns, 1);
    // Every place of an ordinary terminal has its own.
    constexpr int kMostAddresses = 8192;
    addresses_.assign(static_cast<std::size_t>(std::min(lines_ * columns_, kMostAddresses)),
                      MadeAddress());
    codes_.lines = lines_;
    codes_.columns = columns_;
    codes_.forward.assign(static_cast<std::size_t>(columns_), std::string());
    for (std::size_t n = 1; n < codes_.forward.size(); ++n) {
        std::string bytes;
        if (n == 1 && capabilityPresent("cuf1")) {
            bytes = capability("cuf1");
        } else if (capabilityPresent("cuf")) {
            bytes = formatted(tiparm(tigetstr("cuf"), static_cast<int>(n)));
        }
        // A move that prints (a blank) would paint the cell it passes.
        if (!bytes.empty() && bytes[0] == '\033') {
            codes_.forward[n] = bytes;
        }
    }
    // Coordinates are written in digits or in bytes of their own: the first
    // place's address is the shortest there is.
    codes_.shortestAddress = capabilityPresent("cup") ? address(0, 0).size() : 0;
}

void ScreenWriter::setUp(ColourDepth depth, bool utf8) {
    codes_ = CellCodes();
    codes_.utf8 = utf8;
    const bool colours = depth != ColourDepth::None;
    // Attributes the terminal cannot show with colours (ncv's bits: reverse
    // 4, blink 8, bold 32), left out as the terminal asks.
    const int noColourVideo = colours ? std::max(tigetnum("ncv"), 0) : 0;
    // Each capability looked up and each colour formatted once, not for
    // every one of the 256 attributes.
    const std::string bold = capability("bold");
    const std::string reverse = capability("rev");
    const std::string blink = capability("blink");
    std::array<std::string, 16> foregrounds;
    std::array<std::string, 16> backgrounds;
    const auto colour = [](std::array<std::string, 16>& made, const char* name, short number) {
        std::string& bytes = made[static_cast<std::size_t>(number & 0x0F)];
        if (bytes.empty() && capabilityPresent(name)) {
            bytes = formatted(tiparm(tigetstr(name), number));
        }
        return bytes;
    };
    const auto mode = [&](bool on, const std::string& bytes, int bit, bool coloured) {
        return on && !(coloured && (noColourVideo & bit) != 0) ? bytes : std::string();
    };
    for (int attribute = 0; attribute < 256; ++attribute) {
        const CellStyle style = cellStyle(static_cast<uint8_t>(attribute), depth);
        const std::size_t at = static_cast<std::size_t>(attribute);
        const bool coloured = style.pair > 0;
        std::string& bytes = codes_.attribute[at];
        bytes = mode(style.bold, bold, 32, coloured) + mode(style.reverse, reverse, 4, coloured) +
                mode(style.blink, blink, 8, coloured);
        codes_.coloursOnly[at] = coloured && bytes.empty();
        codes_.setsColours[at] = coloured;
        if (coloured) {
            short foreground = 0;
            short background = 0;
            pairColours(depth, style.pair, foreground, background);
            bytes += colour(foregrounds, "setaf", foreground);
            bytes += colour(backgrounds, "setab", background);
        }
    }
    // SGR 0 sets the terminal's own colours as well; elsewhere op does.
    const std::string plain = capability("sgr0");
    const bool plainColours = plain.find("\033[m") != std::string::npos ||
                              plain.find("\033[0m") != std::string::npos ||
                              plain.find("\033[0;") != std::string::npos;
    codes_.normal = plain + (colours && !plainColours ? capability("op") : std::string());
    codes_.moveInAttributes = tigetflag("msgr") > 0;
    // The line-drawing set outside UTF-8, as the description maps it.
    if (!utf8 && capabilityPresent("smacs") && capabilityPresent("rmacs")) {
        const std::string pairs = capabilityPresent("acsc") ? tigetstr("acsc") : "";
        for (int code = 0; code < 256; ++code) {
            const char letter = acsLetter(cp437Narrow(static_cast<uint8_t>(code)).line);
            for (std::size_t i = 0; letter != '\0' && i + 1 < pairs.size(); i += 2) {
                if (pairs[i] == letter) {
                    codes_.lineSet[static_cast<std::size_t>(code)] = pairs[i + 1];
                    break;
                }
            }
        }
        codes_.lineSetOn = capability("smacs");
        codes_.lineSetOff = capability("rmacs");
    }
    codes_.lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    if (capabilityPresent("rmam") && capabilityPresent("smam")) {
        codes_.wrapOff = capability("rmam");
        codes_.wrapOn = capability("smam");
    }
    codes_.address = [this](int y, int x) -> const std::string& { return address(y, x); };
    eraseLine_ = capability("el");
    hideCursor_ = capability("civis");
    showCursor_ = capability("cnorm");
    setSize(lines_, columns_);
}

const std::string& ScreenWriter::address(int y, int x) {
    const int place = y * columns_ + x;
    MadeAddress& made = addresses_[static_cast<std::size_t>(place) % addresses_.size()];
    if (made.place != place) {
        made.place = place;
        made.bytes = formatted(tiparm(tigetstr("cup"), y, x));
    }
    return made.bytes;
}

const std::string& ScreenWriter::bytesOf(const Frame& frame) {
    bytes_.clear();
    if (frame.showCursor == 0) {
        bytes_ += hideCursor_;
    }
    if (frame.erase) {
        // Row by row: GNU screen and tmux move a screen erased whole (ED)
        // into their scrollback.
        bytes_ += codes_.normal;
        for (int y = 0; y < lines_; ++y) {
            bytes_ += address(y, 0);
            if (!eraseLine_.empty()) {
                bytes_ += eraseLine_;
            } else {
                const bool last = y == lines_ - 1 && codes_.lastCellScrolls;
                bytes_.append(static_cast<std::size_t>(columns_ - (last ? 1 : 0)), ' ');
            }
        }
    }
    if (frame.notice) {
        for (std::size_t row = 0; row < frame.notice->size(); ++row) {
            bytes_ += address(static_cast<int>(row), 0) + (*frame.notice)[row];
        }
    }
    if (frame.count > 0) {
        appendCellBytes(bytes_, codes_, frame.cells, frame.count,
                        frame.cursorVisible ? frame.cursorY : kCursorAnywhere, frame.cursorX);
    } else if (frame.cursorVisible) {
        bytes_ += address(frame.cursorY, frame.cursorX);
    }
    if (frame.showCursor == 1) {
        bytes_ += showCursor_;
    }
    return bytes_;
}

void ScreenWriter::present(const Frame& frame) {
    writeAll(1, bytesOf(frame));
}

} // namespace qv::posix
