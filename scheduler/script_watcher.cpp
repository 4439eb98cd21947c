// The script looked at after each notice of a change, read again when it
// changed, its fault told in the status line.
#include "scheduler/script_watcher.h"

#include "foundation/settings.h"
#include "screen/pick_list.h"
#include "screen/screen_geometry.h"
#include "screen/screen_saver.h"
#include "screen/status_line.h"
#include "script/script_reader.h"
#include "script/task_list.h"

namespace qv {

namespace {

using pickAnswer::kEndList;
using pickAnswer::kGoOn;

} // namespace

ScriptWatcher::ScriptWatcher(platform::Platform& platform, const Settings& settings,
                             SaverWord& saverWord, TaskList& tasks, StatusLine& statusLine)
    : platform_(platform), settings_(settings), saverWord_(saverWord), tasks_(tasks),
      statusLine_(statusLine) {}

uint16_t ScriptWatcher::onPoll(uint16_t item, uint16_t barRow, bool keyRead) {
    // Nothing is drawn on the blank screen of the saver; it shows later.
    const bool visible = saverWord_.saverActive == 0;
    if (visible) {
        statusLine_.show();
    }
    // Ending the pick-list on this poll would lose the key it read.
    if (keyRead) {
        return kGoOn;
    }
    if (restartPending_) {
        if (!visible) {
            return kGoOn;
        }
        restartPending_ = false;
        return kEndList;
    }
    const platform::TimeOfDay now = platform_.timeOfDay();
    const uint32_t second = (now.hours * 60u + now.minutes) * 60u + now.seconds;
    if (second == lastSecond_) {
        return kGoOn;
    }
    lastSecond_ = second;
    checkFile(item, barRow);
    if (restartPending_ && visible) {
        restartPending_ = false;
        return kEndList;
    }
    if (visible) {
        statusLine_.show();
    }
    return kGoOn;
}

ListStart ScriptWatcher::takeListStart() {
    const ListStart start = start_;
    start_ = ListStart();
    return start;
}

void ScriptWatcher::checkFile(uint16_t item, uint16_t barRow) {
    // While the system's watch stands, it tells of every change: the file
    // is looked at only after one.
    if (watched_ && !platform_.watchedFileTouched()) {
        return;
    }
    const bool told = watched_;
    // Watched again before the look, so that a change made after the look
    // is told; the name, matched as the look matches it, may stand for
    // another file now.
    const std::string watchedName = resolvedName_.empty() ? settings_.scriptName : resolvedName_;
    watched_ = platform_.watchFile(watchedName);
    platform::FileIdentity now;
    // The name matched once is looked at as it stands, with no search of the
    // directory; it is matched again when that file is gone or changed, and
    // after every notice, which may tell of a name that the start's rule
    // puts first now (the exact letters, or one earlier in byte order).
    bool found = !told && !resolvedName_.empty() && platform_.fileIdentity(resolvedName_, now);
    if (!found || now != identity_) {
        resolvedName_ = platform_.resolvePath(settings_.scriptName);
        found = platform_.fileIdentity(resolvedName_, now);
        if (found && watched_ && resolvedName_ != watchedName) {
            watched_ = platform_.watchFile(resolvedName_); // the file read from now on
        }
    }
    if (!found) {
        resolvedName_.clear();
        if (identity_.exists) {
            // Gone: told once; whatever comes back in its place is read.
            identity_ = platform::FileIdentity();
            statusLine_.tell(
                scriptFaultStatus({ScriptFaultKind::CannotOpen, 0}, settings_.shownScriptName));
        }
        return;
    }
    if (now == identity_) {
        return;
    }
    TaskList fresh;
    const ScriptReading reading = loadScript(platform_, resolvedName_, true, fresh, &identity_);
    if (!reading.good()) {
        // Until the file changes again or a task runs.
        statusLine_.tell(scriptFaultStatus(reading.first, settings_.shownScriptName));
        return;
    }
    replaceList(fresh, item, barRow);
    statusLine_.tell("");
}

void ScriptWatcher::replaceList(TaskList& fresh, uint16_t item, uint16_t barRow) {
    // The bar stays on its entry, the same one of several equal entries,
    // and on its row where the list allows it.
    start_ = ListStart();
    if (item >= 1 && item <= tasks_.count()) {
        const std::string_view entry = tasks_.entryRef(item);
        uint32_t equalBefore = 0;
        for (uint32_t i = 1; i < item; ++i) {
            equalBefore += tasks_.entryRef(static_cast<uint16_t>(i)) == entry ? 1 : 0;
        }
        uint32_t first = 0;
        uint32_t found = 0;
        uint32_t seen = 0;
        for (uint32_t i = 1; i <= fresh.count() && found == 0; ++i) {
            if (fresh.entryRef(static_cast<uint16_t>(i)) == entry) {
                first = first == 0 ? i : first;
                found = seen++ == equalBefore ? i : 0;
            }
        }
        found = found != 0 ? found : first;
        if (found != 0) {
            const int top = geometry::kListWindow.top;
            const int row = barRow >= top ? barRow - top : 0;
            start_.item = static_cast<uint16_t>(found);
            start_.row = static_cast<uint16_t>(row < geometry::kListWindow.height() ? row : 0);
        }
    }
    tasks_ = std::move(fresh);
    // The script read again brings its own limit, for the next command on.
    platform_.setCommandLimit(tasks_.directives().limitSeconds);
    restartPending_ = true;
}

} // namespace qv
