#include "script/script_reader.h"

#include <string_view>

#include "foundation/console.h"
#include "foundation/program_end.h"
#include "foundation/settings.h"
#include "foundation/time_text.h"
#include "script/task_list.h"

namespace qv {

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kCtrlZ = '\x1A';
constexpr std::size_t kTimeFieldLength = 8;
constexpr std::size_t kMaxCommandLength = 35;
constexpr uint16_t kMaxTasks = 0xFFFF;

std::string trimLeadingBlanksAndTabs(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Only blanks go at the end: a trailing tab stays part of the command.
std::string trimTrailingBlanks(const std::string& text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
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

void readScript(platform::Platform& platform, const Settings& settings, Console& console,
                ProgramEnd& end, TaskList& tasks) {
    console.consoleNewLine();
    console.consolePrint(-1, "Reading Script File ...");

    std::size_t n = 1;
    std::string bytes;
    if (!platform.readFile(settings.scriptName, bytes)) {
        end.fatalStop("Can't open " + settings.scriptName + ". Program abort !!!");
    }

    std::size_t position = 0;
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
            const std::string number = std::to_string(n);
            // A zero byte would end the text wherever it is handed on as a C
            // string, so it may stand in neither field.
            if (timeText.find('\0') != std::string::npos || normaliseTime(timeText) != 1) {
                end.fatalStop("wrong time format in line " + number);
            }
            if (command.empty()) {
                end.fatalStop("no command specified for time in line " + number);
            }
            // Counted before the leading blanks and tabs go.
            if (command.size() > kMaxCommandLength) {
                end.fatalStop("Line " + number + " to long. Use batch file, please ...");
            }
            if (command.find('\0') != std::string::npos) {
                end.fatalStop("Line " + number + " holds a zero byte. Program abort !!!");
            }
            // The list counts in 16 bits; a task dropped without a word
            // would simply never run.
            if (tasks.count() == kMaxTasks) {
                end.fatalStop("More than 65535 tasks defined. Program abort !!!");
            }
            tasks.append(timeText + " " + trimLeadingBlanksAndTabs(command));
        }
        more = readLine(bytes, position, line);
        line = trimLeadingBlanksAndTabs(line);
        ++n;
    }

    if (tasks.count() == 0) {
        end.fatalStop("no task's defined. Program abort !!!");
    }
    tasks.sort(1, 1);
}

} // namespace qv
