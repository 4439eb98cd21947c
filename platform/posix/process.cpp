#include "platform/posix/process.h"

#include <cstdlib>

#include <unistd.h>

namespace qv::posix {

// Placeholder until the process services land.
std::string joinArguments(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    return line;
}

std::string environmentValue(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
}

void speakerTone(uint16_t, uint16_t milliseconds) { usleep(milliseconds * 1000u); }

void exitProcess(uint16_t status) { std::_Exit(status & 0xFF); }

} // namespace qv::posix
