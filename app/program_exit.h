#pragma once
// The single exit routine, the fatal stop and the run-time error report.

#include <cstdint>
#include <string>

#include "foundation/program_end.h"
#include "platform/platform.h"

namespace qv {

class TextScreen;
class LiveFields;

class ProgramExit final : public ProgramEnd {
  public:
    ProgramExit(platform::Platform& platform, TextScreen& screen, LiveFields& fields);

    // Releases the timer hook, then ends the process with the status.
    [[noreturn]] void endProgram(uint16_t status) override;
    // Two tones around the message on a new console line; status 1.
    [[noreturn]] void fatalStop(const std::string& message) override;
    // "ZDR Laufzeitfehler Nr.: " and six digits on the system's string output,
    // after the screen has been given back; status 1.
    [[noreturn]] void runtimeError(uint16_t number) override;

  private:
    platform::Platform& platform_;
    TextScreen& screen_;
    LiveFields& fields_;
};

} // namespace qv
