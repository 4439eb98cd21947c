// The check run: every fault of the script on standard error, the tasks in
// the scheduler's order on standard output, in the locale's encoding.
#include "app/check_run.h"

#include <cstddef>
#include <string>

#include "foundation/settings.h"
#include "foundation/time_text.h"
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

bool readForReport(platform::Platform& platform, const Settings& settings, TaskList& tasks) {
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
    return reading.good();
}

std::string commandForOutput(const TaskList& tasks, uint16_t i, bool utf8) {
    const std::string written = tasks.writtenCommand(i);
    return utf8 && written == TaskList::commandOf(tasks.entryRef(i)) ? cp437ToUtf8(written)
                                                                     : written;
}

uint16_t runCheck(platform::Platform& platform, const Settings& settings) {
    TaskList tasks;
    const bool good = readForReport(platform, settings, tasks);
    const bool utf8 = platform.utf8Locale();
    // Built in UTF-8, and written in the locale's character set.
    const auto write = [&](const std::string& text) {
        platform.writeOutputStream(utf8 ? text : platform.localeText(text));
    };
    std::string report;
    // What the script says for all its tasks comes before them.
    const ScriptDirectives& directives = tasks.directives();
    if (!directives.onFailWritten.empty()) {
        report += "ONFAIL   ";
        report += utf8 && directives.onFailWritten == directives.onFail
                      ? cp437ToUtf8(directives.onFail)
                      : directives.onFailWritten;
        report += "\n";
    }
    if (directives.limitLine != 0) {
        const uint32_t limit = directives.limitSeconds;
        report += "LIMIT    " + timeText({static_cast<uint8_t>(limit / 3600),
                                           static_cast<uint8_t>(limit / 60 % 60),
                                           static_cast<uint8_t>(limit % 60), 0});
        report += limit == 0 ? "  (no limit)\n" : "\n";
    }
    std::string_view previousMinute;
    DaySet earlierDays = 0; // the days earlier entries of the minute run on
    for (uint32_t i = 1; i <= tasks.count(); ++i) {
        const auto item = static_cast<uint16_t>(i);
        const std::string_view entry = tasks.entryRef(item);
        const std::string_view minute = entry.substr(0, 5);
        // A UTF-8 script as written, one in code page 437 converted: in
        // UTF-8 here, and written in the locale's character set.
        const std::string command = TaskList::commandOf(entry);
        const std::string shown = tasks.shownEntry(item);
        report += std::string_view(shown).substr(0, shown.size() - command.size());
        report += commandForOutput(tasks, item, true);
        if (i == 1 || minute != previousMinute) {
            earlierDays = 0;
        }
        // The clock starts only the first entry of a minute whose day it is.
        const DaySet days = tasks.daysOf(item);
        if ((days & ~earlierDays & kEveryDay) == 0) {
            report += "  (same minute as the line above: runs only by Enter)";
        }
        earlierDays = static_cast<DaySet>(earlierDays | days);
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
    return good ? 0 : 1;
}

} // namespace qv
