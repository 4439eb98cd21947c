// The state folder and the names in it, apart from the files' contents:
// the journal and the lock only ask where.
#include "platform/posix/state_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "platform/posix/files.h"

namespace qv::posix {

namespace {

// Makes each missing folder of the path; the last with mode 0700, those on
// the way as mkdir -p would.
bool makeFolders(const std::string& path, std::string& reason) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        const bool last = slash == std::string::npos;
        if (::mkdir(part.c_str(), last ? 0700 : 0755) != 0 && errno != EEXIST) {
            reason = part + ": " + std::strerror(errno);
            return false;
        }
        if (last) {
            break;
        }
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        reason = path + ": not a folder";
        return false;
    }
    return true;
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

std::string stateFolder(const EnvironmentLookup& environment, std::string& reason) {
    std::string folder = environment("STATE_DIRECTORY");
    // systemd lists several folders with ':' when the unit names several.
    folder = folder.substr(0, folder.find(':'));
    if (folder.empty()) {
        const std::string xdg = environment("XDG_STATE_HOME");
        // The base directory rules: a relative value is to be ignored.
        if (!xdg.empty() && xdg[0] == '/') {
            folder = withoutTrailingSlashes(xdg) + "/qvtakt";
        } else {
            const std::string home = environment("HOME");
            if (home.empty() || home[0] != '/') {
                reason = "HOME not set";
                return {};
            }
            folder = withoutTrailingSlashes(home) + "/.local/state/qvtakt";
        }
    }
    folder = withoutTrailingSlashes(folder);
    return makeFolders(folder, reason) ? folder : std::string();
}

std::string stateFileName(const std::string& dosPath, const std::string& suffix) {
    const std::string path = mapDosPath(dosPath);
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char buffer[PATH_MAX];
    std::string full;
    if (::realpath(path.c_str(), buffer) != nullptr) {
        full = buffer;
    } else if (::realpath(folderOf(path).c_str(), buffer) != nullptr && !name.empty()) {
        // Not there (yet): its folder stands for it.
        full = std::string(buffer) + (std::strcmp(buffer, "/") == 0 ? "" : "/") + name;
    } else {
        return {};
    }
    for (char& c : full) {
        if (c == '/') {
            c = '%';
        }
    }
    return full + suffix;
}

std::string stateFile(const std::string& dosPath, const std::string& suffix,
                      const EnvironmentLookup& environment, std::string& reason) {
    const std::string name = stateFileName(dosPath, suffix);
    if (name.empty()) {
        reason = dosPath + ": " + std::strerror(errno);
        return {};
    }
    const std::string folder = stateFolder(environment, reason);
    return folder.empty() ? std::string() : folder + "/" + name;
}

} // namespace qv::posix
