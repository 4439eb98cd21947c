#include "app/check_run.h"

#include <string>

#include "foundation/settings.h"
#include "scheduler/task_runner.h"
#include "script/script_guard.h"
#include "script/script_reader.h"
#include "script/task_list.h"

namespace qv {

uint16_t runCheck(platform::Platform& platform, const Settings& settings) {
    TaskList tasks;
    const ScriptReading reading = loadScript(platform, settings.scriptName, false, tasks);
    std::string errors;
    if (scriptOpenToOthers(platform, settings.scriptName)) {
        errors += scriptOpenWarning(settings.scriptName);
    }
    for (const ScriptFault& fault : reading.faults) {
        errors += scriptFaultMessage(fault, settings.scriptName, false) + "\n";
    }
    platform.writeErrorStream(errors);

    std::string report;
    std::string previousMinute;
    for (uint32_t i = 1; i <= tasks.count(); ++i) {
        const std::string& entry = tasks.entryRef(static_cast<uint16_t>(i));
        const std::string minute = entry.substr(0, 5);
        // The command as written in the file: a UTF-8 script prints as UTF-8.
        report += entry.substr(0, 9) + tasks.writtenCommand(static_cast<uint16_t>(i));
        // The clock starts only the first entry of a minute.
        if (i > 1 && minute == previousMinute) {
            report += "  (same minute as the line above: runs only by Enter)";
        }
        if (isLogoffCommand(TaskList::commandOf(entry))) {
            report += "  (ends the scheduler)";
        }
        report += "\n";
        previousMinute = minute;
    }
    platform.writeOutputStream(report);
    return reading.good() ? 0 : 1;
}

} // namespace qv
