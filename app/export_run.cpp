// The three exports, each target's forms and escapes beside its own notes
// of what it cannot carry or will do otherwise.
#include "app/export_run.h"

#include <string>
#include <vector>

#include "app/check_run.h"
#include "foundation/settings.h"
#include "foundation/text.h"
#include "foundation/utf8_text.h"
#include "scheduler/command_launcher.h"
#include "scheduler/task_runner.h"
#include "script/script_directives.h"
#include "script/task_list.h"
#include "script/week_days.h"

namespace qv {

namespace {

using Target = Settings::Export;

// A task the clock runs, as the targets take it.
struct Carried {
    std::string number; // its place in the list, two digits at least
    std::string name;   // qvtakt-NN-word
    int hours = 0;
    int minutes = 0;
    DaySet days = kEveryDay; // those on which the clock runs it
    std::string command;     // in UTF-8
    std::string shown;       // the entry as CHECK shows it, in UTF-8
};

struct Schedule {
    std::vector<Carried> carried;
    std::vector<std::string> notCarried; // "why: the entry"
    uint32_t limitSeconds = 0;           // LIMIT: the longest a command runs; 0 none
};

// As the scheduler ends a command that reached the LIMIT: SIGTERM, then
// SIGKILL this much later.
constexpr int kKillAfterSeconds = 10;

// The command's word in a name: "qvtakt-NNNNN-" and it stay within the 52
// characters a CronJob's name may have.
constexpr std::size_t kNameWord = 20;

std::string utf8Command(const TaskList& tasks, uint16_t i) {
    return commandForOutput(tasks, i, true);
}

// The command's first word, as a unit or object name may hold it.
std::string nameWord(const std::string& command) {
    std::string word = command.substr(0, command.find_first_of(" \t"));
    word =
        word.substr(word.find_last_of('/') == std::string::npos ? 0 : word.find_last_of('/') + 1);
    std::string name;
    for (const char c : word) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        const bool upper = c >= 'A' && c <= 'Z';
        if (letter || upper) {
            name += upper ? static_cast<char>(c - 'A' + 'a') : c;
        } else if (!name.empty() && name.back() != '-') {
            name += '-';
        }
        if (name.size() >= kNameWord) {
            break;
        }
    }
    while (!name.empty() && name.back() == '-') {
        name.pop_back();
    }
    return name.empty() ? std::string("task") : name;
}

Schedule scheduleOf(const TaskList& tasks, const Settings& settings) {
    Schedule schedule;
    if (!settings.logoffTime.empty()) {
        schedule.notCarried.push_back("the logoff time " + settings.logoffTime +
                                      " (the scheduler ends there; here the tasks go on)");
    }
    const ScriptDirectives& directives = tasks.directives();
    if (!directives.onFailWritten.empty()) {
        const bool cp437 = directives.onFailWritten == directives.onFail;
        schedule.notCarried.push_back(
            "ONFAIL (runs here after a run that failed): ONFAIL," +
            (cp437 ? cp437ToUtf8(directives.onFail) : directives.onFailWritten));
    }
    schedule.limitSeconds = directives.limitSeconds;
    std::string_view previousMinute;
    DaySet earlier = 0;
    const std::size_t digits = std::to_string(tasks.count()).size();
    for (uint32_t n = 1; n <= tasks.count(); ++n) {
        const auto i = static_cast<uint16_t>(n);
        const std::string_view entry = tasks.entryRef(i);
        const std::string command = utf8Command(tasks, i);
        const std::string written = tasks.writtenCommand(i);
        const std::string shownCp437 = tasks.shownEntry(i);
        const std::string shown = cp437ToUtf8(shownCp437.substr(
                                      0, shownCp437.size() - TaskList::commandOf(entry).size())) +
                                  command;
        const std::string_view minute = entry.substr(0, 5);
        if (n == 1 || minute != previousMinute) {
            earlier = 0;
        }
        previousMinute = minute;
        const DaySet days = static_cast<DaySet>(tasks.daysOf(i) & ~earlier & kEveryDay);
        earlier = static_cast<DaySet>(earlier | tasks.daysOf(i));
        const char* why = nullptr;
        if (days == 0) {
            why = "a second task of one minute (runs only by Enter)";
        } else if (isLogoffCommand(written)) {
            why = "LOGOFF (the scheduler ends there; here the tasks go on)";
        } else if (isClearCommand(written)) {
            why = "CLS (clears the scheduler's screen)";
        } else if (commandToRun(written).swap != 0) {
            why = "SWAP (the scheduler's own word)";
        }
        if (why != nullptr) {
            schedule.notCarried.push_back(std::string(why) + ": " + shown);
            continue;
        }
        Carried task;
        task.number = std::to_string(n);
        task.number.insert(0, std::max<std::size_t>(digits, 2) - task.number.size(), '0');
        task.name = "qvtakt-" + task.number + "-" + nameWord(command);
        task.hours = (entry[0] - '0') * 10 + (entry[1] - '0');
        task.minutes = (entry[3] - '0') * 10 + (entry[4] - '0');
        task.days = days;
        task.command = command;
        task.shown = shown;
        schedule.carried.push_back(task);
    }
    return schedule;
}

// For sh: in single quotes, a ' as '\''.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string replaced(const std::string& text, char c, const std::string& by) {
    std::string result;
    for (const char x : text) {
        result += x == c ? by : std::string(1, x);
    }
    return result;
}

// Cron's weekdays, 0 Sunday to 6 Saturday, as ranges and lists; "*" for all.
std::string cronDays(DaySet days) {
    if (days == kEveryDay) {
        return "*";
    }
    return joinedDays(days, 6, ",", "-", [](int day) {
        return std::string(1, static_cast<char>('0' + (day + 1) % kDaysInWeek));
    });
}

// systemd's weekdays, Monday first: Mon..Fri, Sat,Sun; empty for all.
std::string systemdDays(DaySet days) {
    if (days == kEveryDay) {
        return std::string();
    }
    static const char* const kNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    return joinedDays(days, 0, ",", "..",
                      [](int day) { return std::string(kNames[static_cast<std::size_t>(day)]); });
}

std::string clockTime(const Carried& task) {
    std::string text;
    appendTwoDigits(text, static_cast<unsigned>(task.hours));
    text += ':';
    appendTwoDigits(text, static_cast<unsigned>(task.minutes));
    return text + ":00";
}

// The first comment of every export: what differs there, and what is left out.
std::string headerComment(Target target, const Schedule& schedule, const std::string& script,
                          const std::string& zone, const std::string& lock) {
    static const char* const kTargetNames[] = {"", "cron", "systemd timers", "Kubernetes"};
    std::string text = "# qvtakt: the tasks of " + script + " for " +
                       kTargetNames[static_cast<int>(target)] + ", time zone " +
                       (zone.empty() ? std::string("not named (TZ, /etc/localtime)") : zone) +
                       ".\n";
    switch (target) {
    case Target::Cron:
        text += "# Daylight saving as in qvtakt: a task of the hour skipped in spring runs\n"
                "# right after the change, none runs twice in the hour repeated in autumn.\n"
                "# cron runs in the system's time zone.\n";
        break;
    case Target::Systemd:
        text += "# Daylight saving unlike qvtakt: a task in the hour skipped in spring does\n"
                "# not run that day; none runs twice in the hour repeated in autumn.\n";
        break;
    default:
        text += "# Daylight saving unlike qvtakt: a task in the hour repeated in autumn\n"
                "# runs twice.\n"
                "# One at a time holds for each task alone (concurrencyPolicy: Forbid):\n"
                "# a task due while another runs is not left out as in qvtakt.\n";
        break;
    }
    if (!lock.empty()) {
        text += "# One at a time, as in qvtakt: a task due while another runs is left out\n"
                "# (flock -n " +
                lock + ").\n";
    }
    for (const std::string& left : schedule.notCarried) {
        text += "# Not carried: " + left + "\n";
    }
    return text;
}

// LIMIT as coreutils' timeout gives it: SIGTERM to the command's process
// group, SIGKILL 10 s later.
std::string timeoutPrefix(const Schedule& schedule) {
    if (schedule.limitSeconds == 0) {
        return std::string();
    }
    return "/usr/bin/timeout -k " + std::to_string(kKillAfterSeconds) + " " +
           std::to_string(schedule.limitSeconds) + " ";
}

std::string cronTab(const Schedule& schedule, const std::string& folder, const std::string& lock) {
    std::string text;
    for (const Carried& task : schedule.carried) {
        text += "# " + task.shown + "\n";
        // cron turns every % not behind a backslash into a line end.
        text += replaced(std::to_string(task.minutes) + " " + std::to_string(task.hours) + " * * " +
                             cronDays(task.days) + " cd " + shellQuoted(folder) +
                             " && /usr/bin/flock -n " + shellQuoted(lock) + " " +
                             timeoutPrefix(schedule) + "/bin/sh -c " + shellQuoted(task.command),
                         '%', "\\%");
        text += "\n";
    }
    return text;
}

// A word of a unit's line in double quotes: C escapes for the quote, the
// backslash and control bytes; %% for a specifier, $$ for a variable.
std::string systemdQuoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '%') {
            quoted += "%%";
        } else if (c == '$') {
            quoted += "$$";
        } else if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
            // A tab inside the quotes stays a tab; other control bytes as
            // escapes, which nothing else in a unit file may hold.
            static const char kHex[] = "0123456789abcdef";
            quoted += "\\x";
            quoted += kHex[byte >> 4];
            quoted += kHex[byte & 0xF];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// A value that is not split into words (a path, a description): only the
// specifiers, and nothing that would end the line.
std::string systemdValue(const std::string& text) {
    std::string value;
    for (const char c : text) {
        value += c == '%'                               ? std::string("%%")
                 : static_cast<unsigned char>(c) < 0x20 ? std::string(" ")
                                                        : std::string(1, c);
    }
    return value;
}

// LIMIT for a oneshot service, whose start lasts its whole run: SIGTERM to
// its processes when the start times out, SIGKILL 10 s later.
std::string systemdLimit(const Schedule& schedule) {
    if (schedule.limitSeconds == 0) {
        return std::string();
    }
    return "TimeoutStartSec=" + std::to_string(schedule.limitSeconds) +
           "s\nTimeoutStopSec=" + std::to_string(kKillAfterSeconds) + "s\n";
}

bool writeSystemd(platform::Platform& platform, const Schedule& schedule, const std::string& header,
                  const std::string& folder, const std::string& lock, const std::string& zone,
                  std::string& names) {
    bool good = true;
    for (const Carried& task : schedule.carried) {
        const std::string description =
            // A backslash at the end would join the next line to it.
            "Description=" + systemdValue(replaced("qvtakt task " + task.shown, '\\', "/")) + "\n";
        const std::string service = header + "[Unit]\n" + description + "\n[Service]\n" +
                                    "Type=oneshot\n" + "WorkingDirectory=" + systemdValue(folder) +
                                    "\n" + "ExecStart=/usr/bin/flock -n " + systemdQuoted(lock) +
                                    " /bin/sh -c " + systemdQuoted(task.command) + "\n" +
                                    systemdLimit(schedule);
        const std::string days = systemdDays(task.days);
        const std::string calendar = (days.empty() ? "" : days + " ") + "*-*-* " + clockTime(task) +
                                     (zone.empty() ? "" : " " + zone);
        const std::string timer = header + "[Unit]\n" + description + "\n[Timer]\n" +
                                  "OnCalendar=" + calendar + "\n" + "AccuracySec=1s\n" +
                                  "Persistent=false\n" + "Unit=" + task.name + ".service\n" +
                                  "\n[Install]\nWantedBy=timers.target\n";
        for (const auto& [name, bytes] :
             {std::pair{task.name + ".service", service}, std::pair{task.name + ".timer", timer}}) {
            if (platform.writeWholeFile(name, bytes)) {
                names += name + "\n";
            } else {
                platform.writeErrorStream("Can't write " + name + ".\n");
                good = false;
            }
        }
    }
    return good;
}

// A YAML scalar in double quotes, JSON's escapes.
std::string yamlQuoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            static const char kHex[] = "0123456789abcdef";
            quoted += "\\x";
            quoted += kHex[byte >> 4];
            quoted += kHex[byte & 0xF];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string kubernetes(const Schedule& schedule, const std::string& folder, const std::string& zone,
                       const std::string& image) {
    std::string text;
    for (const Carried& task : schedule.carried) {
        text += "---\n"
                "# " +
                replaced(task.shown, '\n', " ") +
                "\n"
                "apiVersion: batch/v1\n"
                "kind: CronJob\n"
                "metadata:\n"
                "  name: " +
                task.name +
                "\n"
                "spec:\n"
                "  schedule: " +
                yamlQuoted(std::to_string(task.minutes) + " " + std::to_string(task.hours) +
                           " * * " + cronDays(task.days)) +
                "\n";
        if (!zone.empty()) {
            text += "  timeZone: " + yamlQuoted(zone) + "\n";
        }
        // The container's command expands $(NAME); $$ keeps a $.
        text += "  concurrencyPolicy: Forbid\n"
                "  startingDeadlineSeconds: 60\n"
                "  jobTemplate:\n"
                "    spec:\n"
                "      backoffLimit: 0\n";
        if (schedule.limitSeconds != 0) {
            // LIMIT: the job's pods are ended (SIGTERM, SIGKILL after the
            // grace period) once it has run this long.
            text += "      activeDeadlineSeconds: " + std::to_string(schedule.limitSeconds) + "\n";
        }
        text += "      template:\n"
                "        spec:\n"
                "          restartPolicy: Never\n";
        if (schedule.limitSeconds != 0) {
            text +=
                "          terminationGracePeriodSeconds: " + std::to_string(kKillAfterSeconds) +
                "\n";
        }
        text += "          containers:\n"
                "            - name: task\n"
                "              image: " +
                yamlQuoted(image) +
                "\n"
                "              workingDir: " +
                yamlQuoted(folder) +
                "\n"
                "              command: [\"/bin/sh\", \"-c\", " +
                yamlQuoted(replaced(task.command, '$', "$$")) + "]\n";
    }
    return text;
}

} // namespace

uint16_t runExport(platform::Platform& platform, const Settings& settings) {
    TaskList tasks;
    const bool good = readForReport(platform, settings, tasks);
    return exportTasks(platform, settings, tasks) == 0 && good ? 0 : 1;
}

uint16_t exportTasks(platform::Platform& platform, const Settings& settings,
                     const TaskList& tasks) {
    bool good = true;
    const Schedule schedule = scheduleOf(tasks, settings);
    const std::string folder = platform.currentDirectory();
    const std::string script = platform.resolvePath(settings.scriptName);
    const std::string scriptPath = folder + (folder.size() > 1 ? "/" : "") + script;
    const std::string zone = platform.timeZoneName();
    const Target target = settings.exportTo;
    // One lock for every task of the script, beside it.
    const std::string lock = target == Target::Kubernetes
                                 ? std::string()
                                 : folder + (folder.size() > 1 ? "/" : "") + "." + script + ".lock";
    const std::string header = headerComment(target, schedule, scriptPath, zone, lock);
    switch (target) {
    case Target::Cron:
        platform.writeOutputStream(header + cronTab(schedule, folder, lock));
        break;
    case Target::Systemd: {
        // Comments in the units: every line of the header is one already.
        std::string names;
        good = writeSystemd(platform, schedule, header, folder, lock, zone, names) && good;
        platform.writeOutputStream(header + names);
        break;
    }
    case Target::Kubernetes: {
        std::string image = platform.environment("QVTAKT_IMAGE");
        platform.writeOutputStream(
            header +
            kubernetes(schedule, folder, zone, image.empty() ? "debian:bookworm-slim" : image));
        break;
    }
    case Target::None:
        break;
    }
    return good ? 0 : 1;
}

} // namespace qv
