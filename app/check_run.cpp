#include "app/check_run.h"

#include <cstddef>
#include <string>

#include "foundation/settings.h"
#include "foundation/time_text.h"
#include "foundation/utf8_text.h"
#include "scheduler/task_runner.h"
#include "script/script_guard.h"
#include "script/script_reader.h"
#include "script/task_list.h"

namespace qv {

namespace {

// Output goes in blocks of about this size, so that a report of any length
// takes no more memory than one.
constexpr std::size_t kOutputBlock = 64 * 1024;

} // namespace

uint16_t runCheck(platform::Platform& platform, const Settings& settings) {
    TaskList tasks;
    std::string errors;
    if (scriptOpenToOthers(platform, settings.scriptName)) {
        errors += scriptOpenWarning(settings.shownScriptName);
    }
    bool tooMany = false;
    const ScriptReading reading = loadScript(
        platform, settings.scriptName, false, tasks, nullptr, [&](const ScriptFault& fault) {
            tooMany = tooMany || fault.kind == ScriptFaultKind::TooManyTasks;
            errors += scriptFaultMessage(fault, settings.shownScriptName, false) + "\n";
            if (errors.size() >= kOutputBlock) {
                platform.writeErrorStream(errors);
                errors.clear();
            }
        });
    platform.writeErrorStream(errors);

    // Stopped at the 65,536th task, the reader left them in file order.
    if (tooMany) {
        tasks.sort(1, 1);
    }
    const bool utf8 = platform.utf8Locale();
    std::string report;
    // What the script says for all its tasks comes before them.
    const ScriptDirectives& directives = tasks.directives();
    if (directives.limitLine != 0) {
        const uint32_t limit = directives.limitSeconds;
        report += "LIMIT    " + timeText({static_cast<uint8_t>(limit / 3600),
                                           static_cast<uint8_t>(limit / 60 % 60),
                                           static_cast<uint8_t>(limit % 60), 0});
        report += limit == 0 ? "  (no limit)\n" : "\n";
    }
    std::string_view previousMinute;
    for (uint32_t i = 1; i <= tasks.count(); ++i) {
        const std::string_view entry = tasks.entryRef(static_cast<uint16_t>(i));
        const std::string_view minute = entry.substr(0, 5);
        // In the locale's encoding: a UTF-8 script as written, one in code
        // page 437 converted where the locale is UTF-8.
        const std::string written = tasks.writtenCommand(static_cast<uint16_t>(i));
        const std::string command = TaskList::commandOf(entry);
        report += entry.substr(0, 9);
        report += utf8 && written == command ? cp437ToUtf8(command) : written;
        // The clock starts only the first entry of a minute.
        if (i > 1 && minute == previousMinute) {
            report += "  (same minute as the line above: runs only by Enter)";
        }
        if (isLogoffCommand(command)) {
            report += "  (ends the scheduler)";
        }
        report += "\n";
        previousMinute = minute;
        if (report.size() >= kOutputBlock) {
            platform.writeOutputStream(report);
            report.clear();
        }
    }
    platform.writeOutputStream(report);
    return reading.good() ? 0 : 1;
}

} // namespace qv
