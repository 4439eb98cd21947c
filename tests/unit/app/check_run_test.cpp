/*
 * Runs the program's main sequence inside the test process with the check option, and compares the
 * exit status and the two output streams with what a script should give. A test writes its script
 * into a temporary directory, sets fields of the fake platform and calls run, which builds a new
 * core and turns the exception at the end of the process into a status. Faults are expected on the
 * error stream and the task list on the output stream, so both can appear in one run. The platform
 * lasts for the whole test and its streams only grow, so they are cleared before a later run is
 * compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/core.h"
#include "app/main_sequence.h"
#include "fake/fake_platform.h"
#include "fake/temp_directory.h"

namespace {

using namespace std::string_literals;
using qv::fake::FakePlatform;
using qv::fake::ProcessEnded;

// The check run as the program makes it: options first, no terminal.
class CheckRun : public ::testing::Test {
  protected:
    void write(const std::string& name, const std::string& bytes) {
        // Binary mode keeps CR LF, zero bytes and code page bytes as given. The unnamed stream
        // closes at the end of the statement, so the file is complete before the program reads it.
        std::ofstream(name, std::ios::binary) << bytes;
    }

    uint16_t run(const std::string& commandLine) {
        platform.terminal = false;
        platform.arguments = commandLine;
        // A new core for each call, so nothing the program holds in it carries over from one run
        // to the next; what the platform recorded does.
        qv::Core core(platform);
        try {
            qv::runMainSequence(core);
        } catch (const ProcessEnded& ended) {
            return ended.status;
        }
    }

    // Declared before the platform, so it is made first and goes last.
    qv::fake::TemporaryWorkingDirectory workingDirectory_{"qv-check-"};
    FakePlatform platform;
};

TEST_F(CheckRun, GoodScriptListsTheTasksInOrderWithTheirMarks) {
    // The order is by time, then by command, not by line: archive.sh comes before backup.sh though
    // it is written after it. The mark goes by the minute, so 7:30:45 still counts as 7:30, and
    // the second logoff carries both marks.
    write("QVTAKT.TKT", "; evening\r\n"
                        "18:00,b.sh\r\n"
                        "7:30,backup.sh\r\n"
                        "7:30,archive.sh ; same minute\r\n"
                        "7:30:45,zz.sh\r\n"
                        "23:00,Logoff\r\n"
                        "23:00:30,LOGOFF\r\n");
    EXPECT_EQ(run("LRUN.LOG /check"), 0);
    EXPECT_EQ(platform.errorStream, "");
    EXPECT_EQ(platform.outputStream,
              "07:30:00 archive.sh\n"
              "07:30:00 backup.sh  (same minute as the line above: runs only by Enter)\n"
              "07:30:45 zz.sh  (same minute as the line above: runs only by Enter)\n"
              "18:00:00 b.sh\n"
              "23:00:00 Logoff  (ends the scheduler)\n"
              "23:00:30 LOGOFF  (same minute as the line above: runs only by Enter)"
              "  (ends the scheduler)\n");
    EXPECT_TRUE(platform.commands.empty()) << "nothing runs, not even the clearing";
    EXPECT_FALSE(platform.opened);
    EXPECT_FALSE(std::filesystem::exists("RUN.LOG")) << "no log book";
}

// The failure command first, in the locale's encoding as the tasks are;
// a second one is an error naming its line.
TEST_F(CheckRun, PrintsTheFailureCommandFirst) {
    // The literal is split before the "e" because a hex escape takes every hex digit that follows;
    // unsplit, the "e" would become part of the last byte. The bytes 81h and E1h are ü and ß in
    // code page 437.
    write("QVTAKT.TKT", "18:00,b.sh\r\nONFAIL,mail.sh Gr\x81\xE1"
                        "e\r\n7:30,a.sh\r\n");
    platform.utf8 = true;
    EXPECT_EQ(run("/check"), 0);
    EXPECT_EQ(platform.outputStream, "ONFAIL   mail.sh Gr\xC3\xBC\xC3\x9F"
                                     "e\n07:30:00 a.sh\n18:00:00 b.sh\n");
    // The second command differs in case and is still found. The first one stays in force and the
    // tasks are listed, though the status is 1.
    write("QVTAKT.TKT", "ONFAIL,one\r\n7:30,a.sh\r\nonfail,two\r\n");
    platform.outputStream.clear();
    EXPECT_EQ(run("/check"), 1);
    EXPECT_EQ(platform.errorStream, "ONFAIL twice in line 3\n");
    EXPECT_EQ(platform.outputStream, "ONFAIL   one\n07:30:00 a.sh\n");
}

TEST_F(CheckRun, ShowsTheDaysAfterTheTimeAndMarksOnlyTasksWhoseDaysAreTaken) {
    // Seven days print as none, so Su-Sa shows only the time, and the wrapping Fr-Mo is written
    // from Monday on. A mark needs a shared day as well as a shared minute: b-weekend has none
    // with a-work, c-daily overlaps both, and monday falls on a day that "all" has taken.
    write("QVTAKT.TKT", "Mo-Fr 7:30,a-work\n"
                        "Sa/So 7:30,b-weekend\n"
                        "7:30,c-daily\n"
                        "Fr-Mo 6:00,early\n"
                        "Su-Sa 9:00,all\n"
                        "Mo 9:00,monday\n");
    EXPECT_EQ(run("CHECK"), 0);
    EXPECT_EQ(platform.outputStream,
              "06:00:00 Mo/Fr-So early\n"
              "07:30:00 Mo-Fr a-work\n"
              "07:30:00 Sa/So b-weekend\n" // its days are its own
              "07:30:00 c-daily  (same minute as the line above: runs only by Enter)\n"
              "09:00:00 all\n"
              "09:00:00 Mo monday  (same minute as the line above: runs only by Enter)\n");
}

TEST_F(CheckRun, FaultyScriptReportsEveryFaultyLineAndStillListsTheGoodOnes) {
    write("NIGHT.TKT", "; line 1\n"
                       "12:00 ,DIR\n"
                       "9:00,good.sh\n"
                       "12:00\n"
                       "\n"
                       "8:00," +
                           std::string(36, 'C') +
                           "\n"
                           "8:00,x\0y\n"s
                           "99,z\n"
                           "7:00,early.sh\n");
    EXPECT_EQ(run("CHECK FNIGHT"), 1); // the script named after the word
    EXPECT_EQ(platform.errorStream, "wrong time format in line 2\n"
                                    "no command specified for time in line 4\n"
                                    "Line 6 to long. Use batch file, please ...\n"
                                    "Line 7 holds a zero byte.\n"
                                    "wrong time format in line 8\n");
    EXPECT_EQ(platform.outputStream, "07:00:00 early.sh\n09:00:00 good.sh\n");
}

TEST_F(CheckRun, WholeFileFaultsHaveNoLineAndEndWithStatusOne) {
    // No script has been written yet, so the default name cannot be opened and nothing is listed.
    EXPECT_EQ(run("CHECK"), 1);
    EXPECT_EQ(platform.errorStream, "Can't open QVTAKT.TKT.\n");
    EXPECT_EQ(platform.outputStream, "");

    platform.errorStream.clear();
    // The only task line is wrong, so its own fault comes first and the fault of the whole file, a
    // script without tasks, follows it.
    write("QVTAKT.TKT", "; only a comment\n25:00,x\n");
    EXPECT_EQ(run("CHECK"), 1);
    EXPECT_EQ(platform.errorStream, "wrong time format in line 2\nno task's defined.\n");
}

TEST_F(CheckRun, PrintsTheTasksInTheLocalesEncoding) {
    struct Case {
        const char* name;
        std::string script;
        const char* locale; // the character set, UTF-8 or another
        std::string printed;
    };
    // The script's encoding is told from its bytes: C3h A4h form a valid UTF-8 sequence and are
    // read as ä, while 84h alone is not one and is read from the code page. Each character the
    // locale lacks becomes one "?", however many bytes it had.
    const Case cases[] = {
        {"code page 437 in UTF-8", "7:30,echo\t\x84\x94\x81\n", "UTF-8",
         "07:30:00 echo\t\xC3\xA4\xC3\xB6\xC3\xBC\n"}, // äöü, the tab as it is
        {"UTF-8 as written", "7:30,echo \xC3\xA4 \xC4\x81\n", "UTF-8",
         "07:30:00 echo \xC3\xA4 \xC4\x81\n"}, // ä ā, though the code page lacks ā
        {"ASCII", "7:30,echo ok\n", "UTF-8", "07:30:00 echo ok\n"},
        // Elsewhere each in the locale's set, "?" for what it lacks.
        {"code page 437 in Latin-1", "7:30,echo \x84\x94\x81\xE1 \xC9\n", "ISO-8859-1",
         "07:30:00 echo \xE4\xF6\xFC\xDF ?\n"}, // äöüß and a box corner
        {"UTF-8 in Latin-1", "7:30,echo \xC3\xA4 \xC4\x81\n", "ISO-8859-1",
         "07:30:00 echo \xE4 ?\n"},
        {"code page 437 in Latin-9", "7:30,echo \x84 \xAB\n", "ISO-8859-15",
         "07:30:00 echo \xE4 ?\n"}, // ½ is not in it
        {"code page 437 in ASCII", "7:30,echo \x84\x94 ok\n", "ANSI_X3.4-1968",
         "07:30:00 echo ?? ok\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("QVTAKT.TKT", c.script);
        platform.outputStream.clear();
        // Both fields are set because the fake chooses by the flag and looks at the character set
        // only when the flag is off.
        platform.utf8 = std::string(c.locale) == "UTF-8";
        platform.charset = c.locale;
        EXPECT_EQ(run("CHECK"), 0);
        EXPECT_EQ(platform.outputStream, c.printed);
    }
}

TEST_F(CheckRun, TooManyTasksStillPrintInTheSchedulersOrder) {
    std::string script;
    // One task more than the limit. The times run backwards, from 23:59 at i = 0 to 0:00 at i =
    // 1439 and round again, so the list can come out in order only if it is sorted despite the
    // fault. Minutes are written without a leading zero, such as 1:5.
    for (int i = 0; i < 65536; ++i) {
        const int minute = 1439 - i % 1440; // from the evening back
        script += std::to_string(minute / 60) + ":" + std::to_string(minute % 60) + ",t\n";
    }
    write("QVTAKT.TKT", script);
    EXPECT_EQ(run("CHECK"), 1);
    EXPECT_EQ(platform.errorStream, "More than 65535 tasks defined.\n");
    const std::string& out = platform.outputStream;
    ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 65535);
    EXPECT_EQ(out.substr(0, 11), "00:00:00 t\n");
    // next is the start of the following line; after the last newline it equals the size and ends
    // the loop. The times have a fixed width with leading zeros, so comparing eight characters as
    // text compares times. Equal neighbours are allowed, since each minute comes up about 45
    // times.
    for (std::size_t at = 0, next; (next = out.find('\n', at) + 1) < out.size(); at = next) {
        ASSERT_LE(out.compare(at, 8, out, next, 8), 0) << "after " << out.substr(at, 8);
    }
}

TEST_F(CheckRun, AsRootAScriptOthersCanWriteIsWarnedAboutWithTheStatusUnchanged) {
    write("QVTAKT.TKT", "7:00,early.sh\n");
    write("BAD.TKT", "7:00,early.sh\n25:00,x\n");
    const std::string warning = "Warning: users other than root can change QVTAKT.TKT or its "
                                "folder, and so what the scheduler runs as root.\n";
    // Both scripts count as writable by others from the start, so the first run shows that the
    // warning depends on the administrator flag as well.
    platform.writableFiles = {"QVTAKT.TKT", "BAD.TKT"};
    EXPECT_EQ(run("CHECK"), 0);
    EXPECT_EQ(platform.errorStream, "") << "only as root";

    platform.administrator = true;
    platform.outputStream.clear();
    EXPECT_EQ(run("CHECK"), 0) << "not refused";
    EXPECT_EQ(platform.errorStream, warning);
    EXPECT_EQ(platform.outputStream, "07:00:00 early.sh\n");

    platform.errorStream.clear();
    // The warning comes before the line faults. The status 1 is due to the wrong time, since the
    // same warning alone left it at 0.
    EXPECT_EQ(run("CHECK FBAD"), 1);
    EXPECT_EQ(platform.errorStream,
              "Warning: users other than root can change BAD.TKT or its folder, and so what the "
              "scheduler runs as root.\nwrong time format in line 2\n");

    // A log book others can write, after the script's warning.
    platform.writableLogBooks = {"\\tmp\\qv.log"};
    platform.errorStream.clear();
    // The fake matches names exactly, so the log book has to be looked up as it was typed, while
    // the message shows it in capitals.
    EXPECT_EQ(run("CHECK L\\tmp\\qv.log"), 0);
    EXPECT_EQ(platform.errorStream, warning + "Warning: users other than root can change the log "
                                              "book \\TMP\\QV.LOG or its folder.\n");
}

TEST_F(CheckRun, TheLimitComesFirstAndASecondOneIsAFault) {
    // Two parts are hours and minutes, so 1:30 prints as 01:30:00. The first limit is kept when
    // the second is refused, and it heads the list though a task stands before it in the script.
    write("QVTAKT.TKT", "8:00,a.sh\r\nLimit,1:30\r\n7:00,b.sh\r\nLIMIT,0:00:20\r\n");
    EXPECT_EQ(run("CHECK"), 1);
    EXPECT_EQ(platform.errorStream, "LIMIT twice in line 4\n");
    EXPECT_EQ(platform.outputStream, "LIMIT    01:30:00\n07:00:00 b.sh\n08:00:00 a.sh\n");

    // A bare 0 is a valid value that means no limit, so the status is 0 and the list says so in
    // words.
    write("QVTAKT.TKT", "LIMIT,0\r\n8:00,a.sh\r\n");
    platform.outputStream.clear();
    platform.errorStream.clear();
    EXPECT_EQ(run("CHECK"), 0);
    EXPECT_EQ(platform.outputStream, "LIMIT    00:00:00  (no limit)\n08:00:00 a.sh\n");
}

} // namespace
