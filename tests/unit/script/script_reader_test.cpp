/*
 * Tests how script text becomes a task list, from single bytes up to the complete reading with
 * console output and program end. The lower tests feed bytes from memory to ScriptText or
 * parseScript; the ScriptReader fixture writes a real file and runs readScript over a fake
 * platform, then copies the results into an Outcome. Tables of cases pair script bytes with the
 * expected lines, tasks or fault message. Much of the input is read more than once in blocks of
 * different sizes, because a block edge may fall inside a line end, a UTF-8 character or an
 * overlong line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/program_exit.h"
#include "fake/fake_platform.h"
#include "fake/temp_directory.h"
#include "foundation/settings.h"
#include "screen/live_fields.h"
#include "screen/text_screen.h"
#include "script/script_reader.h"
#include "script/task_list.h"

namespace {

using namespace std::string_literals;

// Test names from the cases' descriptions.
template <typename Case> std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char c : std::string(info.param.what)) {
        // Google Test takes only letters, digits and underscores in a test name, and names must
        // differ within a suite: "12:00" and "12 00" as descriptions would both become 12_00 and
        // clash. The cast is needed because isalnum is undefined for negative values, which a
        // signed char of 80h or more would give.
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}
namespace fs = std::filesystem;

const std::string kCtrlZ = "\x1A";

// Bytes in memory handed out at most `block` at a time (0: as asked), as a
// file may be read.
class LimitedBytes final : public qv::platform::FileReader {
  public:
    LimitedBytes(std::string bytes, std::size_t block) : text_(std::move(bytes)), block_(block) {}
    int64_t readAt(uint64_t offset, char* buffer, std::size_t size) override {
        // A capped read returns fewer bytes than asked for although more follow, so the reader has
        // to ask again at the next offset instead of taking a short count for the end. With block_
        // 1, a request for 4096 bytes gets one at most.
        return bytes_.readAt(offset, buffer, block_ != 0 ? std::min(size, block_) : size);
    }

  private:
    // Must stay declared before bytes_, which is initialised from it: members are initialised in
    // the order of their declaration, whatever the constructor's list says.
    std::string text_;
    qv::ScriptBytes bytes_{text_};
    std::size_t block_;
};

// The lines of the bytes, read in blocks of the given size.
std::vector<std::string> allLines(const std::string& bytes, std::size_t block = 0) {
    std::vector<std::string> lines;
    LimitedBytes file(bytes, block);
    qv::ScriptText text(file);
    std::string_view line;
    while (text.readLine(line)) {
        // Copied into a string at once: the view is set anew by the next readLine, and the reader
        // behind it ends with this function, while the lines are returned to the caller.
        lines.emplace_back(line);
        // Turns an endless loop into a failed comparison. It also limits what callers may pass: a
        // text of more than 100 lines would come back cut to 101.
        if (lines.size() > 100) {
            break; // a reader that stops advancing
        }
    }
    EXPECT_EQ(line, "") << "the end comes with an empty line";
    return lines;
}

struct LineCase {
    std::string bytes;
    std::vector<std::string> lines;
};

// Prints the bytes quoted and with escapes, so that a failing case shows its CR, LF and Ctrl-Z
// instead of sending them to the terminal.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.bytes);
}

class ReadLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadLine, SplitsTheTextAtItsLineEnds) {
    // Blocks of one, two and three bytes cut every line end and CR LF apart.
    for (const std::size_t block : {0, 1, 2, 3}) {
        // The expected lines are the same for every block size. In "a\r\nb" a block of one byte
        // delivers the CR without the LF, so the reader may not decide that the CR is text before
        // it has seen the next byte.
        EXPECT_EQ(allLines(GetParam().bytes, block), GetParam().lines) << "blocks of " << block;
    }
}

// The table fixes three rules. A last line without a line end still counts, while a line end at
// the very end opens no further empty line. Ctrl-Z ends the text wherever it stands, and what
// precedes it in its line is still a line: "a", Ctrl-Z, "b\nc\n" gives just "a". A zero byte is
// ordinary text here; its literals need the s suffix, as a plain literal would be cut at the zero.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadLine,
    ::testing::Values(LineCase{"", {}}, LineCase{"a\nb\n", {"a", "b"}},
                      LineCase{"a\r\nb\r\n", {"a", "b"}}, LineCase{"a\r\nb\nc", {"a", "b", "c"}},
                      LineCase{"\n\r\n\n", {"", "", ""}},
                      // Only a CR directly before the LF belongs to the line end.
                      LineCase{"a\r\r\nb\rc", {"a\r", "b\rc"}}, LineCase{"a\r\nb\r", {"a", "b\r"}},
                      LineCase{kCtrlZ, {}}, LineCase{kCtrlZ + "a\n", {}},
                      LineCase{"a\r\n" + kCtrlZ + "b\r\n", {"a"}},
                      LineCase{"a" + kCtrlZ + "b\nc\n", {"a"}},
                      LineCase{"a\nb" + kCtrlZ, {"a", "b"}}, LineCase{"x\0y\n"s, {"x\0y"s}},
                      LineCase{std::string(1000, 'x') + "\r\nb", {std::string(1000, 'x'), "b"}}));

TEST(ReadLineEnd, StaysAtTheCtrlZ) {
    const std::string bytes = "a" + kCtrlZ + "b";
    qv::ScriptBytes file(bytes);
    qv::ScriptText text(file);
    std::string_view line;
    ASSERT_TRUE(text.readLine(line));
    // Offset 1 is the Ctrl-Z itself, behind the "a". Further calls must neither step over it nor
    // deliver the "b", so the position is the same after two more reads.
    EXPECT_EQ(text.position(), 1u);
    EXPECT_FALSE(text.readLine(line));
    EXPECT_FALSE(text.readLine(line));
    EXPECT_EQ(text.position(), 1u);
}

// The script lies in a fresh working directory; the fake reads real files.
class ScriptReader : public ::testing::Test {
  protected:
    void writeScript(const std::string& name, const std::string& bytes) {
        // Binary mode keeps CR LF, lone LF and Ctrl-Z as given on every platform. The stream is a
        // temporary, so it is flushed and closed at the end of this statement and the file is
        // complete before a run opens it.
        std::ofstream(workingDirectory_.path() / name, std::ios::binary) << bytes;
    }

    // Holds copies of all that a test looks at, because the task list, screen and exit objects
    // live only inside run().
    struct Outcome {
        std::optional<uint16_t> status; // set when the program ended
        std::string console;            // what the console wrote, without CRs
        std::string message;            // its last line
        std::vector<std::string> tasks;
        std::vector<std::string> written; // the commands as the script wrote them
    };

    // Read whole, and again in blocks of 7 bytes, which cut lines, line
    // ends and characters apart: both give the same.
    Outcome read(const std::string& bytes) {
        writeScript(settings.scriptName, bytes);
        platform.readBlockLimit = 0;
        const Outcome whole = run();
        // The fake gathers the output of successive runs in one stream, and run() copies the whole
        // of it. Without clearing, the second console text would begin with the first run's and
        // the comparison below would fail.
        platform.errorStream.clear();
        platform.readBlockLimit = 7;
        const Outcome pieces = run();
        platform.readBlockLimit = 0;
        // The message needs no comparison of its own, since run() derives it from the console
        // text.
        EXPECT_EQ(pieces.status, whole.status);
        EXPECT_EQ(pieces.console, whole.console);
        EXPECT_EQ(pieces.tasks, whole.tasks);
        EXPECT_EQ(pieces.written, whole.written);
        return whole;
    }

    Outcome run() {
        qv::TextScreen screen(platform);
        qv::LiveFields fields(platform);
        qv::ProgramExit exit(platform, screen, fields);
        // Declared outside the try block so that tasks taken before the program ended can still be
        // listed afterwards.
        qv::TaskList tasks;
        Outcome outcome;
        // The fake platform ends the "process" by throwing, which brings control back here with
        // the exit status. When readScript returns normally, status stays empty, and that is how
        // the tests tell success from a stop.
        try {
            qv::readScript(platform, settings, screen, exit, tasks);
        } catch (const qv::fake::ProcessEnded& ended) {
            outcome.status = ended.status;
        }
        for (char c : platform.errorStream) {
            if (c != '\r') {
                outcome.console += c;
            }
        }
        std::string text = outcome.console;
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        outcome.message = text.substr(text.rfind('\n') + 1);
        // Entries are numbered from 1. The counter is wider than the 16-bit index on purpose: with
        // a full list of 65535 entries a uint16_t would wrap to 0 and the loop would not end.
        for (uint32_t i = 1; i <= tasks.count(); ++i) {
            outcome.tasks.push_back(tasks.entryAt(static_cast<uint16_t>(i)));
            outcome.written.push_back(tasks.writtenCommand(static_cast<uint16_t>(i)));
        }
        return outcome;
    }

    qv::fake::FakePlatform platform;
    qv::Settings settings;

  private:
    qv::fake::TemporaryWorkingDirectory workingDirectory_{"qv-script-"};
};

struct ErrorCase {
    const char* what;
    std::string bytes;
    std::string message;
};

// Google Test would otherwise print the members of a case; some hold more than half a megabyte of
// script.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.what;
}

// ScriptReader is a plain fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class ScriptErrors : public ScriptReader, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ScriptErrors, StopWithTheMessageOfTheFirstFaultyLine) {
    const ErrorCase& c = GetParam();
    const Outcome outcome = read(c.bytes);
    ASSERT_TRUE(outcome.status.has_value()) << c.what;
    EXPECT_EQ(*outcome.status, 1) << c.what;
    // rfind with position 0 asks whether the console text starts with the heading. The line end
    // after the heading belongs to the stop: a successful reading leaves the heading without one,
    // as ScriptTasks checks.
    EXPECT_EQ(outcome.console.rfind("\nReading Script File ...\n", 0), 0u)
        << c.what << ": " << outcome.console;
    EXPECT_EQ(outcome.message, c.message) << c.what;
}

// One character short of the limit of 35, so that a case can reach 35 or 36 with what it puts in
// front.
const std::string k34 = std::string(34, 'C');
const std::string kByteOrderMark = "\xEF\xBB\xBF";

std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

// In UTF-8: ä ö ü ß, each two bytes.
const std::string kUmlauts18 = repeated("\xC3\xA4", 18);
// 1 + 11 x 3 + 1 = 35 characters but 68 bytes: it fits only if the limit counts characters and not
// bytes.
const std::string kUmlauts35 = "G" + repeated("\xC3\xB6\xC3\xBC\xC3\x9F", 11) + "e";
// The literal is split before the "e" because a hex escape takes every hex digit that follows:
// "\x9Fe" would be read as one number too large for a char.
const std::string kGreetingUtf8 = "Gr\xC3\xBC\xC3\x9F" + "e aus K\xC3\xB6ln"s;
const std::string kGreetingCp437 = "Gr\x81\xE1" + "e aus K\x94ln"s;

// n task lines "00:00,T".
std::string taskLines(std::size_t n) {
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i) {
        bytes += "00:00,T\n";
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptErrors,
    ::testing::Values(
        ErrorCase{"empty file", "", "no task's defined. Program abort !!!"},
        ErrorCase{"comments and empty lines only", "; a\r\n\r\n \t; b\r\n\t\r\n",
                  "no task's defined. Program abort !!!"},
        ErrorCase{"Ctrl-Z before the tasks", kCtrlZ + "12:00,DIR\r\n",
                  "no task's defined. Program abort !!!"},
        ErrorCase{"comments are counted", "; a\n;b\n\n  ; c\n25:00,DIR\n",
                  "wrong time format in line 5"},
        ErrorCase{"numbers above nine", std::string(11, '\n') + "12:00\n",
                  "no command specified for time in line 12"},
        ErrorCase{"later lines are not looked at", "1:00,A\r\n25:00,B\r\n,C\r\n",
                  "wrong time format in line 2"},
        ErrorCase{"empty time", ",DIR", "wrong time format in line 1"},
        ErrorCase{"blank belongs to the time", "12:00 ,DIR", "wrong time format in line 1"},
        ErrorCase{"time checked before the command", "xx", "wrong time format in line 1"},
        ErrorCase{"time checked before the length", "25:00," + std::string(40, 'C'),
                  "wrong time format in line 1"},
        ErrorCase{"no comma", "12:00", "no command specified for time in line 1"},
        ErrorCase{"only a note", "12:00,;note", "no command specified for time in line 1"},
        ErrorCase{"only blanks", "12:00,   ;x", "no command specified for time in line 1"},
        ErrorCase{"only tabs", "12:00,\t\t", "no command specified for time in line 1"},
        ErrorCase{"empty between commas", "12:00,,DIR", "no command specified for time in line 1"},
        ErrorCase{"36 characters", "12:00,D" + std::string(35, 'C'),
                  "Line 1 to long. Use batch file, please ..."},
        ErrorCase{"leading blanks are counted", "12:00,  " + k34,
                  "Line 1 to long. Use batch file, please ..."},
        ErrorCase{"leading tab is counted", "12:00,\t\t" + k34,
                  "Line 1 to long. Use batch file, please ..."},
        ErrorCase{"300-character task line", "; x\n12:00," + std::string(294, 'C') + "\n",
                  "Line 2 to long. Use batch file, please ..."},
        ErrorCase{"300-character comment is one line",
                  ";" + std::string(299, 'x') + "\r\n12:00,DIR\r\n25:00,X\r\n",
                  "wrong time format in line 3"},
        ErrorCase{"36 characters in UTF-8", "12:00," + kUmlauts35 + "x",
                  "Line 1 to long. Use batch file, please ..."},
        // One byte that is no UTF-8 makes the whole file code page 437, where
        // the 18 umlauts count as 36 bytes.
        ErrorCase{"UTF-8 umlauts beside a code page 437 one", "12:00,K\x94ln\n13:00," + kUmlauts18,
                  "Line 2 to long. Use batch file, please ..."},
        ErrorCase{"byte-order mark before a wrong time", kByteOrderMark + "x,DIR",
                  "wrong time format in line 1"},
        ErrorCase{"65,536 task lines", taskLines(65536),
                  "More than 65535 tasks defined. Program abort !!!"},
        ErrorCase{"a faulty line beyond the limit is named first", taskLines(65535) + "25:00,X\n",
                  "wrong time format in line 65536"},
        // Lines of any length, kept short by the reader, read as written.
        ErrorCase{"a 100,000-byte comment is one line",
                  ";" + std::string(100000, 'x') + "\n25:00,X\n", "wrong time format in line 2"},
        ErrorCase{"a command behind a long run of blanks",
                  "12:00,A" + std::string(5000, ' ') + "B;c",
                  "Line 1 to long. Use batch file, please ..."},
        ErrorCase{"a long command", "12:00," + std::string(5000, 'C') + "\n",
                  "Line 1 to long. Use batch file, please ..."},
        ErrorCase{"only blanks in a long line", "12:00," + std::string(5000, ' ') + "\n",
                  "no command specified for time in line 1"},
        ErrorCase{"a long line without a comma", "12:00" + std::string(5000, 'x') + "\n",
                  "wrong time format in line 1"},
        ErrorCase{"a long time field cut to a wrong time",
                  "12:0x" + std::string(5000, '0') + ",DIR", "wrong time format in line 1"},
        ErrorCase{"zero byte in the time", "12:\0,DIR"s, "wrong time format in line 1"},
        ErrorCase{"zero byte in the command", "; z\n12:00,DEL\0 *.BAK\n"s,
                  "Line 2 holds a zero byte. Program abort !!!"}),
    caseName<ErrorCase>);

// Entries are expected as "HH:MM:SS command" in code page 437. The written commands need giving
// only where they differ from that, as in UTF-8 scripts.
struct TaskCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> tasks;
    std::vector<std::string> written = {}; // none given: the entries' own commands
};

void PrintTo(const TaskCase& c, std::ostream* os) {
    *os << c.what;
}

class ScriptTasks : public ScriptReader, public ::testing::WithParamInterface<TaskCase> {};

TEST_P(ScriptTasks, GiveTheSortedTaskList) {
    const TaskCase& c = GetParam();
    const Outcome outcome = read(c.bytes);
    EXPECT_FALSE(outcome.status.has_value()) << c.what << ": " << outcome.message;
    EXPECT_EQ(outcome.tasks, c.tasks) << c.what;
    std::vector<std::string> written = c.written;
    if (written.empty()) {
        for (const std::string& task : c.tasks) {
            // Skips the eight characters of the time and the blank: "07:30:00 A" leaves "A". An
            // expected task must have at least these nine characters, or substr throws.
            written.push_back(task.substr(9));
        }
    }
    EXPECT_EQ(outcome.written, written) << c.what;
    EXPECT_EQ(outcome.console, "\nReading Script File ...") << c.what;
}

const std::vector<std::string> kSorted = {"07:30:00 A", "12:00:00 C", "18:00:00 B"};

// Times come out in full form, so "7:30" is listed as "07:30:00", and a time field is cut to eight
// characters before it is judged. Leading blanks count towards the limit but are not kept: a blank
// and 34 letters just fit, and the entry holds the letters alone. Trailing blanks and tabs are
// dropped before counting, however many there are. Equal times are ordered by the command's bytes:
// A is 41h, B 42h and b 62h.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptTasks,
    ::testing::Values(
        TaskCase{"LF", "18:00,B\n07:30,A\n12:00,C\n", kSorted},
        TaskCase{"CR LF", "18:00,B\r\n07:30,A\r\n12:00,C\r\n", kSorted},
        TaskCase{"last line without end", "18:00,B\r\n07:30,A\r\n12:00,C", kSorted},
        TaskCase{"Ctrl-Z after CR LF", "18:00,B\r\n07:30,A\r\n12:00,C\r\n" + kCtrlZ + "1:00,X\r\n",
                 kSorted},
        TaskCase{"Ctrl-Z mid-line", "18:00,B\n07:30,A\n12:00,C" + kCtrlZ + "D\n13:00,X\n", kSorted},
        TaskCase{"comments, empty and indented lines",
                 "; nightly jobs\n\n\t \t7:30,BACKUP.BAT\n  18:00:00, SWAP WP.EXE ; evening\n"
                 "23:00,LOGOFF\n",
                 {"07:30:00 BACKUP.BAT", "18:00:00 SWAP WP.EXE", "23:00:00 LOGOFF"}},
        TaskCase{"text after the second comma", "12:00,COPY A B,C", {"12:00:00 COPY A B"}},
        TaskCase{"time field cut to 8", "12:00:00X,DIR", {"12:00:00 DIR"}},
        TaskCase{
            "35 characters", "12:00," + std::string(35, 'C'), {"12:00:00 " + std::string(35, 'C')}},
        TaskCase{"blank and 34 characters", "12:00, " + k34, {"12:00:00 " + k34}},
        TaskCase{"trailing tabs go as blanks do", "12:00,DIR\t  \t;x", {"12:00:00 DIR"}},
        TaskCase{"35 characters and a tab", "12:00,C" + k34 + "\t", {"12:00:00 C" + k34}},
        TaskCase{"35 characters and a long run of tabs",
                 "12:00,C" + k34 + std::string(5000, '\t') + "\n",
                 {"12:00:00 C" + k34}},
        TaskCase{"letters and code page kept", "12:00,copy \x84.txt\n", {"12:00:00 copy \x84.txt"}},
        TaskCase{"same time sorted by command",
                 "12:00,b\n12:00,B\n12:00,A",
                 {"12:00:00 A", "12:00:00 B", "12:00:00 b"}},
        TaskCase{"zero bytes where nothing is read",
                 ";\0\n12:00,DIR;\0\n13:00,A,\0"s,
                 {"12:00:00 DIR", "13:00:00 A"}},
        TaskCase{"UTF-8 in code page 437",
                 "12:00,echo " + kGreetingUtf8 + " ;x\n13:00,echo \xE2\x95\x94\n",
                 {"12:00:00 echo " + kGreetingCp437, "13:00:00 echo \xC9"},
                 {"echo " + kGreetingUtf8, "echo \xE2\x95\x94"}},
        TaskCase{"35 characters in UTF-8",
                 "12:00," + kUmlauts35,
                 {"12:00:00 G" + repeated("\x94\x81\xE1", 11) + "e"},
                 {kUmlauts35}},
        TaskCase{"a character code page 437 lacks",
                 "12:00,echo 5 \xE2\x82\xAC",
                 {"12:00:00 echo 5 ?"},
                 {"echo 5 \xE2\x82\xAC"}},
        // ü is 81h and é 82h in code page 437, the other way round in UTF-8.
        TaskCase{"UTF-8 sorted as code page 437",
                 "12:00,\xC3\xA9\n12:00,\xC3\xBC\n12:00,b\n12:00,B",
                 {"12:00:00 B", "12:00:00 b", "12:00:00 \x81", "12:00:00 \x82"},
                 {"B", "b", "\xC3\xBC", "\xC3\xA9"}},
        TaskCase{"invalid UTF-8 keeps code page 437",
                 "12:00,K\x94ln\n13:00," + kGreetingUtf8,
                 {"12:00:00 K\x94ln", "13:00:00 " + kGreetingUtf8}},
        TaskCase{"nothing after a Ctrl-Z decides",
                 "12:00,K\xC3\xB6ln\n" + kCtrlZ + "\x94\xFF",
                 {"12:00:00 K\x94ln"},
                 {"K\xC3\xB6ln"}},
        TaskCase{"byte-order mark", kByteOrderMark + "12:00,DIR\r\n", {"12:00:00 DIR"}},
        TaskCase{"byte-order mark and UTF-8",
                 kByteOrderMark + "12:00,K\xC3\xB6ln\r\n",
                 {"12:00:00 K\x94ln"},
                 {"K\xC3\xB6ln"}},
        TaskCase{"byte-order mark and code page 437",
                 kByteOrderMark + "12:00,K\x94ln\r\n",
                 {"12:00:00 K\x94ln"}},
        TaskCase{"after a 300-character comment",
                 ";" + std::string(299, 'x') + "\n12:00,DIR",
                 {"12:00:00 DIR"}},
        TaskCase{"a long time field cut to 8",
                 "12:00:00" + std::string(5000, 'X') + ",DIR\n",
                 {"12:00:00 DIR"}},
        TaskCase{"long runs of blanks and tabs around a command",
                 std::string(5000, ' ') + "\t12:00,\tA" + std::string(5000, ' ') + ";" +
                     std::string(5000, 'c') + "\r\n",
                 {"12:00:00 A"}},
        TaskCase{"a long rest after the command",
                 "12:00,A," + std::string(100000, 'r') + "\n13:00,B",
                 {"12:00:00 A", "13:00:00 B"}},
        TaskCase{"35 characters in UTF-8 before a long run of blanks",
                 "12:00," + kUmlauts35 + std::string(5000, ' ') + ",x",
                 {"12:00:00 G" + repeated("\x94\x81\xE1", 11) + "e"},
                 {kUmlauts35}},
        TaskCase{"UTF-8 decided far behind a long line",
                 "12:00," + std::string(30, 'a') + std::string(5000, ' ') + "\n13:00,K\xC3\xB6ln",
                 {"12:00:00 " + std::string(30, 'a'), "13:00:00 K\x94ln"},
                 {std::string(30, 'a'), "K\xC3\xB6ln"}}),
    caseName<TaskCase>);

TEST_F(ScriptReader, TakesAllOf65535TaskLinesAmongComments) {
    // Comments and empty lines add to the line numbers but not to the number of tasks, so exactly
    // 65535 task lines are accepted although the file has more lines.
    const Outcome outcome = read("; many\n" + taskLines(65535) + "; end\n\n");
    EXPECT_FALSE(outcome.status.has_value()) << outcome.message;
    EXPECT_EQ(outcome.tasks.size(), 65535u);
}

// The refusal needs no more of the file than the line over the limit.
TEST_F(ScriptReader, RefusingTooManyTasksStopsReadingAtTheFirstLineOverTheLimit) {
    const std::string bytes = taskLines(65536) + taskLines(100000);
    writeScript(settings.scriptName, bytes);
    platform.readBlockLimit = 4096;
    const Outcome outcome = run();
    EXPECT_EQ(outcome.message, "More than 65535 tasks defined. Program abort !!!");
    EXPECT_LE(platform.furthestRead, 65536u * 8u + 4096u) << "of " << bytes.size() << " bytes";
}

TEST(ScriptTextLines, LongLinesAreKeptShort) {
    for (const std::string& line :
         {";" + std::string(1000000, 'x'), "12:00:00" + std::string(1000000, 'x'),
          "12:00," + std::string(1000000, 'C'), "12:00,A" + std::string(1000000, ' '),
          std::string(1000000, ' ')}) {
        const std::vector<std::string> lines = allLines(line + "\nb");
        ASSERT_EQ(lines.size(), 2u);
        // What is kept of a long line is bounded, but its remainder must still be skipped up to
        // the line end; otherwise it would show up as further lines and the "b" would not be the
        // second.
        EXPECT_LE(lines[0].size(), 2048u) << lines[0].substr(0, 20);
        EXPECT_EQ(lines[1], "b");
    }
}

// Long lines are kept short wherever the blocks cut them: padding of every
// length around the point where the reader shortens a line, read a byte and
// seven bytes at a time, gives what the line as written gives.
TEST(ScriptTextLines, LongLinesReadAsWrittenWhereverTheBlocksCutThem) {
    struct Case {
        std::string before;
        char pad;
        std::string after;
        std::string outcome; // the task, or the first fault's message
    };
    // The cases cover what shortening could lose: text behind the blanks, a separator behind them,
    // or a multi-byte character. With "\r" at the end of the file no LF follows, so the CR is part
    // of the command; the blanks before it then count, and the line is too long instead of having
    // no command.
    const std::vector<Case> cases = {
        {"12:00,A", ' ', "B", "Line 1 to long. Use batch file, please ..."},
        {"12:00," + std::string(30, 'C'), ' ', "C", "Line 1 to long. Use batch file, please ..."},
        {"12:00,A", ' ', ";B", "12:00:00 A"},
        {"12:00,A", ' ', "", "12:00:00 A"},
        {"12:00,", ' ', "\r", "Line 1 to long. Use batch file, please ..."},
        {"12:00,", ' ', "", "no command specified for time in line 1"},
        {"12:00:00", 'X', ",DIR", "12:00:00 DIR"},
        {"12:00," + kUmlauts35, ' ', ",x", "12:00:00 G" + repeated("\x94\x81\xE1", 11) + "e"},
        {"12:00," + kUmlauts18, ' ', "\xC3\xA4", "Line 1 to long. Use batch file, please ..."},
        {"\t", ' ', "12:00,A", "12:00:00 A"},
        {";", 'x', "\n12:00,A", "12:00:00 A"},
    };
    for (const Case& c : cases) {
        for (std::size_t length = 1000; length <= 1060; ++length) {
            for (const std::size_t block : {1, 7}) {
                LimitedBytes file(c.before + std::string(length, c.pad) + c.after, block);
                qv::TaskList tasks;
                const qv::ScriptReading reading = qv::parseScript(file, true, tasks);
                // Entry 1 exists only after a good reading; otherwise the first fault is turned
                // into text. One string thus serves for both results in the comparison.
                const std::string outcome =
                    reading.good() ? tasks.entryAt(1)
                                   : qv::scriptFaultMessage(reading.first, "S.TKT", false);
                ASSERT_EQ(outcome, c.outcome) << c.before << " + " << length << " of '" << c.pad
                                              << "' + " << c.after << ", blocks of " << block;
            }
        }
    }
}

// The command is looked through a word at a time: a separator or a zero
// byte at every place of commands of every length around the word's size.
TEST(ScriptCommandField, EndsAtTheFirstSeparatorAndRefusesAZeroByteBeforeIt) {
    for (std::size_t length = 1; length <= 20; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const char c : {',', ';', '\0'}) {
                std::string command(length, 'x');
                command[at] = c;
                if (c != '\0' && at + 1 < length) {
                    // With length 5, a comma at 2 gives "xx,x" and a zero byte: the expected entry
                    // is "12:00:00 xx". A search that looks at several bytes at once must not
                    // report the zero when a separator comes before it in the same word.
                    command.back() = '\0'; // behind the end: no part of the command
                }
                qv::TaskList tasks;
                const qv::ScriptReading reading =
                    qv::parseScript("12:00:00," + command + "\n", true, tasks);
                const std::string outcome =
                    reading.good() ? tasks.entryAt(1)
                                   : qv::scriptFaultMessage(reading.first, "S.TKT", false);
                // The zero byte is asked for first because it wins even at place 0, where a comma
                // or semicolon would mean that no command is given.
                const std::string expected = c == '\0' ? "Line 1 holds a zero byte."
                                             : at == 0 ? "no command specified for time in line 1"
                                                       : "12:00:00 " + std::string(at, 'x');
                ASSERT_EQ(outcome, expected) << ::testing::PrintToString(command);
            }
        }
    }
}

// ONFAIL,command stands where a time would: its command by the rules of a
// task's, once in a script; a line the old reader refused reads the same.
TEST(ScriptOnFail, TheFailureCommandOnceByTheRulesOfACommand) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string onFail;  // as shown, code page 437
        std::string written; // as it runs
        uint32_t line;       // of the ONFAIL taken
        std::vector<std::string> faults;
    };
    const Case cases[] = {
        {"in any case, trimmed, cut at its end",
         "1:00,a\r\n onfail,\t mail.sh root ; note\r\n",
         "mail.sh root",
         "mail.sh root",
         2,
         {}},
        {"a second one is refused with its line",
         "OnFail,one\n1:00,a\nONFAIL,two\n",
         "one",
         "one",
         1,
         {"ONFAIL twice in line 3"}},
        {"also after a faulty first",
         "ONFAIL,\nONFAIL,two\n1:00,a\n",
         "",
         "",
         0,
         {"no command specified for time in line 1", "ONFAIL twice in line 2"}},
        {"35 characters at most",
         "ONFAIL," + std::string(36, 'x') + "\n1:00,a\n",
         "",
         "",
         0,
         {"Line 1 to long. Use batch file, please ..."}},
        {"counted in characters in UTF-8",
         "ONFAIL," + kUmlauts35 + "\n1:00,a\n",
         "G" + repeated("\x94\x81\xE1", 11) + "e",
         kUmlauts35,
         1,
         {}},
        {"a blank before the comma is no ONFAIL",
         "ONFAIL ,x\n1:00,a\n",
         "",
         "",
         0,
         {"wrong time format in line 1"}},
        {"nor is a longer word", "ONFAILS,x\n1:00,a\n", "", "", 0, {"wrong time format in line 1"}},
    };
    for (const Case& c : cases) {
        qv::TaskList tasks;
        std::vector<std::string> faults;
        // Passing false lets the parsing go on after a fault, and the callback receives each one
        // in the order of the lines. This is why two faults can be expected from one script, and
        // why the good task beside them is still counted below.
        qv::parseScript(c.bytes, false, tasks, [&faults](const qv::ScriptFault& fault) {
            faults.push_back(qv::scriptFaultMessage(fault, "S.TKT", false));
        });
        EXPECT_EQ(faults, c.faults) << c.what;
        EXPECT_EQ(tasks.directives().onFail, c.onFail) << c.what;
        EXPECT_EQ(tasks.directives().onFailWritten, c.written) << c.what;
        EXPECT_EQ(tasks.directives().onFailLine, c.line) << c.what;
        EXPECT_EQ(tasks.count(), 1) << c.what << ": the task beside it";
    }
    // The start stops at it as at any fault, and the status line keeps its number.
    qv::TaskList tasks;
    const qv::ScriptReading reading = qv::parseScript("ONFAIL,a\nONFAIL,b\n1:00,c\n", true, tasks);
    ASSERT_FALSE(reading.good());
    // 4294967295 is the largest 32-bit line number. The fault is made by hand, as a script with
    // that many lines would be impractical.
    EXPECT_EQ(qv::scriptFaultStatus({qv::ScriptFaultKind::OnFailTwice, 4294967295u}, "S.TKT"),
              "ONFAIL twice in line 4294967295");
}

TEST_F(ScriptReader, MissingScriptOrDirectoryCannotBeOpened) {
    settings.scriptName = "tasks.tkt";
    settings.shownScriptName = "TASKS.TKT";
    Outcome outcome = run();
    ASSERT_TRUE(outcome.status.has_value());
    EXPECT_EQ(*outcome.status, 1);
    EXPECT_EQ(outcome.console.rfind("\nReading Script File ...\n", 0), 0u) << outcome.console;
    // The message shows shownScriptName, while the file is looked for under scriptName; the two
    // differ in case here so that a mix-up would be noticed.
    EXPECT_EQ(outcome.message, "Can't open TASKS.TKT. Program abort !!!");

    // A directory of the script's name exists but cannot be read as a script, and must be reported
    // just like a missing file. The path is relative and relies on the fixture's temporary
    // directory being the current one. The console text now holds both runs, so only its last line
    // is compared.
    fs::create_directory("tasks.tkt");
    outcome = run();
    EXPECT_EQ(outcome.message, "Can't open TASKS.TKT. Program abort !!!");
}

TEST_F(ScriptReader, NameMatchesWithoutRegardToCase) {
    writeScript("qvtakt.tkt", "12:00,LOWER\n");
    Outcome outcome = run();
    EXPECT_FALSE(outcome.status.has_value()) << outcome.message;
    EXPECT_EQ(outcome.tasks, std::vector<std::string>{"12:00:00 LOWER"});

    // Where file names are case-sensitive, both files now exist and the exact name must win over
    // the other spelling. Where they are not, this write replaces the first file's content. The
    // expected task is the same either way.
    writeScript("QVTAKT.TKT", "12:00,EXACT\n");
    outcome = run();
    EXPECT_EQ(outcome.tasks, std::vector<std::string>{"12:00:00 EXACT"});
}

} // namespace
