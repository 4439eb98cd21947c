#pragma once
// How a subsystem asks for the program to end. The main sequence provides
// it; the parts below it only ask.

#include <cstdint>
#include <string>

namespace qv {

class ProgramEnd {
  public:
    // The run-time error of memory that cannot be had.
    static constexpr uint16_t kNoMemory = 273;

    virtual ~ProgramEnd() = default;

    // Ends the process with the status, the timer hook released first.
    [[noreturn]] virtual void endProgram(uint16_t status) = 0;
    // The message on a new console line between two tones, then the end.
    [[noreturn]] virtual void fatalStop(const std::string& message) = 0;
    // The run-time error report with its number, then the end.
    [[noreturn]] virtual void runtimeError(uint16_t number) = 0;
};

} // namespace qv
