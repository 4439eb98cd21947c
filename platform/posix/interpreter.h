#pragma once
// Runs one line through the command interpreter with the terminal handed over:
// the command in a process group of its own, which owns the terminal while it
// runs and is ended whole when it outlasts the limit.

#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace qv::posix {

class Terminal;

class Interpreter {
  public:
    explicit Interpreter(Terminal& terminal) : terminal_(terminal) {}
    // COMSPEC when set and not empty, else /bin/sh.
    std::string path();
    platform::RunResult run(const std::string& line, platform::Video& video);
    // The longest a command may run, in seconds; 0: no limit.
    void setLimit(uint32_t seconds) { limitSeconds_ = seconds; }
    // Put into the next run's environment only.
    void setNextEnvironment(std::vector<std::pair<std::string, std::string>> variables) {
        nextEnvironment_ = std::move(variables);
    }

  private:
    Terminal& terminal_;
    uint32_t limitSeconds_ = 0;
    std::vector<std::pair<std::string, std::string>> nextEnvironment_;
};

} // namespace qv::posix
