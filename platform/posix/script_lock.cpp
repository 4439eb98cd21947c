// The lock of a script's scheduler: flock on a file beside the journal, the
// holder's process number in it for the message of the one turned away.
#include "platform/posix/script_lock.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qv::posix {

namespace {

// The holder writes its number just after it took the lock: one that
// reads in between finds the file empty and looks again a few times.
constexpr int kReadTries = 20;
constexpr long kReadPauseNs = 5 * 1000000L;

// The process number in the file, or 0 when it holds none.
uint32_t readHolder(int fd) {
    for (int attempt = 0; attempt < kReadTries; ++attempt) {
        char text[16] = {};
        const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
        uint32_t holder = 0;
        bool digits = got > 0;
        for (ssize_t i = 0; i < got && text[i] != '\n'; ++i) {
            const bool digit = text[i] >= '0' && text[i] <= '9';
            digits = digits && digit && holder < 100000000;
            holder = digits ? holder * 10 + static_cast<uint32_t>(text[i] - '0') : 0;
        }
        if (digits && holder != 0) {
            return holder;
        }
        const timespec pause{0, kReadPauseNs};
        ::nanosleep(&pause, nullptr);
    }
    return 0;
}

} // namespace

ScriptLockFile::~ScriptLockFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

ScriptLockFile::ScriptLockFile(ScriptLockFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

ScriptLockFile& ScriptLockFile::operator=(ScriptLockFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

platform::ScriptLock ScriptLockFile::take(const std::string& dosPath,
                                          const EnvironmentLookup& environment) {
    platform::ScriptLock lock;
    if (fd_ >= 0) {
        lock.state = platform::ScriptLock::State::Taken;
        return lock;
    }
    const std::string path = stateFile(dosPath, ".lock", environment, lock.reason);
    if (path.empty()) {
        return lock;
    }
    // Close-on-exec: a command that outlived the scheduler would hold the
    // lock and keep every later scheduler off. Never removed: a file
    // unlinked while another opens it would let two lock two files.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // The reason alone: the status line that tells it has no room for a
    // path, which the manual names.
    if (fd < 0) {
        lock.reason = std::strerror(errno);
        return lock;
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        if (errno == EWOULDBLOCK) {
            lock.state = platform::ScriptLock::State::Held;
            lock.holder = readHolder(fd);
        } else {
            lock.reason = std::strerror(errno);
        }
        ::close(fd);
        return lock;
    }
    const std::string number = std::to_string(::getpid()) + "\n";
    // Whole in one write, so that a reader finds the number or nothing; a
    // number that cannot be written costs only the message its name.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, number.data(), number.size(), 0);
    }
    fd_ = fd;
    lock.state = platform::ScriptLock::State::Taken;
    return lock;
}

} // namespace qv::posix
