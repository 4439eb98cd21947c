// The fake watch: changes told by looking, at each ask.
#include "fake/fake_file_watch.h"

#include <sys/stat.h>

#include "platform/posix/files.h"

namespace qv::fake {

FakeFileWatch::Look FakeFileWatch::look(const std::string& path) {
    Look seen;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // A failed stat gives the default Look. Two such looks are equal, so a file that stays
        // missing is no change, while one that appears or vanishes is.
        return seen;
    }
    seen.exists = true;
    seen.device = status.st_dev;
    seen.inode = status.st_ino;
    seen.size = static_cast<uint64_t>(status.st_size);
    seen.modifiedNs = int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
    seen.changedNs = int64_t{status.st_ctim.tv_sec} * 1000000000 + status.st_ctim.tv_nsec;
    return seen;
}

bool FakeFileWatch::watch(const std::string& path) {
    path_ = posix::mapDosPath(path);
    folder_ = posix::folderOf(path_);
    folderLook_ = look(folder_);
    file_ = look(path_);
    // Only the folder must exist; a watch may begin before its file does.
    standing_ = folderLook_.exists;
    return standing_;
}

bool FakeFileWatch::touched() {
    if (!standing_) {
        return true;
    }
    const Look file = look(path_);
    const Look folder = look(folder_);
    const bool changed = !(file == file_) || !(folder == folderLook_);
    // Both looks become the new baseline, even when just one differs, so a change is told once.
    file_ = file;
    folderLook_ = folder;
    return changed;
}

} // namespace qv::fake
