// The per-poll callback: the end, the saver, the due task, and the look
// ahead at the next run once a minute.
#include "scheduler/tick_handler.h"

#include <string_view>

#include "foundation/settings.h"
#include "foundation/text.h"
#include "foundation/time_text.h"
#include "logbook/log_book.h"
#include "scheduler/due_rule.h"
#include "scheduler/served_minutes.h"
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

} // namespace

int32_t NextRun::minuteOfDay() const {
    return ServedMinutes::minuteOfDay(minute);
}

TickHandler::TickHandler(platform::Platform& platform, const Settings& settings,
                         SaverWord& saverWord, ServedMinutes& served, const TaskList& tasks,
                         LiveFields& fields, ScreenSaver& saver, PickList& pickList,
                         TaskRunner& runner, ScreenLayout& layout)
    : platform_(platform), settings_(settings), saverWord_(saverWord), served_(served),
      tasks_(tasks), fields_(fields), saver_(saver), pickList_(pickList), runner_(runner),
      layout_(layout) {}

bool TickHandler::logoffReached(const std::string& minute) const {
    return qv::logoffReached(settings_, minute);
}

uint16_t TickHandler::operator()(uint16_t, uint16_t, uint16_t) {
    const uint16_t key = pickList_.getPendingKey();
    if (key == keys::kEsc) {
        return kEndList;
    }
    if (key == keys::kAltX || key == keys::kAltF4) {
        pickList_.setPendingKey(keys::kEsc);
        return kEndList;
    }
    // The time's text is made only where there is a logoff time to meet.
    if (!isBlank(settings_.logoffTime) && logoffReached(currentTimeText(platform_))) {
        pickList_.setPendingKey(keys::kEsc);
        return kEndList;
    }

    // A key read in the poll that blanks the screen is not acted on: the bar
    // it would move is no longer seen. It stays pending and wakes the screen
    // on the next poll, so that the bar and Enter always agree.
    bool keyOnlyWakes = false;
    if (settings_.saverOn != 0) {
        if (fields_.liveFieldCounterNonZero(kCountdownSlot) == 0 && saverWord_.saverActive == 0) {
            saverWord_.saverActive = 1;
            saver_.toggleScreenSaver();
            keyOnlyWakes = pickList_.getPendingKey() != 0;
        } else if (pickList_.getPendingKey() != 0) {
            fields_.setLiveFieldCounter(kCountdownSlot,
                                        countdownAfterActivity(settings_.saverSeconds));
            pickList_.setPendingKey(0);
            if (saverWord_.saverActive == 1) {
                saverWord_.saverActive = 0;
                saver_.toggleScreenSaver();
                return kIgnoreKey; // the key only woke the screen
            }
        }
    }
    const uint16_t answer = keyOnlyWakes ? kIgnoreKey : kGoOn;

    const auto hasTask = [this](int64_t m) { return firstTaskOfMinute(tasks_, m) != -1; };
    // The tasks of minutes a clock step skipped run back to back, then the
    // minute reached: each starts as soon as the one before it ends.
    for (bool first = true;; first = false) {
        if (!first && !isBlank(settings_.logoffTime) && logoffReached(currentTimeText(platform_))) {
            pickList_.setPendingKey(keys::kEsc);
            return kEndList;
        }
        const platform::ClockReading now = platform_.readClock();
        served_.takeMissed(now, hasTask, [this](int64_t m) { recordMissed(m); });
        const int32_t minute = served_.due(now, hasTask);
        if (minute == ServedMinutes::kNoMinute) {
            lookAhead(now);
            return answer;
        }
        const bool caughtUp = served_.dueCaughtUp();
        const int32_t due = firstTaskOfMinute(tasks_, served_.lastDue());
        const std::string_view entry = tasks_.entryRef(static_cast<uint16_t>(due));
        if (runner_.runCommand(tasks_.writtenCommand(static_cast<uint16_t>(due)),
                               std::string(TaskList::commandOf(entry)),
                               caughtUp ? RunKind::Caught : RunKind::Clock) == 0) {
            // A LOGOFF the clock reaches ends the scheduler as one chosen by hand.
            pickList_.setPendingKey(keys::kEsc);
            return kEndList;
        }
        served_.markServed();
        expectedFor_ = -1; // the clock may be back in a minute it looked ahead in before
        if (!caughtUp) {
            lookAhead(platform_.readClock());
            return answer;
        }
    }
}

void TickHandler::recordMissed(int64_t minute) {
    const platform::ClockReading at = ServedMinutes::readingOf(minute);
    const int32_t task = firstTaskOfMinute(tasks_, minute);
    if (task == -1) {
        return;
    }
    const std::string_view entry = tasks_.entryRef(static_cast<uint16_t>(task));
    runner_.recordMissed(at.date, at.time, tasks_.writtenCommand(static_cast<uint16_t>(task)),
                         std::string(TaskList::commandOf(entry)));
}

void TickHandler::accountSince(int64_t since, const platform::ClockReading& now) {
    ServedMinutes::missedSince(
        since, now, [this](int64_t m) { return firstTaskOfMinute(tasks_, m) != -1; },
        [this](int64_t m) { recordMissed(m); });
}

NextRun TickHandler::nextRun(const platform::ClockReading& now) {
    NextRun run;
    if (tasks_.count() == 0) {
        return run;
    }
    const int64_t minute =
        served_.next(now, [this](int64_t m) { return firstTaskOfMinute(tasks_, m) != -1; });
    if (minute == ServedMinutes::kNoRun) {
        return run;
    }
    const int32_t task = firstTaskOfMinute(tasks_, minute);
    if (isLogoffCommand(tasks_.writtenCommand(static_cast<uint16_t>(task)))) {
        return run; // the scheduler ends there
    }
    if (!isBlank(settings_.logoffTime) &&
        (ServedMinutes::dayOf(minute) != ServedMinutes::dayNumber(now.date) ||
         logoffReached(minuteText(ServedMinutes::minuteOfDay(minute))))) {
        return run; // the logoff time comes first, on this day
    }
    run.minute = minute;
    run.task = task;
    return run;
}

void TickHandler::lookAhead(const platform::ClockReading& now) {
    const int64_t minute = ServedMinutes::minuteCount(now);
    if (minute != expectedFor_ || tasks_.generation() != listSeen_) {
        expectedFor_ = minute;
        listSeen_ = tasks_.generation();
        const NextRun next = nextRun(now);
        platform_.expectCommandAt(next.found() && next.minute == minute + 1 ? next.minuteOfDay()
                                                                            : -1);
        bannerWanted_.clear();
        if (next.found()) {
            const std::string_view entry = tasks_.entryRef(static_cast<uint16_t>(next.task));
            bannerWanted_ = minuteText(next.minuteOfDay()).substr(0, 5);
            bannerWanted_ += ' ';
            bannerWanted_ += TaskList::commandOf(entry);
        }
    }
    // Nothing is drawn on the saver's blank screen; it shows when it wakes.
    if (saverWord_.saverActive != 0) {
        return;
    }
    if (bannerWanted_ != bannerShown_) {
        layout_.drawBanner(bannerWanted_);
        bannerShown_ = bannerWanted_;
    }
    if (now.date.day != dateShown_.day || now.date.month != dateShown_.month ||
        now.date.year != dateShown_.year) {
        layout_.drawDate(now.date);
        dateShown_ = now.date;
    }
}

int32_t TickHandler::findDueTask(const std::string& now, int weekday) const {
    return firstTaskAt(tasks_, now, weekday);
}

} // namespace qv
