#pragma once
// What a script says for all its tasks rather than for one: the command run
// after a failed run, and the longest any command may run. They travel with
// the task list, so that a script read again brings its own.

#include <cstdint>
#include <string>

namespace qv {

struct ScriptDirectives {
    // ONFAIL,command: in code page 437 as shown, and as written (what runs
    // and is logged); both empty when the script has none.
    std::string onFail;
    std::string onFailWritten;
    uint32_t onFailLine = 0; // its line, from 1; 0 when none
    // LIMIT,time: the longest a command may run, in seconds; 0: no limit.
    uint32_t limitSeconds = 0;
    uint32_t limitLine = 0; // its line, from 1; 0 when none
};

} // namespace qv
