#pragma once
// Files reached through DOS-form paths.

#include <string>

#include "platform/platform.h"

namespace qv::posix {

// A drive prefix is dropped, "\" separates directories, and each part is
// matched to an existing entry exactly or else without regard to case (the
// first in byte order); a part that does not exist keeps its letters.
std::string mapDosPath(const std::string& dosPath);
// Whether an ordinary file (not hidden, not a directory) of that name exists.
bool findFile(const std::string& dosPath);
// Looked at without opening it, so that a FIFO in its place never blocks;
// anything but an ordinary file counts as none.
bool fileIdentity(const std::string& dosPath, platform::FileIdentity& identity);
bool readFile(const std::string& dosPath, std::string& bytes);
bool appendToFile(const std::string& dosPath, const std::string& bytes);

} // namespace qv::posix
