#include "platform/posix/files.h"

#include <cerrno>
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
    // Closes now, for the callers that must know whether it worked.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

} // namespace

bool fileIdentity(const std::string& dosPath, platform::FileIdentity& identity) {
    identity = platform::FileIdentity();
    struct stat status {};
    if (::stat(mapDosPath(dosPath).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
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

bool readFile(const std::string& dosPath, std::string& bytes) {
    bytes.clear();
    FileDescriptor file(::open(mapDosPath(dosPath).c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return false;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || S_ISDIR(status.st_mode)) {
        return false;
    }
    char block[4096];
    for (;;) {
        const ssize_t count = ::read(file.get(), block, sizeof block);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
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
    FileDescriptor file(
        ::open(mapDosPath(dosPath).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    // On disk before the command it announces starts. A device or pipe that
    // cannot be synchronised has still taken the bytes.
    if (::fsync(file.get()) != 0 && errno != EINVAL) {
        return false;
    }
    return file.close();
}

} // namespace qv::posix
