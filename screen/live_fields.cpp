#include "screen/live_fields.h"
namespace qv {
LiveFields::LiveFields(platform::Platform& platform) : platform_(platform) {}
void LiveFields::setLiveFieldType(uint16_t, uint16_t) {}
void LiveFields::setLiveFieldPosition(uint16_t, uint16_t, uint16_t) {}
void LiveFields::setLiveFieldAttribute(uint16_t, uint16_t) {}
void LiveFields::setLiveFieldCounter(uint16_t, uint16_t) {}
uint16_t LiveFields::liveFieldEnabled(uint16_t) const { return 0; }
uint16_t LiveFields::liveFieldCounterNonZero(uint16_t) const { return 1; }
uint16_t LiveFields::startLiveField(uint16_t) { return 0; }
uint16_t LiveFields::stopLiveField(uint16_t, uint16_t) { return 0; }
uint16_t LiveFields::installTimerHook() { return 0; }
uint16_t LiveFields::removeTimerHook() { return 0; }
void LiveFields::liveFieldTick() {}
void LiveFields::startLiveFields(const Settings&, uint8_t, uint8_t) {}
void LiveFields::stopLiveFields() {}
} // namespace qv
