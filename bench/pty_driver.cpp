// Runs a program on a pseudo-terminal of its own and times what arrives on
// it: the start-up to the drawn screen, and the answer to keys.
//
//   qv_pty_driver start MARKER -- PROGRAM [ARGS...]
//       Prints "startup_ms=X vmhwm_kb=Y": milliseconds from the start of the
//       program to the end of the first output burst that holds MARKER, and
//       the program's peak resident memory then. Ends it with Esc.
//   qv_pty_driver keys N KEY_A MARKER_A KEY_B MARKER_B -- PROGRAM [ARGS...]
//           [::: KEY_A MARKER_A KEY_B MARKER_B -- PROGRAM [ARGS...]]...
//       After the screen holds MARKER_A, writes KEY_B and KEY_A by turns, N
//       times in all, each after a pause, and times each from the write to
//       the arrival of MARKER_B (after KEY_B) or MARKER_A (after KEY_A).
//       Several programs, each on a pty of its own, take their keys by
//       turns, one key each in a row, so that all of them meet the machine
//       in the same state. Prints "answer P MS" for each key of program P
//       (1 for the first), then "program P: median_ms=X worst_ms=Y keys=N".
//   qv_pty_driver scroll N PRE KEY MARKER -- PROGRAM [ARGS...]
//           [::: PRE KEY MARKER -- PROGRAM [ARGS...]]...
//       After the screen holds MARKER, writes KEY PRE times untimed (to
//       bring the bar to the list's last row), then N times, each after a
//       pause, and times each from the write to the end of the output that
//       answers it (the last read before 5 ms without output): a key that
//       scrolls a list changes every row of it, and a writer that sends
//       only changed cells writes no row's text whole. By turns and printed
//       as keys.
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
#include <utility>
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

// The time of the last read of a burst whose first read was at `first`: the
// output that follows within quietMs of each read, read and dropped.
Clock::time_point endOfBurst(const Child& child, Clock::time_point first, int quietMs) {
    std::string rest;
    Clock::time_point last = first;
    Clock::time_point more = first;
    while (readSome(child, rest, quietMs, more) && more != last) {
        last = more;
    }
    return last;
}

bool press(const Child& child, const std::string& key) {
    if (write(child.master, key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
        std::perror("write");
        return false;
    }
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
    burstEnd = endOfBurst(child, at, quietMs);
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
                         "[ARGS...] [::: ...]\n"
                         "       qv_pty_driver scroll N PRE KEY MARKER -- PROGRAM [ARGS...] "
                         "[::: ...]\n"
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

// One program of a comparison by turns. Keys: keyA and keyB by turns, each
// answered by its marker. Scroll: keyB, pre times untimed and then timed,
// each answered by the end of its output.
struct Turn {
    std::string keyA;
    std::string markerA;
    std::string keyB;
    std::string markerB;
    int pre = 0;
    char** program = nullptr;
    Child child;
    std::vector<double> answers;
};

// The time of one key's answer, or a negative figure for none.
double timeKey(Turn& turn, int i, bool scroll) {
    const bool toB = scroll || i % 2 == 0;
    const std::string& key = toB ? turn.keyB : turn.keyA;
    const Child& child = turn.child;
    const Clock::time_point written = Clock::now();
    if (!press(child, key)) {
        return -1;
    }
    if (!scroll) {
        Clock::time_point found;
        Clock::time_point end;
        return waitFor(child, toB ? turn.markerB : turn.markerA, 5000, found, end, 5)
                   ? msBetween(written, found)
                   : -1;
    }
    std::string answer;
    Clock::time_point at;
    if (!readSome(child, answer, 5000, at) || answer.empty()) {
        return -1;
    }
    return msBetween(written, endOfBurst(child, at, 5));
}

int runTurns(int count, std::vector<Turn>& turns, bool scroll) {
    for (Turn& turn : turns) {
        turn.child = startChild(turn.program);
    }
    int failed = 0;
    for (std::size_t p = 0; p < turns.size() && failed == 0; ++p) {
        Turn& turn = turns[p];
        Clock::time_point found;
        Clock::time_point end;
        if (!waitFor(turn.child, scroll ? turn.markerB : turn.markerA, 20000, found, end, 30)) {
            std::fprintf(stderr, "program %zu: the screen never showed the first marker\n", p + 1);
            failed = 1;
        }
        for (int i = 0; i < turn.pre && failed == 0; ++i) {
            failed = press(turn.child, turn.keyB) ? 0 : 1;
            drain(turn.child, 60);
        }
    }
    for (int i = 0; i < count && failed == 0; ++i) {
        for (std::size_t p = 0; p < turns.size() && failed == 0; ++p) {
            Turn& turn = turns[p];
            // A pause of varying length, so that the keys meet the clock's
            // once-a-second repaint at every phase.
            drain(turn.child, 40 + (i * 37) % 60);
            const double ms = timeKey(turn, i, scroll);
            if (ms < 0) {
                std::fprintf(stderr, "program %zu: no answer to key %d\n", p + 1, i + 1);
                failed = 1;
                break;
            }
            turn.answers.push_back(ms);
            std::printf("answer %zu %.3f\n", p + 1, ms);
        }
    }
    for (std::size_t p = 0; p < turns.size(); ++p) {
        std::vector<double> sorted = turns[p].answers;
        std::sort(sorted.begin(), sorted.end());
        if (!sorted.empty()) {
            std::printf("program %zu: median_ms=%.3f worst_ms=%.3f keys=%zu\n", p + 1,
                        sorted[sorted.size() / 2], sorted.back(), sorted.size());
        }
        endChild(turns[p].child);
    }
    return failed;
}

// The programs of keys or scroll: groups of PARAMETERS -- PROGRAM [ARGS...]
// parted by ":::", from args[0] on. Each program's arguments end where its
// group does. False where a group has not the parameters asked for.
bool parseTurns(int argc, char** argv, int first, bool scroll, std::vector<Turn>& turns) {
    const int parameters = scroll ? 3 : 4;
    int at = first;
    while (at < argc) {
        int end = at;
        while (end < argc && std::strcmp(argv[end], ":::") != 0) {
            ++end;
        }
        if (end - at < parameters + 2 || std::strcmp(argv[at + parameters], "--") != 0) {
            return false;
        }
        Turn turn;
        if (scroll) {
            turn.pre = std::atoi(argv[at]);
            turn.keyB = unescape(argv[at + 1]);
            turn.markerB = unescape(argv[at + 2]);
        } else {
            turn.keyA = unescape(argv[at]);
            turn.markerA = unescape(argv[at + 1]);
            turn.keyB = unescape(argv[at + 2]);
            turn.markerB = unescape(argv[at + 3]);
        }
        turn.program = argv + at + parameters + 1;
        if (end < argc) {
            argv[end] = nullptr; // the program's arguments end here
        }
        turns.push_back(std::move(turn));
        at = end + 1;
    }
    return !turns.empty();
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
    if (argc > 4 && std::strcmp(argv[1], "start") == 0 && std::strcmp(argv[3], "--") == 0) {
        return runStart(unescape(argv[2]), argv + 4);
    }
    const bool keys = argc > 2 && std::strcmp(argv[1], "keys") == 0;
    const bool scroll = argc > 2 && std::strcmp(argv[1], "scroll") == 0;
    std::vector<Turn> turns;
    if ((keys || scroll) && parseTurns(argc, argv, 3, scroll, turns)) {
        return runTurns(std::atoi(argv[2]), turns, scroll);
    }
    return usage();
}
