#pragma once
// The process: command line, environment, speaker, end.

#include <cstdint>
#include <string>

namespace qv::posix {

// The arguments joined by single blanks.
std::string joinArguments(int argc, char** argv);
std::string environmentValue(const std::string& name);
// A tone on the console speaker where allowed, else the terminal bell; it
// lasts its duration either way.
void speakerTone(uint16_t hertz, uint16_t milliseconds);
[[noreturn]] void exitProcess(uint16_t status);

} // namespace qv::posix
