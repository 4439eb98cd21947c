// The steps from the options to the end, once, in their order.
#include "app/main_sequence.h"

#include <new>

#include "app/check_run.h"
#include "app/core.h"
#include "app/export_run.h"
#include "app/one_scheduler.h"
#include "app/options.h"
#include "app/plan_run.h"
#include "logbook/log_book.h"
#include "scheduler/scheduler_loop.h"
#include "script/script_guard.h"
#include "script/script_reader.h"

namespace qv {

namespace {

// Where the journal's newest line leaves off: a run's end, else its start.
int64_t minuteAfter(const JournalEntry& entry) {
    const int64_t start = ServedMinutes::minuteCount({entry.date, entry.time, 0});
    const int64_t duration = entry.durationMs > 0 ? entry.durationMs : 0;
    return start + (int64_t{entry.time.seconds} * 1000 + duration) / 60000;
}

// The history of the runs before, the minutes no scheduler ran since the
// last of them, and the start, on record.
void openJournal(Core& core) {
    RunJournal& journal = core.journal;
    if (journal.open(core.settings.scriptName)) {
        const JournalReadBack back = journal.readBack(RunHistory::kCapacity);
        for (const JournalEntry& entry : back.history) {
            core.runner.history().restore(entry);
        }
        const platform::ClockReading now = core.platform.readClock();
        journal.hold();
        if (back.last) {
            core.tickHandler.accountSince(minuteAfter(*back.last), now);
        }
        journal.writeMark(RunKind::Start, now);
        journal.release();
    }
    core.runner.tellJournalFault();
}

[[noreturn]] void runSteps(Core& core) {
    platform::Platform& platform = core.platform;
    parseOptions(platform, core.settings, core.exit);
    if (core.settings.checkRun != 0) {
        core.exit.endProgram(runCheck(platform, core.settings));
    }
    if (core.settings.planRuns != 0) {
        core.exit.endProgram(runPlan(platform, core.settings));
    }
    if (core.settings.exportTo != Settings::Export::None) {
        core.exit.endProgram(runExport(platform, core.settings));
    }
    if (!platform.hasTerminal()) {
        platform.writeErrorStream(platform.noTerminalMessage());
        core.exit.endProgram(1);
    }
    // A second scheduler on the script ends here, before it touches the
    // terminal; only what runs the scheduler comes this far.
    const std::string lockNotice = claimScript(platform, core.settings, core.exit);
    // The platform clears, with no process: nothing the shell showed is lost.
    core.launcher.clearScreen();
    // The minute the scheduler starts in is not served on the day of the start.
    core.servedMinutes.start(platform.readClock());
    // Read while the terminal takes the clearing in, before the screen is
    // set up; nothing is shown before the screen is drawn, so the console
    // tells of the reading and its fault as it would have.
    const ScriptReading reading = loadScript(platform, core.settings.scriptName, true, core.tasks,
                                             &core.watcher.readIdentity());
    core.layout.setupScreen();
    reportScriptReading(core.settings, core.screen, core.exit, reading);
    platform.setCommandLimit(core.tasks.directives().limitSeconds);
    core.layout.drawScreenFrame();
    core.layout.drawInfoValues();
    core.fields.startLiveFields(core.settings, core.layout.panelAttr(), core.layout.barAttr());
    // One line has room for one: told last, what root runs (the script
    // first, since it decides what runs) is the weightier notice.
    if (scriptOpenToOthers(platform, core.settings.scriptName)) {
        core.statusLine.tell(scriptOpenStatus(core.settings.shownScriptName));
    } else if (logBookOpenToOthers(platform, core.settings)) {
        core.statusLine.tell(logBookOpenStatus(core.settings));
    }
    openJournal(core);
    // Last: a state folder that is missing is told by the journal already.
    if (!lockNotice.empty() && core.statusLine.wanted().empty()) {
        core.statusLine.tell(lockNotice);
    }
    core.tickHandler.lookAhead(platform.readClock());
    runScheduler(platform, core.tasks, core.pickList, core.tickHandler, core.runner, core.logBook,
                 core.layout, &core.watcher);
    core.journal.writeMark(RunKind::End, platform.readClock());
    // The live fields still run here; only endProgram stops them.
    core.launcher.clearScreen();
    core.exit.endProgram(0);
}

} // namespace

void runMainSequence(platform::Platform& platform) {
    // Built once and never destroyed: the process ends from inside.
    static Core core(platform);
    runMainSequence(core);
}

void runMainSequence(Core& core) {
    // Memory that cannot be had (a script of millions of lines, say) ends
    // with the report and the terminal given back, not with an abort.
    try {
        runSteps(core);
    } catch (const std::bad_alloc&) {
        core.exit.runtimeError(ProgramEnd::kNoMemory);
    }
}

} // namespace qv
