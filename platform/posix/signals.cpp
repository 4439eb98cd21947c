// The signal handlers and the flags they set, which the main line takes at
// its wait points; apart so that what a handler may do stays in one place.
#include "platform/posix/signals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <unistd.h>

namespace qv::posix::signals {

namespace {

constexpr int kTerminalFd = 1; // the screen's output, whose modes the terminal sets

volatile sig_atomic_t endFlag = 0;
volatile sig_atomic_t hangupFlag = 0;
volatile sig_atomic_t stopFlag = 0;
volatile sig_atomic_t continuedFlag = 0;
volatile sig_atomic_t resizedFlag = 0;
volatile sig_atomic_t screenTaken = 0;
volatile sig_atomic_t restoreReady = 0;
bool lost = false;

// Filled by the main line while no handler reads them (restoreReady is 0).
char leaveBytes[256];
std::size_t leaveLength = 0;
termios savedModes{};

// A stack of its own, so that a crash by stack overflow still restores.
alignas(16) char alternateStack[64 * 1024];

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
// Their default ends the process and they mean nothing here: the terminal is
// given back as for a crash. The real-time signals are of this kind too.
constexpr int kOtherEndingSignals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL,
                                       SIGSYS,  SIGTRAP, SIGXCPU, SIGSTKFLT, SIGPWR};
// Ignored for the scheduler's sake only: a reader that went away is an error
// of that write, and a log book over the file-size limit loses its lines.
constexpr int kIgnoredHere[] = {SIGPIPE, SIGXFSZ};
bool ignoredByParent[std::size(kIgnoredHere)] = {};
// The keys' signals as found at the start, for the commands (as system()
// leaves them): ignored there, ignored in the commands.
bool interruptIgnoredAtStart = false;
bool quitIgnoredAtStart = false;

void giveTerminalBack() {
    if (screenTaken == 0 || restoreReady == 0) {
        return;
    }
    std::size_t done = 0;
    while (done < leaveLength) {
        const ssize_t n = ::write(kTerminalFd, leaveBytes + done, leaveLength - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::tcsetattr(kTerminalFd, TCSANOW, &savedModes);
    screenTaken = 0;
}

void onEnd(int signal) {
    if (signal == SIGHUP) {
        hangupFlag = 1;
    }
    endFlag = 1;
}

void onCrash(int signal) {
    const int saved = errno;
    giveTerminalBack();
    // Dies of the same signal once the handler returns and unblocks it.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    errno = saved;
}

void onStop(int) {
    if (screenTaken != 0) {
        stopFlag = 1; // the main line leaves the terminal in order, then stops
        return;
    }
    const int saved = errno;
    stopProcess();
    errno = saved;
}

void onContinue(int) {
    continuedFlag = 1;
}

void onResize(int) {
    resizedFlag = 1;
}

void handle(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal, &action, nullptr);
}

bool ignoredAtStart(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

void takeStartDispositions() {
    interruptIgnoredAtStart = ignoredAtStart(SIGINT);
    quitIgnoredAtStart = ignoredAtStart(SIGQUIT);
    // Ignored by whoever started us (inherited across exec), it would leave
    // no child to wait for: the status of every command would be lost.
    handle(SIGCHLD, SIG_DFL, 0);
}

void install() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    takeStartDispositions();
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);

    for (const int signal : kEndSignals) {
        if (!ignoredAtStart(signal)) {
            handle(signal, onEnd, SA_RESTART);
        }
    }
    for (const int signal : kCrashSignals) {
        handle(signal, onCrash, SA_ONSTACK);
    }
    // One ignored by whoever started us was meant for us and our commands.
    for (const int signal : kOtherEndingSignals) {
        if (!ignoredAtStart(signal)) {
            handle(signal, onCrash, SA_ONSTACK);
        }
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        if (!ignoredAtStart(signal)) {
            handle(signal, onCrash, SA_ONSTACK);
        }
    }
    handle(SIGTSTP, onStop, SA_RESTART);
    handle(SIGCONT, onContinue, SA_RESTART);
    // Ours, so that the terminal library installs none: the keyboard, which
    // reads the terminal itself, resizes the screen when it sees the flag.
    handle(SIGWINCH, onResize, SA_RESTART);
    for (std::size_t i = 0; i < std::size(kIgnoredHere); ++i) {
        ignoredByParent[i] = ignoredAtStart(kIgnoredHere[i]);
        handle(kIgnoredHere[i], SIG_IGN, 0);
    }
}

bool endRequested() {
    return endFlag != 0;
}

bool terminalLost() {
    if (lost || hangupFlag == 0) {
        return lost;
    }
    // A hung-up terminal answers every request with an error; a SIGHUP sent
    // by hand leaves a terminal that still works and is given back as usual.
    termios modes{};
    lost = ::tcgetattr(kTerminalFd, &modes) != 0;
    return lost;
}

void inputHungUp() {
    onEnd(SIGHUP);
}

void setRestore(const std::string& leaveScreen, const termios& shellModes) {
    restoreReady = 0;
    leaveLength = std::min(leaveScreen.size(), sizeof leaveBytes);
    std::memcpy(leaveBytes, leaveScreen.data(), leaveLength);
    savedModes = shellModes;
    restoreReady = 1;
}

void setScreenTaken(bool taken) {
    screenTaken = taken ? 1 : 0;
}

bool takeResized() {
    if (resizedFlag == 0) {
        return false;
    }
    resizedFlag = 0;
    return true;
}

bool takeStopRequest() {
    if (stopFlag == 0) {
        return false;
    }
    stopFlag = 0;
    return true;
}

bool takeContinued() {
    if (continuedFlag == 0) {
        return false;
    }
    continuedFlag = 0;
    return true;
}

void stopProcess() {
    // The default action of SIGTSTP, then our handler back. Each step is
    // async-signal-safe: the handler stops the process with it too. The
    // whole process group stops, as it would for Ctrl-Z in a shell: a
    // wrapper that forked us (faketime, env under some shells) would else
    // keep the foreground, and the shell its prompt.
    struct sigaction previous {};
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, &previous);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    sigset_t before;
    ::sigprocmask(SIG_UNBLOCK, &unblock, &before);
    ::kill(0, SIGTSTP);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(SIGTSTP, &previous, nullptr);
}

void resetForChild() {
    ::signal(SIGINT, interruptIgnoredAtStart ? SIG_IGN : SIG_DFL);
    ::signal(SIGQUIT, quitIgnoredAtStart ? SIG_IGN : SIG_DFL);
    for (std::size_t i = 0; i < std::size(kIgnoredHere); ++i) {
        if (!ignoredByParent[i]) {
            ::signal(kIgnoredHere[i], SIG_DFL);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

void simulate(int signal) {
    switch (signal) {
    case SIGTERM:
    case SIGHUP:
    case SIGINT:
        onEnd(signal);
        break;
    case SIGTSTP:
        stopFlag = 1;
        break;
    case SIGCONT:
        continuedFlag = 1;
        break;
    default:
        break;
    }
}

void clearForTest() {
    endFlag = 0;
    hangupFlag = 0;
    stopFlag = 0;
    continuedFlag = 0;
    lost = false;
}

} // namespace qv::posix::signals
