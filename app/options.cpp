// The option words, split and matched by the DOS rules, into Settings.
#include "app/options.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/program_exit.h"
#include "foundation/settings.h"
#include "foundation/text.h"
#include "foundation/time_text.h"
#include "foundation/utf8_text.h"

namespace qv {

namespace {

constexpr std::size_t kScriptNameLength = 12;
constexpr std::size_t kLogPathLength = 128;
constexpr std::size_t kLogoffLength = 8;
constexpr uint16_t kDefaultPlan = 20;
constexpr uint16_t kLongestPlan = 1000;

const char* const kUsage =
    "Usage: qvtakt [option ...]\n"
    "\n"
    "Runs the commands of a script at their times of day. Blanks, \",\", \";\", \"/\"\n"
    "and \"-\" separate the options, so no name can hold them; letter case does not\n"
    "matter. Write paths with \"\\\" between directories, quoted in a shell\n"
    "('L\\TMP\\QV.LOG'); names match files in any case.\n"
    "\n"
    "  F<file>      script file in the current directory (default QVTAKT.TKT);\n"
    "               its extension is always .TKT\n"
    "  SS<seconds>  idle seconds before the screen saver starts (default 180)\n"
    "  NSS          no screen saver\n"
    "  M            monochrome screen\n"
    "  LOG<time>    end the scheduler at this time of day (HH[:MM[:SS]])\n"
    "  L<path>      keep a log book in this file\n"
    "  CHECK        only check the script: each faulty line's message on standard\n"
    "               error, the tasks in their order on standard output; runs\n"
    "               nothing, needs no terminal; status 0 when the script is good\n"
    "  PLAN<n>      print the next n runs the clock will make (default 20, at most\n"
    "               1000), e.g. 2027-01-04 Mo 07:30 backup.sh; runs nothing\n"
    "  EXPORTCRON   print the script as a crontab\n"
    "  EXPORTSYSTEMD\n"
    "               write a systemd .service and .timer a task into the current\n"
    "               folder and print their names\n"
    "  EXPORTK8S    print the script as Kubernetes CronJobs (YAML)\n"
    "  ? or H       show this help and end (also --help)\n"
    "  --version    print the version and end\n"
    "\n"
    "Script lines, one task a line:\n"
    "  time,command ; comment   time as HH[:MM[:SS]], command at most 35 characters,\n"
    "                           e.g. 7:30,./backup.sh\n"
    "  days time,command        only on those days: Mo-Fr 7:30,backup.sh (Mo Di Mi\n"
    "                           Do Fr Sa So or Mo Tu We Th Fr Sa Su, / and -)\n"
    "  ; comment                a whole line of comment\n"
    "\n"
    "Commands run through /bin/sh -c ($COMSPEC when set) in the start folder, with\n"
    "the caller's environment and PATH.\n"
    "\n"
    "Keys: cursor keys and Enter start a task at once; Esc or Alt-X ends.\n";

// The version of the build, as CMake's project names it.
const char* const kVersionLine = "qvtakt " QVTAKT_VERSION "\n";

bool isSeparator(char c) {
    return c == ' ' || c == ',' || c == ';' || c == '/' || c == '-';
}

// A word of the command line: upper-cased to tell the option, and as typed
// for the names it gives.
struct Word {
    std::string upper;
    std::string typed;
};

// A carriage return ends the command tail.
std::string commandTail(const std::string& commandLine) {
    return commandLine.substr(0, commandLine.find('\r'));
}

// The first of the two long options every Linux program answers, as a whole
// argument anywhere on the line; empty when there is none. The DOS rules
// would split them at their hyphens.
std::string longOption(const std::string& tail) {
    std::size_t start = 0;
    while (start <= tail.size()) {
        const std::size_t blank = std::min(tail.find(' ', start), tail.size());
        const std::string argument = tail.substr(start, blank - start);
        if (argument == "--help" || argument == "--version") {
            return argument;
        }
        start = blank + 1;
    }
    return std::string();
}

std::vector<Word> splitWords(const std::string& tail) {
    std::vector<Word> words;
    std::string word;
    for (char c : tail) {
        if (!isSeparator(c)) {
            word += c;
        } else if (!word.empty()) {
            words.push_back({upperCase(word), word});
            word.clear();
        }
    }
    if (!word.empty()) {
        words.push_back({upperCase(word), word});
    }
    return words;
}

// A name as typed: in a UTF-8 locale its letters are characters of UTF-8,
// elsewhere bytes of code page 437.
class Name {
  public:
    // Both conditions must hold: in a UTF-8 locale, a name whose bytes are not valid UTF-8 is
    // still counted and cut byte by byte.
    Name(const std::string& typed, bool utf8Locale)
        : typed_(typed), utf8_(utf8Locale && isUtf8(typed)) {}
    std::size_t length() const { return utf8_ ? utf8Length(typed_) : typed_.size(); }
    std::string prefix(std::size_t count) const {
        return utf8_ ? utf8Prefix(typed_, count) : typed_.substr(0, count);
    }
    // As the info panel and the messages show it: code page 437, upper-cased.
    std::string shown() const { return upperCase(utf8_ ? utf8ToCp437(typed_) : typed_); }

  private:
    std::string typed_;
    bool utf8_;
};

bool beginsWith(const std::string& word, const char* prefix) {
    // Starting the backward search at 0 leaves only position 0 to match, so the rest of the word
    // is not searched.
    return word.rfind(prefix, 0) == 0;
}

// The letters as typed, cut to 12 characters with the extension .TKT.
std::string scriptNameOf(const std::string& value, bool utf8Locale) {
    // Only the part behind the last backslash is kept, so the name carries no directory. A slash
    // cannot occur here, being a separator.
    const std::size_t backslash = value.rfind('\\');
    const std::string name =
        backslash == std::string::npos
            ? value
            : Name(value.substr(backslash + 1), utf8Locale).prefix(kScriptNameLength);
    // The stem ends at the first dot: "DIR\jobs.txt" gives "jobs.txt" above and "jobs.TKT" here,
    // and "a.b.c" gives "a.TKT".
    return Name(name.substr(0, name.find('.')) + ".TKT", utf8Locale).prefix(kScriptNameLength);
}

// Leading tabs, an optional "+", the digits; more than 65535 counts as
// 65535, the most the countdown holds.
uint16_t secondsOf(const std::string& value) {
    std::size_t i = 0;
    while (i < value.size() && value[i] == '\t') {
        ++i;
    }
    if (i < value.size() && value[i] == '+') {
        ++i;
    }
    // Stays 0 when no digit follows, as for a bare SS; any other character ends the number, so
    // "90x" gives 90.
    uint32_t number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        // Capping at each digit keeps the product far below the 32-bit limit, however many digits
        // follow: "70000" goes from 7000 to 70000 and is cut to 65535.
        number = std::min<uint32_t>(number * 10u + static_cast<uint32_t>(value[i] - '0'), 0xFFFF);
    }
    return static_cast<uint16_t>(number);
}

} // namespace

void parseOptions(platform::Platform& platform, Settings& settings, ProgramExit& exit) {
    settings.colour = platform.monochromeAdapter() ? 0 : 1;
    const bool utf8 = platform.utf8Locale();
    const std::string tail = commandTail(platform.commandLine());
    const std::string asked = longOption(tail);
    if (!asked.empty()) {
        platform.writeOutputStream(asked == "--help" ? kUsage : kVersionLine);
        exit.endProgram(0);
    }
    for (const auto& [word, typed] : splitWords(tail)) {
        if (beginsWith(word, "F")) {
            settings.scriptName = scriptNameOf(typed.substr(1), utf8);
            settings.shownScriptName = Name(settings.scriptName, utf8).shown();
            if (!platform.findFile(settings.scriptName)) {
                exit.fatalStop("Script file not found !!!");
            }
        } else if (beginsWith(word, "SS")) {
            settings.saverSeconds = secondsOf(word.substr(2));
        } else if (beginsWith(word, "NSS")) {
            settings.saverOn = 0;
        } else if (beginsWith(word, "M")) {
            settings.colour = 0;
        } else if (beginsWith(word, "LOG")) {
            std::string time = word.substr(3, kLogoffLength);
            if (normaliseTime(time) == 0) {
                exit.fatalStop("Wrong format in logoff time. Programm terminated ...");
            }
            settings.logoffTime = time;
        } else if (beginsWith(word, "L")) {
            // Cut short, the path could name another file and append to it.
            const Name path(typed.substr(1), utf8);
            if (path.length() > kLogPathLength) {
                exit.fatalStop("Log file name too long. Programm terminated ...");
            }
            settings.logOn = 1;
            settings.logPath = typed.substr(1);
            settings.shownLogPath = path.shown();
        } else if (beginsWith(word, "CHECK")) {
            settings.checkRun = 1;
        } else if (beginsWith(word, "PLAN")) {
            const std::string count = word.substr(4);
            if (count.find_first_not_of("0123456789") != std::string::npos) {
                exit.fatalStop("Wrong number of runs in PLAN. Programm terminated ...");
            }
            // More than the most counts as the most, as SS does.
            const std::size_t runs =
                count.empty() ? kDefaultPlan
                              : std::min<std::size_t>(count.size() > 4 ? kLongestPlan
                                                                       : std::stoul(count),
                                                      kLongestPlan);
            if (runs == 0) {
                exit.fatalStop("Wrong number of runs in PLAN. Programm terminated ...");
            }
            settings.planRuns = static_cast<uint16_t>(runs);
        } else if (word == "EXPORTCRON") {
            settings.exportTo = Settings::Export::Cron;
        } else if (word == "EXPORTSYSTEMD") {
            settings.exportTo = Settings::Export::Systemd;
        } else if (word == "EXPORTK8S") {
            settings.exportTo = Settings::Export::Kubernetes;
        } else if (word[0] == '?' || word[0] == 'H') {
            // Silence would look broken: say what the options are, then end.
            platform.writeOutputStream(kUsage);
            exit.endProgram(0);
        }
    }
}

} // namespace qv
