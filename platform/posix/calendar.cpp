// The system calendar asked about other instants than now: local time there
// and the zone's name, apart from the clock that tells the present.
#include "platform/posix/calendar.h"

#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace qv::posix {

namespace {

constexpr const char* kZoneFiles = "/usr/share/zoneinfo/";

// The part of a path behind ".../zoneinfo/", or empty.
std::string zoneOfPath(const std::string& path) {
    // The last marker counts and whatever precedes it is dropped, so a relative link target such
    // as "../usr/share/zoneinfo/Europe/Berlin" gives "Europe/Berlin" just as an absolute path
    // does.
    const std::string marker = "zoneinfo/";
    const std::size_t at = path.rfind(marker);
    return at == std::string::npos ? std::string() : path.substr(at + marker.size());
}

// The name is checked before it is joined to kZoneFiles: no "..", no leading slash. Only a regular
// file counts, so a bare region directory such as "Europe" is refused.
bool zoneFileExists(const std::string& name) {
    struct stat status {};
    return !name.empty() && name.find("..") == std::string::npos && name[0] != '/' &&
           ::stat((kZoneFiles + name).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

// The offset is added to the wall clock and to the monotonic count alike, so both halves of the
// reading describe the same instant. Local time is worked out after the addition, so a change of
// the zone's offset in between is included.
platform::ClockReading clockAfter(int64_t milliseconds) {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    timespec monotonic{};
    ::clock_gettime(CLOCK_MONOTONIC, &monotonic);
    const int64_t instantMs = int64_t{now.tv_sec} * 1000 + now.tv_usec / 1000 + milliseconds;
    // With instantMs 1700000012345 the second is 1700000012 and the remaining 345 ms give 34
    // hundredths.
    const auto second = static_cast<time_t>(instantMs / 1000);
    tm local{};
    ::localtime_r(&second, &local);
    platform::ClockReading reading;
    reading.date = {static_cast<uint16_t>(local.tm_year + 1900),
                    static_cast<uint8_t>(local.tm_mon + 1), static_cast<uint8_t>(local.tm_mday)};
    // A leap second reads as the second before it, as the clock's readings do.
    reading.time = {static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                    static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                    static_cast<uint8_t>(instantMs % 1000 / 10)};
    reading.monotonicMs =
        int64_t{monotonic.tv_sec} * 1000 + monotonic.tv_nsec / 1000000 + milliseconds;
    return reading;
}

std::string timeZoneName() {
    // Once TZ is set it decides alone: a value that names no zone file gives an empty result,
    // without trying the system's files.
    if (const char* tz = std::getenv("TZ"); tz != nullptr) {
        std::string name = tz;
        if (name.empty()) {
            return "UTC";
        }
        if (name[0] == ':') {
            name.erase(0, 1);
        }
        if (name[0] == '/') {
            name = zoneOfPath(name);
        }
        return zoneFileExists(name) ? name : std::string();
    }
    char target[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the length. It returns -1
    // where /etc/localtime is no link, and /etc/timezone is tried next.
    const ssize_t length = ::readlink("/etc/localtime", target, sizeof target - 1);
    if (length > 0) {
        const std::string name = zoneOfPath(std::string(target, static_cast<std::size_t>(length)));
        if (zoneFileExists(name)) {
            return name;
        }
    }
    std::ifstream file("/etc/timezone");
    std::string name;
    if (std::getline(file, name) && zoneFileExists(name)) {
        return name;
    }
    return std::string();
}

} // namespace qv::posix
