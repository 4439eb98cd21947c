/*
 * Checks the run journal, a text file with one tab-separated line per run, missed minute, start or
 * end. The first tests turn entries into lines and back without a file. The fixture then opens a
 * journal for NIGHT.TKT in a temporary state folder, and the tests write through it or plant file
 * contents and open a second RunJournal to read them back, as a new start would. Write faults do
 * not come back from the write calls but are collected with takeFault().
 */
#include "logbook/run_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "fake/temp_directory.h"

namespace {

namespace fs = std::filesystem;
using qv::JournalEntry;
using qv::RunJournal;
using qv::RunKind;

// Binary mode leaves the bytes as they are. A file that cannot be opened gives an empty string, so
// a comparison with expected lines fails rather than crashes.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A clock reading on the fixed date 2027-01-02. Only the time of day, and the monotonic count
// where it is given, differ between calls.
qv::platform::ClockReading at(uint8_t hours, uint8_t minutes, uint8_t seconds,
                              int64_t monotonicMs = 0) {
    return {{2027, 1, 2}, {hours, minutes, seconds, 0}, monotonicMs};
}

// Each kind's line, as a shell user cuts it, and read back the same.
TEST(JournalLine, EveryKindWrittenAndReadBack) {
    // The offset is in seconds: -5 * 3600 - 1800 is written as -05:30. Without a status, and with
    // a duration of -1, the line has a hyphen in both columns. Durations are seconds with three
    // decimals, so 61005 ms gives 61.005 and 7 ms gives 0.007.
    struct Case {
        RunKind kind;
        bool hasStatus;
        uint16_t status;
        int64_t durationMs;
        int32_t offset;
        const char* command;
        const char* line;
    };
    const Case cases[] = {
        {RunKind::Clock, true, 0, 1234, 3600, "backup.sh",
         "2027-01-02T07:30:05+01:00\tclock\t0\t1.234\tbackup.sh\n"},
        {RunKind::Hand, true, 513, 0, 0, "sleep 9",
         "2027-01-02T07:30:05+00:00\thand\t513\t0.000\tsleep 9\n"},
        {RunKind::Again, true, 1, 61005, -5 * 3600 - 1800, "false",
         "2027-01-02T07:30:05-05:30\tagain\t1\t61.005\tfalse\n"},
        {RunKind::Caught, true, 65535, 7, 7200, "x",
         "2027-01-02T07:30:05+02:00\tcaught\t65535\t0.007\tx\n"},
        {RunKind::OnFail, true, 0, 10, 3600, "mail.sh",
         "2027-01-02T07:30:05+01:00\tonfail\t0\t0.010\tmail.sh\n"},
        {RunKind::Missed, false, 0, -1, 3600, "echo gr\xC3\xBC\xC3\x9F",
         "2027-01-02T07:30:05+01:00\tmissed\t-\t-\techo gr\xC3\xBC\xC3\x9F\n"},
        {RunKind::Start, false, 0, -1, 3600, "-", "2027-01-02T07:30:05+01:00\tstart\t-\t-\t-\n"},
        {RunKind::End, false, 0, -1, 3600, "-", "2027-01-02T07:30:05+01:00\tend\t-\t-\t-\n"},
    };
    for (const Case& c : cases) {
        JournalEntry entry;
        entry.date = {2027, 1, 2};
        entry.time = {7, 30, 5, 0};
        entry.kind = c.kind;
        entry.hasStatus = c.hasStatus;
        entry.status = c.status;
        entry.durationMs = c.durationMs;
        entry.command = c.command;
        // The offset is passed beside the entry because it is not part of it; the entry read back
        // is compared without it.
        const std::string line = qv::journalLine(entry, c.offset);
        EXPECT_EQ(line, c.line);
        JournalEntry back;
        // The parser takes a line without its line feed, so the last character is cut off. The
        // view points into line, which outlives the call.
        ASSERT_TRUE(qv::parseJournalLine(std::string_view(line).substr(0, line.size() - 1), back))
            << line;
        EXPECT_EQ(back.kind, c.kind);
        EXPECT_EQ(back.hasStatus, c.hasStatus);
        EXPECT_EQ(back.status, c.status);
        EXPECT_EQ(back.durationMs, c.durationMs);
        EXPECT_EQ(back.command, c.command);
        EXPECT_EQ(back.time.hours, 7);
        EXPECT_EQ(back.time.seconds, 5);
        EXPECT_EQ(back.date.day, 2);
    }
    // What an editor or a torn disk may leave is no line.
    JournalEntry ignored;
    // In order: an empty line, no command column, a space in place of the T and no offset, month
    // 13, an unknown kind, a status past 65535, and a duration without three decimals.
    for (const char* bad : {"", "2027-01-02T07:30:05+01:00\tclock\t0\t1.234",
                            "2027-01-02 07:30:05\tclock\t0\t1.234\tx",
                            "2027-13-02T07:30:05+01:00\tclock\t0\t1.234\tx",
                            "2027-01-02T07:30:05+01:00\tslept\t0\t1.234\tx",
                            "2027-01-02T07:30:05+01:00\tclock\t70000\t1.234\tx",
                            "2027-01-02T07:30:05+01:00\tclock\t0\t1.2\tx"}) {
        EXPECT_FALSE(qv::parseJournalLine(bad, ignored)) << bad;
    }
}

// Code page 437 is written as UTF-8; a UTF-8 script's text already is.
TEST(JournalLine, CommandsInUtf8) {
    // Both arguments are in code page 437 here, so \x81 and \xE1 are converted to their two-byte
    // UTF-8 forms. In the next call the first argument already is UTF-8 and comes back unchanged,
    // whatever the second holds.
    EXPECT_EQ(qv::journalCommand("echo gr\x81\xE1", "echo gr\x81\xE1"), "echo gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(qv::journalCommand("echo gr\xC3\xBC\xC3\x9F", "echo gr\x81\xE1"),
              "echo gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(qv::journalCommand("true", "true"), "true");
}

class JournalFile : public ::testing::Test {
  protected:
    // The state folder is not made here, yet tests put files and links straight into it once
    // open() has succeeded. STATE_DIRECTORY has to be set before that call, since the folder comes
    // from it.
    void SetUp() override {
        std::ofstream("NIGHT.TKT") << "1:00,true\r\n";
        platform.env["STATE_DIRECTORY"] = (directory.path() / "state").string();
        ASSERT_TRUE(journal.open("NIGHT.TKT"));
        path = journal.path();
    }

    // Members are built in this order and destroyed in reverse: the directory exists before
    // anything uses it, and the platform before the journal that is constructed with it.
    qv::fake::TemporaryWorkingDirectory directory{"qv-journal-"};
    qv::fake::FakePlatform platform;
    RunJournal journal{platform};
    std::string path;
};

TEST_F(JournalFile, NamedAfterTheScriptInTheStateFolderAndAppended) {
    // The journal's file name is the script's full path with each slash turned into a percent
    // sign, plus .runs: for /w/NIGHT.TKT it is %w%NIGHT.TKT.runs. The path is resolved with
    // canonical because the temporary directory may be reached through a link.
    std::string expected = (directory.path() / "state").string() + "/" +
                           (fs::canonical(directory.path()) / "NIGHT.TKT").string() + ".runs";
    // The search starts right behind "state/", so the slashes of the folder itself stay and the
    // leading slash of the script's path is the first one replaced.
    for (std::size_t slash = expected.find("/", expected.find("state/") + 6);
         slash != std::string::npos; slash = expected.find('/', slash)) {
        expected[slash] = '%';
    }
    EXPECT_EQ(path, expected);
    journal.writeMark(RunKind::Start, at(7, 0, 0));
    // 2500 is the duration itself: the line shows 2.500, with the 1000 of the clock reading not
    // subtracted.
    journal.writeRun(RunKind::Clock, at(7, 1, 0, 1000), 0, 2500, "true");
    // A missed entry stands for a minute, so its 41 seconds are written as 00, while the end mark
    // below keeps its 9 seconds.
    journal.writeMissed({2027, 1, 2}, {7, 2, 41, 0}, "backup.sh");
    journal.writeMark(RunKind::End, at(7, 3, 9));
    EXPECT_EQ(contents(path), "2027-01-02T07:00:00+01:00\tstart\t-\t-\t-\n"
                              "2027-01-02T07:01:00+01:00\tclock\t0\t2.500\ttrue\n"
                              "2027-01-02T07:02:00+01:00\tmissed\t-\t-\tbackup.sh\n"
                              "2027-01-02T07:03:09+01:00\tend\t-\t-\t-\n");
    // Masked with all, so this also fails if the group or others get a right: commands in the
    // journal are readable by the owner alone.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(journal.takeFault(), "");
}

// A journal that cannot be written loses its lines, says so once, and
// takes the lines up again when it can.
TEST_F(JournalFile, AWriteThatFailsIsToldOnce) {
    // While this text is set, the fake platform's journal writes fail with it as the reason.
    platform.journalError = "No space left on device";
    journal.writeRun(RunKind::Clock, at(7, 1, 0), 1, 0, "false");
    EXPECT_EQ(journal.takeFault(), "Journal: No space left on device");
    journal.writeRun(RunKind::Clock, at(7, 2, 0), 1, 0, "false");
    // The second failure has the same cause and is not told again, so a full disk does not repeat
    // its message with each run.
    EXPECT_EQ(journal.takeFault(), "");
    EXPECT_FALSE(fs::exists(path));
    platform.journalError.clear();
    journal.writeRun(RunKind::Clock, at(7, 3, 0), 0, 0, "true");
    // Just the line written after the fault is there. The two lost ones are not kept and added
    // later.
    EXPECT_EQ(contents(path), "2027-01-02T07:03:00+01:00\tclock\t0\t0.000\ttrue\n");
    EXPECT_EQ(journal.takeFault(), "");
}

// A link in the journal's place is not written through.
TEST_F(JournalFile, NeverThroughALink) {
    std::ofstream("elsewhere") << "kept\n";
    // The link is made after open() in the fixture, so it is the write that has to refuse it.
    fs::create_symlink(directory.path() / "elsewhere", path);
    journal.writeMark(RunKind::Start, at(7, 0, 0));
    EXPECT_EQ(contents(directory.path() / "elsewhere"), "kept\n");
    // Only the prefix is compared, as the reason after it is left open.
    EXPECT_NE(journal.takeFault().find("Journal: "), std::string::npos);
}

TEST(JournalPlace, NoFolderIsTheFault) {
    qv::fake::TemporaryWorkingDirectory directory{"qv-journal-"};
    std::ofstream("NIGHT.TKT") << "1:00,true\r\n";
    // A plain file stands where the state folder should be, so no folder can be made or used
    // there.
    std::ofstream("taken") << "a file, not a folder\n";
    qv::fake::FakePlatform platform;
    platform.env["STATE_DIRECTORY"] = (directory.path() / "taken").string();
    RunJournal journal{platform};
    EXPECT_FALSE(journal.open("NIGHT.TKT"));
    EXPECT_EQ(journal.path(), "");
    // After a failed open() a write is harmless, so callers need no check of their own. The fault
    // reported next is still the one from open().
    journal.writeMark(RunKind::Start, at(7, 0, 0)); // costs nothing
    EXPECT_EQ(journal.takeFault(), "Journal: not a folder") << "the reason, not the path";
}

// Past 1 MB the journal becomes ".1" (one old file) and a new one begins;
// the start reads back across both.
TEST_F(JournalFile, RotatesPastOneMegabyteKeepingOneOldFile) {
    // Planted to show the moment of rotation: it is still there after the first write and replaced
    // after the second.
    std::ofstream(path + ".1") << "the oldest, dropped\n";
    std::string big;
    JournalEntry entry;
    entry.date = {2027, 1, 1};
    entry.kind = RunKind::Clock;
    entry.hasStatus = true;
    entry.durationMs = 5;
    int n = 0;
    // Stops with 100 bytes or less to go. The last lines are 50 bytes long, so at least 50 bytes
    // stay free: enough for the start mark of 38 bytes, but not for the 127-byte line after it.
    while (big.size() < RunJournal::kRotateBytes - 100) {
        // The clock wraps after 24 hours while the date stays the same, so times repeat and the
        // number in the command is what identifies an entry.
        entry.time = {static_cast<uint8_t>(n / 60 % 24), static_cast<uint8_t>(n % 60), 0, 0};
        entry.command = "run " + std::to_string(n++);
        big += qv::journalLine(entry, 3600);
    }
    std::ofstream(path, std::ios::binary) << big;
    RunJournal reopened{platform};
    ASSERT_TRUE(reopened.open("NIGHT.TKT"));
    reopened.writeMark(RunKind::Start, at(7, 0, 0)); // still within 1 MB
    EXPECT_EQ(contents(path + ".1"), "the oldest, dropped\n");
    reopened.writeRun(RunKind::Clock, at(7, 1, 0), 0, 0,
                      "a line of a long command: " + std::string(60, 'x'));
    // The line that would pass the limit goes whole into the new file, and the old one keeps all
    // it had, with the start mark as its last line.
    EXPECT_EQ(contents(path + ".1"), big + "2027-01-02T07:00:00+01:00\tstart\t-\t-\t-\n");
    EXPECT_EQ(contents(path).rfind("2027-01-02T07:01:00+01:00\tclock\t0\t0.000\ta line", 0), 0u);

    const qv::JournalReadBack back = reopened.readBack(1000);
    ASSERT_EQ(back.history.size(), 1000u);
    EXPECT_EQ(back.history.back().command.substr(0, 6), "a line");
    // The newest of the 1000 entries is the long line, which leaves 999 for the old file: numbers
    // n - 999 to n - 1, at indexes 0 to 998. The start mark between them is not counted as
    // history.
    EXPECT_EQ(back.history.front().command, "run " + std::to_string(n - 999));
    EXPECT_EQ(back.history[998].command, "run " + std::to_string(n - 1));
    ASSERT_TRUE(back.last.has_value());
    EXPECT_EQ(back.last->kind, RunKind::Clock);
}

// The start takes the newest runs and missed minutes, oldest first, and
// the newest line of any kind; lines that are none are passed over.
TEST_F(JournalFile, ReadsBackTheNewestEntries) {
    std::ofstream(path, std::ios::binary) << "2027-01-01T22:00:00+01:00\tstart\t-\t-\t-\n"
                                             "2027-01-01T23:00:00+01:00\tclock\t0\t0.500\tfirst\n"
                                             "garbage an editor left\n"
                                             "2027-01-02T01:00:00+01:00\tmissed\t-\t-\tsecond\n"
                                             "2027-01-02T02:00:00+01:00\tonfail\t3\t1.000\tthird\n"
                                             "2027-01-02T02:05:00+01:00\tend\t-\t-\t-\n";
    RunJournal reopened{platform};
    ASSERT_TRUE(reopened.open("NIGHT.TKT"));
    // With a limit of 2 the oldest run, first, drops out. The start and end lines use up no place,
    // but the end line is still what last reports.
    qv::JournalReadBack back = reopened.readBack(2);
    ASSERT_EQ(back.history.size(), 2u);
    EXPECT_EQ(back.history[0].command, "second");
    EXPECT_EQ(back.history[0].kind, RunKind::Missed);
    EXPECT_EQ(back.history[1].command, "third");
    EXPECT_EQ(back.history[1].status, 3);
    ASSERT_TRUE(back.last.has_value());
    EXPECT_EQ(back.last->kind, RunKind::End);
    EXPECT_EQ(back.last->time.minutes, 5);
    // A limit above the number of entries gives all three, with the garbage line and the two marks
    // left out.
    back = reopened.readBack(1000);
    ASSERT_EQ(back.history.size(), 3u);
    EXPECT_EQ(back.history[0].command, "first");
}

// Read from the end in blocks, a journal grown past its size (its rotation
// failing) gives its newest lines whole and in order, and no line the read
// began in the middle of; the memory it takes does not grow with it.
TEST_F(JournalFile, ReadsALargeJournalFromItsEndInWholeLines) {
    JournalEntry entry;
    entry.date = {2027, 1, 1};
    entry.kind = RunKind::Missed;
    std::string text;
    int n = 0;
    while (text.size() < 3 * RunJournal::kRotateBytes) {
        entry.time = {static_cast<uint8_t>(n / 60 % 24), static_cast<uint8_t>(n % 60), 0, 0};
        const int k = n++;
        // The command's length changes with k, so line ends fall at shifting places against the
        // block borders, and the number lets a lost, doubled or cut line be found.
        entry.command =
            "task " + std::to_string(k) + std::string(static_cast<std::size_t>(k % 97), 'x');
        text += qv::journalLine(entry, 3600);
    }
    std::ofstream(path, std::ios::binary) << text;
    platform.readBlockLimit = 4000; // and the reads come short
    RunJournal reopened{platform};
    ASSERT_TRUE(reopened.open("NIGHT.TKT"));
    // The limit lies far above the number of lines in the file, so what ends the read is its bound
    // on size and not the count.
    const qv::JournalReadBack back = reopened.readBack(1000000);
    ASSERT_GT(back.history.size(), 10000u);
    // Fewer entries than were written shows that the read did not reach back to the start of the
    // file.
    ASSERT_LT(back.history.size(), static_cast<std::size_t>(n));
    // The entries must be the newest ones without a gap, so the first number follows from how many
    // came back: with n = 100 and 30 entries it would be 70.
    const int first = n - static_cast<int>(back.history.size());
    for (std::size_t i = 0; i < back.history.size(); ++i) {
        const int k = first + static_cast<int>(i);
        ASSERT_EQ(back.history[i].command,
                  "task " + std::to_string(k) + std::string(static_cast<std::size_t>(k % 97), 'x'))
            << i;
    }
    EXPECT_EQ(back.last->command, back.history.back().command);
}

TEST_F(JournalFile, TheStartsLinesGoInOneWrite) {
    // Between hold() and release() the lines are gathered and the file is not even created.
    // Release writes them in the order of the calls, so the missed minute comes before the start
    // mark.
    journal.hold();
    journal.writeMissed({2027, 1, 2}, {6, 59, 0, 0}, "a");
    journal.writeMark(RunKind::Start, at(7, 0, 0));
    EXPECT_FALSE(fs::exists(path));
    journal.release();
    EXPECT_EQ(contents(path), "2027-01-02T06:59:00+01:00\tmissed\t-\t-\ta\n"
                              "2027-01-02T07:00:00+01:00\tstart\t-\t-\t-\n");
}

} // namespace
