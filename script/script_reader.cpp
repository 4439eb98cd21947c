// The script's text line by line into tasks and directives, with the
// faults found.
#include "script/script_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "foundation/console.h"
#include "foundation/program_end.h"
#include "foundation/settings.h"
#include "foundation/text.h"
#include "foundation/time_text.h"
#include "foundation/utf8_text.h"
#include "script/task_list.h"
#include "script/week_days.h"

namespace qv {

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kCtrlZ = '\x1A';
constexpr std::size_t kTimeFieldLength = 8;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr uint16_t kMaxTasks = 0xFFFF;
// The file is read in blocks of this size; a line grown beyond kLongLine is
// kept short.
constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::size_t kLongLine = 1024;

std::size_t commandLength(std::string_view command, bool utf8) {
    return utf8 ? utf8Length(command) : command.size();
}

// Where the command ends: at the second "," or the first ";" behind it,
// whichever comes first. zero: whether a zero byte stands before it.
inline std::size_t fieldEnd(std::string_view field, bool& zero) {
    // memchr for each, the comma first: find_first_of tries every byte
    // against both, and read 65,535 lines in 3.3 ms where memchr takes 2.1.
    const auto* comma = static_cast<const char*>(std::memchr(field.data(), ',', field.size()));
    std::size_t end =
        comma == nullptr ? field.size() : static_cast<std::size_t>(comma - field.data());
    const auto* semicolon = static_cast<const char*>(std::memchr(field.data(), ';', end));
    end = semicolon == nullptr ? end : static_cast<std::size_t>(semicolon - field.data());
    zero = zero || std::memchr(field.data(), '\0', end) != nullptr;
    return end == field.size() ? std::string_view::npos : end;
}

// LIMIT,time: the value a time of day as a task's (1:30 is an hour and a
// half), up to a ";" or a second ","; a limit of 0 is none, as for
// timeout(1). False when it is no time.
bool readLimit(std::string_view value, ScriptDirectives& directives, std::size_t line) {
    bool zero = false;
    value = value.substr(0, std::min(fieldEnd(value, zero), value.size()));
    value = trimLeadingBlanksAndTabs(trimTrailingBlanksAndTabs(value));
    std::string time(value);
    if (zero || time.empty() || time.size() > kTimeFieldLength || normaliseTime(time) != 1) {
        return false;
    }
    const auto number = [&time](std::size_t at) {
        return static_cast<uint32_t>((time[at] - '0') * 10 + (time[at + 1] - '0'));
    };
    directives.limitSeconds = (number(0) * 60 + number(3)) * 60 + number(6);
    directives.limitLine = static_cast<uint32_t>(line);
    return true;
}

bool beyondAsciiByte(char c) {
    return static_cast<uint8_t>(c) >= 0x80;
}

// The first byte beyond ASCII in [from, end), or end.
const char* firstBeyondAscii(const char* from, const char* end) {
    return std::find_if(from, end, beyondAsciiByte);
}

// A long line (a comment, or a task line no task can be) as a short one that
// the rules of the task lines read alike, whatever bytes of the line follow:
// of the time its first 8 bytes count, of the command up to 36 characters
// and up to 36 of the blanks behind them, and nothing after the command.
void shortenLine(std::string& line, bool utf8) {
    line.erase(0, std::min(line.find_first_not_of(" \t"), line.size()));
    if (line.empty() || line[0] == ';') {
        line.resize(line.empty() ? 0 : 1);
        return;
    }
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos) {
        line.resize(std::min(line.size(), kTimeFieldLength));
        return;
    }
    const std::string_view text = line;
    std::string shortened(text.substr(0, std::min(comma, kTimeFieldLength)));
    shortened += ',';
    std::string_view field = text.substr(comma + 1);
    bool zero = false;
    const std::size_t end = fieldEnd(field, zero);
    field = field.substr(0, end);
    const std::string_view command = trimTrailingBlanksAndTabs(field);
    if (commandLength(command, utf8) > kCommandLimit) {
        // Too long however it goes on.
        shortened.append(kCommandLimit + 1, 'x');
    } else {
        shortened += command;
        if (end == std::string_view::npos) {
            // Blanks count once something follows them: more than enough.
            shortened.append(std::min(field.size() - command.size(), kCommandLimit + 1), ' ');
        }
    }
    if (end != std::string_view::npos) {
        shortened += ';';
    }
    line = std::move(shortened);
}

// A time field that names its days first, "Mo-Fr 7:30": the day list, blanks
// or tabs, and a time read as any other (its first eight bytes).
bool dayedTime(std::string_view field, DaySet& days, std::string& time) {
    const std::size_t blank = field.find_first_of(" \t");
    if (blank == std::string_view::npos || !parseDays(field.substr(0, blank), days)) {
        return false;
    }
    time.assign(trimLeadingBlanksAndTabs(field.substr(blank)).substr(0, kTimeFieldLength));
    return time.find('\0') == std::string::npos && normaliseTime(time) == 1;
}

} // namespace

ScriptText::ScriptText(platform::FileReader& file) : file_(file), block_(kBlockSize) {
    // Behind a byte-order mark (an editor on another system may write one)
    // whatever the encoding.
    char start[kByteOrderMark.size()];
    std::size_t got = 0;
    while (got < sizeof start) {
        const int64_t count = file_.readAt(got, start + got, sizeof start - got);
        if (count <= 0) {
            failed_ = count < 0;
            break;
        }
        got += static_cast<std::size_t>(count);
    }
    if (std::string_view(start, got) == kByteOrderMark) {
        offset_ = kByteOrderMark.size();
    }
}

bool ScriptText::fill() {
    if (failed_) {
        return false;
    }
    offset_ += end_;
    begin_ = 0;
    end_ = 0;
    const int64_t count = file_.readAt(offset_, block_.data(), block_.size());
    if (count <= 0) {
        failed_ = count < 0;
        return false;
    }
    end_ = static_cast<std::size_t>(count);
    // Looked for once in the block, not in every line: the reading stops at
    // a Ctrl-Z, and the first byte beyond ASCII decides the encoding.
    const char* const block = block_.data();
    const auto* ctrlZ = static_cast<const char*>(std::memchr(block, kCtrlZ, end_));
    ctrlZ_ = ctrlZ == nullptr ? end_ : static_cast<std::size_t>(ctrlZ - block);
    beyondAscii_ =
        decided_ ? end_ : static_cast<std::size_t>(firstBeyondAscii(block, block + ctrlZ_) - block);
    return true;
}

// A script in UTF-8 is one that is well-formed UTF-8 with a character beyond
// ASCII; any other is code page 437 bytes. Only the text before a Ctrl-Z
// counts, since nothing after it is read. Called at the first byte beyond
// ASCII: all before it is ASCII, so the rest decides.
void ScriptText::decideEncoding(uint64_t from) {
    decided_ = true;
    std::vector<char> block(kBlockSize);
    Utf8Check check;
    for (uint64_t offset = from;;) {
        const int64_t count = file_.readAt(offset, block.data(), block.size());
        if (count < 0) {
            failed_ = true;
            return;
        }
        const std::string_view piece(block.data(), static_cast<std::size_t>(count));
        const std::size_t ctrlZ = piece.find(kCtrlZ);
        check.add(piece.substr(0, ctrlZ));
        if (count == 0 || ctrlZ != std::string_view::npos || check.broken()) {
            break;
        }
        offset += static_cast<uint64_t>(count);
    }
    utf8_ = check.wellFormed();
}

bool ScriptText::readLine(std::string_view& view) {
    // The whole line in the block before any Ctrl-Z, and no byte in it that
    // decides the encoding, as nearly every line is: no copy.
    const std::size_t available = end_ - begin_;
    const char* const from = block_.data() + begin_;
    const auto* lineFeed = available == 0
                               ? nullptr
                               : static_cast<const char*>(std::memchr(from, kLineFeed, available));
    if (lineFeed != nullptr) {
        const std::size_t length = static_cast<std::size_t>(lineFeed - from);
        const std::size_t lineEnd = begin_ + length;
        if (ctrlZ_ > lineEnd && (decided_ || beyondAscii_ >= lineEnd) && length <= kLongLine) {
            const bool lineEndCr = length > 0 && from[length - 1] == kCarriageReturn;
            view = std::string_view(from, lineEndCr ? length - 1 : length);
            begin_ = lineEnd + 1;
            return true;
        }
    }
    return readPieces(view);
}

bool ScriptText::readPieces(std::string_view& view) {
    std::string& line = long_;
    line.clear();
    view = std::string_view();
    bool taken = false;          // a byte of the line was taken
    bool carriageReturn = false; // held back at a block's end: a line end if a LF follows
    for (;;) {
        if (begin_ == end_ && !fill()) {
            if (carriageReturn) {
                line += kCarriageReturn;
            }
            view = line;
            return taken && !failed_;
        }
        const char* from = block_.data() + begin_;
        const std::size_t available = end_ - begin_;
        const auto* lineFeed = static_cast<const char*>(std::memchr(from, kLineFeed, available));
        std::size_t length = lineFeed == nullptr ? available : lineFeed - from;
        // The reading never passes the block's Ctrl-Z.
        const bool ctrlZ = ctrlZ_ < begin_ + length;
        length = ctrlZ ? ctrlZ_ - begin_ : length;
        const bool lineEnds = lineFeed != nullptr && !ctrlZ;
        if (!decided_ && beyondAscii_ < begin_ + length) {
            decideEncoding(offset_ + beyondAscii_);
            if (failed_) {
                return false;
            }
        }
        if (!taken && (lineEnds || ctrlZ) && length <= kLongLine) {
            // The whole line in the block, as nearly every line is: no copy.
            const bool lineEndCr = lineEnds && length > 0 && from[length - 1] == kCarriageReturn;
            view = std::string_view(from, lineEndCr ? length - 1 : length);
            begin_ += lineEnds ? length + 1 : length;
            return lineEnds || length > 0;
        }
        if (carriageReturn && !(lineEnds && length == 0)) {
            line += kCarriageReturn;
        }
        carriageReturn = false;
        std::size_t kept = length;
        if (length > 0 && from[length - 1] == kCarriageReturn && !ctrlZ) {
            // Only a CR directly before the LF belongs to the line end.
            carriageReturn = !lineEnds;
            --kept;
        }
        line.append(from, kept);
        taken = taken || length > 0 || lineEnds;
        if (line.size() > kLongLine) {
            shortenLine(line, utf8_);
        }
        view = line;
        if (ctrlZ) {
            // The next call starts at the Ctrl-Z and reports the end.
            begin_ += length;
            return taken;
        }
        if (lineEnds) {
            begin_ += length + 1;
            return true;
        }
        begin_ = end_;
    }
}

int64_t ScriptBytes::readAt(uint64_t offset, char* buffer, std::size_t size) {
    if (offset >= bytes_.size()) {
        return 0;
    }
    const std::size_t count = std::min<std::size_t>(size, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, count);
    return static_cast<int64_t>(count);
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
    case ScriptFaultKind::OnFailTwice:
        return "ONFAIL twice in line " + number;
    case ScriptFaultKind::LimitTwice:
        return "LIMIT twice in line " + number;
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

namespace {

// A word where a time stands, in any case, then its comma (a blank before
// it belongs to the word, as to a time): a line of the script's directives.
// rest: behind the comma.
bool directiveLine(std::string_view line, std::string_view word, std::string_view& rest) {
    if (line.size() <= word.size() || line[word.size()] != ',' ||
        upperCase(line.substr(0, word.size())) != word) {
        return false;
    }
    rest = line.substr(word.size() + 1);
    return true;
}

// ONFAIL,command: its command by the rules of a task's; false with the
// fault where it breaks one.
bool readOnFail(std::string_view rest, bool utf8, bool seen, std::size_t n,
                ScriptDirectives& directives, ScriptFaultKind& fault) {
    bool zero = false;
    const std::string_view command =
        trimTrailingBlanksAndTabs(rest.substr(0, fieldEnd(rest, zero)));
    if (seen) {
        fault = ScriptFaultKind::OnFailTwice;
    } else if (command.empty()) {
        fault = ScriptFaultKind::NoCommand;
    } else if (commandLength(command, utf8) > kCommandLimit) {
        fault = ScriptFaultKind::TooLong;
    } else if (zero) {
        fault = ScriptFaultKind::ZeroByte;
    } else {
        const std::string_view written = trimLeadingBlanksAndTabs(command);
        directives.onFailWritten.assign(written);
        directives.onFail = utf8 ? utf8ToCp437(written) : std::string(written);
        directives.onFailLine = static_cast<uint32_t>(n);
        return true;
    }
    return false;
}

} // namespace

ScriptReading parseScript(platform::FileReader& file, bool firstFaultEnds, TaskList& tasks,
                          const FaultSink& onFault) {
    ScriptReading reading;
    const auto report = [&](const ScriptFault& fault) {
        if (reading.faults++ == 0) {
            reading.first = fault;
        }
        if (onFault) {
            onFault(fault);
        }
    };
    ScriptText text(file);
    std::string_view raw;
    std::string timeText;
    bool onFailSeen = false;
    bool limitSeen = false;
    for (std::size_t n = 1; text.readLine(raw); ++n) {
        const std::string_view line = trimLeadingBlanksAndTabs(raw);
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (std::string_view rest; directiveLine(line, "ONFAIL", rest)) {
            ScriptFaultKind fault = ScriptFaultKind::CannotOpen;
            if (!readOnFail(rest, text.utf8(), onFailSeen, n, tasks.directives(), fault)) {
                report({fault, n});
                if (firstFaultEnds) {
                    return reading;
                }
            }
            onFailSeen = true;
            continue;
        }
        if (std::string_view rest; directiveLine(line, "LIMIT", rest)) {
            // The first LIMIT stands; a second one is a fault of its own.
            if (limitSeen || !readLimit(rest, tasks.directives(), n)) {
                report({limitSeen ? ScriptFaultKind::LimitTwice : ScriptFaultKind::WrongTime, n});
                if (firstFaultEnds) {
                    return reading;
                }
            }
            limitSeen = true;
            continue;
        }
        // The rules find their separators, blanks and tabs in the bytes as
        // written (in UTF-8 these never stand inside a character); only the
        // length counts characters, and the entry's text is in code page 437.
        const bool utf8 = text.utf8();
        // A time written as the entry holds it, as nearly every one is, is
        // taken as it stands; it holds no comma. A zero byte would end the
        // text wherever it is handed on as a C string, so it may stand in
        // neither field.
        std::size_t firstComma = kTimeFieldLength;
        std::string_view time = line.substr(0, kTimeFieldLength);
        bool timeGood =
            line.size() > kTimeFieldLength && line[kTimeFieldLength] == ',' && normalTime(time);
        if (!timeGood) {
            const auto* comma =
                static_cast<const char*>(std::memchr(line.data(), ',', line.size()));
            firstComma = comma == nullptr ? std::string_view::npos
                                          : static_cast<std::size_t>(comma - line.data());
            time = line.substr(0, std::min(firstComma, kTimeFieldLength));
            timeGood = normalTime(time);
        }
        // A letter first is a day list before the time: no time starts so,
        // so the old reader refused every such line.
        const char first = static_cast<char>(line[0] | 0x20);
        const bool dayed = !timeGood && first >= 'a' && first <= 'z';
        if (!timeGood && !dayed) {
            timeText.assign(time);
            timeGood = timeText.find('\0') == std::string::npos && normaliseTime(timeText) == 1;
            time = timeText;
        }
        DaySet days = kEveryDay;
        if (dayed) {
            timeGood = dayedTime(line.substr(0, firstComma), days, timeText);
            time = timeText;
        }
        std::string_view command;
        bool zeroInCommand = false;
        if (firstComma != std::string_view::npos) {
            command = line.substr(firstComma + 1);
            command =
                trimTrailingBlanksAndTabs(command.substr(0, fieldEnd(command, zeroInCommand)));
        }
        ScriptFaultKind fault = ScriptFaultKind::CannotOpen;
        bool faulty = true;
        if (!timeGood) {
            fault = ScriptFaultKind::WrongTime;
        } else if (command.empty()) {
            fault = ScriptFaultKind::NoCommand;
        } else if (commandLength(command, utf8) > kCommandLimit) {
            // Counted before the leading blanks and tabs go.
            fault = ScriptFaultKind::TooLong;
        } else if (zeroInCommand) {
            fault = ScriptFaultKind::ZeroByte;
        } else {
            faulty = false;
        }
        if (faulty) {
            report({fault, n});
            if (firstFaultEnds) {
                return reading;
            }
        } else if (tasks.count() == kMaxTasks) {
            // The list counts in 16 bits; a task dropped without a word
            // would simply never run. Nothing further is read.
            report({ScriptFaultKind::TooManyTasks, 0});
            return reading;
        } else {
            const std::string_view written = trimLeadingBlanksAndTabs(command);
            if (utf8) {
                tasks.appendTask(time, utf8ToCp437(written), written, days);
            } else {
                tasks.appendTask(time, written, written, days);
            }
        }
    }
    if (text.failed()) {
        report({ScriptFaultKind::CannotOpen, 0});
        return reading;
    }
    if (tasks.count() == 0) {
        report({ScriptFaultKind::NoTasks, 0});
        return reading;
    }
    tasks.sort(1, 1);
    return reading;
}

ScriptReading parseScript(const std::string& bytes, bool firstFaultEnds, TaskList& tasks,
                          const FaultSink& onFault) {
    ScriptBytes file(bytes);
    return parseScript(file, firstFaultEnds, tasks, onFault);
}

ScriptReading loadScript(platform::Platform& platform, const std::string& scriptName,
                         bool firstFaultEnds, TaskList& tasks, platform::FileIdentity* identity,
                         const FaultSink& onFault) {
    // Looked at before the reading: a change while it reads is still seen.
    if (identity != nullptr && !platform.fileIdentity(scriptName, *identity)) {
        *identity = platform::FileIdentity();
    }
    const std::unique_ptr<platform::FileReader> file = platform.openFile(scriptName);
    if (file == nullptr) {
        ScriptReading reading;
        reading.faults = 1;
        if (onFault) {
            onFault(reading.first);
        }
        return reading;
    }
    return parseScript(*file, firstFaultEnds, tasks, onFault);
}

void readScript(platform::Platform& platform, const Settings& settings, Console& console,
                ProgramEnd& end, TaskList& tasks, platform::FileIdentity* identity) {
    reportScriptReading(settings, console, end,
                        loadScript(platform, settings.scriptName, true, tasks, identity));
}

void reportScriptReading(const Settings& settings, Console& console, ProgramEnd& end,
                         const ScriptReading& reading) {
    console.consoleNewLine();
    console.consolePrint(-1, "Reading Script File ...");
    if (!reading.good()) {
        end.fatalStop(scriptFaultMessage(reading.first, settings.shownScriptName, true));
    }
}

} // namespace qv
