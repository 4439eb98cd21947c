#pragma once
// The script read again while the scheduler runs: a change of the file is
// noticed within two seconds, a good reading replaces the task list, a
// faulty one or a missing file is told in the status line (until a run
// writes over it or the script is read again) and the old list stays.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qv {

struct Settings;
struct SaverWord;
class TaskList;
class StatusLine;

// Where the pick-list's bar starts: its initialRow and initialItem.
struct ListStart {
    uint16_t row = 0;
    uint16_t item = 0;
};

class ScriptWatcher {
  public:
    ScriptWatcher(platform::Platform& platform, const Settings& settings, SaverWord& saverWord,
                  TaskList& tasks, StatusLine& statusLine);

    // The identity of the file as the start read it; the start fills it.
    platform::FileIdentity& readIdentity() { return identity_; }

    // On every poll of the pick-list that the tick handler let go on, with
    // the poll's item and bar row and whether the poll read a key. 5 when the
    // list was replaced and the pick-list must end to show it (it is then
    // started at takeListStart), else 0. Looks at the file once a second, or
    // where the system watches it, in the second after it told of a change.
    uint16_t onPoll(uint16_t item, uint16_t barRow, bool keyRead);
    // Where the next pick-list starts its bar; afterwards on the first task.
    ListStart takeListStart();

  private:
    void checkFile(uint16_t item, uint16_t barRow);
    void replaceList(TaskList& fresh, uint16_t item, uint16_t barRow);

    platform::Platform& platform_;
    const Settings& settings_;
    SaverWord& saverWord_;
    TaskList& tasks_;
    StatusLine& statusLine_;
    platform::FileIdentity identity_;  // of the file last read, or none
    std::string resolvedName_;         // the file system's name of the script
    bool watched_ = false;             // the system tells of its changes
    uint32_t lastSecond_ = 0xFFFFFFFF; // of the day, when the file was looked at
    bool restartPending_ = false;      // the list was replaced, not yet shown
    ListStart start_;
};

} // namespace qv
