// The terminal's description and the strings made from it for the moves
// between the screen and the shell.
#include "platform/posix/terminal_strings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/curses_api.h"

namespace qv::posix {

// Turns terminfo capabilities into byte strings and sends them with the pauses a terminal needs.
// probedColours loads the description into curses' global cur_term, where the lookups read it
// until releaseDescription frees it; strings built outside that span lack the terminal's own
// sequences. The builders only return bytes, so a caller can prepare them early and send them
// later through writeAll.
bool capabilityPresent(const char* name) {
    char* value = tigetstr(name);
    // tigetstr gives null for an absent capability and -1 for a name that is no string capability,
    // so both are ruled out before the first character is read.
    return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
}

namespace {
int probed = -2; // -2: not loaded yet
} // namespace

int probedColours() {
    if (probed != -2) {
        return probed;
    }
    // Set before the attempt, so that a failure is remembered and not tried again until
    // releaseDescription.
    probed = -1;
    int error = 0;
    if (!::isatty(1) || setupterm(nullptr, 1, &error) != OK) {
        return probed;
    }
    if (capabilityPresent("cup")) {
        // A missing colour count comes back negative; it becomes 0, a usable terminal without
        // colours, since -1 means unusable.
        probed = std::max(tigetnum("colors"), 0);
    }
    return probed;
}

void releaseDescription() {
    if (cur_term != nullptr) {
        del_curterm(cur_term);
        cur_term = nullptr;
    }
    probed = -2;
}

std::string capabilityText(const char* name) {
    return capabilityPresent(name) ? std::string(tigetstr(name)) : std::string();
}

namespace {
// tputs hands its callback only the character, so the target string is reached through this
// pointer, set only while formatted runs; calls must not overlap.
std::string* collected = nullptr;
int collect(int c) {
    collected->push_back(static_cast<char>(c));
    return c;
}
} // namespace

std::string formatted(const char* text) {
    std::string bytes;
    collected = &bytes;
    tputs(text, 1, collect);
    collected = nullptr;
    return bytes;
}

std::string capability(const char* name) {
    // Through tputs, so that padding such as vt100's $<2> is never text.
    return capabilityPresent(name) ? formatted(tigetstr(name)) : std::string();
}

std::string scrubBytes() {
    std::string bytes = capabilityPresent("sgr0") ? capability("sgr0") : std::string("\033[m");
    // ESC ( B names ASCII as G0 and SI (017) shifts back to it, which ends line drawing left on
    // either way.
    bytes += "\033(B\017";
    for (const char* mode : {"9", "1000", "1001", "1002", "1003", "1005", "1006", "1015"}) {
        bytes += std::string("\033[?") + mode + "l";
    }
    bytes += capabilityPresent("smam") ? capability("smam") : std::string("\033[?7h");
    return bytes;
}

std::string enterScreenBytes(bool alternate) {
    // enacs: where the line-drawing set is shifted in (SO), it is first
    // named as G1.
    return (alternate ? capability("smcup") : std::string()) + capability("enacs") +
           capability("smkx") + capability("civis") + kMetaSendsEscape;
}

std::string leaveScreenBytes(bool alternate) {
    return capability("sgr0") + mouseBytes(false) + capability("cnorm") + capability("rmkx") +
           (alternate ? capability("rmcup") : eraseRowsBytes()) + kMetaBack + scrubBytes();
}

namespace {
int terminalRows() {
    winsize size{};
    if (::ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) {
        return size.ws_row;
    }
    // At least 1, so that rows - 1 is a valid row and the count of line feeds cannot go negative.
    return std::max(tigetnum("lines"), 1);
}
} // namespace

std::string eraseRowsBytes() {
    if (cur_term == nullptr || !capabilityPresent("cup")) {
        return {};
    }
    // sgr0 first: a terminal erases in the colours last set.
    std::string bytes = capability("sgr0");
    const std::string erase = capability("el");
    char* address = tigetstr("cup");
    // On 24 rows this addresses 23 down to 0, erasing each; without el no row is touched and only
    // the cursor goes home.
    for (int y = terminalRows() - 1; y >= 0 && !erase.empty(); --y) {
        bytes += formatted(tiparm(address, y, 0)) + erase;
    }
    return bytes + formatted(tiparm(address, 0, 0));
}

std::string mouseBytes(bool on) {
    // Presses, releases and the wheel (1000), reported in SGR's form (1006)
    // where the terminal knows it, with no limit to the cell's number.
    return on ? "\033[?1000h\033[?1006h" : "\033[?1006l\033[?1000l";
}

std::string clearingBytes() {
    if (cur_term == nullptr || !capabilityPresent("cup")) {
        return {};
    }
    const int rows = terminalRows();
    char* address = tigetstr("cup");
    std::string bytes = formatted(tiparm(address, rows - 1, 0));
    // A line feed scrolls only from the last row, hence the move there first: 24 rows get 24
    // feeds, and the top line leaves last of none but the bottom one.
    bytes.append(static_cast<std::size_t>(rows), '\n');
    bytes +=
        capabilityPresent("home") ? formatted(tigetstr("home")) : formatted(tiparm(address, 0, 0));
    return bytes;
}

void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 ends it too, or the loop might never finish; the unsent rest is dropped.
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

namespace {

constexpr int64_t kSettleNs = 2 * 1000 * 1000;

int64_t monotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000 * 1000 * 1000 + now.tv_nsec;
}

} // namespace

void settleOutput() {
    // stdio's buffer goes first, as tcdrain waits only for what has reached the terminal's
    // descriptor.
    std::fflush(stdout);
    ::tcdrain(1);
    const timespec pause{0, kSettleNs};
    ::nanosleep(&pause, nullptr);
}

int64_t drainOutput() {
    std::fflush(stdout);
    ::tcdrain(1);
    return monotonicNs() + kSettleNs;
}

void waitSettled(int64_t untilNs) {
    const int64_t left = untilNs - monotonicNs();
    // An instant already past, or 0, costs no wait. One from drainOutput leaves at most 2 ms, well
    // under the full second that tv_nsec must stay below.
    if (left > 0) {
        const timespec pause{0, static_cast<long>(left)};
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace qv::posix
