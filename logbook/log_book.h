#pragma once
// The optional append-only log book of time-stamped lines.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace qv {

struct Settings;

// The number in decimal, right-aligned in three characters.
std::string statusText3(uint16_t number);

// As for the script, the log book is told about, never refused, when the
// program runs as root and another user can change it or put another file
// in its place; its lines never go through that user's link.
bool logBookOpenToOthers(platform::Platform& platform, const Settings& settings);
// The check run's warning on standard error, with its line end.
std::string logBookOpenWarning(const Settings& settings);
// The running scheduler's line in the 41 cells of the status line.
std::string logBookOpenStatus(const Settings& settings);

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
