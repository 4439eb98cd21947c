#pragma once
// One file watched through the kernel's change notices, so that an idle
// scheduler need not look at its script every second.

#include <string>
#include <utility>

namespace qv::posix {

class FileWatch {
  public:
    FileWatch() = default;
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;
    FileWatch(FileWatch&& other) noexcept { *this = std::move(other); }
    FileWatch& operator=(FileWatch&& other) noexcept;
    ~FileWatch();

    // Watches the file of that name (matched as the file operations match
    // it) and the names of its folder from now on, in place of any earlier
    // watch. False when
    // the changes cannot all be told: no notices to be had, a folder that is
    // gone, or a file system where another machine may write (NFS, SMB,
    // FUSE and the like), which sends none.
    bool watch(const std::string& path);
    // Whether the file may have changed since the last call or since the
    // watch began; always true while no watch stands. Clears it.
    bool touched();
    // What the wait should wait on besides the terminal; -1 for nothing.
    int descriptor() const { return standing_ ? fd_ : -1; }
    // Reads the notices that wait, without waiting; after the wait found
    // the descriptor ready.
    void takeNotices();

  private:
    void drop();

    int fd_ = -1;
    int fileWd_ = -1;   // the file's contents and times
    int folderWd_ = -1; // names made, removed or moved in its folder
    bool standing_ = false;
    bool touched_ = false;
    bool unavailable_ = false; // no notices on this system; asked no more
    std::string refusedPath_;  // a name on a file system without notices
};

} // namespace qv::posix
