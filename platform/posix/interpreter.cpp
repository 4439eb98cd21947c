// The command interpreter: one line run through it, the terminal handed over
// and taken back around it.
#include "platform/posix/interpreter.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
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

platform::RunResult startAndWait(const std::string& interpreter, const std::string& line,
                                 char** environment) {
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
    const pid_t child = ::fork();
    if (child < 0) {
        result.errorCode = errno;
        ::close(report[0]);
        ::close(report[1]);
        return result;
    }
    if (child == 0) {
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

    int status = 0;
    bool waited = true;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            waited = false;
            break;
        }
    }
    if (got == static_cast<ssize_t>(sizeof execError)) {
        result.errorCode = execError;
        return result;
    }
    result.started = true;
    if (!waited) {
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
    const platform::RunResult result = startAndWait(path(), line, environment.get());
    // What the command left on the terminal is not in video memory.
    video.blank();
    if (screen) {
        terminal_.resume();
    }
    return result;
}

} // namespace qv::posix
