#include "script/script_reader.h"

#include <string_view>

#include "foundation/console.h"
#include "foundation/program_end.h"
#include "foundation/settings.h"
#include "foundation/text.h"
#include "foundation/time_text.h"
#include "foundation/utf8_text.h"
#include "script/task_list.h"

namespace qv {

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kCtrlZ = '\x1A';
constexpr std::size_t kTimeFieldLength = 8;
constexpr std::size_t kMaxCommandLength = 35;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr uint16_t kMaxTasks = 0xFFFF;

// Where the text of the script starts: behind a byte-order mark (an editor
// on another system may write one) whatever the encoding.
std::size_t textStart(const std::string& bytes) {
    return std::string_view(bytes).starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
}

// A script in UTF-8 is one that is well-formed UTF-8 with a character beyond
// ASCII; any other is code page 437 bytes. Only the text before a Ctrl-Z
// counts, since nothing after it is read.
bool writtenInUtf8(const std::string& bytes, std::size_t start) {
    std::string_view text = std::string_view(bytes).substr(start);
    text = text.substr(0, text.find(kCtrlZ));
    return beyondAscii(text) && isUtf8(text);
}

} // namespace

bool readLine(const std::string& bytes, std::size_t& position, std::string& line) {
    line.clear();
    if (position >= bytes.size() || bytes[position] == kCtrlZ) {
        return false;
    }
    // No fixed block: a line of any length is taken whole.
    const std::size_t lineFeed = bytes.find(kLineFeed, position);
    const std::size_t lineEnd = lineFeed == std::string::npos ? bytes.size() : lineFeed;
    // Looked for within the line only: a search to the end of the file on
    // every line would make reading quadratic in the file's length.
    const std::size_t ctrlZ =
        std::string_view(bytes).substr(position, lineEnd - position).find(kCtrlZ);
    if (ctrlZ != std::string_view::npos) {
        // The next call starts at the Ctrl-Z and reports the end.
        line = bytes.substr(position, ctrlZ);
        position += ctrlZ;
        return true;
    }
    line = bytes.substr(position, lineEnd - position);
    if (lineFeed != std::string::npos && !line.empty() && line.back() == kCarriageReturn) {
        line.pop_back();
    }
    position = lineFeed == std::string::npos ? bytes.size() : lineFeed + 1;
    return true;
}

std::string scriptFaultMessage(const ScriptFault& fault, const std::string& scriptName,
                               bool ending) {
    const std::string number = std::to_string(fault.line);
    // Nothing aborts where the program goes on: the ending words go then.
    const std::string abort = ending ? " Program abort !!!" : "";
    switch (fault.kind) {
    case ScriptFaultKind::CannotOpen:
        return "Can't open " + scriptName + "." + abort;
    case ScriptFaultKind::WrongTime:
        return "wrong time format in line " + number;
    case ScriptFaultKind::NoCommand:
        return "no command specified for time in line " + number;
    case ScriptFaultKind::TooLong:
        return "Line " + number + " to long. Use batch file, please ...";
    case ScriptFaultKind::ZeroByte:
        return "Line " + number + " holds a zero byte." + abort;
    case ScriptFaultKind::NoTasks:
        return "no task's defined." + abort;
    case ScriptFaultKind::TooManyTasks:
        return "More than 65535 tasks defined." + abort;
    }
    return std::string();
}

std::string scriptFaultStatus(const ScriptFault& fault, const std::string& scriptName) {
    // The full texts of these two would cut the line number off in the 41
    // cells; the others fit whole for any line a file can have.
    const std::string number = std::to_string(fault.line);
    switch (fault.kind) {
    case ScriptFaultKind::NoCommand:
        return "no command for time in line " + number;
    case ScriptFaultKind::TooLong:
        return "Line " + number + " to long. Use batch file";
    default:
        return scriptFaultMessage(fault, scriptName, false);
    }
}

ScriptReading parseScript(const std::string& bytes, bool firstFaultEnds, TaskList& tasks) {
    ScriptReading reading;
    std::size_t n = 1;
    std::size_t position = textStart(bytes);
    // The rules find their separators, blanks and tabs in the bytes as
    // written (in UTF-8 these never stand inside a character); only the
    // length counts characters, and the entry's text is in code page 437.
    const bool utf8 = writtenInUtf8(bytes, position);
    std::string line;
    bool more = readLine(bytes, position, line);
    line = trimLeadingBlanksAndTabs(line);
    while (more) {
        if (!line.empty() && line[0] != ';') {
            const std::size_t firstComma = line.find(',');
            std::string timeText = line.substr(0, firstComma).substr(0, kTimeFieldLength);
            std::string command;
            if (firstComma != std::string::npos) {
                const std::size_t secondComma = line.find(',', firstComma + 1);
                command = line.substr(firstComma + 1, secondComma == std::string::npos
                                                          ? std::string::npos
                                                          : secondComma - firstComma - 1);
                command = trimTrailingBlanks(command.substr(0, command.find(';')));
            }
            // A zero byte would end the text wherever it is handed on as a C
            // string, so it may stand in neither field.
            ScriptFaultKind fault = ScriptFaultKind::CannotOpen;
            bool faulty = true;
            if (timeText.find('\0') != std::string::npos || normaliseTime(timeText) != 1) {
                fault = ScriptFaultKind::WrongTime;
            } else if (command.empty()) {
                fault = ScriptFaultKind::NoCommand;
            } else if ((utf8 ? utf8Length(command) : command.size()) > kMaxCommandLength) {
                // Counted before the leading blanks and tabs go.
                fault = ScriptFaultKind::TooLong;
            } else if (command.find('\0') != std::string::npos) {
                fault = ScriptFaultKind::ZeroByte;
            } else {
                faulty = false;
            }
            if (faulty) {
                reading.faults.push_back({fault, n});
                if (firstFaultEnds) {
                    return reading;
                }
            } else if (tasks.count() == kMaxTasks) {
                // The list counts in 16 bits; a task dropped without a word
                // would simply never run.
                reading.faults.push_back({ScriptFaultKind::TooManyTasks, 0});
                return reading;
            } else {
                const std::string written = trimLeadingBlanksAndTabs(command);
                tasks.append(timeText + " " + (utf8 ? utf8ToCp437(written) : written), written);
            }
        }
        more = readLine(bytes, position, line);
        line = trimLeadingBlanksAndTabs(line);
        ++n;
    }

    if (tasks.count() == 0) {
        reading.faults.push_back({ScriptFaultKind::NoTasks, 0});
        return reading;
    }
    tasks.sort(1, 1);
    return reading;
}

ScriptReading loadScript(platform::Platform& platform, const std::string& scriptName,
                         bool firstFaultEnds, TaskList& tasks, platform::FileIdentity* identity) {
    // Looked at before the reading: a change while it reads is still seen.
    if (identity != nullptr && !platform.fileIdentity(scriptName, *identity)) {
        *identity = platform::FileIdentity();
    }
    std::string bytes;
    if (!platform.readFile(scriptName, bytes)) {
        ScriptReading reading;
        reading.faults.push_back({ScriptFaultKind::CannotOpen, 0});
        return reading;
    }
    return parseScript(bytes, firstFaultEnds, tasks);
}

void readScript(platform::Platform& platform, const Settings& settings, Console& console,
                ProgramEnd& end, TaskList& tasks, platform::FileIdentity* identity) {
    console.consoleNewLine();
    console.consolePrint(-1, "Reading Script File ...");
    const ScriptReading reading = loadScript(platform, settings.scriptName, true, tasks, identity);
    if (!reading.good()) {
        end.fatalStop(scriptFaultMessage(reading.faults.front(), settings.shownScriptName, true));
    }
}

} // namespace qv
