#include "app/check_run.h"

#include <algorithm>
#include <string>

#include "foundation/settings.h"
#include "foundation/utf8_text.h"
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
        errors += scriptOpenWarning(settings.shownScriptName);
    }
    for (const ScriptFault& fault : reading.faults) {
        errors += scriptFaultMessage(fault, settings.shownScriptName, false) + "\n";
    }
    platform.writeErrorStream(errors);

    // Stopped at the 65,536th task, the reader left them in file order.
    if (std::any_of(reading.faults.begin(), reading.faults.end(), [](const ScriptFault& fault) {
            return fault.kind == ScriptFaultKind::TooManyTasks;
        })) {
        tasks.sort(1, 1);
    }
    const bool utf8 = platform.utf8Locale();
    std::string report;
    std::string previousMinute;
    for (uint32_t i = 1; i <= tasks.count(); ++i) {
        const std::string& entry = tasks.entryRef(static_cast<uint16_t>(i));
        const std::string minute = entry.substr(0, 5);
        // In the locale's encoding: a UTF-8 script as written, one in code
        // page 437 converted where the locale is UTF-8.
        const std::string written = tasks.writtenCommand(static_cast<uint16_t>(i));
        const std::string command = TaskList::commandOf(entry);
        report +=
            entry.substr(0, 9) + (utf8 && written == command ? cp437ToUtf8(command) : written);
        // The clock starts only the first entry of a minute.
        if (i > 1 && minute == previousMinute) {
            report += "  (same minute as the line above: runs only by Enter)";
        }
        if (isLogoffCommand(command)) {
            report += "  (ends the scheduler)";
        }
        report += "\n";
        previousMinute = minute;
    }
    platform.writeOutputStream(report);
    return reading.good() ? 0 : 1;
}

} // namespace qv
