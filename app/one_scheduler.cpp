// The lock of a script's scheduler taken at the start, and the words for the
// one turned away.
#include "app/one_scheduler.h"

#include "foundation/program_end.h"
#include "foundation/settings.h"

namespace qv {

std::string alreadyRunMessage(const std::string& shownScriptName, uint32_t holder) {
    const std::string who = holder != 0 ? "process " + std::to_string(holder) : "another process";
    return shownScriptName + " is already run by " + who + ".\n";
}

std::string claimScript(platform::Platform& platform, const Settings& settings, ProgramEnd& end) {
    const platform::ScriptLock lock = platform.lockScript(settings.scriptName);
    switch (lock.state) {
    case platform::ScriptLock::State::Taken:
        return {};
    case platform::ScriptLock::State::Held:
        // Plain standard error, as the options' messages before the screen:
        // the first scheduler's screen on this terminal stays as it is.
        platform.writeErrorStream(alreadyRunMessage(settings.shownScriptName, lock.holder));
        end.endProgram(1);
    case platform::ScriptLock::State::Unavailable:
        break;
    }
    // A scheduler must not refuse to start for want of a folder (HOME unset
    // on a console, a read-only state folder): it runs unguarded and says so.
    return "Lock: " + lock.reason;
}

} // namespace qv
