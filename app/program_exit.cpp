#include "app/program_exit.h"
#include <cstdlib>

#include "screen/live_fields.h"
namespace qv {
ProgramExit::ProgramExit(platform::Platform& platform, TextScreen& screen, LiveFields& fields)
    : platform_(platform), screen_(screen), fields_(fields) {}
void ProgramExit::endProgram(uint16_t status) {
    fields_.stopLiveFields();
    platform_.endProcess(status);
    std::abort(); // the platform never comes back from ending the process
}
void ProgramExit::fatalStop(const std::string&) { endProgram(0); }
void ProgramExit::runtimeError(uint16_t) { endProgram(1); }
} // namespace qv
