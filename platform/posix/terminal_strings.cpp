/*
 * Builds the byte strings that move a terminal between screen and shell, and writes and paces
 * output outside curses. The builders send nothing themselves: they look up capabilities in the
 * loaded terminal description, pass them through tputs and return the bytes for writeAll. Those
 * lookups need a loaded description, which probedColours can provide. After a write, settleOutput
 * pauses on the spot, while drainOutput returns a deadline for waitSettled to honour before the
 * next write.
 */
#include "platform/posix/terminal_strings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/curses_api.h"

namespace qv::posix {

// tigetstr answers null for an absent capability and (char*)-1 for a name that is no string
// capability; an empty string counts as absent too.
bool capabilityPresent(const char* name) {
    char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
}

int probedColours() {
    // -2 means not asked yet, so the setup runs once and later calls return the kept answer, -1
    // included.
    static int colours = -2;
    if (colours != -2) {
        return colours;
    }
    colours = -1;
    // With somewhere to put the error, setupterm returns on failure instead of printing a message
    // and exiting.
    int error = 0;
    if (!::isatty(1) || setupterm(nullptr, 1, &error) != OK) {
        return colours;
    }
    if (capabilityPresent("cup")) {
        colours = std::max(tigetnum("colors"), 0);
    }
    return colours;
}

namespace {
// tputs hands its output function one character and no context, so the target string is passed
// through this pointer, set only while formatted runs.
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
    bytes += "\033(B\017";
    for (const char* mode : {"9", "1000", "1001", "1002", "1003", "1005", "1006", "1015"}) {
        bytes += std::string("\033[?") + mode + "l";
    }
    bytes += capabilityPresent("smam") ? capability("smam") : std::string("\033[?7h");
    return bytes;
}

// rmcup comes before the scrubbing and clearing, so that those act on the normal screen.
std::string leaveScreenBytes(bool clear) {
    return capability("sgr0") + capability("cnorm") + capability("rmkx") + capability("rmcup") +
           kMetaBack + scrubBytes() + (clear ? clearBytes() : std::string());
}

std::string clearBytes() {
    if (cur_term == nullptr) {
        return {};
    }
    // sgr0 first: a terminal erases in the colours last set.
    const std::string plain = capability("sgr0");
    if (capabilityPresent("clear")) {
        return plain + capability("clear");
    }
    if (capabilityPresent("cup") && capabilityPresent("ed")) {
        return plain + formatted(tiparm(tigetstr("cup"), 0, 0)) + capability("ed");
    }
    return {};
}

std::string clearingBytes() {
    if (cur_term == nullptr || !capabilityPresent("cup")) {
        return {};
    }
    int rows = 0;
    winsize size{};
    if (::ioctl(1, TIOCGWINSZ, &size) == 0) {
        rows = size.ws_row;
    }
    // A terminal may report zero rows; at least 1 keeps rows - 1 from going negative below.
    if (rows <= 0) {
        rows = std::max(tigetnum("lines"), 1);
    }
    char* address = tigetstr("cup");
    // With 25 rows the cursor goes to row 24, counted from 0, where each of the 25 line feeds
    // scrolls one line.
    std::string bytes = formatted(tiparm(address, rows - 1, 0));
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
        if (n <= 0) {
            return;
        }
        // A short write moves on by what was taken, and the loop sends the rest.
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

// stdio's buffer goes first, since tcdrain waits only for bytes the kernel already has.
void settleOutput() {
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

// A deadline already past, such as 0, returns at once. The rest goes into tv_nsec alone, so it
// must stay under one second.
void waitSettled(int64_t untilNs) {
    const int64_t left = untilNs - monotonicNs();
    if (left > 0) {
        const timespec pause{0, static_cast<long>(left)};
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace qv::posix
