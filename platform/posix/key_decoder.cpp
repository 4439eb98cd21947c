// The key decoder: terminal bytes to PC keystrokes and mouse reports, with
// no I/O, so that every sequence is tested by feeding it.
#include "platform/posix/key_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/keys.h"
#include "platform/posix/code_page.h"

namespace qv::posix {

namespace {

constexpr uint8_t kEsc = keys::kEscChar;
namespace scan = keys::scan;

// The largest modifier parameter a key sends (1 + Shift, Alt, Ctrl, Meta);
// a larger one is a column of a cursor position report.
constexpr int kLargestModifier = 16;
// X10 mouse reports add 32 to each value; the cells count from 1.
constexpr int kX10Offset = 32;
// The mouse's button values: modifiers and motion added to the button.
constexpr int kMouseModifiers = 4 | 8 | 16;
constexpr int kMouseMotion = 32;
constexpr int kMouseRelease = 3; // X10's "some button released"
constexpr int kMouseWheelUp = 64;
constexpr int kMouseWheelDown = 65;

// Function key 1-12 in a group: plain, Shift, Ctrl, -, Alt; 0 for none.
uint8_t functionScan(int n) {
    if (n < 1 || n > 60) {
        return 0;
    }
    const int group = (n - 1) / 12;
    const int key = (n - 1) % 12; // 0 = F1
    static constexpr uint8_t kFirst[5] = {scan::kF1, scan::kShiftF1, scan::kCtrlF1, 0, scan::kAltF1};
    static constexpr uint8_t kEleven[5] = {scan::kF11, scan::kShiftF11, scan::kCtrlF11, 0,
                                           scan::kAltF11};
    if (kFirst[group] == 0) {
        return 0;
    }
    return key < 10 ? static_cast<uint8_t>(kFirst[group] + key)
                    : static_cast<uint8_t>(kEleven[group] + (key - 10));
}

uint8_t cursorScan(int key) {
    switch (key) {
    case termkey::kHome:
        return scan::kHome;
    case termkey::kEnd:
        return scan::kEnd;
    case termkey::kUp:
        return scan::kUp;
    case termkey::kDown:
        return scan::kDown;
    case termkey::kLeft:
        return scan::kLeft;
    case termkey::kRight:
        return scan::kRight;
    case termkey::kPageUp:
        return scan::kPageUp;
    case termkey::kPageDown:
        return scan::kPageDown;
    case termkey::kInsert:
        return scan::kInsert;
    case termkey::kDelete:
        return scan::kDelete;
    default:
        return 0;
    }
}

// The key of a "CSI n ~" sequence.
int tildeKey(int n) {
    switch (n) {
    case 1:
    case 7:
        return termkey::kHome;
    case 2:
        return termkey::kInsert;
    case 3:
        return termkey::kDelete;
    case 4:
    case 8:
        return termkey::kEnd;
    case 5:
        return termkey::kPageUp;
    case 6:
        return termkey::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return termkey::function(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return termkey::function(n - 11);
    case 23:
    case 24:
        return termkey::function(n - 12);
    default:
        return termkey::kUnknown;
    }
}

// The key of a final letter of "CSI 1 ; m X" or "SS3 X".
int letterKey(uint8_t final) {
    switch (final) {
    case 'A':
        return termkey::kUp;
    case 'B':
        return termkey::kDown;
    case 'C':
        return termkey::kRight;
    case 'D':
        return termkey::kLeft;
    case 'H':
        return termkey::kHome;
    case 'F':
        return termkey::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return termkey::function(final - 'P' + 1);
    default:
        return termkey::kUnknown;
    }
}

} // namespace

void KeyDecoder::defineKey(const std::string& sequence, int key) {
    if (sequence.empty()) {
        return;
    }
    for (const Defined& known : defined_) {
        if (known.sequence == sequence) {
            return;
        }
    }
    defined_.push_back({sequence, key});
    startsDefined_[static_cast<uint8_t>(sequence[0])] = true;
}

std::size_t KeyDecoder::definedAt(const char* bytes, std::size_t count, int& key) const {
    std::size_t longest = 0;
    for (const Defined& known : defined_) {
        const std::size_t length = known.sequence.size();
        if (length > longest && length <= count &&
            std::memcmp(known.sequence.data(), bytes, length) == 0) {
            longest = length;
            key = known.key;
        }
    }
    return longest;
}

void KeyDecoder::feedBytes(const char* bytes, std::size_t count, uint32_t nowMs) {
    std::size_t at = 0;
    while (at < count) {
        const auto byte = static_cast<uint8_t>(bytes[at]);
        // Where a key may begin (right after an Esc: the key with Alt). A
        // sequence split over two reads is left to the byte decoding.
        if ((state_ == State::Ground || state_ == State::Escape) && startsDefined_[byte]) {
            int key = 0;
            const std::size_t length = definedAt(bytes + at, count - at, key);
            if (length > 0) {
                feed(key, nowMs);
                at += length;
                continue;
            }
        }
        feed(byte, nowMs);
        ++at;
    }
}

void KeyDecoder::feed(int unit, uint32_t nowMs) {
    settle(nowMs);
    if (unit < 0) {
        return;
    }
    if (unit > 0xFF) {
        // A named key (a defined sequence); right after Esc it is the
        // same key with Alt. Any unfinished sequence was cut off by it.
        const bool alt = state_ == State::Escape;
        state_ = State::Ground;
        named(unit, alt);
        return;
    }
    const auto byte = static_cast<uint8_t>(unit);
    switch (state_) {
    case State::Ground:
        ground(byte, nowMs);
        break;
    case State::Escape:
        afterEscape(byte, nowMs);
        break;
    case State::Csi:
        csi(byte, nowMs);
        break;
    case State::Ss3:
        ss3(byte, nowMs);
        break;
    case State::EscP:
        state_ = State::Text; // more at once: a device control string
        text(byte, nowMs);
        break;
    case State::Text:
    case State::TextEscape:
        text(byte, nowMs);
        break;
    case State::Utf8:
        utf8Continuation(byte, nowMs);
        break;
    case State::MouseX10:
        // Raw values, whatever the locale: a cell past column 95 is a byte
        // from 80h on.
        x10_[x10Read_++] = byte;
        if (x10Read_ == 3) {
            state_ = State::Ground;
            mouseButton(x10_[0] - kX10Offset, x10_[1] - kX10Offset - 1, x10_[2] - kX10Offset - 1,
                        ((x10_[0] - kX10Offset) & 3) == kMouseRelease, nowMs);
        }
        break;
    }
}

void KeyDecoder::mouseButton(int button, int x, int y, bool release, uint32_t nowMs) {
    // A press of the left button and the wheel's notches, with any modifier;
    // releases, the other buttons and motion operate nothing.
    if (release || (button & kMouseMotion) != 0) {
        return;
    }
    platform::MouseReport report;
    switch (button & ~kMouseModifiers) {
    case 0:
        report.kind = platform::MouseReport::Kind::Press;
        break;
    case kMouseWheelUp:
        report.kind = platform::MouseReport::Kind::WheelUp;
        break;
    case kMouseWheelDown:
        report.kind = platform::MouseReport::Kind::WheelDown;
        break;
    default:
        return;
    }
    constexpr int kLargest = 0x7FFF;
    report.row = static_cast<int16_t>(std::min(std::max(y, -1), kLargest));
    report.column = static_cast<int16_t>(std::min(std::max(x, -1), kLargest));
    report.milliseconds = nowMs;
    mouse(report);
}

void KeyDecoder::endOfInput() {
    switch (state_) {
    case State::Escape:
        emit(kEsc, scan::kEsc);
        state_ = State::Ground;
        break;
    case State::Ss3:
        emit(0, scan::kAltO); // Esc and O alone: Alt-O
        state_ = State::Ground;
        break;
    case State::EscP:
        emit(0, scan::kAltP);
        state_ = State::Ground;
        break;
    case State::Csi:
        state_ = State::Ground; // an unfinished sequence is no key
        break;
    default:
        break; // the rest of a character or of a string may still come
    }
}

bool KeyDecoder::take(platform::KeyStroke& key, uint32_t nowMs) {
    settle(nowMs);
    if (out_.empty() || out_.front().isMouse) {
        return false;
    }
    key = out_.front().key;
    out_.pop_front();
    return true;
}

void KeyDecoder::mouse(const platform::MouseReport& report) {
    // An Esc just before it was the Esc key: the report was no part of it.
    if (state_ == State::Escape || state_ == State::Ss3) {
        endOfInput();
    }
    out_.push_back({{}, true, report});
}

bool KeyDecoder::takeMouse(platform::MouseReport& report) {
    if (out_.empty() || !out_.front().isMouse) {
        return false;
    }
    report = out_.front().mouse;
    out_.pop_front();
    return true;
}

int KeyDecoder::settleInMs(uint32_t nowMs) const {
    if (state_ == State::Ground) {
        return -1;
    }
    const uint32_t waited = nowMs - startedMs_;
    return waited >= kSequenceWindowMs ? 0 : static_cast<int>(kSequenceWindowMs - waited);
}

void KeyDecoder::settle(uint32_t nowMs) {
    if (state_ == State::Ground || nowMs - startedMs_ < kSequenceWindowMs) {
        return;
    }
    if (state_ == State::Escape || state_ == State::Ss3 || state_ == State::EscP) {
        endOfInput();
    }
    state_ = State::Ground; // a sequence that never finished is dropped
}

void KeyDecoder::ground(uint8_t byte, uint32_t nowMs) {
    switch (byte) {
    case kEsc:
        state_ = State::Escape;
        startedMs_ = nowMs;
        return;
    case keys::kEnterChar:
    case '\n': // Enter comes as CR or LF
        emit(keys::kEnterChar, scan::kEnter);
        return;
    case keys::kBackspaceChar:
    case 127: // terminals send DEL for Backspace
        emit(keys::kBackspaceChar, scan::kBackspace);
        return;
    case keys::kTabChar:
        emit(keys::kTabChar, scan::kTab);
        return;
    case 0: // Ctrl-Space: no character on the PC either
        emit(0, 0x03);
        return;
    default:
        break;
    }
    if (byte < 0x80) {
        emit(byte, 0); // control characters and ASCII are the same in CP437
        return;
    }
    if (!utf8_) {
        character(byte); // Latin-1: the byte is the code point
        return;
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
        utf8Length_ = 2;
        codePoint_ = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        utf8Length_ = 3;
        codePoint_ = byte & 0x0F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        utf8Length_ = 4;
        codePoint_ = byte & 0x07;
    } else {
        return; // a stray continuation byte or an invalid lead byte
    }
    utf8Left_ = utf8Length_ - 1;
    state_ = State::Utf8;
    startedMs_ = nowMs;
}

void KeyDecoder::afterEscape(uint8_t byte, uint32_t nowMs) {
    state_ = State::Ground;
    if (byte == '[') {
        state_ = State::Csi;
        sequence_.clear();
        overlong_ = false;
        return;
    }
    if (byte == 'O') {
        state_ = State::Ss3;
        return;
    }
    if (byte == 'P') {
        state_ = State::EscP;
        return;
    }
    if (byte == ']' || byte == '_' || byte == '^') {
        // An operating system command, an application program command or a
        // privacy message: a terminal's reply, read whole and dropped.
        state_ = State::Text;
        startedMs_ = nowMs;
        return;
    }
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
        emit(0, scan::kLetter[(byte | 0x20) - 'a']);
        return;
    }
    if (byte >= '1' && byte <= '9') {
        emit(0, static_cast<uint8_t>(0x78 + (byte - '1')));
        return;
    }
    if (byte == '0' || byte == '-' || byte == '=') {
        emit(0, byte == '0' ? 0x81 : byte == '-' ? 0x82 : 0x83);
        return;
    }
    if (byte == kEsc) {
        emit(kEsc, scan::kEsc); // Esc pressed twice
        ground(byte, nowMs);
        return;
    }
    // Alt with a key that has no code (Alt-Enter, Alt-Space, Alt-.) is no
    // key: taking it as Esc would end the scheduler.
}

void KeyDecoder::csi(uint8_t byte, uint32_t nowMs) {
    if (byte >= 0x20 && byte <= 0x3F) {
        if (sequence_.size() < 24) {
            sequence_ += static_cast<char>(byte);
        } else {
            overlong_ = true; // no key is that long: read on to its end, drop it
        }
        return;
    }
    state_ = State::Ground;
    if (byte < 0x40 || byte > 0x7E) {
        ground(byte, nowMs); // cut off by something that is no part of it
        return;
    }
    if (overlong_) {
        return;
    }
    if (byte == 'M' && sequence_.empty()) {
        state_ = State::MouseX10; // the report's three bytes follow
        x10Read_ = 0;
        return;
    }
    if ((byte == 'M' || byte == 'm') && sequence_[0] == '<') {
        // SGR: "< button ; column ; row", M for a press, m for a release.
        const char* text = sequence_.c_str() + 1;
        char* end = nullptr;
        int values[3] = {};
        for (int& value : values) {
            value = static_cast<int>(std::strtol(text, &end, 10));
            if (end == text || (*end != ';' && *end != '\0')) {
                return; // malformed: no report
            }
            text = *end == ';' ? end + 1 : end;
        }
        if (*end == '\0') {
            mouseButton(values[0], values[1] - 1, values[2] - 1, byte == 'm', nowMs);
        }
        return;
    }
    // "n ; m": the key number and the modifier (1 + 2 for Alt).
    int number = 1;
    int modifier = 1;
    if (!sequence_.empty()) {
        const char* text = sequence_.c_str();
        char* end = nullptr;
        number = static_cast<int>(std::strtol(text, &end, 10));
        if (end != text && *end == ';') {
            modifier = static_cast<int>(std::strtol(end + 1, nullptr, 10));
        }
        if (end == text) {
            return; // private sequences ("CSI ? ...") are no keys
        }
    }
    if (modifier > kLargestModifier || (byte != '~' && byte != 'Z' && number != 1)) {
        return; // a report of the terminal (the cursor position), not a key
    }
    const bool alt = modifier >= 2 && ((modifier - 1) & 2) != 0;
    if (byte == '~') {
        named(tildeKey(number), alt);
    } else if (byte == 'Z') {
        named(termkey::kBackTab, false);
    } else {
        named(letterKey(byte), alt);
    }
}

void KeyDecoder::ss3(uint8_t byte, uint32_t nowMs) {
    state_ = State::Ground;
    const int key = letterKey(byte);
    if (key != termkey::kUnknown) {
        named(key, false);
        return;
    }
    emit(0, scan::kAltO);
    ground(byte, nowMs);
}

void KeyDecoder::text(uint8_t byte, uint32_t nowMs) {
    // The window runs from the last byte: a long reply may come in pieces.
    startedMs_ = nowMs;
    if (state_ == State::TextEscape) {
        state_ = State::Ground;
        if (byte != '\\') {
            afterEscape(byte, nowMs); // not the terminator: a sequence of its own
        }
        return;
    }
    switch (byte) {
    case 7: // BEL ends an operating system command
    case 0x18:
    case 0x1A: // CAN and SUB cancel the string
        state_ = State::Ground;
        return;
    case kEsc:
        state_ = State::TextEscape;
        return;
    default:
        return;
    }
}

void KeyDecoder::utf8Continuation(uint8_t byte, uint32_t nowMs) {
    if ((byte & 0xC0) != 0x80) {
        state_ = State::Ground; // the character was cut off: drop it
        ground(byte, nowMs);
        return;
    }
    codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
    if (--utf8Left_ > 0) {
        return;
    }
    state_ = State::Ground;
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint_ < kLeast[utf8Length_] || codePoint_ > 0x10FFFF ||
        (codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF)) {
        return; // overlong or no character
    }
    character(codePoint_);
}

void KeyDecoder::character(char32_t codePoint) {
    const int code = unicodeToCp437(codePoint);
    if (code > 0) {
        emit(static_cast<uint8_t>(code), 0);
    }
    // A character the code page lacks has no key code: dropped.
}

void KeyDecoder::named(int key, bool alt) {
    if (key >= termkey::kFunction) {
        int n = key - termkey::kFunction;
        if (alt && n >= 1 && n <= 12) {
            n += 48;
        }
        const uint8_t code = functionScan(n);
        if (code != 0) {
            emit(0, code);
        }
        return;
    }
    switch (key) {
    case termkey::kEnter:
        emit(keys::kEnterChar, scan::kEnter);
        return;
    case termkey::kBackspace:
        emit(keys::kBackspaceChar, scan::kBackspace);
        return;
    case termkey::kBackTab:
        emit(0, scan::kTab);
        return;
    default:
        break;
    }
    const uint8_t code = cursorScan(key);
    if (code != 0) {
        emit(0, alt ? static_cast<uint8_t>(code + scan::kAltCursorOffset) : code);
    }
}

} // namespace qv::posix
