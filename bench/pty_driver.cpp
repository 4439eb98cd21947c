// Runs a program on a pseudo-terminal of its own and times what arrives on
// it: the start-up to the drawn screen, and the answer to keys.
//
//   qv_pty_driver start MARKER -- PROGRAM [ARGS...]
//       Prints "startup_ms=X vmhwm_kb=Y": milliseconds from the start of the
//       program to the end of the first output burst that holds MARKER, and
//       the program's peak resident memory then. Ends it with Esc.
//   qv_pty_driver keys N KEY_A MARKER_A KEY_B MARKER_B -- PROGRAM [ARGS...]
//       After the screen holds MARKER_A, writes KEY_B and KEY_A by turns, N
//       times in all, each after a pause, and times each from the write to
//       the arrival of MARKER_B (after KEY_B) or MARKER_A (after KEY_A).
//       Prints one line per key and then the median and the worst.
//   qv_pty_driver scroll N PRE KEY MARKER -- PROGRAM [ARGS...]
//       After the screen holds MARKER, writes KEY PRE times untimed (to
//       bring the bar to the list's last row), then N times, each after a
//       pause, and times each from the write to the end of the output that
//       answers it (the last read before 5 ms without output): a key that
//       scrolls a list changes every row of it, and a writer that sends
//       only changed cells writes no row's text whole. Prints as keys does.
//
//   qv_pty_driver floor FIRST COUNT COMMAND
//       The floor of a task's start: for COUNT minute boundaries FIRST,
//       FIRST + 60, ... (seconds since the epoch) sleeps to the boundary with
//       clock_nanosleep on the system clock, to the instant, then runs
//       /bin/sh -c COMMAND and waits for it.
//   qv_pty_driver poll FIRST COUNT COMMAND
//       The same, waiting as a plain scheduler loop waits: poll with a
//       timeout in milliseconds to the next second of the time of day, until
//       the boundary has come.
//   qv_pty_driver echo
//       The floor of a key's answer, to run under "keys": the terminal in
//       raw mode, "job 00000" shown; each read of a key is answered by one
//       write of a row, "job 00001" for a key ending in B (Down), "job 00000"
//       for any other. Ends at a lone Esc or the end of the input.
//   qv_pty_driver writer BYTES [PHASE_MS]
//       The floor of a live clock: at every second of the system clock
//       (clock_nanosleep to the instant), or PHASE_MS milliseconds after
//       it, writes BYTES bytes to standard output in one write, a cursor
//       movement and digits as a clock's update is, until it is ended.
//
// Keys and markers take \e, \r and \xNN escapes. The terminal is 80 x 25;
// TERM and the locale come from the environment.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string unescape(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '\\' || p[1] == '\0') {
            out += *p;
            continue;
        }
        ++p;
        switch (*p) {
        case 'e':
            out += '\x1b';
            break;
        case 'r':
            out += '\r';
            break;
        case 'x':
            if (p[1] != '\0' && p[2] != '\0') {
                out += static_cast<char>(std::strtol(std::string(p + 1, 2).c_str(), nullptr, 16));
                p += 2;
            }
            break;
        default:
            out += *p;
        }
    }
    return out;
}

struct Child {
    pid_t pid = -1;
    int master = -1;
    Clock::time_point started;
};

Child startChild(char** argv) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    Child child;
    child.started = Clock::now();
    child.pid = forkpty(&child.master, nullptr, nullptr, &size);
    if (child.pid < 0) {
        std::perror("forkpty");
        std::exit(2);
    }
    if (child.pid == 0) {
        execvp(argv[0], argv);
        std::perror("execvp");
        _exit(127);
    }
    return child;
}

// Reads what is there within the timeout; false on the end of the output.
bool readSome(const Child& child, std::string& into, int timeoutMs, Clock::time_point& at) {
    pollfd fd{child.master, POLLIN, 0};
    const int ready = poll(&fd, 1, timeoutMs);
    if (ready <= 0) {
        return ready == 0;
    }
    char buffer[65536];
    const ssize_t n = read(child.master, buffer, sizeof buffer);
    if (n <= 0) {
        return false;
    }
    at = Clock::now();
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
}

// Waits until the output since the call holds the marker; gives the time of
// the read that completed it, and of the last read of its burst (the output
// that follows within quietMs of each read).
bool waitFor(const Child& child, const std::string& marker, int limitMs, Clock::time_point& found,
             Clock::time_point& burstEnd, int quietMs) {
    std::string seen;
    const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(limitMs);
    Clock::time_point at;
    while (seen.find(marker) == std::string::npos) {
        if (Clock::now() > limit || !readSome(child, seen, 50, at)) {
            return false;
        }
    }
    found = at;
    burstEnd = at;
    std::string rest;
    Clock::time_point more = at;
    while (readSome(child, rest, quietMs, more) && more != burstEnd) {
        burstEnd = more;
    }
    return true;
}

// Quiet output for the given time, read and dropped.
void drain(const Child& child, int ms) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    std::string dropped;
    Clock::time_point at;
    while (Clock::now() < end) {
        const int left = static_cast<int>(msBetween(Clock::now(), end)) + 1;
        if (!readSome(child, dropped, left, at)) {
            return;
        }
        dropped.clear();
    }
}

long vmHwmKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

void endChild(Child& child) {
    // Esc ends the scheduler; the terminal waits out the escape delay first.
    const char esc = '\x1b';
    if (write(child.master, &esc, 1) != 1) {
        std::perror("write");
    }
    for (int i = 0; i < 200; ++i) {
        drain(child, 10);
        int status = 0;
        if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
            close(child.master);
            return;
        }
    }
    kill(child.pid, SIGTERM);
    waitpid(child.pid, nullptr, 0);
    close(child.master);
}

int usage() {
    std::fprintf(stderr, "usage: qv_pty_driver start MARKER -- PROGRAM [ARGS...]\n"
                         "       qv_pty_driver keys N KEY_A MARKER_A KEY_B MARKER_B -- PROGRAM "
                         "[ARGS...]\n"
                         "       qv_pty_driver scroll N PRE KEY MARKER -- PROGRAM [ARGS...]\n"
                         "       qv_pty_driver floor|poll FIRST COUNT COMMAND\n"
                         "       qv_pty_driver echo | writer BYTES [PHASE_MS]\n");
    return 2;
}

int runStart(const std::string& marker, char** program) {
    Child child = startChild(program);
    Clock::time_point found;
    Clock::time_point drawn;
    if (!waitFor(child, marker, 20000, found, drawn, 30)) {
        std::fprintf(stderr, "the screen never showed the marker\n");
        endChild(child);
        return 1;
    }
    std::printf("startup_ms=%.2f vmhwm_kb=%ld\n", msBetween(child.started, drawn),
                vmHwmKb(child.pid));
    endChild(child);
    return 0;
}

int runKeys(int count, const std::string& keyA, const std::string& markerA, const std::string& keyB,
            const std::string& markerB, char** program) {
    Child child = startChild(program);
    Clock::time_point found;
    Clock::time_point end;
    if (!waitFor(child, markerA, 20000, found, end, 30)) {
        std::fprintf(stderr, "the screen never showed the first marker\n");
        endChild(child);
        return 1;
    }
    std::vector<double> answers;
    for (int i = 0; i < count; ++i) {
        // A pause of varying length, so that the keys meet the clock's
        // once-a-second repaint at every phase.
        drain(child, 40 + (i * 37) % 60);
        const bool toB = i % 2 == 0;
        const std::string& key = toB ? keyB : keyA;
        const Clock::time_point written = Clock::now();
        if (write(child.master, key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
            std::perror("write");
            break;
        }
        if (!waitFor(child, toB ? markerB : markerA, 5000, found, end, 5)) {
            std::fprintf(stderr, "no answer to key %d\n", i + 1);
            endChild(child);
            return 1;
        }
        answers.push_back(msBetween(written, found));
        std::printf("key %d: %.3f ms\n", i + 1, answers.back());
    }
    std::vector<double> sorted = answers;
    std::sort(sorted.begin(), sorted.end());
    if (!sorted.empty()) {
        std::printf("median_ms=%.3f worst_ms=%.3f keys=%zu\n", sorted[sorted.size() / 2],
                    sorted.back(), sorted.size());
    }
    endChild(child);
    return 0;
}

int runScroll(int count, int pre, const std::string& key, const std::string& marker,
              char** program) {
    Child child = startChild(program);
    Clock::time_point found;
    Clock::time_point end;
    if (!waitFor(child, marker, 20000, found, end, 30)) {
        std::fprintf(stderr, "the screen never showed the marker\n");
        endChild(child);
        return 1;
    }
    const auto press = [&] {
        return write(child.master, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    };
    for (int i = 0; i < pre; ++i) {
        if (!press()) {
            std::perror("write");
            break;
        }
        drain(child, 60);
    }
    std::vector<double> answers;
    for (int i = 0; i < count; ++i) {
        drain(child, 40 + (i * 37) % 60);
        const Clock::time_point written = Clock::now();
        if (!press()) {
            std::perror("write");
            break;
        }
        std::string answer;
        Clock::time_point at;
        if (!readSome(child, answer, 5000, at) || answer.empty()) {
            std::fprintf(stderr, "no answer to key %d\n", i + 1);
            endChild(child);
            return 1;
        }
        Clock::time_point last = at;
        while (readSome(child, answer, 5, at) && at != last) {
            last = at;
        }
        answers.push_back(msBetween(written, last));
        std::printf("key %d: %.3f ms\n", i + 1, answers.back());
    }
    std::vector<double> sorted = answers;
    std::sort(sorted.begin(), sorted.end());
    if (!sorted.empty()) {
        std::printf("median_ms=%.3f worst_ms=%.3f keys=%zu\n", sorted[sorted.size() / 2],
                    sorted.back(), sorted.size());
    }
    endChild(child);
    return 0;
}

double secondsNow() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1e6;
}

void sleepToFloor(long long boundary) {
    const timespec at{static_cast<time_t>(boundary), 0};
    while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

void pollTo(long long boundary) {
    for (double now = secondsNow(); now < static_cast<double>(boundary); now = secondsNow()) {
        const auto ms = static_cast<long long>(now * 1000.0);
        poll(nullptr, 0, static_cast<int>(1000 - ms % 1000));
    }
}

int runAtBoundaries(void (*wait)(long long), long long first, int count, const char* command) {
    for (int i = 0; i < count; ++i) {
        wait(first + 60LL * i);
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            return 1;
        }
    }
    return 0;
}

int runWriter(int bytes, long phaseMs) {
    std::string update = "\033[6;74H";
    update.resize(static_cast<std::size_t>(std::max(bytes, static_cast<int>(update.size()))), '0');
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    for (time_t second = now.tv_sec + 1;; ++second) {
        const timespec at{second, phaseMs * 1000000L};
        while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
        update.back() = static_cast<char>('0' + second % 10);
        if (write(1, update.data(), update.size()) < 0) {
            return 1;
        }
    }
}

int runEcho() {
    termios modes{};
    if (tcgetattr(0, &modes) != 0) {
        return 1;
    }
    cfmakeraw(&modes);
    tcsetattr(0, TCSANOW, &modes);
    const std::string first = "job 00000\r\n";
    if (write(1, first.data(), first.size()) < 0) {
        return 1;
    }
    char bytes[256];
    for (;;) {
        pollfd input{0, POLLIN, 0};
        if (poll(&input, 1, -1) <= 0) {
            continue;
        }
        const ssize_t count = read(0, bytes, sizeof bytes);
        if (count <= 0 || (count == 1 && bytes[0] == 27)) {
            return 0;
        }
        const std::string row = bytes[count - 1] == 'B' ? "\r\x1b[Kjob 00001" : "\r\x1b[Kjob 00000";
        if (write(1, row.data(), row.size()) < 0) {
            return 1;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "echo") == 0) {
        return runEcho();
    }
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "writer") == 0) {
        return runWriter(std::atoi(argv[2]), argc == 4 ? std::clamp(std::atol(argv[3]), 0L, 999L) : 0);
    }
    if (argc == 5 && (std::strcmp(argv[1], "floor") == 0 || std::strcmp(argv[1], "poll") == 0)) {
        return runAtBoundaries(std::strcmp(argv[1], "floor") == 0 ? sleepToFloor : pollTo,
                               std::atoll(argv[2]), std::atoi(argv[3]), argv[4]);
    }
    int dashes = 0;
    while (dashes < argc && std::strcmp(argv[dashes], "--") != 0) {
        ++dashes;
    }
    if (argc < 2 || dashes + 1 >= argc) {
        return usage();
    }
    char** program = argv + dashes + 1;
    const std::string mode = argv[1];
    if (mode == "start" && dashes == 3) {
        return runStart(unescape(argv[2]), program);
    }
    if (mode == "keys" && dashes == 7) {
        return runKeys(std::atoi(argv[2]), unescape(argv[3]), unescape(argv[4]), unescape(argv[5]),
                       unescape(argv[6]), program);
    }
    if (mode == "scroll" && dashes == 6) {
        return runScroll(std::atoi(argv[2]), std::atoi(argv[3]), unescape(argv[4]),
                         unescape(argv[5]), program);
    }
    return usage();
}
