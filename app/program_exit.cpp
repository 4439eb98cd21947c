// Every way out: the exit routine, the fatal stop's message and the run-time
// error report, with the terminal given back first.
#include "app/program_exit.h"

#include <cstdio>
#include <cstdlib>

#include "screen/live_fields.h"
#include "screen/text_screen.h"

namespace qv {

ProgramExit::ProgramExit(platform::Platform& platform, TextScreen& screen, LiveFields& fields)
    : platform_(platform), screen_(screen), fields_(fields) {}

void ProgramExit::endProgram(uint16_t status) {
    // The timer must never call into a program that has ended.
    fields_.stopLiveFields();
    platform_.endProcess(status);
    std::abort(); // the platform never comes back from ending the process
}

void ProgramExit::fatalStop(const std::string& message) {
    platform_.tone(400, 20);
    screen_.consoleNewLine();
    screen_.consolePrint(-1, message);
    platform_.tone(200, 40);
    // On the line-mode stream the shell's prompt would follow the message on
    // its line; on the screen the cursor stays behind it.
    if (!screen_.directVideo()) {
        screen_.consoleNewLine();
    }
    endProgram(1); // a failure must not reach the calling shell as success
}

void ProgramExit::runtimeError(uint16_t number) {
    // The report must stay readable: the terminal is given back first.
    platform_.closeScreen();
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(number));
    // Plain line feeds: the terminal is back in its own modes, which turn
    // them into new lines, and a redirected stream gets no stray CRs.
    platform_.writeErrorStream(std::string("\nZDR Laufzeitfehler Nr.: ") + digits + "\n\n");
    endProgram(1);
}

} // namespace qv
