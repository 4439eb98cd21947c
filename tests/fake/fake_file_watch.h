#pragma once
// The script's watch for unit tests: a change is what the file system shows
// when asked (the file's and its folder's identity and times), so that tests
// do not depend on the kernel's notices, which some file systems never send.

#include <cstdint>
#include <string>

namespace qv::fake {

class FakeFileWatch {
  public:
    // Watches the file of that name (matched as the file operations match
    // it) and the names of its folder, in place of any earlier watch. False
    // where the folder is gone.
    bool watch(const std::string& path);
    // Whether the file or its folder changed since the last call or since
    // the watch began; always true while no watch stands. Clears it.
    bool touched();

  private:
    struct Look {
        bool exists = false;
        uint64_t device = 0, inode = 0, size = 0;
        int64_t modifiedNs = 0, changedNs = 0;
        bool operator==(const Look&) const = default;
    };
    static Look look(const std::string& path);

    bool standing_ = false;
    std::string path_;
    std::string folder_;
    Look file_;
    Look folderLook_;
};

} // namespace qv::fake
