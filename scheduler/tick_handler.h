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

class TickHandler {
  public:
    TickHandler(platform::Platform& platform, const Settings& settings, SaverWord& saverWord,
                ServedMinutes& served, const TaskList& tasks, LiveFields& fields,
                ScreenSaver& saver, PickList& pickList, TaskRunner& runner);

    uint16_t operator()(uint16_t item, uint16_t position, uint16_t barRow);
    // The first entry of the minute of now (HH:MM:SS), or -1. Wider than
    // 16 bits: the list holds up to 65,535 entries, and the last must not
    // read as -1.
    int32_t findDueTask(const std::string& now) const;
    // The list was replaced: what the next minute holds is asked again.
    void listChanged() { expectedFor_ = -1; }

  private:
    // Once a minute: tells the platform whether the next minute's task is
    // due, so that its command can start at once.
    void expectNextMinute(const platform::ClockReading& now);

    platform::Platform& platform_;
    const Settings& settings_;
    SaverWord& saverWord_;
    ServedMinutes& served_;
    const TaskList& tasks_;
    LiveFields& fields_;
    ScreenSaver& saver_;
    PickList& pickList_;
    TaskRunner& runner_;
    int32_t expectedFor_ = -1; // the minute of the day it was last told in
};

} // namespace qv
