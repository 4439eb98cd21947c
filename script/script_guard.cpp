#include "script/script_guard.h"

namespace qv {

bool scriptOpenToOthers(platform::Platform& platform, const std::string& scriptName) {
    return platform.runsAsAdministrator() && platform.writableByOthers(scriptName);
}

std::string scriptOpenWarning(const std::string& scriptName) {
    return "Warning: " + scriptName +
           " or its folder can be written by users other than root; its commands run as root.\n";
}

std::string scriptOpenStatus(const std::string& scriptName) {
    // 27 cells before a name of at most 12.
    return "Script writable by others: " + scriptName;
}

} // namespace qv
