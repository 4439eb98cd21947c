#include "logbook/log_book.h"

#include "foundation/settings.h"
#include "foundation/text.h"

namespace qv {

std::string statusText3(uint16_t number) {
    // A wider number is written in full rather than cut.
    const std::string digits = std::to_string(number);
    return digits.size() >= 3 ? digits : std::string(3 - digits.size(), ' ') + digits;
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
