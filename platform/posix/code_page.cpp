// Code page 437 on the terminal: each code's glyph for the locale at hand.
#include "platform/posix/code_page.h"

#include <array>
#include <clocale>
#include <cstring>

#include <langinfo.h>

namespace qv::posix {

namespace {

// ASCII stand-ins for 00h-1Fh, 7Fh and 80h-FFh (the box characters get
// theirs from their shape).
constexpr char kLowAscii[33] = " oo****.#o#*****><|!PS-|^v><L-^v";
// Indexed by code - 80h, so the pieces must add up to 128 characters. Entries for codes answered
// earlier, such as B3h-DAh, only hold their places. The break between "?--?" and "?!<>" also
// matters: two question marks followed by an exclamation mark in one literal form a trigraph where
// those are enabled.
constexpr char kHighAscii[129] = "CueaaaaceeeiiiAA"
                                 "EaAooouuyOUcLYPf"
                                 "aiounNao?--?"
                                 "?!<>"
                                 "################"
                                 "################"
                                 "################"
                                 "asGpSsutFTOd8fen"
                                 "=+><()/~o..vn2# ";

// Box characters B3h-DAh: the directions each one joins (up, down, left,
// right), single or double alike.
enum : uint8_t { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };
// Indexed by code - B3h, in code order: C9h is entry 22, down and right, an upper left corner.
constexpr std::array<uint8_t, 0xDA - 0xB3 + 1> kJoins = {
    // B3h-BFh
    kUp | kDown,
    kUp | kDown | kLeft,
    kUp | kDown | kLeft,
    kUp | kDown | kLeft,
    kDown | kLeft,
    kDown | kLeft,
    kUp | kDown | kLeft,
    kUp | kDown,
    kDown | kLeft,
    kUp | kLeft,
    kUp | kLeft,
    kUp | kLeft,
    kDown | kLeft,
    // C0h-CFh
    kUp | kRight,
    kUp | kLeft | kRight,
    kDown | kLeft | kRight,
    kUp | kDown | kRight,
    kLeft | kRight,
    kUp | kDown | kLeft | kRight,
    kUp | kDown | kRight,
    kUp | kDown | kRight,
    kUp | kRight,
    kDown | kRight,
    kUp | kLeft | kRight,
    kDown | kLeft | kRight,
    kUp | kDown | kRight,
    kLeft | kRight,
    kUp | kDown | kLeft | kRight,
    kUp | kLeft | kRight,
    // D0h-DAh
    kUp | kLeft | kRight,
    kDown | kLeft | kRight,
    kDown | kLeft | kRight,
    kUp | kRight,
    kUp | kRight,
    kDown | kRight,
    kDown | kRight,
    kUp | kDown | kLeft | kRight,
    kUp | kDown | kLeft | kRight,
    kUp | kLeft,
    kDown | kRight,
};

// The code must lie in B3h-DAh, since the table lookup has no check of its own.
NarrowGlyph boxGlyph(uint8_t code) {
    switch (kJoins[code - 0xB3]) {
    case kDown | kRight:
        return {LineGlyph::UpperLeft, '+'};
    case kDown | kLeft:
        return {LineGlyph::UpperRight, '+'};
    case kUp | kRight:
        return {LineGlyph::LowerLeft, '+'};
    case kUp | kLeft:
        return {LineGlyph::LowerRight, '+'};
    case kLeft | kRight:
        return {LineGlyph::Horizontal, code == 0xCD ? '=' : '-'};
    case kUp | kDown:
        return {LineGlyph::Vertical, '|'};
    case kUp | kDown | kRight:
        return {LineGlyph::TeeRight, '+'};
    case kUp | kDown | kLeft:
        return {LineGlyph::TeeLeft, '+'};
    case kDown | kLeft | kRight:
        return {LineGlyph::TeeDown, '+'};
    case kUp | kLeft | kRight:
        return {LineGlyph::TeeUp, '+'};
    // Every pair and triple of directions has its case above, so only entries joining all four
    // arrive here.
    default:
        return {LineGlyph::Cross, '+'};
    }
}

} // namespace

NarrowGlyph cp437Narrow(uint8_t code) {
    if (code >= 0x20 && code < 0x7F) {
        return {LineGlyph::None, static_cast<char>(code)};
    }
    if (code >= 0xB3 && code <= 0xDA) {
        return boxGlyph(code);
    }
    // Codes that have a shape outside the box range; the rest fall through to the ASCII tables.
    switch (code) {
    case 0xB0:
    case 0xB1:
    case 0xB2:
        return {LineGlyph::Shade, '#'};
    case 0xDB:
        return {LineGlyph::Block, '#'};
    case 0xF8:
        return {LineGlyph::Degree, 'o'};
    case 0xF1:
        return {LineGlyph::PlusMinus, '+'};
    case 0x07:
    case 0xF9:
    case 0xFA:
        return {LineGlyph::Bullet, '.'};
    case 0x04:
        return {LineGlyph::Diamond, '*'};
    case 0xF3:
        return {LineGlyph::LessEqual, '<'};
    case 0xF2:
        return {LineGlyph::GreaterEqual, '>'};
    case 0xE3:
        return {LineGlyph::Pi, 'p'};
    case 0x9C:
        return {LineGlyph::Sterling, 'L'};
    case 0x11:
    case 0x1B:
        return {LineGlyph::ArrowLeft, '<'};
    case 0x10:
    case 0x1A:
        return {LineGlyph::ArrowRight, '>'};
    case 0x18:
    case 0x1E:
        return {LineGlyph::ArrowUp, '^'};
    case 0x19:
    case 0x1F:
        return {LineGlyph::ArrowDown, 'v'};
    default:
        break;
    }
    if (code < 0x20) {
        return {LineGlyph::None, kLowAscii[code]};
    }
    // 7Fh sits between the two tables; the lookup below would index -1 for it.
    if (code == 0x7F) {
        return {LineGlyph::None, '^'};
    }
    // 80h and up remain: 81h reads entry 1, 'u'.
    return {LineGlyph::None, kHighAscii[code - 0x80]};
}

void appendTerminalChar(std::string& out, uint8_t code, bool utf8) {
    // Printable ASCII is itself in every encoding: no table for most cells.
    if (code >= 0x20 && code < 0x7F) {
        out += static_cast<char>(code);
        return;
    }
    if (!utf8) {
        // Exactly one byte is added and the shape is dropped, so C9h becomes a plain '+'.
        out += cp437Narrow(code).ascii;
        return;
    }
    platform::appendCp437AsUtf8(out, code);
}

bool utf8Locale() {
    // Initialised on the first call only; a later change of locale does not alter the answer.
    static const bool utf8 = [] {
        // The character type is all the program takes from the locale (the
        // encoding, and letters without regard to case); loading every
        // category would read a dozen files more at each start.
        std::setlocale(LC_CTYPE, "");
        // Must follow setlocale: a program starts in the "C" locale, whose codeset would be
        // reported instead. If setlocale fails, the locale in force stays and its codeset decides.
        const char* codeset = nl_langinfo(CODESET);
        // The match is exact, so another spelling such as "utf8" counts as not UTF-8.
        return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    }();
    return utf8;
}

} // namespace qv::posix
