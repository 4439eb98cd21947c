// The script's watch: the kernel's change notices for one file and the names
// of its folder, where the file system sends every one.
#include "platform/posix/file_watch.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/posix/files.h"

namespace qv::posix {

namespace {

// File systems whose every change passes through this kernel, so that its
// notices miss none. Elsewhere (NFS, SMB, FUSE, 9p, ...) another machine or
// a server process writes unseen, and only looking at the file tells.
bool tellsEveryChange(uint64_t type) {
    // Those <linux/magic.h> lacks (Debian 12's) by the numbers their
    // drivers give.
    constexpr uint64_t kNtfs3Magic = 0x7366746E;
    constexpr uint64_t kNtfsMagic = 0x5346544E;
    constexpr uint64_t kJfsMagic = 0x3153464A;
    constexpr uint64_t kZfsMagic = 0x2FC12FC1;
    constexpr uint64_t kHfsPlusMagic = 0x482B;
    constexpr uint64_t kBcachefsMagic = 0xCA451A4E;
    static constexpr uint64_t kLocal[] = {
        EXT4_SUPER_MAGIC, // ext2 and ext3 too
        XFS_SUPER_MAGIC,  BTRFS_SUPER_MAGIC, TMPFS_MAGIC,     RAMFS_MAGIC,
        F2FS_SUPER_MAGIC, MSDOS_SUPER_MAGIC, EXFAT_SUPER_MAGIC, kNtfs3Magic,
        kNtfsMagic,       kJfsMagic,         REISERFS_SUPER_MAGIC, kZfsMagic,
        kHfsPlusMagic,    kBcachefsMagic,    OVERLAYFS_SUPER_MAGIC,
    };
    for (const uint64_t local : kLocal) {
        if (type == local) {
            return true;
        }
    }
    return false;
}

} // namespace

FileWatch::~FileWatch() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

FileWatch& FileWatch::operator=(FileWatch&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        fileWd_ = std::exchange(other.fileWd_, -1);
        folderWd_ = std::exchange(other.folderWd_, -1);
        standing_ = std::exchange(other.standing_, false);
        touched_ = std::exchange(other.touched_, false);
        unavailable_ = std::exchange(other.unavailable_, false);
        refusedPath_ = std::move(other.refusedPath_);
    }
    return *this;
}

bool FileWatch::watch(const std::string& dosPath) {
    // A name refused is asked again each second: no call at all for it then,
    // not even the matching of its parts.
    if (unavailable_ || dosPath.empty() || dosPath == refusedPath_) {
        drop();
        return false;
    }
    const std::string path = mapDosPath(dosPath);
    if (fd_ < 0) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) {
            unavailable_ = true; // no notices (or none left to this user)
            return false;
        }
    }
    const std::string folder = folderOf(path);
    struct statfs system {};
    if (::statfs(folder.c_str(), &system) != 0) {
        drop();
        return false;
    }
    if (!tellsEveryChange(static_cast<uint64_t>(system.f_type))) {
        drop();
        refusedPath_ = dosPath;
        return false;
    }
    // Only the folder's names: writes to its other files (a log book, a
    // command's output) wake no one.
    const int folderWd =
        ::inotify_add_watch(fd_, folder.c_str(),
                            IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_ONLYDIR);
    if (folderWd < 0) {
        drop();
        return false;
    }
    // None yet is no fault: the folder tells when a file of the name comes.
    const int fileWd = ::inotify_add_watch(fd_, path.c_str(),
                                           IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE |
                                               IN_DELETE_SELF | IN_MOVE_SELF);
    if (fileWd_ >= 0 && fileWd_ != fileWd && fileWd_ != folderWd) {
        ::inotify_rm_watch(fd_, fileWd_); // the file the name stood for before
    }
    if (folderWd_ >= 0 && folderWd_ != folderWd && folderWd_ != fileWd) {
        ::inotify_rm_watch(fd_, folderWd_);
    }
    fileWd_ = fileWd < 0 ? -1 : fileWd;
    folderWd_ = folderWd;
    standing_ = true;
    return true;
}

bool FileWatch::touched() {
    const bool touched = touched_ || !standing_;
    touched_ = false;
    return touched;
}

void FileWatch::takeNotices() {
    if (fd_ < 0) {
        return;
    }
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event notice{};
            std::memcpy(&notice, buffer + at, sizeof notice);
            at += static_cast<ssize_t>(sizeof notice + notice.len);
            if ((notice.mask & IN_Q_OVERFLOW) != 0) {
                touched_ = true; // notices were lost
            } else if (notice.wd == fileWd_) {
                touched_ = true;
                fileWd_ = (notice.mask & IN_IGNORED) != 0 ? -1 : fileWd_;
            } else if (notice.wd == folderWd_) {
                // Any name of the folder: the file's may stand under other
                // letters. A folder moved or gone no longer holds the path.
                touched_ = true;
                if ((notice.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
                    standing_ = false;
                }
                folderWd_ = (notice.mask & IN_IGNORED) != 0 ? -1 : folderWd_;
            }
            // Others: watches given up before, their last word.
        }
        // A read returns whole notices: room left for one more means none waited.
        if (static_cast<std::size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) {
            return;
        }
    }
}

void FileWatch::drop() {
    if (fd_ >= 0) {
        if (fileWd_ >= 0) {
            ::inotify_rm_watch(fd_, fileWd_);
        }
        if (folderWd_ >= 0) {
            ::inotify_rm_watch(fd_, folderWd_);
        }
    }
    fileWd_ = -1;
    folderWd_ = -1;
    standing_ = false;
}

} // namespace qv::posix
