#pragma once
// Terminal input as the PC keyboard would have delivered it: a character
// byte, or 0 and a scan code, and the mouse reports among the keys. Pure: it
// is fed the bytes of a read (or named keys) with the time they were read,
// and does no I/O.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qv::posix {

// Named keys, as the sequences the terminal's description defines give them;
// bytes are 0-255.
namespace termkey {
inline constexpr int kHome = 0x100;
inline constexpr int kEnd = 0x101;
inline constexpr int kUp = 0x102;
inline constexpr int kDown = 0x103;
inline constexpr int kLeft = 0x104;
inline constexpr int kRight = 0x105;
inline constexpr int kPageUp = 0x106;
inline constexpr int kPageDown = 0x107;
inline constexpr int kInsert = 0x108;
inline constexpr int kDelete = 0x109;
inline constexpr int kEnter = 0x10A;
inline constexpr int kBackspace = 0x10B;
inline constexpr int kBackTab = 0x10C;
inline constexpr int kUnknown = 0x10D;
// Function key n as terminals number them: 1-12 plain, 13-24 with Shift,
// 25-36 with Ctrl, 37-48 with Ctrl and Shift, 49-60 with Alt.
inline constexpr int kFunction = 0x200;
inline constexpr int function(int n) {
    return kFunction + n;
}
} // namespace termkey

class KeyDecoder {
  public:
    // How long a letter may follow Esc and still make an Alt key, and how long
    // an unfinished sequence waits for the rest of itself.
    static constexpr uint32_t kSequenceWindowMs = 25;

    // utf8: bytes from 80h on are UTF-8; otherwise each is a Latin-1 character.
    explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

    // A sequence the terminal's description names for a key (a termkey); the
    // first definition of a sequence counts.
    void defineKey(const std::string& sequence, int key);
    // The bytes of one read at nowMs: defined sequences whole within it are
    // their keys, the rest is decoded byte by byte.
    void feedBytes(const char* bytes, std::size_t count, uint32_t nowMs);
    // One unit of input read at nowMs (any millisecond clock that only rises).
    void feed(int unit, uint32_t nowMs);
    // The terminal has nothing more at once: an Esc on its own is the Esc key.
    void endOfInput();
    // The next decoded keystroke; an unfinished sequence settles once its
    // window has passed.
    bool take(platform::KeyStroke& key, uint32_t nowMs);
    // Decoded keys or mouse reports wait to be taken.
    bool ready() const { return !out_.empty(); }

    // A mouse report: an input of its own, in its place among the keys. take
    // gives no key while it is the next. Reports decoded from the bytes (X10's
    // "CSI M b x y" and SGR's "CSI < b ; x ; y M") carry the terminal's cell,
    // from 0, as row and column, and the time of their read.
    void mouse(const platform::MouseReport& report);
    bool takeMouse(platform::MouseReport& report);
    // Milliseconds until an unfinished sequence settles; -1 when none waits.
    int settleInMs(uint32_t nowMs) const;

  private:
    // EscP: Esc P, which is Alt-P alone and starts a device control string
    // when more follows at once. Text: the body of such a string (or of an
    // operating system command), dropped up to its end; TextEscape: an Esc
    // inside it, which may begin the string terminator.
    // MouseX10: the three bytes after "CSI M", each a value + 32.
    enum class State : uint8_t { Ground, Escape, Csi, Ss3, EscP, Text, TextEscape, Utf8, MouseX10 };

    void ground(uint8_t byte, uint32_t nowMs);
    void afterEscape(uint8_t byte, uint32_t nowMs);
    void csi(uint8_t byte, uint32_t nowMs);
    void ss3(uint8_t byte, uint32_t nowMs);
    void text(uint8_t byte, uint32_t nowMs);
    void utf8Continuation(uint8_t byte, uint32_t nowMs);
    void named(int key, bool alt);
    // The length of the longest defined sequence at the start of the bytes;
    // 0 for none.
    std::size_t definedAt(const char* bytes, std::size_t count, int& key) const;
    void mouseButton(int button, int x, int y, bool release, uint32_t nowMs);
    void settle(uint32_t nowMs);
    void character(char32_t codePoint);
    void emit(uint8_t character, uint8_t scan) { out_.push_back({{character, scan}, false, {}}); }

    struct Input {
        platform::KeyStroke key;
        bool isMouse = false;
        platform::MouseReport mouse;
    };

    bool utf8_;
    State state_ = State::Ground;
    uint32_t startedMs_ = 0; // when the unfinished sequence began
    std::string sequence_;   // parameter bytes of a CSI sequence
    bool overlong_ = false;  // the CSI sequence outgrew every key
    char32_t codePoint_ = 0;
    int utf8Left_ = 0;
    int utf8Length_ = 0;
    uint8_t x10_[3] = {};
    int x10Read_ = 0;
    struct Defined {
        std::string sequence;
        int key;
    };
    std::vector<Defined> defined_;
    bool startsDefined_[256] = {}; // a defined sequence begins with the byte
    std::deque<Input> out_;
};

} // namespace qv::posix
