#pragma once
// The values set from the command line, read by every other subsystem.

#include <cstdint>
#include <string>

namespace qv {

struct Settings {
    uint16_t saverOn = 1; // 16-bit flags, as the options store them
    uint16_t logOn = 0;
    uint16_t colour = 1;
    uint16_t saverSeconds = 180; // the number given, at most 65535
    // The names reach their files with the letters as typed (in a UTF-8
    // locale: UTF-8), and are shown in code page 437, upper-cased.
    std::string logPath; // at most 128 characters
    std::string shownLogPath;
    std::string logoffTime;                // empty, or a normalised time HH:MM:SS
    std::string scriptName = "QVTAKT.TKT"; // at most 12 characters
    std::string shownScriptName = "QVTAKT.TKT";
    uint16_t checkRun = 0; // 1: only check the script and report
    uint16_t planRuns = 0; // the runs PLAN prints; 0: no plan
    // Which export runs instead of the scheduler.
    enum class Export : uint8_t { None, Cron, Systemd, Kubernetes };
    Export exportTo = Export::None;
};

} // namespace qv
