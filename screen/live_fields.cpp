// The live-field registry and the tick routine that repaints it.
#include "screen/live_fields.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/settings.h"
#include "screen/screen_geometry.h"

namespace qv {

namespace {

// Turns the platform's tick count into the time of day and paints up to five self-updating fields.
// Setters fill the slots, and a hook on the tick vector runs liveFieldTick after the routine that
// was there before. Each tick rebuilds the clock texts, but counters step and enabled slots are
// painted only when the seconds digit changes. The texts are shared buffers overwritten in place,
// so a counter's text has to be built just before it is painted. The hook must be on before a slot
// can be started or stopped.
constexpr uint8_t kMaxType = 7;
// Cells by type, without the am/pm suffix of types 1 and 3.
constexpr uint8_t kWidths[kMaxType + 1] = {5, 5, 8, 8, 5, 8, 8, 5};

constexpr uint8_t kClockType = 5;
constexpr uint8_t kCountdownType = 7;
constexpr uint8_t kElapsedType = 6;
static_assert(kWidths[kClockType] == geometry::kClockWidth &&
              kWidths[kCountdownType] == geometry::kCountdownWidth &&
              kWidths[kElapsedType] == geometry::kElapsedWidth);

// Two digits, a tens digit 0 shown as a blank: the hour of the clocks.
void putHour(std::string& text, uint32_t hour) {
    // Hour 9 gives " 9" and 17 gives "17". Both cells are written, so no old digit stays in the
    // buffer.
    text[0] = hour >= 10 ? static_cast<char>('0' + hour / 10) : ' ';
    text[1] = static_cast<char>('0' + hour % 10);
}

void putTwoDigits(std::string& text, std::size_t at, uint32_t value) {
    // The value must be below 100, or the first character would pass '9'.
    text[at] = static_cast<char>('0' + value / 10);
    text[at + 1] = static_cast<char>('0' + value % 10);
}

} // namespace

LiveFields::LiveFields(platform::Platform& platform) : platform_(platform) {}

void LiveFields::setLiveFieldType(uint16_t slot, uint16_t type) {
    // The bound on type keeps the later lookup in kWidths inside its eight entries. A bad slot or
    // type leaves the field as it was.
    if (slot < kSlots && type <= kMaxType) {
        fields_[slot].type = static_cast<uint8_t>(type);
    }
}

void LiveFields::setLiveFieldPosition(uint16_t slot, uint16_t row, uint16_t column) {
    if (slot < kSlots) {
        fields_[slot].row = static_cast<uint8_t>(row);
        fields_[slot].column = static_cast<uint8_t>(column);
    }
}

void LiveFields::setLiveFieldAttribute(uint16_t slot, uint16_t attribute) {
    if (slot < kSlots) {
        fields_[slot].attribute = static_cast<uint8_t>(attribute);
    }
}

void LiveFields::setLiveFieldCounter(uint16_t slot, uint32_t value) {
    if (slot < kSlots) {
        // The value is taken as it is. An elapsed field is cut to kLongestElapsed at its next
        // step, before it is painted.
        fields_[slot].counter = value;
    }
}

uint16_t LiveFields::liveFieldEnabled(uint16_t slot) const {
    return slot < kSlots && fields_[slot].enabled ? 1 : 0;
}

uint16_t LiveFields::liveFieldCounterNonZero(uint16_t slot) const {
    return slot < kSlots && fields_[slot].counter != 0 ? 1 : 0;
}

uint16_t LiveFields::startLiveField(uint16_t slot) {
    // A slot that already runs also answers 0, so 1 means that this call started it.
    if (!hooked_ || slot >= kSlots || fields_[slot].enabled) {
        return 0;
    }
    fields_[slot].enabled = true;
    return 1;
}

uint16_t LiveFields::stopLiveField(uint16_t slot, uint16_t clearCounter) {
    if (!hooked_ || slot >= kSlots || !fields_[slot].enabled) {
        return 0;
    }
    fields_[slot].enabled = false;
    // Only exactly 1 clears the counter. The cells already on the screen stay as last painted.
    if (clearCounter == 1) {
        fields_[slot].counter = 0;
    }
    return 1;
}

uint16_t LiveFields::installTimerHook() {
    // A second install would save our own routine as the previous one, and removal could then no
    // longer restore the original.
    if (hooked_) {
        return 0;
    }
    previous_ = platform_.tickVector();
    // Nothing counted while the hook was off (a command ran): the first
    // step after it is one second again.
    stepSeen_ = false;
    // The previous routine first, as the interrupt chain would run it.
    platform_.setTickVector([this, previous = previous_] {
        if (previous) {
            previous();
        }
        liveFieldTick();
    });
    hooked_ = true;
    return 1;
}

uint16_t LiveFields::removeTimerHook() {
    if (!hooked_) {
        return 0;
    }
    // This overwrites whatever is on the vector now, so routines hooked later must come off first.
    // The hook holds a pointer to this object, which must therefore live until here. Slots stay
    // enabled and resume when the hook returns.
    platform_.setTickVector(previous_);
    hooked_ = false;
    return 1;
}

void LiveFields::liveFieldTick() {
    const uint32_t ticks = platform_.tickCount();
    // floor(T * 65,536 / 1,193,180) in steps that stay within 32 bits:
    // 1,193,180 = 59,659 * 20.
    const uint32_t q = ticks / 59659;
    const uint32_t r = ticks % 59659;
    // As r is at most 59,658, r * 65536 stays below 2^32. For 65,544 ticks, q is 1, r is 5,885 and
    // x is 65,536 + 6,464 = 72,000, giving 3,600 seconds or 1:00:00.
    const uint32_t x = q * 65536 + r * 65536 / 59659;
    const uint32_t seconds = x / 20;

    const uint32_t hours = seconds / 3600;
    const uint32_t minutes = seconds % 3600 / 60;
    const uint32_t secs = seconds % 60;

    suffix_[0] = 'a';
    uint32_t hour12 = hours;
    if (hours >= 12) {
        hour12 = hours - 12;
        suffix_[0] = 'p';
    }
    suffix_[1] = 'm';
    putHour(twelveHour_, hour12);
    putHour(twentyFourHour_, hours);
    for (std::string* text : {&twelveHour_, &twentyFourHour_}) {
        (*text)[2] = ':';
        putTwoDigits(*text, 3, minutes);
        (*text)[5] = ':';
        putTwoDigits(*text, 6, secs);
    }

    const char unitsDigit = static_cast<char>('0' + secs % 10);
    // Several ticks fall within one second, and only the first to show a new digit goes on. The
    // initial 0xFF is no digit, so the first tick always passes.
    if (unitsDigit == lastSecondsDigit_) {
        return;
    }
    lastSecondsDigit_ = unitsDigit;

    const uint32_t passed = secondsSinceLastStep(seconds);
    // Counters step by type, whether or not the slot is enabled, so a stopped field keeps counting
    // unseen.
    for (LiveField& field : fields_) {
        if (field.type == kElapsedType) {
            field.counter = std::min(field.counter + passed, kLongestElapsed);
        } else if (field.type == kCountdownType) {
            // Comparing first avoids an unsigned wrap: 3 left with 5 passed gives 0.
            field.counter = field.counter > passed ? field.counter - passed : 0;
        }
    }

    platform::Video& video = platform_.video();
    // Painting moves the cursor, so its place is kept here and put back at the end.
    const int keptRow = video.cursorRow();
    const int keptColumn = video.cursorColumn();
    for (const LiveField& field : fields_) {
        if (!field.enabled) {
            continue;
        }
        const std::string* source = &twentyFourHour_;
        switch (field.type) {
        case 0:
        case 1:
        case 2:
        case 3:
            source = &twelveHour_;
            break;
        case 4:
        case 5:
            source = &twentyFourHour_;
            break;
        case kElapsedType:
            buildElapsedText(field.counter);
            source = &counterText_;
            break;
        case kCountdownType:
            buildNumberText(field.counter);
            source = &counterText_;
            break;
        default:
            break;
        }
        // A width of 5 cuts the seconds off a clock text: "10:42:07" shows as "10:42".
        const uint8_t width = kWidths[field.type];
        int column = field.column;
        for (uint8_t i = 0; i < width; ++i, ++column) {
            video.setCursor(field.row, column);
            video.writeCharAttr(static_cast<uint8_t>((*source)[i]), field.attribute);
        }
        // The column has run on past the text, so the suffix follows it directly.
        if (field.type == 1 || field.type == 3) {
            for (char letter : suffix_) {
                video.setCursor(field.row, column++);
                video.writeCharAttr(static_cast<uint8_t>(letter), field.attribute);
            }
        }
    }
    video.setCursor(keptRow, keptColumn);
}

uint32_t LiveFields::secondsSinceLastStep(uint32_t secondOfDay) {
    // A stopped process or a slow poll sees the seconds digit change once
    // for many seconds: the seconds of the day that passed count, as long as
    // the monotonic clock agrees with them; where it does not, the time of
    // day was stepped (which also changes the digit), and the monotonic
    // clock's whole seconds count instead.
    const int64_t now = platform_.readClock().monotonicMs;
    int64_t passed = 1;
    if (stepSeen_) {
        constexpr int64_t kDay = 24 * 3600;
        // The double remainder carries over midnight: from second 86,398 to second 3 gives 5, not
        // a negative number.
        const int64_t wall =
            ((static_cast<int64_t>(secondOfDay) - lastStepSecond_) % kDay + kDay) % kDay;
        const int64_t real = now - lastStepMs_;
        // With wall 10 and real 10,400 ms the two agree and 10 counts. If the clock is set an hour
        // ahead, wall 3,601 against 1,000 ms gives 1.
        passed = std::abs(wall * 1000 - real) < 1500 ? wall : (real + 500) / 1000;
        passed = std::clamp<int64_t>(passed, 1, kLongestElapsed);
    }
    lastStepMs_ = now;
    lastStepSecond_ = secondOfDay;
    stepSeen_ = true;
    return static_cast<uint32_t>(passed);
}

void LiveFields::buildElapsedText(uint32_t counter) {
    // A counter of 3,725 becomes " 1:02:05".
    putHour(counterText_, counter / 3600u);
    counterText_[2] = ':';
    putTwoDigits(counterText_, 3, counter % 3600u / 60u);
    counterText_[5] = ':';
    putTwoDigits(counterText_, 6, counter % 60u);
}

void LiveFields::buildNumberText(uint32_t counter) {
    uint32_t value = counter;
    // Digits are filled from the right: 305 becomes "  305". Only five cells are written, which
    // matches the width of this type.
    for (int i = 4; i >= 0; --i) {
        // The units digit always shows; leading zeros are blanks.
        counterText_[static_cast<std::size_t>(i)] =
            (value != 0 || i == 4) ? static_cast<char>('0' + value % 10) : ' ';
        value /= 10;
    }
}

void LiveFields::startLiveFields(const Settings& settings, uint8_t panelAttr, uint8_t barAttr) {
    // The hook goes first, because startLiveField refuses while it is off.
    installTimerHook();
    setLiveFieldType(kClockSlot, kClockType);
    setLiveFieldPosition(kClockSlot, geometry::kClockRow, geometry::kValueColumn);
    setLiveFieldAttribute(kClockSlot, panelAttr);
    startLiveField(kClockSlot);
    if (settings.saverOn != 0) {
        setLiveFieldType(kCountdownSlot, kCountdownType);
        setLiveFieldPosition(kCountdownSlot, geometry::kCountdownRow, geometry::kValueColumn);
        setLiveFieldCounter(kCountdownSlot, settings.saverSeconds);
        setLiveFieldAttribute(kCountdownSlot, panelAttr);
        startLiveField(kCountdownSlot);
    }
    // The counter is not set here, so the elapsed time carries on over a stop and a new start.
    setLiveFieldType(kElapsedSlot, kElapsedType);
    setLiveFieldPosition(kElapsedSlot, geometry::kElapsedRow, geometry::kElapsedColumn);
    setLiveFieldAttribute(kElapsedSlot, barAttr);
    startLiveField(kElapsedSlot);
}

void LiveFields::stopLiveFields() {
    removeTimerHook();
}

} // namespace qv
