#include "platform/posix/interpreter.h"

#include "platform/posix/process.h"
#include "platform/posix/terminal.h"

namespace qv::posix {

std::string Interpreter::path() {
    const std::string comspec = environmentValue("COMSPEC");
    return comspec.empty() ? "/bin/sh" : comspec;
}

// Placeholder until the launcher's interpreter lands.
platform::RunResult Interpreter::run(const std::string&, platform::Video& video) {
    video.blank();
    return {false, 2, 0, 0};
}

} // namespace qv::posix
