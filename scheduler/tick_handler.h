#pragma once
// The pick-list's per-poll callback: end keys, logoff time, screen saver,
// due task.

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace qv {

struct Settings;
struct SaverWord;
class ServedMinutes;
class TaskList;
class LiveFields;
class ScreenSaver;
class PickList;
class TaskRunner;
class ScreenLayout;

// The next run of the clock: the minute (as ServedMinutes::minuteCount
// counts) and its first entry, or none.
struct NextRun {
    int64_t minute = -1;
    int32_t task = -1; // from 1; -1 when nothing will run
    bool found() const { return task != -1; }
    int32_t minuteOfDay() const;
};

class TickHandler {
  public:
    TickHandler(platform::Platform& platform, const Settings& settings, SaverWord& saverWord,
                ServedMinutes& served, const TaskList& tasks, LiveFields& fields,
                ScreenSaver& saver, PickList& pickList, TaskRunner& runner, ScreenLayout& layout);

    uint16_t operator()(uint16_t item, uint16_t position, uint16_t barRow);
    // The first entry of the minute of now (HH:MM:SS) that runs on the
    // weekday (0 Monday; -1 any day), or -1. Wider than 16 bits: the list
    // holds up to 65,535 entries, and the last must not read as -1.
    int32_t findDueTask(const std::string& now, int weekday = -1) const;
    // The list was replaced: what the next minute holds is asked again.
    void listChanged() { expectedFor_ = -1; }
    // The minute and task the clock will run next, by the rule of what is
    // due: not in a span local time repeats, not a minute served on its
    // date, nothing at or after a LOGOFF task or the logoff time, which end
    // the scheduler first.
    NextRun nextRun(const platform::ClockReading& now);
    // Once a minute and after every run or change of the list: the banner
    // names the next run, the platform is told whether it starts in the
    // next minute (so that its command can start at once), the info panel's
    // date follows the calendar. The start calls it once before the list.
    void lookAhead(const platform::ClockReading& now);
    // The start: each minute after since (as ServedMinutes::minuteCount
    // counts) up to now, a day at most, whose task no scheduler ran, is
    // recorded as missed.
    void accountSince(int64_t since, const platform::ClockReading& now);

  private:
    // The minute's first task into the journal and the history as missed.
    void recordMissed(int64_t minute);
    // Whether the logoff time has come at that minute (HH:MM...).
    bool logoffReached(const std::string& minute) const;

    platform::Platform& platform_;
    const Settings& settings_;
    SaverWord& saverWord_;
    ServedMinutes& served_;
    const TaskList& tasks_;
    LiveFields& fields_;
    ScreenSaver& saver_;
    PickList& pickList_;
    TaskRunner& runner_;
    ScreenLayout& layout_;
    int64_t expectedFor_ = -1; // the minute it last looked ahead in
    uint64_t listSeen_ = 0;    // the generation of the list it looked at
    std::string bannerWanted_; // the next run's minute and command, or empty
    std::string bannerShown_ = "\x01";
    platform::Date dateShown_{};
};

} // namespace qv
