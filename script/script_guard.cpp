// Whether a script that others can change is run as root.
#include "script/script_guard.h"

namespace qv {

// Without administrator rights the answer is false and writableByOthers is not called.
bool scriptOpenToOthers(platform::Platform& platform, const std::string& scriptName) {
    return platform.runsAsAdministrator() && platform.writableByOthers(scriptName);
}

std::string scriptOpenWarning(const std::string& scriptName) {
    return "Warning: users other than root can change " + scriptName +
           " or its folder, and so what the scheduler runs as root.\n";
}

// A name of 12 makes 39 cells; a longer one is not cut here.
std::string scriptOpenStatus(const std::string& scriptName) {
    // 27 cells before a name of at most 12.
    return "Script writable by others: " + scriptName;
}

} // namespace qv
