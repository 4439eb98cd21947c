#pragma once
// The optional append-only log book of time-stamped lines.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace qv {

struct Settings;

// The number in decimal, right-aligned in three characters.
std::string statusText3(uint16_t number);

class LogBook {
  public:
    LogBook(platform::Platform& platform, const Settings& settings);
    // One line with CR LF, on disk before it returns; failures are silent.
    void appendLogLine(const std::string& line);

  private:
    platform::Platform& platform_;
    const Settings& settings_;
};

} // namespace qv
