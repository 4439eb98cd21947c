// The run journal's system calls: appending, renaming aside, the UTC offset.
#include "platform/posix/journal_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/files.h"

namespace qv::posix {

bool appendToJournal(const std::string& path, const std::string& bytes, uint64_t& size,
                     std::string& reason) {
    // The journal lies in a folder of its own (0700): a link there was put
    // by someone who should not have, and is not followed.
    const int fd = ::open(
        path.c_str(),
        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    int error = 0;
    bool done = writeWholeLine(fd, bytes, error);
    if (!done) {
        reason = std::strerror(error);
    }
    // The data alone: a crash or a power cut after a run keeps its line.
    if (done && ::fdatasync(fd) != 0 && errno != EINVAL) {
        reason = std::strerror(errno);
        done = false;
    }
    struct stat status {};
    size = ::fstat(fd, &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
    if (::close(fd) != 0 && done) {
        reason = std::strerror(errno);
        done = false;
    }
    return done;
}

bool renameFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

int32_t utcOffsetSeconds(const platform::Date& date, const platform::TimeOfDay& time) {
    std::tm local{};
    local.tm_year = date.year - 1900;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = time.hours;
    local.tm_min = time.minutes;
    local.tm_sec = time.seconds;
    local.tm_isdst = -1;
    if (std::mktime(&local) == static_cast<std::time_t>(-1)) {
        return 0;
    }
    return static_cast<int32_t>(local.tm_gmtoff);
}

} // namespace qv::posix
