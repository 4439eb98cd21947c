#include "logbook/log_book.h"
namespace qv {
std::string currentTimeText(platform::Platform&) { return "00:00:00"; }
std::string statusText3(uint16_t) { return "  0"; }
LogBook::LogBook(platform::Platform& platform, const Settings& settings)
    : platform_(platform), settings_(settings) {}
void LogBook::appendLogLine(const std::string&) {}
} // namespace qv
