// The keyboard: the terminal's bytes read when a wait said they came, and
// decoded into PC keystrokes and mouse reports.
#include "platform/posix/keyboard.h"

#include <array>
#include <cerrno>
#include <ctime>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "platform/keys.h"
#include "platform/posix/code_page.h"
#include "platform/posix/signals.h"
#include "platform/posix/terminal.h"
#include "platform/posix/terminal_strings.h"

namespace qv::posix {

namespace {

uint32_t monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

// The keys the terminal's description names, by their capabilities.
struct DescribedKey {
    const char* capability;
    int key;
};

const DescribedKey kDescribedKeys[] = {
    {"kcuu1", termkey::kUp},     {"kcud1", termkey::kDown},   {"kcub1", termkey::kLeft},
    {"kcuf1", termkey::kRight},  {"khome", termkey::kHome},   {"kend", termkey::kEnd},
    {"kpp", termkey::kPageUp},   {"knp", termkey::kPageDown}, {"kich1", termkey::kInsert},
    {"kdch1", termkey::kDelete}, {"kent", termkey::kEnter},   {"kbs", termkey::kBackspace},
    {"kcbt", termkey::kBackTab}, {"ka1", termkey::kHome},     {"kc1", termkey::kEnd},
    {"ka3", termkey::kPageUp},   {"kc3", termkey::kPageDown}, {"kfnd", termkey::kHome},
    {"kslt", termkey::kEnd},
};

constexpr int kFunctionKeys = 63; // kf1 ... kf63

// Sequences that terminals send but their descriptions do not always name:
// with TERM=xterm inside tmux Home and End come as \E[1~ and \E[4~, and the
// screen description has no Alt-F4.
struct ExtraKey {
    const char* sequence;
    int key;
};

const ExtraKey kExtraKeys[] = {
    {"\033[1~", termkey::kHome},
    {"\033[7~", termkey::kHome},
    {"\033[H", termkey::kHome},
    {"\033OH", termkey::kHome},
    {"\033[4~", termkey::kEnd},
    {"\033[8~", termkey::kEnd},
    {"\033[F", termkey::kEnd},
    {"\033OF", termkey::kEnd},
    {"\033[5~", termkey::kPageUp},
    {"\033[6~", termkey::kPageDown},
    {"\033[A", termkey::kUp},
    {"\033[B", termkey::kDown},
    {"\033[C", termkey::kRight},
    {"\033[D", termkey::kLeft},
    {"\033OA", termkey::kUp},
    {"\033OB", termkey::kDown},
    {"\033OC", termkey::kRight},
    {"\033OD", termkey::kLeft},
    {"\033[1;3S", termkey::function(52)},
};

} // namespace

void Keyboard::setUp() {
    if (setUp_) {
        return;
    }
    setUp_ = true;
    decoder_ = KeyDecoder(utf8Locale());
    // The description's sequences first: where an extra one says otherwise,
    // the description is right for this terminal.
    for (const DescribedKey& described : kDescribedKeys) {
        decoder_.defineKey(capabilityText(described.capability), described.key);
    }
    for (int n = 1; n <= kFunctionKeys; ++n) {
        const std::string name = "kf" + std::to_string(n);
        decoder_.defineKey(capabilityText(name.c_str()), termkey::function(n));
    }
    for (const ExtraKey& extra : kExtraKeys) {
        decoder_.defineKey(extra.sequence, extra.key);
    }
}

void Keyboard::drain(uint32_t nowMs) {
    if (signals::takeResized()) {
        terminal_.handleResize(); // no key: the screen is drawn anew
    }
    // The wait that just ended said what came: read at once, in one read,
    // and nothing more is asked in this wake-up. Without such a wait, each
    // question is a poll of the terminal: none while the last drain or the
    // wait that just timed out said that nothing waits. What comes meanwhile
    // ends the next wait at once.
    // Only in the screen's raw modes, and with nothing flushed since, is a
    // read sure to find the bytes at once (a command may have read them).
    bool readable = inputReady_ && terminal_.shown() && terminal_.inputFlushes() == flushesAtWait_;
    inputReady_ = false;
    if (!readable && static_cast<int32_t>(quietUntilMs_ - nowMs) > 0) {
        drained_ = true; // as a drain would have found it
        return;
    }
    std::array<char, 4096> bytes; // filled by the read
    for (;;) {
        if (!readable) {
            pollfd input{0, POLLIN, 0};
            if (::poll(&input, 1, 0) <= 0 || (input.revents & POLLIN) == 0) {
                break;
            }
        }
        const ssize_t count = ::read(0, bytes.data(), bytes.size());
        if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) {
            signals::inputHungUp(); // the end of the input, as a hang-up
            break;
        }
        if (count < 0) {
            break; // the bytes stay for the next wait
        }
        decoder_.feedBytes(bytes.data(), static_cast<std::size_t>(count), nowMs);
        if (static_cast<std::size_t>(count) < bytes.size()) {
            break; // what the terminal had; the rest of a sequence ends the next wait
        }
        readable = false;
    }
    // Nothing waits now: the polls of this wake-up need not ask again.
    drained_ = true;
    quietUntilMs_ = nowMs + kQuietMs;
}

bool Keyboard::ready() const {
    return signals::endRequested() || decoder_.ready();
}

bool Keyboard::poll(platform::KeyStroke& key) {
    if (signals::endRequested()) {
        // Ended from outside: Esc on every poll, so that the scheduler ends
        // in order even where one Esc only wakes the screen.
        key = {keys::kEscChar, keys::scan::kEsc};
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
    if (take(key, now)) {
        return true;
    }
    if (terminal_.handOverPrepared()) {
        return false; // no key waits; reading would take the screen back
    }
    drain(now);
    return take(key, now);
}

bool Keyboard::take(platform::KeyStroke& key, uint32_t nowMs) {
    while (decoder_.take(key, nowMs)) {
        if (key.character != keys::kCtrlLChar || key.scan != 0) {
            return true;
        }
        // No key: the screen is sent whole again, over whatever else wrote
        // on the terminal (a command's background job).
        terminal_.repaintAll();
    }
    return false;
}

bool Keyboard::pollMouse(platform::MouseReport& report) {
    if (!terminal_.isOpen() || signals::endRequested()) {
        return false;
    }
    setUp();
    if (takeMouse(report)) {
        return true;
    }
    if (decoder_.ready() || terminal_.handOverPrepared()) {
        return false; // a key comes first; or nothing was read since
    }
    drain(monotonicMs());
    return takeMouse(report);
}

bool Keyboard::takeMouse(platform::MouseReport& report) {
    if (!decoder_.takeMouse(report)) {
        return false;
    }
    // The terminal's cell as the screen's cell it shows; -1 off the screen.
    const Placement& placement = terminal_.placement();
    report.row = static_cast<int16_t>(placement.videoRow(report.row));
    report.column = static_cast<int16_t>(placement.videoColumn(report.column));
    return true;
}

void Keyboard::dropMouse() {
    platform::MouseReport report;
    while (decoder_.takeMouse(report)) {
    }
}

int Keyboard::settleInMs() {
    return decoder_.settleInMs(monotonicMs());
}

void Keyboard::startWait() {
    drainedAtWait_ = drained_;
    drained_ = false;
    quietUntilMs_ = monotonicMs();
}

void Keyboard::endWait(int ready, short events) {
    inputReady_ = ready > 0 && (events & POLLIN) != 0;
    flushesAtWait_ = terminal_.inputFlushes();
    if (ready >= 0 && events == 0 && drainedAtWait_) {
        // Nothing waited when the wait began, nor came during it: the polls
        // that follow this wake-up need not ask. Whatever comes after is
        // seen by the next wait, which then ends at once.
        quietUntilMs_ = monotonicMs() + kQuietMs;
    }
    // A terminal gone without a SIGHUP (one ignored, or none sent) answers
    // every poll at once and every read with nothing: waiting on it would
    // spin for ever.
    if (ready > 0 && (events & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        signals::inputHungUp();
    }
}

} // namespace qv::posix
