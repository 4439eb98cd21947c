// PLAN on the command line: the script read as the start reads it, the
// next runs printed.
#include "app/plan_run.h"

#include <string>

#include "app/check_run.h"
#include "foundation/settings.h"
#include "foundation/text.h"
#include "scheduler/run_plan.h"
#include "scheduler/served_minutes.h"
#include "script/task_list.h"
#include "script/week_days.h"

namespace qv {

uint16_t runPlan(platform::Platform& platform, const Settings& settings) {
    TaskList tasks;
    const bool good = readForReport(platform, settings, tasks);
    const bool utf8 = platform.utf8Locale();
    std::string report;
    for (const PlannedRun& run : planRuns(platform, settings, tasks, settings.planRuns)) {
        const platform::Date& date = run.at.date;
        report += std::to_string(date.year);
        report += '-';
        appendTwoDigits(report, date.month);
        report += '-';
        appendTwoDigits(report, date.day);
        report += ' ';
        report += dayName(weekdayOf(ServedMinutes::dayNumber(date)));
        report += ' ';
        appendTwoDigits(report, run.at.time.hours);
        report += ':';
        appendTwoDigits(report, run.at.time.minutes);
        report += ' ';
        report += run.ends ? std::string("LOGOFF") : commandForOutput(tasks, run.task, true);
        report += '\n';
    }
    // Built in UTF-8, and written in the locale's character set, as CHECK is.
    platform.writeOutputStream(utf8 ? report : platform.localeText(report));
    return good ? 0 : 1;
}

} // namespace qv
