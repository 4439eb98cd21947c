#include "app/check_run.h"

#include <cstddef>
#include <string>

#include "foundation/settings.h"
#include "foundation/utf8_text.h"
#include "logbook/log_book.h"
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
    if (logBookOpenToOthers(platform, settings)) {
        errors += logBookOpenWarning(settings);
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
    // Built in UTF-8, and written in the locale's character set.
    const auto write = [&](const std::string& text) {
        platform.writeOutputStream(utf8 ? text : platform.localeText(text));
    };
    std::string report;
    std::string_view previousMinute;
    for (uint32_t i = 1; i <= tasks.count(); ++i) {
        const std::string_view entry = tasks.entryRef(static_cast<uint16_t>(i));
        const std::string_view minute = entry.substr(0, 5);
        // A UTF-8 script as written, one in code page 437 converted.
        const std::string written = tasks.writtenCommand(static_cast<uint16_t>(i));
        const std::string command = TaskList::commandOf(entry);
        report += entry.substr(0, 9);
        report += written == command ? cp437ToUtf8(command) : written;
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
            write(report);
            report.clear();
        }
    }
    write(report);
    return reading.good() ? 0 : 1;
}

} // namespace qv
