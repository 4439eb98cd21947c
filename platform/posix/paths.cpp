#include "platform/posix/files.h"

namespace qv::posix {

// Placeholder until the path mapping lands.
std::string mapDosPath(const std::string& dosPath) { return dosPath; }
bool findFile(const std::string&) { return false; }

} // namespace qv::posix
