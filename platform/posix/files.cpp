#include "platform/posix/files.h"

namespace qv::posix {

// Placeholder until the file services land.
bool readFile(const std::string&, std::string&) { return false; }
bool appendToFile(const std::string&, const std::string&) { return false; }

} // namespace qv::posix
