#include "platform/posix/clock.h"

#include <ctime>

#include <sys/time.h>
#include <unistd.h>

#include "platform/posix/keyboard.h"
#include "platform/posix/terminal.h"

namespace qv::posix {

// Placeholder until the tick source lands.
platform::TimeOfDay Clock::timeOfDay() {
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return {static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
            static_cast<uint8_t>(local.tm_sec), static_cast<uint8_t>(now.tv_usec / 10000)};
}

platform::Date Clock::date() {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return {static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
            static_cast<uint8_t>(local.tm_mday)};
}

uint32_t Clock::tickCount() {
    const platform::TimeOfDay t = timeOfDay();
    const uint64_t ms = ((t.hours * 60u + t.minutes) * 60u + t.seconds) * 1000u + t.hundredths * 10u;
    return static_cast<uint32_t>(ms * 1193180u / 65536000u);
}

void Clock::waitMilliseconds(uint32_t milliseconds) {
    terminal_.present(video_);
    usleep(milliseconds * 1000);
}

void Clock::idle() {
    terminal_.present(video_);
    usleep(50000);
    if (vector_) {
        vector_();
    }
}

platform::KeyStroke Clock::waitKey() {
    platform::KeyStroke key;
    while (!keyboard_.poll(key)) {
        idle();
    }
    return key;
}

} // namespace qv::posix
