/*
 * Checks how LogBook appends lines to a file, and the two helpers that give its lines their time
 * and exit status. The fixture turns logging on and names a log file in a temporary working
 * directory, so the results are read back from disk. The log book is built once per test, but the
 * tests change the settings between calls and expect the next line to follow them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fake/fake_platform.h"
#include "fake/temp_directory.h"
#include "foundation/settings.h"
#include "foundation/time_text.h"
#include "logbook/log_book.h"

namespace {

namespace fs = std::filesystem;

// Every test in a fresh working directory; the fake writes real files.
class LogBookFile : public ::testing::Test {
  protected:
    void SetUp() override {
        settings.logOn = 1;
        settings.logPath = "QVTAKT.LOG";
    }

    static std::string contents(const fs::path& path) {
        // Binary, so that CR LF arrives unchanged. A missing file reads as an empty string, so an
        // empty result does not prove that the file exists.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void write(const fs::path& path, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the log book opens it. Earlier contents are replaced.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Counts files and directories directly in the working directory, without looking into
    // subdirectories. A stray file left by a test shows up here.
    static std::size_t entries() {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator("."), fs::directory_iterator()));
    }

    // The log book is built from the platform and the settings, so both must stay declared before
    // it.
    qv::fake::FakePlatform platform;
    qv::Settings settings;
    qv::LogBook logBook{platform, settings};

  private:
    // Built before SetUp and the test body run, so relative names such as QVTAKT.LOG land in the
    // temporary directory.
    qv::fake::TemporaryWorkingDirectory workingDirectory_{"qv-logbook-"};
};

TEST_F(LogBookFile, CreatesAMissingFileAndAppendsEachLineWithCrLf) {
    logBook.appendLogLine("12:00:00 eins");
    EXPECT_EQ(contents("QVTAKT.LOG"), "12:00:00 eins\r\n");
    // An empty text still writes its CR LF, which gives the blank line in the result.
    logBook.appendLogLine("");
    logBook.appendLogLine("12:00:01 zwei");
    EXPECT_EQ(contents("QVTAKT.LOG"), "12:00:00 eins\r\n\r\n12:00:01 zwei\r\n");
}

TEST_F(LogBookFile, KeepsOldContentsAndContinuesTheirLastLine) {
    // The old text ends without CR LF. The line end goes only after the new text, never before it,
    // so the new line joins on to "ohne Ende".
    write("QVTAKT.LOG", "alte Zeile\r\nohne Ende");
    logBook.appendLogLine("08:00:01 Start des Task Managers");
    EXPECT_EQ(contents("QVTAKT.LOG"),
              "alte Zeile\r\nohne Ende08:00:01 Start des Task Managers\r\n");
}

TEST_F(LogBookFile, AnyValueButOneTouchesNothing) {
    write("OLD.LOG", "alt");
    // 2 and 0xFFFF show that logOn is compared with 1 and not just tested for being non-zero. Each
    // value is tried on a missing file, which must not be created, and on an existing one, which
    // must not grow.
    for (const uint16_t logOn : {0, 2, 0xFFFF}) {
        settings.logOn = logOn;
        settings.logPath = "NEW.LOG";
        logBook.appendLogLine("12:00:00 nie");
        settings.logPath = "OLD.LOG";
        logBook.appendLogLine("12:00:00 nie");
    }
    EXPECT_FALSE(fs::exists("NEW.LOG"));
    EXPECT_EQ(contents("OLD.LOG"), "alt");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(LogBookFile, AnUnwritablePathLosesTheLineSilentlyAndTheNextLineTriesAgain) {
    fs::create_directory("LOGDIR");
    // Three ways to fail: no name, a directory in place of a file, and a parent directory that
    // does not exist. The single entry is LOGDIR, so MISSING was not created along the way.
    for (const char* path : {"", "LOGDIR", "MISSING/QVTAKT.LOG"}) {
        settings.logPath = path;
        logBook.appendLogLine("12:00:00 verloren");
        EXPECT_TRUE(platform.errorStream.empty()) << path;
        EXPECT_EQ(entries(), 1u) << path;
    }
    EXPECT_TRUE(fs::is_empty("LOGDIR"));
    settings.logPath = "QVTAKT.LOG";
    logBook.appendLogLine("12:00:01 geschrieben");
    // The lost lines are not kept and written later: only the new one is there.
    EXPECT_EQ(contents("QVTAKT.LOG"), "12:00:01 geschrieben\r\n");
}

// The four layouts as their callers compose them, byte for byte; the command
// keeps its letters, umlauts and box characters.
TEST_F(LogBookFile, RunOfTheSchedulerGivesTheDocumentedLines) {
    // Raw code page 437 bytes, which must reach the file without any conversion to UTF-8.
    const std::string command = "SWAP backup \x84\x94\x81 \xC9\xCD";
    platform.setTime(8, 0, 1);
    logBook.appendLogLine(qv::currentTimeText(platform) + " Start des Task Managers");
    // The 990 milliseconds must not show: the line says 12:30:00.
    platform.setTime(12, 30, 0, 990);
    logBook.appendLogLine(qv::currentTimeText(platform) + " Programmstart von <" + command + ">");
    platform.setTime(12, 34, 17);
    // statusText3(1) brings two spaces of its own, which with the one after the colon make three
    // before the 1.
    logBook.appendLogLine(qv::currentTimeText(platform) + " Programmende von <" + command +
                          ">. Exit Status : " + qv::statusText3(1));
    platform.setTime(17, 0, 0);
    logBook.appendLogLine(qv::currentTimeText(platform) + " Shutdown des Task Managers");
    logBook.appendLogLine("");
    EXPECT_EQ(contents("QVTAKT.LOG"),
              "08:00:01 Start des Task Managers\r\n"
              "12:30:00 Programmstart von <SWAP backup \x84\x94\x81 \xC9\xCD>\r\n"
              "12:34:17 Programmende von <SWAP backup \x84\x94\x81 \xC9\xCD>. Exit Status :   1\r\n"
              "17:00:00 Shutdown des Task Managers\r\n"
              "\r\n");
}

TEST(CurrentTimeText, TwoDigitsEachAndNoRounding) {
    qv::fake::FakePlatform platform;
    // The case with 999 milliseconds would read 14:00:00 if the time were rounded.
    const struct {
        int h, m, s, ms;
        const char* text;
    } cases[] = {{0, 0, 0, 0, "00:00:00"},
                 {9, 5, 7, 0, "09:05:07"},
                 {13, 59, 59, 999, "13:59:59"},
                 {23, 59, 59, 0, "23:59:59"}};
    for (const auto& c : cases) {
        platform.setTime(c.h, c.m, c.s, c.ms);
        EXPECT_EQ(qv::currentTimeText(platform), c.text);
    }
}

TEST(StatusText3, RightAlignedInThreeAndWiderNumbersInFull) {
    // Three is the least width, not a limit. 256 and 767 (2FFh) would come out as 0 and 255 if
    // only the low byte of the status were used.
    const struct {
        uint16_t number;
        const char* text;
    } cases[] = {{0, "  0"},   {1, "  1"},   {12, " 12"},    {255, "255"},
                 {256, "256"}, {767, "767"}, {1000, "1000"}, {65535, "65535"}};
    for (const auto& c : cases) {
        EXPECT_EQ(qv::statusText3(c.number), c.text) << c.number;
    }
}

} // namespace
