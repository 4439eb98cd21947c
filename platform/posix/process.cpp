// The process on Linux: its command line, environment, speaker and end.
#include "platform/posix/process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qv::posix {

namespace {

constexpr unsigned long kTimerHertz = 1193180; // the PC timer's input clock

// The terminal the messages go to: standard error first, as they do.
int terminalDescriptor() {
    for (int fd : {2, 1, 0}) {
        if (::isatty(fd)) {
            return fd;
        }
    }
    return -1;
}

void sleepMilliseconds(uint16_t milliseconds) {
    timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

} // namespace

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

void speakerTone(uint16_t hertz, uint16_t milliseconds, const std::function<void()>& screenBell) {
    const int fd = terminalDescriptor();
    // KIOCSOUND drives the PC speaker's timer channel with the same divisor
    // the PC took; it fails on anything but a Linux console one may use.
    const bool speaker = fd >= 0 && hertz > 0 && ::ioctl(fd, KIOCSOUND, kTimerHertz / hertz) == 0;
    if (!speaker) {
        if (screenBell) {
            screenBell();
        } else if (fd >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(fd, "\a", 1);
        }
    }
    sleepMilliseconds(milliseconds);
    if (speaker) {
        ::ioctl(fd, KIOCSOUND, 0);
    }
}

void exitProcess(uint16_t status) {
    std::fflush(nullptr);
    // No static destructors: the platform has already given the terminal back.
    std::_Exit(status & 0xFF);
}

} // namespace qv::posix
