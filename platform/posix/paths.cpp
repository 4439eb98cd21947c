// DOS-form paths to Linux ones: the drive, the separators, names matched
// without regard to case; apart from the file operations that use them.
#include "platform/posix/files.h"

#include <cstddef>
#include <cwchar>
#include <cwctype>
#include <optional>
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

// The name's characters in the locale's encoding (UTF-8 in a UTF-8 locale),
// each in its small form; none when the name is not text of that encoding.
std::optional<std::wstring> foldedName(const std::string& name) {
    std::wstring folded;
    std::mbstate_t state{};
    std::size_t i = 0;
    while (i < name.size()) {
        wchar_t character = 0;
        const std::size_t length =
            std::mbrtowc(&character, name.data() + i, name.size() - i, &state);
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) ||
            length == 0) {
            return std::nullopt;
        }
        folded.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(character))));
        i += length;
    }
    return folded;
}

// Equal without regard to the case of any letter the locale knows; bytes
// that are no text of it compare without regard to ASCII case only.
bool sameWithoutCase(const std::string& name, const std::string& part,
                     const std::optional<std::wstring>& foldedPart) {
    if (foldedPart) {
        const std::optional<std::wstring> folded = foldedName(name);
        if (folded) {
            return *folded == *foldedPart;
        }
    }
    return ::strcasecmp(name.c_str(), part.c_str()) == 0;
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
    const std::optional<std::wstring> foldedPart = foldedName(part);
    std::string best;
    bool found = false;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (sameWithoutCase(name, part, foldedPart) && (!found || name < best)) {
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
