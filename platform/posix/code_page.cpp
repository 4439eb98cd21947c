#include "platform/posix/code_page.h"

#include <array>

namespace qv::posix {

namespace {

// 00h-1Fh and 7Fh are the PC's glyphs, not control characters.
constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr std::array<char32_t, 128> kHigh = {
    // 80h
    0x00C7,
    0x00FC,
    0x00E9,
    0x00E2,
    0x00E4,
    0x00E0,
    0x00E5,
    0x00E7,
    0x00EA,
    0x00EB,
    0x00E8,
    0x00EF,
    0x00EE,
    0x00EC,
    0x00C4,
    0x00C5,
    // 90h
    0x00C9,
    0x00E6,
    0x00C6,
    0x00F4,
    0x00F6,
    0x00F2,
    0x00FB,
    0x00F9,
    0x00FF,
    0x00D6,
    0x00DC,
    0x00A2,
    0x00A3,
    0x00A5,
    0x20A7,
    0x0192,
    // A0h
    0x00E1,
    0x00ED,
    0x00F3,
    0x00FA,
    0x00F1,
    0x00D1,
    0x00AA,
    0x00BA,
    0x00BF,
    0x2310,
    0x00AC,
    0x00BD,
    0x00BC,
    0x00A1,
    0x00AB,
    0x00BB,
    // B0h
    0x2591,
    0x2592,
    0x2593,
    0x2502,
    0x2524,
    0x2561,
    0x2562,
    0x2556,
    0x2555,
    0x2563,
    0x2551,
    0x2557,
    0x255D,
    0x255C,
    0x255B,
    0x2510,
    // C0h
    0x2514,
    0x2534,
    0x252C,
    0x251C,
    0x2500,
    0x253C,
    0x255E,
    0x255F,
    0x255A,
    0x2554,
    0x2569,
    0x2566,
    0x2560,
    0x2550,
    0x256C,
    0x2567,
    // D0h
    0x2568,
    0x2564,
    0x2565,
    0x2559,
    0x2558,
    0x2552,
    0x2553,
    0x256B,
    0x256A,
    0x2518,
    0x250C,
    0x2588,
    0x2584,
    0x258C,
    0x2590,
    0x2580,
    // E0h
    0x03B1,
    0x00DF,
    0x0393,
    0x03C0,
    0x03A3,
    0x03C3,
    0x00B5,
    0x03C4,
    0x03A6,
    0x0398,
    0x03A9,
    0x03B4,
    0x221E,
    0x03C6,
    0x03B5,
    0x2229,
    // F0h
    0x2261,
    0x00B1,
    0x2265,
    0x2264,
    0x2320,
    0x2321,
    0x00F7,
    0x2248,
    0x00B0,
    0x2219,
    0x00B7,
    0x221A,
    0x207F,
    0x00B2,
    0x25A0,
    0x00A0,
};

// ASCII stand-ins for 00h-1Fh, 7Fh and 80h-FFh (the box characters get
// theirs from their shape).
constexpr char kLowAscii[33] = " oo****.#o#*****><|!PS-|^v><L-^v";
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
    default:
        return {LineGlyph::Cross, '+'};
    }
}

} // namespace

char32_t cp437ToUnicode(uint8_t code) {
    if (code < 0x20) {
        return kLow[code];
    }
    if (code < 0x7F) {
        return code;
    }
    if (code == 0x7F) {
        return 0x2302; // ⌂
    }
    return kHigh[code - 0x80];
}

int unicodeToCp437(char32_t character) {
    if (character >= 0x20 && character < 0x7F) {
        return static_cast<int>(character);
    }
    if (character == 0x2302) {
        return 0x7F;
    }
    for (int code = 1; code < 0x20; ++code) {
        if (kLow[code] == character) {
            return code;
        }
    }
    for (int i = 0; i < 128; ++i) {
        if (kHigh[i] == character) {
            return 0x80 + i;
        }
    }
    return -1;
}

NarrowGlyph cp437Narrow(uint8_t code) {
    if (code >= 0x20 && code < 0x7F) {
        return {LineGlyph::None, static_cast<char>(code)};
    }
    if (code >= 0xB3 && code <= 0xDA) {
        return boxGlyph(code);
    }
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
    if (code == 0x7F) {
        return {LineGlyph::None, '^'};
    }
    return {LineGlyph::None, kHighAscii[code - 0x80]};
}

void appendTerminalChar(std::string& out, uint8_t code, bool utf8) {
    if (!utf8) {
        out += cp437Narrow(code).ascii;
        return;
    }
    const char32_t c = cp437ToUnicode(code);
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace qv::posix
