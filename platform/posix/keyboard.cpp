#include "platform/posix/keyboard.h"

#include <array>
#include <ctime>

#include <poll.h>

#include "platform/posix/code_page.h"
#include "platform/posix/curses_api.h"
#include "platform/posix/file_watch.h"
#include "platform/posix/signals.h"
#include "platform/posix/terminal.h"

namespace qv::posix {

namespace {

constexpr int kCtrlL = 12;

uint32_t monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

// Sequences that terminals send but their descriptions do not always name:
// with TERM=xterm inside tmux Home and End come as \E[1~ and \E[4~, and the
// screen description has no Alt-F4.
struct ExtraKey {
    const char* sequence;
    int code;
};

const ExtraKey kExtraKeys[] = {
    {"\033[1~", KEY_HOME},  {"\033[7~", KEY_HOME},  {"\033[H", KEY_HOME},     {"\033OH", KEY_HOME},
    {"\033[4~", KEY_END},   {"\033[8~", KEY_END},   {"\033[F", KEY_END},      {"\033OF", KEY_END},
    {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE}, {"\033[A", KEY_UP},       {"\033[B", KEY_DOWN},
    {"\033[C", KEY_RIGHT},  {"\033[D", KEY_LEFT},   {"\033OA", KEY_UP},       {"\033OB", KEY_DOWN},
    {"\033OC", KEY_RIGHT},  {"\033OD", KEY_LEFT},   {"\033[1;3S", KEY_F(52)},
};

// What wgetch returned, in the decoder's words.
int translate(int key) {
    if (key >= 0 && key <= 0xFF) {
        return key;
    }
    if (key >= KEY_F(1) && key <= KEY_F(63)) {
        return termkey::function(key - KEY_F0);
    }
    switch (key) {
    case KEY_HOME:
    case KEY_A1: // the keypad's upper left
    case KEY_FIND:
        return termkey::kHome;
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
        return termkey::kEnd;
    case KEY_UP:
        return termkey::kUp;
    case KEY_DOWN:
        return termkey::kDown;
    case KEY_LEFT:
        return termkey::kLeft;
    case KEY_RIGHT:
        return termkey::kRight;
    case KEY_PPAGE:
    case KEY_A3:
        return termkey::kPageUp;
    case KEY_NPAGE:
    case KEY_C3:
        return termkey::kPageDown;
    case KEY_IC:
        return termkey::kInsert;
    case KEY_DC:
        return termkey::kDelete;
    case KEY_ENTER:
        return termkey::kEnter;
    case KEY_BACKSPACE:
        return termkey::kBackspace;
    case KEY_BTAB:
        return termkey::kBackTab;
    default:
        return termkey::kUnknown;
    }
}

} // namespace

void Keyboard::setUp() {
    if (setUp_) {
        return;
    }
    setUp_ = true;
    for (const ExtraKey& extra : kExtraKeys) {
        if (key_defined(extra.sequence) == 0) {
            define_key(extra.sequence, extra.code);
        }
    }
    decoder_ = KeyDecoder(utf8Locale());
}

void Keyboard::drain(uint32_t nowMs) {
    // Each question to the terminal library is a poll of the terminal: none
    // while the last drain or the wait that just timed out said that nothing
    // waits. What comes meanwhile ends the next wait at once.
    if (static_cast<int32_t>(quietUntilMs_ - nowMs) > 0) {
        drained_ = true; // as a drain would have found it
        decoder_.endOfInput();
        return;
    }
    for (;;) {
        const int key = wgetch(stdscr);
        if (key == ERR) {
            break;
        }
        if (key == KEY_RESIZE) {
            terminal_.handleResize(); // no key: the screen is drawn anew
            continue;
        }
        if (key == kCtrlL) {
            // No key either: the screen is sent whole again, over whatever
            // else wrote on the terminal (a command's background job).
            terminal_.repaintAll();
            continue;
        }
        if (key == KEY_MOUSE) {
            mouseEvents(nowMs);
            continue;
        }
        decoder_.feed(translate(key), nowMs);
    }
    // Nothing waits now: the polls of this wake-up need not ask again.
    drained_ = true;
    quietUntilMs_ = nowMs + kQuietMs;
    // The terminal library has already waited the escape delay after an Esc:
    // what did not follow by now was not sent with it.
    decoder_.endOfInput();
}

bool Keyboard::ready() const {
    return signals::endRequested() || decoder_.ready();
}

bool Keyboard::poll(platform::KeyStroke& key) {
    if (signals::endRequested()) {
        // Ended from outside: Esc on every poll, so that the scheduler ends
        // in order even where one Esc only wakes the screen.
        key = {27, 0x01};
        return true;
    }
    if (!terminal_.isOpen()) {
        return false;
    }
    setUp();
    // After a command, the terminal is taken back (and what was typed for
    // the command dropped) before a key is read from it.
    terminal_.retake();
    const uint32_t now = monotonicMs();
    if (decoder_.take(key, now)) {
        return true;
    }
    if (terminal_.handOverPrepared()) {
        return false; // no key waits; reading would take the screen back
    }
    drain(now);
    return decoder_.take(key, now);
}

void Keyboard::mouseEvents(uint32_t nowMs) {
    // One KEY_MOUSE stands for every report that came in the same read; the
    // terminal library hands them out newest first.
    std::array<MEVENT, 16> events{};
    std::size_t count = 0;
    while (count < events.size() && getmouse(&events[count]) == OK) {
        ++count;
    }
    const Placement& placement = terminal_.placement();
    while (count > 0) {
        const MEVENT& event = events[--count];
        platform::MouseReport report;
        if ((event.bstate & BUTTON1_PRESSED) != 0) {
            report.kind = platform::MouseReport::Kind::Press;
        } else if ((event.bstate & BUTTON4_PRESSED) != 0) {
            report.kind = platform::MouseReport::Kind::WheelUp;
        } else if ((event.bstate & BUTTON5_PRESSED) != 0) {
            report.kind = platform::MouseReport::Kind::WheelDown;
        } else {
            continue; // releases, other buttons and motion operate nothing
        }
        // The terminal's cell as the screen's cell it shows; -1 off the screen.
        report.row = static_cast<int16_t>(placement.videoRow(event.y));
        report.column = static_cast<int16_t>(placement.videoColumn(event.x));
        report.milliseconds = nowMs;
        decoder_.mouse(report);
    }
}

bool Keyboard::pollMouse(platform::MouseReport& report) {
    if (!terminal_.isOpen() || signals::endRequested()) {
        return false;
    }
    setUp();
    if (decoder_.takeMouse(report)) {
        return true;
    }
    if (decoder_.ready() || terminal_.handOverPrepared()) {
        return false; // a key comes first; or nothing was read since
    }
    drain(monotonicMs());
    return decoder_.takeMouse(report);
}

void Keyboard::dropMouse() {
    platform::MouseReport report;
    while (decoder_.takeMouse(report)) {
    }
}

int Keyboard::settleInMs() {
    return decoder_.settleInMs(monotonicMs());
}

void Keyboard::waitForInput(int64_t timeoutUs) {
    pollfd input[2] = {{0, POLLIN, 0}, {watch_.descriptor(), POLLIN, 0}};
    const timespec wait{static_cast<time_t>(timeoutUs / 1000000),
                        static_cast<long>(timeoutUs % 1000000) * 1000L};
    const bool drainedBefore = drained_;
    drained_ = false;
    quietUntilMs_ = monotonicMs();
    const int ready = ::ppoll(input, input[1].fd >= 0 ? 2 : 1, &wait, nullptr);
    if (ready > 0 && input[1].revents != 0) {
        watch_.takeNotices();
    }
    if (ready >= 0 && input[0].revents == 0 && drainedBefore) {
        // Nothing waited when the wait began, nor came during it: the polls
        // that follow this wake-up need not ask. Whatever comes after is
        // seen by the next wait, which then ends at once.
        quietUntilMs_ = monotonicMs() + kQuietMs;
    }
    // A terminal gone without a SIGHUP (one ignored, or none sent) answers
    // every poll at once and every read with nothing: waiting on it would
    // spin for ever.
    if (ready > 0 && (input[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        signals::inputHungUp();
    }
}

} // namespace qv::posix
