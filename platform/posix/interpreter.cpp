// The command interpreter: one line run through it, the terminal handed over
// and taken back around it.
#include "platform/posix/interpreter.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/process.h"
#include "platform/posix/signals.h"
#include "platform/posix/terminal.h"

namespace qv::posix {

std::string Interpreter::path() {
    const std::string comspec = environmentValue("COMSPEC");
    return comspec.empty() ? "/bin/sh" : comspec;
}

namespace {

// While the command runs, the keys that signal it are the command's alone,
// as with system().
class IgnoredInterrupts {
  public:
    IgnoredInterrupts() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, &interrupt_);
        ::sigaction(SIGQUIT, &ignore, &quit_);
    }
    ~IgnoredInterrupts() {
        ::sigaction(SIGINT, &interrupt_, nullptr);
        ::sigaction(SIGQUIT, &quit_, nullptr);
    }
    IgnoredInterrupts(const IgnoredInterrupts&) = delete;
    IgnoredInterrupts& operator=(const IgnoredInterrupts&) = delete;

  private:
    struct sigaction interrupt_ {};
    struct sigaction quit_ {};
};

// After the limit the group gets SIGTERM, and SIGKILL this much later if
// any of it is left.
constexpr int64_t kKillDelayMs = 10 * 1000;
// How often a group that outlived its interpreter is looked at, and how
// long its killed members may take to be gone.
constexpr long kGroupLookNs = 50 * 1000000L;
constexpr int64_t kKilledGoneMs = 1000;

int64_t monotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The terminal whose foreground the scheduler's process group is, to hand
// to the command; -1 when there is none (no terminal, or run in the
// background), and the command then gets none either.
int foregroundTerminal() {
    for (const int fd : {0, 1, 2}) {
        if (::isatty(fd) && ::tcgetpgrp(fd) == ::getpgrp()) {
            return fd;
        }
    }
    return -1;
}

// While the command runs, SIGCHLD waits to be taken (so that the wait can
// have a limit) and SIGTTOU cannot stop the scheduler, which moves the
// terminal's foreground from the background. The child unblocks both.
class BlockedChildSignals {
  public:
    BlockedChildSignals() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGCHLD);
        sigaddset(&set, SIGTTOU);
        ::sigprocmask(SIG_BLOCK, &set, &before_);
    }
    ~BlockedChildSignals() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
    BlockedChildSignals(const BlockedChildSignals&) = delete;
    BlockedChildSignals& operator=(const BlockedChildSignals&) = delete;

  private:
    sigset_t before_{};
};

// A caller that ignored SIGCHLD gets none: its children are looked at this
// often instead.
constexpr int64_t kUnsignalledLookMs = 20;

bool childSignalIgnored() {
    struct sigaction current {};
    return ::sigaction(SIGCHLD, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Until a child changes state, the time is up (milliseconds; < 0: no end)
// or a handled signal comes (an end asked from outside is only noted).
void awaitChild(int64_t milliseconds, bool unsignalled) {
    if (unsignalled && (milliseconds < 0 || milliseconds > kUnsignalledLookMs)) {
        milliseconds = kUnsignalledLookMs;
    }
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    if (milliseconds < 0) {
        ::sigwaitinfo(&set, nullptr);
        return;
    }
    const timespec timeout{static_cast<time_t>(milliseconds / 1000),
                           static_cast<long>(milliseconds % 1000) * 1000000L};
    ::sigtimedwait(&set, nullptr, &timeout);
}

// Whether a process of the group still runs. An ended one whose parent
// went first waits for init to take its status, which an init of a
// container may never do: those count as gone.
bool groupLeft(pid_t group) {
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) {
        return ::kill(-group, 0) == 0 || errno == EPERM;
    }
    bool left = false;
    while (const dirent* entry = ::readdir(processes)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') {
            continue;
        }
        char path[300];
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        char stat[512];
        const ssize_t got = ::read(fd, stat, sizeof stat - 1);
        ::close(fd);
        if (got <= 0) {
            continue;
        }
        stat[got] = '\0';
        // "pid (name) state ppid pgrp ...": the name may hold anything.
        const char* after = std::strrchr(stat, ')');
        char state = 0;
        int parent = 0;
        int processGroup = 0;
        if (after != nullptr && std::sscanf(after + 1, " %c %d %d", &state, &parent, &processGroup) == 3 &&
            processGroup == group && state != 'Z') {
            left = true;
            break;
        }
    }
    ::closedir(processes);
    return left;
}

void signalGroup(pid_t group, int signal) {
    ::kill(-group, signal);
    // A stopped member would hold the signal unanswered.
    ::kill(-group, SIGCONT);
}

// Ctrl-Z (or a read or write from the background) stopped the command:
// the scheduler, and whatever started it, stops with it as one job, the
// shell takes the terminal; on its continue the command gets both back.
void stopWithCommand(int terminal, pid_t group) {
    ::tcsetpgrp(terminal, ::getpgrp());
    signals::stopProcess();
    signals::takeContinued(); // the continue waited for, not one from outside
    ::tcsetpgrp(terminal, group);
    ::kill(-group, SIGCONT);
}

// The scheduler's environment with the variables set over it, made before
// the fork: the child only points environ at it, which is safe there.
class ChildEnvironment {
  public:
    explicit ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& variables) {
        if (variables.empty()) {
            return;
        }
        for (const auto& [name, value] : variables) {
            texts_.push_back(name + "=" + value);
        }
        for (char** entry = environ; *entry != nullptr; ++entry) {
            bool replaced = false;
            for (const auto& variable : variables) {
                const std::size_t n = variable.first.size();
                replaced = replaced || (std::strncmp(*entry, variable.first.c_str(), n) == 0 &&
                                        (*entry)[n] == '=');
            }
            if (!replaced) {
                pointers_.push_back(*entry);
            }
        }
        for (std::string& text : texts_) {
            pointers_.push_back(text.data());
        }
        pointers_.push_back(nullptr);
    }
    // Null where nothing is added: the child keeps the environment it has.
    char** get() { return pointers_.empty() ? nullptr : pointers_.data(); }

  private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
};

// The command, run in a group of its own (the limit ends the whole group,
// not the scheduler), in the terminal's foreground while it runs.
platform::RunResult startAndWait(const std::string& interpreter, const std::string& line,
                                 char** environment, uint32_t limitSeconds) {
    platform::RunResult result;
    // The child reports a failed exec through this pipe; a successful exec
    // closes it unwritten.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        result.errorCode = errno;
        return result;
    }
    std::fflush(nullptr);
    IgnoredInterrupts ignored;
    BlockedChildSignals blocked;
    const int terminal = foregroundTerminal();
    const pid_t child = ::fork();
    if (child < 0) {
        result.errorCode = errno;
        ::close(report[0]);
        ::close(report[1]);
        return result;
    }
    if (child == 0) {
        // The group and the terminal's foreground stand before the exec
        // (which the parent waits for below). Only here: a parent that
        // handed the terminal over later could take it from a job that an
        // interactive shell (SWAP) has already given it to.
        ::setpgid(0, 0);
        if (terminal >= 0) {
            ::tcsetpgrp(terminal, ::getpid());
        }
        signals::resetForChild();
        ::close(report[0]);
        const char* argv[] = {interpreter.c_str(), "-c", line.c_str(), nullptr};
        if (environment != nullptr) {
            environ = environment;
        }
        ::execvp(argv[0], const_cast<char* const*>(argv));
        const int error = errno;
        [[maybe_unused]] ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int execError = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);

    // The next step of the limit (SIGTERM, then SIGKILL) is due then; < 0: none.
    int64_t due = limitSeconds == 0 ? -1 : monotonicMs() + int64_t{limitSeconds} * 1000;
    int sent = 0; // the limit's last signal, 0 before it is reached
    const bool unsignalled = childSignalIgnored();
    int status = 0;
    bool waited = true;
    for (;;) {
        const pid_t changed = ::waitpid(child, &status, WNOHANG | WUNTRACED);
        if (changed == child) {
            if (!WIFSTOPPED(status)) {
                break;
            }
            const int stop = WSTOPSIG(status);
            if (terminal >= 0 && (stop == SIGTSTP || stop == SIGTTIN || stop == SIGTTOU)) {
                stopWithCommand(terminal, child);
            }
            continue; // stopped otherwise (SIGSTOP): whoever stopped it continues it
        }
        if (changed < 0) {
            if (errno == EINTR) {
                continue;
            }
            waited = false;
            break;
        }
        const int64_t now = monotonicMs();
        if (due >= 0 && now >= due) {
            sent = sent == 0 ? SIGTERM : SIGKILL;
            signalGroup(child, sent);
            due = sent == SIGTERM ? now + kKillDelayMs : -1;
            continue;
        }
        awaitChild(due < 0 ? -1 : due - now, unsignalled);
    }
    // Back before anything of the group that is left can read a key.
    if (terminal >= 0) {
        ::tcsetpgrp(terminal, ::getpgrp());
    }
    if (sent != 0) {
        // The interpreter is gone, others of its group may not be: the kill
        // comes for them when their time is up, and the run ends with them.
        const timespec look{0, kGroupLookNs};
        while (sent == SIGTERM && groupLeft(child) && monotonicMs() < due) {
            ::nanosleep(&look, nullptr);
        }
        if (sent == SIGTERM && groupLeft(child)) {
            sent = SIGKILL;
            signalGroup(child, SIGKILL);
        }
        for (const int64_t until = monotonicMs() + kKilledGoneMs;
             sent == SIGKILL && groupLeft(child) && monotonicMs() < until;) {
            ::nanosleep(&look, nullptr);
        }
    }
    if (got == static_cast<ssize_t>(sizeof execError)) {
        result.errorCode = execError;
        return result;
    }
    result.started = true;
    if (sent != 0) {
        // Ended by the limit whatever the command made of the signal: a run
        // cut short is never a success.
        result.type = 2;
        result.code = static_cast<uint8_t>(sent);
    } else if (!waited) {
        // How it ended is lost (someone else reaped it): an abnormal end by
        // no signal, 512, which no real end gives; never a success.
        result.type = 2;
        result.code = 0;
    } else if (WIFSIGNALED(status)) {
        result.type = WTERMSIG(status) == SIGINT ? 1 : 2;
        result.code = static_cast<uint8_t>(WTERMSIG(status));
    } else {
        result.type = 0;
        result.code = static_cast<uint8_t>(WEXITSTATUS(status));
    }
    return result;
}

} // namespace

platform::RunResult Interpreter::run(const std::string& line, platform::Video& video) {
    const bool screen = terminal_.isOpen();
    if (screen) {
        terminal_.suspend();
    }
    ChildEnvironment environment(nextEnvironment_);
    nextEnvironment_.clear();
    const platform::RunResult result =
        startAndWait(path(), line, environment.get(), limitSeconds_);
    // What the command left on the terminal is not in video memory.
    video.blank();
    if (screen) {
        terminal_.resume();
    }
    return result;
}

} // namespace qv::posix
