#pragma once
// Local time at instants other than now, and the zone's name: what the plan
// of the next runs and the exports ask of the system's calendar, apart from
// the clock that the waits of the screen read.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace qv::posix {

platform::ClockReading clockAfter(int64_t milliseconds);
// TZ (":Europe/Berlin", "Europe/Berlin", a path into the zone files) where it
// names a zone file, "UTC" where TZ is set and empty; otherwise the zone
// /etc/localtime links to, or /etc/timezone names. A rule such as
// "CET-1CEST" names no zone: empty.
std::string timeZoneName();

} // namespace qv::posix
