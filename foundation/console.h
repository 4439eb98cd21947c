#pragma once
// The console a subsystem writes its messages on: the line-mode stream
// before the screen exists, the screen's console afterwards.

#include <string>

namespace qv {

class Console {
  public:
    virtual ~Console() = default;

    // width -1: unchanged; 0: nothing; else cut or blank-padded to the width.
    virtual void consolePrint(int width, const std::string& text) = 0;
    virtual void consoleNewLine() = 0;
};

} // namespace qv
