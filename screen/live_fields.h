#pragma once
// Five timer-driven screen fields: clocks and counters that repaint
// themselves once a second from the timer tick.

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace qv {

struct Settings;

// The slots of the scheduler's fields.
enum LiveSlot : uint16_t {
    kClockSlot = 0,
    kCountdownSlot = 1,
    kElapsedSlot = 2,
};

struct LiveField {
    uint8_t type = 5;
    uint8_t row = 0;
    uint8_t column = 70;
    uint8_t attribute = 0x0F;
    // An elapsed time counts on to 99:59:59 and stays there: runs of months
    // would wrap a 16-bit count after 18:12:15.
    uint32_t counter = 0;
    bool enabled = false;
};

class LiveFields {
  public:
    static constexpr uint16_t kSlots = 5;
    static constexpr uint32_t kLongestElapsed = (99 * 60 + 59) * 60 + 59;

    explicit LiveFields(platform::Platform& platform);

    void setLiveFieldType(uint16_t slot, uint16_t type);
    void setLiveFieldPosition(uint16_t slot, uint16_t row, uint16_t column);
    void setLiveFieldAttribute(uint16_t slot, uint16_t attribute);
    void setLiveFieldCounter(uint16_t slot, uint32_t value);
    uint16_t liveFieldEnabled(uint16_t slot) const;
    uint16_t liveFieldCounterNonZero(uint16_t slot) const;
    uint16_t startLiveField(uint16_t slot);
    uint16_t stopLiveField(uint16_t slot, uint16_t clearCounter);
    uint16_t installTimerHook();
    uint16_t removeTimerHook();
    bool hookInstalled() const { return hooked_; }

    // The routine on the timer vector.
    void liveFieldTick();

    // The scheduler's fields: clock, saver countdown, elapsed time.
    void startLiveFields(const Settings& settings, uint8_t panelAttr, uint8_t barAttr);
    void stopLiveFields();

    // For tests and the screen saver.
    const LiveField& field(uint16_t slot) const { return fields_[slot]; }
    const std::string& twelveHourText() const { return twelveHour_; }
    const std::string& twentyFourHourText() const { return twentyFourHour_; }
    const std::string& suffixText() const { return suffix_; }

  private:
    // How many seconds a per-second step stands for; at least one.
    uint32_t secondsSinceLastStep(uint32_t secondOfDay);
    void buildElapsedText(uint32_t counter);
    void buildNumberText(uint32_t counter);

    platform::Platform& platform_;
    std::array<LiveField, kSlots> fields_{};
    bool hooked_ = false;
    platform::TickRoutine previous_;
    char lastSecondsDigit_ = static_cast<char>(0xFF);
    bool stepSeen_ = false;      // a per-second step since the hook went on
    int64_t lastStepMs_ = 0;     // its time on the monotonic clock
    int64_t lastStepSecond_ = 0; // and its second of the day
    std::string twelveHour_ = "  :  :  ";
    std::string twentyFourHour_ = "  :  :  ";
    std::string suffix_ = " m";
    std::string counterText_ = "        ";
};

} // namespace qv
