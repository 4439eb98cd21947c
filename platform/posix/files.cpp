// Files reached through DOS-form paths: looked at, read whole or in blocks,
// and appended to, each without blocking and never through another's link.
#include "platform/posix/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::posix {

namespace {

// Closes on every path out; a failed close of a read-only file loses nothing.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closes the one held and holds another.
    void reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }
    // Closes now, for the callers that must know whether it worked.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

class PosixFileReader final : public platform::FileReader {
  public:
    explicit PosixFileReader(int fd) : file_(fd) {}
    int64_t readAt(uint64_t offset, char* buffer, std::size_t size) override {
        for (;;) {
            const ssize_t count = ::pread(file_.get(), buffer, size, static_cast<off_t>(offset));
            if (count >= 0 || errno != EINTR) {
                return count < 0 ? -1 : static_cast<int64_t>(count);
            }
        }
    }

  private:
    FileDescriptor file_;
};

// Whether the path names its file as the file system spells it: no drive,
// no backslash. Such a path that exists is what mapDosPath makes of it.
bool plainPath(const std::string& path) {
    return path.find('\\') == std::string::npos && !(path.size() >= 2 && path[1] == ':');
}

// What cannot be looked at cannot be vouched for.
bool openToOthers(const std::string& name) {
    struct stat status {};
    return ::stat(name.c_str(), &status) != 0 || status.st_uid != 0 ||
           (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// A link is followed only when the scheduler's user or root owns it, as the
// kernel's protected_symlinks does in sticky folders: another user's link
// could lead root's lines into any file.
bool trustedLinkOwner(uid_t owner) {
    return owner == 0 || owner == ::geteuid();
}

// The parts of a path, last part first, so that the next is at the back.
void pushParts(std::vector<std::string>& pending, const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, slash - start);
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

// Opens the path for writing as the kernel would resolve it, one part at a
// time from an open folder (so nothing can be swapped in between looking
// and opening), but refuses a link another user owns and anything that is
// not a regular file or a character device; -1 with errno when refused.
int openForLog(const std::string& path, int flags, mode_t mode) {
    constexpr int kMostLinks = 40; // as the kernel's ELOOP
    std::vector<std::string> pending;
    pushParts(pending, path);
    FileDescriptor folder(
        ::open(!path.empty() && path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    int links = 0;
    while (folder.get() >= 0 && !pending.empty()) {
        const std::string part = pending.back();
        pending.pop_back();
        const bool last = pending.empty();
        if (last) {
            struct stat status {};
            const bool there =
                ::fstatat(folder.get(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
            // Not opened at all: a FIFO could wait, a disk device would take it.
            if (there && !S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode) &&
                !S_ISLNK(status.st_mode)) {
                errno = EINVAL;
                return -1;
            }
        }
        const int next =
            last ? ::openat(folder.get(), part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)
                 : ::openat(folder.get(), part.c_str(),
                            O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next >= 0) {
            if (!last) {
                folder.reset(next);
                continue;
            }
            struct stat status {};
            if (::fstat(next, &status) != 0 ||
                (!S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode))) {
                ::close(next);
                errno = EINVAL;
                return -1;
            }
            return next;
        }
        if (errno != ELOOP && errno != ENOTDIR) {
            return -1;
        }
        // Perhaps a link: looked at through a handle of its own, so that the
        // link whose owner is checked is the one whose target is read.
        FileDescriptor link(::openat(folder.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat status {};
        if (link.get() < 0 || ::fstat(link.get(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            errno = ENOTDIR;
            return -1;
        }
        if (!trustedLinkOwner(status.st_uid) || ++links > kMostLinks) {
            errno = !trustedLinkOwner(status.st_uid) ? EACCES : ELOOP;
            return -1;
        }
        std::vector<char> target(static_cast<std::size_t>(status.st_size) + 2);
        const ssize_t length = ::readlinkat(link.get(), "", target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
            errno = ENOENT;
            return -1;
        }
        const std::string to(target.data(), static_cast<std::size_t>(length));
        if (to[0] == '/') {
            folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        pushParts(pending, to);
        if (pending.empty()) {
            errno = EISDIR; // a link to a folder as the last part
            return -1;
        }
    }
    if (folder.get() >= 0) {
        errno = EISDIR; // the path names a folder
    }
    return -1;
}

} // namespace

bool writeWholeLine(int fd, const std::string& bytes, int& error) {
    ssize_t count;
    do {
        count = ::write(fd, bytes.data(), bytes.size());
    } while (count < 0 && errno == EINTR);
    if (count == static_cast<ssize_t>(bytes.size())) {
        return true;
    }
    error = count < 0 ? errno : ENOSPC;
    if (count > 0) {
        takeBackShortWrite(fd, static_cast<std::size_t>(count));
    }
    return false;
}

void takeBackShortWrite(int fd, std::size_t written) {
    // After an O_APPEND write the offset stands right behind its bytes.
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    struct stat status {};
    if (end < static_cast<off_t>(written) || ::fstat(fd, &status) != 0 ||
        !S_ISREG(status.st_mode) || status.st_size != end) {
        return;
    }
    while (::ftruncate(fd, end - static_cast<off_t>(written)) != 0 && errno == EINTR) {
    }
}

bool fileIdentity(const std::string& dosPath, platform::FileIdentity& identity) {
    identity = platform::FileIdentity();
    struct stat status {};
    // Asked once a second for the script: a name that needs no matching
    // costs one stat and no search of the directory.
    const bool found = (plainPath(dosPath) && ::stat(dosPath.c_str(), &status) == 0) ||
                       ::stat(mapDosPath(dosPath).c_str(), &status) == 0;
    if (!found || !S_ISREG(status.st_mode)) {
        return false;
    }
    identity.exists = true;
    identity.modifiedSeconds = static_cast<int64_t>(status.st_mtim.tv_sec);
    identity.modifiedNanoseconds = static_cast<int64_t>(status.st_mtim.tv_nsec);
    identity.size = static_cast<uint64_t>(status.st_size);
    identity.device = static_cast<uint64_t>(status.st_dev);
    identity.inode = static_cast<uint64_t>(status.st_ino);
    return true;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

bool writableByOthers(const std::string& dosPath) {
    const std::string path = mapDosPath(dosPath);
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) {
        return false;
    }
    if (file.st_uid != 0 || (file.st_mode & (S_IWGRP | S_IWOTH)) != 0 ||
        openToOthers(folderOf(path))) {
        return true;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return true;
    }
    const std::string target(resolved);
    std::free(resolved);
    return openToOthers(folderOf(target));
}

bool logBookWritableByOthers(const std::string& dosPath) {
    const std::string path = mapDosPath(dosPath);
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) {
        // Not there yet: whoever can write its folder can put one there first.
        return errno == ENOENT && openToOthers(folderOf(path));
    }
    // A device (/dev/null) is no file another user could put in its place;
    // anything else is never written.
    return S_ISREG(file.st_mode) && writableByOthers(dosPath);
}

std::unique_ptr<platform::FileReader> openFile(const std::string& dosPath) {
    // Without blocking: opening a FIFO waits for a writer, and no end signal
    // would help, since the open restarts after it.
    const int fd =
        ::open(mapDosPath(dosPath).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    auto reader = std::make_unique<PosixFileReader>(fd);
    // Only an ordinary file: a FIFO or a device could wait or never end.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return nullptr;
    }
    return reader;
}

bool readFile(const std::string& dosPath, std::string& bytes) {
    bytes.clear();
    const std::unique_ptr<platform::FileReader> file = openFile(dosPath);
    if (file == nullptr) {
        return false;
    }
    char block[4096];
    for (;;) {
        const int64_t count = file->readAt(bytes.size(), block, sizeof block);
        if (count < 0) {
            bytes.clear();
            return false;
        }
        if (count == 0) {
            return true;
        }
        bytes.append(block, static_cast<std::size_t>(count));
    }
}

bool appendToFile(const std::string& dosPath, const std::string& bytes) {
    if (dosPath.empty()) {
        return false;
    }
    // O_APPEND puts every write at the end, so two schedulers sharing one
    // log book never overwrite each other; 0666 leaves the rest to the umask.
    // Without blocking: a FIFO with no reader loses the line, as an
    // unwritable file does, and never stalls the scheduler.
    FileDescriptor file(openForLog(mapDosPath(dosPath),
                                   O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK, 0666));
    if (file.get() < 0) {
        return false;
    }
    if (bytes.empty()) {
        return file.close();
    }
    // One write, so that lines of two writers never interleave.
    int error = 0;
    if (!writeWholeLine(file.get(), bytes, error)) {
        return false;
    }
    // On disk before the command it announces starts. A device or pipe that
    // cannot be synchronised has still taken the bytes.
    if (::fsync(file.get()) != 0 && errno != EINVAL) {
        return false;
    }
    return file.close();
}

bool writeWholeFile(const std::string& name, const std::string& bytes) {
    if (name.empty() || name.find('/') != std::string::npos) {
        return false;
    }
    std::string temporary = "." + name + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    // As any file a user makes: the usual permissions, not mkstemp's 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool good = ::fchmod(fd, 0666 & ~mask) == 0;
    for (std::size_t done = 0; good && done < bytes.size();) {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        good = count > 0;
        done += good ? static_cast<std::size_t>(count) : 0;
    }
    good = ::close(fd) == 0 && good;
    if (!good || ::rename(temporary.c_str(), name.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace qv::posix
