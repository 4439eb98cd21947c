#include "platform/posix/files.h"

#include <cstddef>
#include <string>
#include <vector>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace qv::posix {

namespace {

bool isSeparator(char c) {
    // "/" as well: it cannot be part of a Linux name, and paths that were
    // already mapped (or built by the system itself) must pass unchanged.
    return c == '\\' || c == '/';
}

std::vector<std::string> partsOf(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (!isSeparator(c)) {
            part += c;
        } else if (!part.empty()) {
            parts.push_back(part);
            part.clear();
        }
    }
    if (!part.empty()) {
        parts.push_back(part);
    }
    return parts;
}

bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// The entry of the directory that the part names: the exact one, else the
// first in byte order of those equal without regard to case, else the part
// as given (a file about to be created, or a directory that is missing).
std::string matchPart(const std::string& directory, const std::string& part) {
    if (part == "." || part == ".." || exists(directory + "/" + part)) {
        return part;
    }
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr) {
        return part;
    }
    std::string best;
    bool found = false;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (::strcasecmp(name.c_str(), part.c_str()) == 0 && (!found || name < best)) {
            best = name;
            found = true;
        }
    }
    ::closedir(listing);
    return found ? best : part;
}

} // namespace

std::string mapDosPath(const std::string& dosPath) {
    std::string path = dosPath;
    const bool hasDrive =
        path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (hasDrive) {
        path.erase(0, 2);
    }
    if (path.empty()) {
        return path;
    }
    const bool absolute = isSeparator(path[0]);
    std::string mapped = absolute ? "/" : "";
    std::string directory = absolute ? "/" : ".";
    for (const std::string& part : partsOf(path)) {
        const std::string name = matchPart(directory, part);
        if (!mapped.empty() && mapped.back() != '/') {
            mapped += '/';
        }
        mapped += name;
        directory = directory == "/" ? "/" + name : directory + "/" + name;
    }
    return mapped;
}

bool findFile(const std::string& dosPath) {
    const std::string path = mapDosPath(dosPath);
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Dot-files are the hidden files of this system; find-first skips those.
    if (name.empty() || name[0] == '.') {
        return false;
    }
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace qv::posix
