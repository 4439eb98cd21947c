// The next runs, found by driving the served minutes and the due rule
// through a clock that only moves ahead.
#include "scheduler/run_plan.h"

#include <algorithm>

#include "foundation/settings.h"
#include "foundation/time_text.h"
#include "scheduler/due_rule.h"
#include "scheduler/served_minutes.h"
#include "scheduler/task_runner.h"
#include "screen/screen_layout.h"
#include "script/task_list.h"

namespace qv {

namespace {

constexpr int64_t kMinuteMs = 60 * 1000;
// The scheduler polls about once a second: the first poll after a change of
// the zone's offset comes within this of it.
constexpr int64_t kPollMs = 1000;
// Zones change their offset by half an hour or more; readings of one offset
// differ by the rounding of their hundredths and the time the plan takes.
constexpr int64_t kOffsetChangeMs = 60 * 1000;

int64_t localMs(const platform::ClockReading& reading) {
    return int64_t{ServedMinutes::dayNumber(reading.date)} * 1440 * kMinuteMs +
           ((int64_t{reading.time.hours} * 60 + reading.time.minutes) * 60 + reading.time.seconds) *
               1000 +
           int64_t{reading.time.hundredths} * 10;
}

} // namespace

std::vector<PlannedRun> planRuns(platform::Platform& platform, const Settings& settings,
                                 const TaskList& tasks, std::size_t count) {
    std::vector<PlannedRun> runs;
    if (count == 0 || tasks.count() == 0) {
        return runs;
    }
    const auto hasTask = [&tasks](int64_t m) { return firstTaskOfMinute(tasks, m) != -1; };
    ServedMinutes served;
    platform::ClockReading reading = platform.readClock();
    served.start(reading); // as the scheduler's start: its minute is served
    int64_t atMs = 0;      // real time since then
    // Local time less real time: what a change of the zone's offset moves.
    const auto offsetOf = [](const platform::ClockReading& r, int64_t at) {
        return localMs(r) - at;
    };
    const auto sameOffset = [](int64_t a, int64_t b) {
        return a - b < kOffsetChangeMs && b - a < kOffsetChangeMs;
    };
    // One poll of the tick handler: the logoff time first, then every task
    // due, back to back. True where the scheduler ends.
    const auto poll = [&](const platform::ClockReading& now) {
        if (logoffReached(settings, timeText(now.time))) {
            runs.push_back({now, 0, true});
            return true;
        }
        while (runs.size() < count && served.due(now, hasTask) != ServedMinutes::kNoMinute) {
            const auto task = static_cast<uint16_t>(firstTaskOfMinute(tasks, served.lastDue()));
            const bool ends = isLogoffCommand(tasks.writtenCommand(task));
            runs.push_back({now, task, ends});
            if (ends) {
                return true;
            }
            served.markServed();
        }
        return runs.size() >= count;
    };
    while (!poll(reading)) {
        const int64_t current = ServedMinutes::minuteCount(reading);
        int64_t target = served.next(reading, hasTask);
        if (!isBlank(settings.logoffTime)) {
            // Not reached at this poll, so still ahead today.
            const int64_t logoff =
                int64_t{ServedMinutes::dayOf(current)} * 1440 +
                (settings.logoffTime[0] - '0') * 600 + (settings.logoffTime[1] - '0') * 60 +
                (settings.logoffTime[3] - '0') * 10 + (settings.logoffTime[4] - '0');
            target = target == ServedMinutes::kNoRun ? logoff : std::min(target, logoff);
        }
        if (target == ServedMinutes::kNoRun) {
            break;
        }
        // To the start of that minute, if local time goes on as real time.
        const int64_t intoMinute = localMs(reading) - current * kMinuteMs;
        const int64_t step = std::max<int64_t>((target - current) * kMinuteMs - intoMinute, 10);
        platform::ClockReading next = platform.clockAfter(atMs + step);
        const int64_t offset = offsetOf(reading, atMs);
        if (sameOffset(offsetOf(next, atMs + step), offset)) {
            reading = next;
            atMs += step;
            continue;
        }
        // The zone changes its offset on the way: the last poll before the
        // change, then the first after it.
        int64_t before = atMs;
        int64_t after = atMs + step;
        while (after - before > kPollMs) {
            const int64_t middle = before + (after - before) / 2;
            if (sameOffset(offsetOf(platform.clockAfter(middle), middle), offset)) {
                before = middle;
            } else {
                after = middle;
            }
        }
        if (before != atMs && poll(platform.clockAfter(before))) {
            break;
        }
        reading = platform.clockAfter(after);
        atMs = after;
    }
    return runs;
}

} // namespace qv
