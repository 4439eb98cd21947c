// The log book's lines, each appended whole in one operation, and the
// warning for a log book that others can change.
#include "logbook/log_book.h"

#include "foundation/settings.h"
#include "foundation/text.h"

namespace qv {

std::string statusText3(uint16_t number) {
    // A wider number is written in full rather than cut.
    const std::string digits = std::to_string(number);
    return digits.size() >= 3 ? digits : std::string(3 - digits.size(), ' ') + digits;
}

bool logBookOpenToOthers(platform::Platform& platform, const Settings& settings) {
    return settings.logOn == 1 && platform.runsAsAdministrator() &&
           platform.logBookWritableByOthers(settings.logPath);
}

std::string logBookOpenWarning(const Settings& settings) {
    return "Warning: users other than root can change the log book " + settings.shownLogPath +
           " or its folder.\n";
}

std::string logBookOpenStatus(const Settings& settings) {
    // 29 cells before the file's name, cut at 12 as the info panel cuts it.
    const std::string& path = settings.shownLogPath;
    const std::size_t separator = path.find_last_of("\\:");
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    return "Log book writable by others: " + name.substr(0, 12);
}

LogBook::LogBook(platform::Platform& platform, const Settings& settings)
    : platform_(platform), settings_(settings) {}

void LogBook::appendLogLine(const std::string& line) {
    if (settings_.logOn != 1) {
        return;
    }
    // A line that cannot be written is lost without a word; the scheduler
    // goes on and the next line tries again.
    (void)platform_.appendToFile(settings_.logPath, line + "\r\n");
}

} // namespace qv
