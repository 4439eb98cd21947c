#pragma once
// Runs one line through the command interpreter with the terminal handed over.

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
    // Put into the next run's environment only.
    void setNextEnvironment(std::vector<std::pair<std::string, std::string>> variables) {
        nextEnvironment_ = std::move(variables);
    }

  private:
    Terminal& terminal_;
    std::vector<std::pair<std::string, std::string>> nextEnvironment_;
};

} // namespace qv::posix
