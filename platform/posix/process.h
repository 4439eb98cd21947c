#pragma once
// The process: command line, environment, speaker, end.

#include <cstdint>
#include <functional>
#include <string>

namespace qv::posix {

// The arguments joined by single blanks.
std::string joinArguments(int argc, char** argv);
std::string environmentValue(const std::string& name);
// A tone on the console speaker where the terminal is a Linux console that
// allows it, else a bell: screenBell while the screen is open, else BEL on
// the terminal stream. It lasts its duration either way.
void speakerTone(uint16_t hertz, uint16_t milliseconds, const std::function<void()>& screenBell);
[[noreturn]] void exitProcess(uint16_t status);

} // namespace qv::posix
