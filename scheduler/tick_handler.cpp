#include "scheduler/tick_handler.h"

#include <string_view>

#include "foundation/scheduler_words.h"
#include "foundation/settings.h"
#include "foundation/text.h"
#include "foundation/time_text.h"
#include "logbook/log_book.h"
#include "scheduler/task_runner.h"
#include "screen/live_fields.h"
#include "screen/pick_list.h"
#include "screen/screen_layout.h"
#include "screen/screen_saver.h"
#include "script/task_list.h"

namespace qv {

namespace {

using pickAnswer::kEndList;
using pickAnswer::kGoOn;
using pickAnswer::kIgnoreKey;

// Only hours and minutes take part in the scheduler's comparisons.
std::string minuteOf(const std::string& time) {
    return time.substr(0, 5);
}

// A minute of the day as the time text HH:MM:00 that findDueTask takes.
std::string minuteText(int32_t minute) {
    std::string text;
    appendTwoDigits(text, static_cast<uint32_t>(minute / 60));
    text += ':';
    appendTwoDigits(text, static_cast<uint32_t>(minute % 60));
    text += ":00";
    return text;
}

} // namespace

TickHandler::TickHandler(platform::Platform& platform, const Settings& settings,
                         SchedulerWords& words, const TaskList& tasks, LiveFields& fields,
                         ScreenSaver& saver, PickList& pickList, TaskRunner& runner)
    : platform_(platform), settings_(settings), words_(words), tasks_(tasks), fields_(fields),
      saver_(saver), pickList_(pickList), runner_(runner) {}

uint16_t TickHandler::operator()(uint16_t, uint16_t, uint16_t) {
    const uint16_t key = pickList_.getPendingKey();
    if (key == keys::kEsc) {
        return kEndList;
    }
    if (key == keys::kAltX || key == keys::kAltF4) {
        pickList_.setPendingKey(keys::kEsc);
        return kEndList;
    }
    if (!isBlank(settings_.logoffTime)) {
        const std::string now = currentTimeText(platform_);
        if (compareTexts(minuteOf(settings_.logoffTime), minuteOf(now), 1) <= 0) {
            pickList_.setPendingKey(keys::kEsc);
            return kEndList;
        }
    }

    if (settings_.saverOn != 0) {
        if (fields_.liveFieldCounterNonZero(kCountdownSlot) == 0 && words_.saverActive == 0) {
            words_.saverActive = 1;
            saver_.toggleScreenSaver();
        } else if (pickList_.getPendingKey() != 0) {
            fields_.setLiveFieldCounter(kCountdownSlot,
                                        countdownAfterActivity(settings_.saverSeconds));
            pickList_.setPendingKey(0);
            if (words_.saverActive == 1) {
                words_.saverActive = 0;
                saver_.toggleScreenSaver();
                return kIgnoreKey; // the key only woke the screen
            }
        }
    }

    const platform::ClockReading now = platform_.readClock();
    const int32_t minute = words_.servedMinute.due(
        now, [this](int32_t m) { return findDueTask(minuteText(m)) != -1; });
    if (minute == ServedMinutes::kNoMinute) {
        expectNextMinute(now);
        return kGoOn;
    }
    const int32_t due = findDueTask(minuteText(minute));
    const std::string& entry = tasks_.entryRef(static_cast<uint16_t>(due));
    if (runner_.runCommand(tasks_.writtenCommand(static_cast<uint16_t>(due)),
                           TaskList::commandOf(entry)) == 0) {
        // A LOGOFF the clock reaches ends the scheduler as one chosen by hand.
        pickList_.setPendingKey(keys::kEsc);
        return kEndList;
    }
    words_.servedMinute.markServed();
    expectedFor_ = -1; // the clock may be back in a minute it told of before
    return kGoOn;
}

void TickHandler::expectNextMinute(const platform::ClockReading& now) {
    const int32_t minute = now.time.hours * 60 + now.time.minutes;
    if (minute == expectedFor_) {
        return;
    }
    expectedFor_ = minute;
    const int32_t next = (minute + 1) % 1440;
    // Midnight's minute belongs to a day whose minutes are all still to serve.
    const bool due = findDueTask(minuteText(next)) != -1 &&
                     (next == 0 || !words_.servedMinute.servedToday(next));
    platform_.expectCommandAt(due ? next : -1);
}

int32_t TickHandler::findDueTask(const std::string& now) const {
    const std::string_view minute = std::string_view(now).substr(0, 5);
    const uint16_t count = tasks_.count();
    if (tasks_.orderedByMinute() && plainText(minute)) {
        // The list's minutes never decrease and compare in the ordinary order
        // there: the first entry not before now is the one the walk finds.
        const uint32_t first = tasks_.firstOfMinute(minute);
        return first == 0 ? -1 : static_cast<int32_t>(first);
    }
    const std::string nowMinute = minuteOf(now);
    for (uint32_t i = 1; i <= count; ++i) {
        const int16_t order =
            compareTexts(minuteOf(tasks_.entryRef(static_cast<uint16_t>(i))), nowMinute, 1);
        if (order == 0) {
            return static_cast<int32_t>(i);
        }
        if (order > 0) {
            return -1; // sorted by time: no later entry can match
        }
    }
    return -1;
}

} // namespace qv
