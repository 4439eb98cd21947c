#pragma once
// Runs one line through the command interpreter with the terminal handed over.

#include <string>

#include "platform/platform.h"

namespace qv::posix {

class Terminal;

class Interpreter {
  public:
    explicit Interpreter(Terminal& terminal) : terminal_(terminal) {}
    // COMSPEC when set and not empty, else /bin/sh.
    std::string path();
    platform::RunResult run(const std::string& line, platform::Video& video);

  private:
    Terminal& terminal_;
};

} // namespace qv::posix
