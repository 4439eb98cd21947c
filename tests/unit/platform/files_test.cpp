/*
 * Checks reading files, appending to log books and telling whether other users could write them,
 * on real files in a temporary working directory. The Files fixture supplies that directory and
 * plain helpers to write and read back, so the code under test is not used to judge itself.
 * FileSizeLimit builds on it and lowers the process's file-size limit to get short writes. Tests
 * that need files of another owner run only as root, and the one for a read-only file only as
 * another user.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "fake/temp_directory.h"
#include "platform/posix/files.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

class Files : public ::testing::Test {
  protected:
    // A file that cannot be opened gives an empty string and no error. The test of links relies on
    // this for real/new.log, which is not there until its last case.
    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The stream is a temporary and closes at the end of the statement, so the bytes are in the
    // file before the next call. Earlier contents are replaced.
    static void write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

  private:
    // Made anew for each test, as gtest builds a fixture object per test.
    // AppendFailsWithoutCreatingAnything counts the directory's entries and needs it empty at the
    // start.
    qv::fake::TemporaryWorkingDirectory workingDirectory_{"qv-files-"};
};

TEST_F(Files, ReadFileTakesEveryByte) {
    // The s suffix keeps the bytes from the NUL on, where a plain C string would end. 0x1A marks
    // the end of a text file in DOS; here it is a byte like the others.
    const std::string bytes = "12:00,DIR\r\n\0\x1A\xFF"s + std::string(70000, 'x');
    write("SCRIPT.TKT", bytes);
    std::string read = "stale";
    ASSERT_TRUE(qv::posix::readFile("SCRIPT.TKT", read));
    EXPECT_EQ(read, bytes);

    // The string still holds the 70000 and more bytes of the first read: an empty file is a
    // success and must clear them.
    write("EMPTY.TKT", "");
    ASSERT_TRUE(qv::posix::readFile("EMPTY.TKT", read));
    EXPECT_EQ(read, "");
}

TEST_F(Files, ReadFileFailsForWhatIsNoReadableFile) {
    // On Linux a folder can be opened for reading, so a successful open alone does not show that
    // there is a file to read.
    fs::create_directory("DIR.TKT");
    for (const char* path : {"", "MISSING.TKT", "DIR.TKT", "MISSING/A.TKT"}) {
        std::string read = "stale";
        EXPECT_FALSE(qv::posix::readFile(path, read)) << path;
        EXPECT_EQ(read, "") << path;
    }
}

TEST_F(Files, AppendCreatesWithTheUsualPermissionsAndNeverEmpties) {
    // The mask belongs to the whole process and may differ from run to run. With 022 a file asked
    // for with mode 0666 becomes 0644, the permissions expected below.
    const mode_t previousMask = ::umask(022);
    ASSERT_TRUE(qv::posix::appendToFile("NEW.LOG", "a\r\n"));
    ::umask(previousMask);
    EXPECT_EQ(fs::status("NEW.LOG").permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                       fs::perms::group_read |
                                                       fs::perms::others_read);
    // Appending nothing succeeds, and the comparison below shows that it left no trace between the
    // two real appends.
    EXPECT_TRUE(qv::posix::appendToFile("NEW.LOG", ""));
    const std::string large(1 << 20, 'y');
    ASSERT_TRUE(qv::posix::appendToFile("NEW.LOG", large));
    EXPECT_EQ(contents("NEW.LOG"), "a\r\n" + large);

    write("OLD.LOG", "old");
    // Without the s suffix the text would end at its leading NUL and nothing would be appended.
    ASSERT_TRUE(qv::posix::appendToFile("OLD.LOG", "\0new"s));
    EXPECT_EQ(contents("OLD.LOG"), "old\0new"s);
}

TEST_F(Files, AppendFailsWithoutCreatingAnything) {
    fs::create_directory("DIR.LOG");
    for (const char* path : {"", "DIR.LOG", "MISSING/A.LOG"}) {
        EXPECT_FALSE(qv::posix::appendToFile(path, "line\r\n")) << path;
    }
    EXPECT_TRUE(fs::is_empty("DIR.LOG"));
    // The one entry is DIR.LOG itself: no call left a file, or the folder MISSING, behind.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(Files, AppendFailsOnAReadOnlyFile) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "the superuser writes read-only files";
    }
    write("RO.LOG", "keep");
    fs::permissions("RO.LOG", fs::perms::owner_read);
    EXPECT_FALSE(qv::posix::appendToFile("RO.LOG", "x"));
    EXPECT_EQ(contents("RO.LOG"), "keep");
}

// Runs the call, which must come back at once; if it blocks, `release`
// (opening the FIFO's other end) lets it go so that the test can fail.
bool returnsAtOnce(const std::function<bool()>& call, const std::function<void()>& release,
                   bool& result) {
    // The call runs on a thread of its own, so this one can stop waiting after three seconds. A
    // future from std::async waits for its thread when destroyed, so a blocked call must be
    // released first or the test would hang. In that case result is left as it was.
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(3)) == std::future_status::ready) {
        result = done.get();
        return true;
    }
    release();
    done.wait();
    return false;
}

// Opens the other end of a FIFO for a moment.
void openBriefly(const char* path, int flags) {
    // Without O_NONBLOCK this open could itself wait for the other end. With it, opening for
    // writing fails when there is no reader, and opening for reading succeeds at once.
    const int fd = ::open(path, flags | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
    }
}

TEST_F(Files, ReadFileTakesOnlyAnOrdinaryFile) {
    ASSERT_EQ(::mkfifo("FIFO.TKT", 0600), 0);
    fs::create_symlink("/dev/null", "DEVICE.TKT");
    // Binding makes the socket's file in the working directory. The name is relative, so it fits
    // the short sun_path however long the directory's own path is.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "SOCKET.TKT");
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    write("REAL.TKT", "12:00,DIR\r\n");
    fs::create_symlink("REAL.TKT", "LINK.TKT");

    for (const char* path : {"FIFO.TKT", "DEVICE.TKT", "SOCKET.TKT"}) {
        std::string read = "stale";
        // Starts as true, so the check for false below passes only if the call really returned
        // false.
        bool result = true;
        ASSERT_TRUE(returnsAtOnce([&] { return qv::posix::readFile(path, read); },
                                  [&] { openBriefly("FIFO.TKT", O_WRONLY); }, result))
            << path << " blocked";
        EXPECT_FALSE(result) << path;
        EXPECT_EQ(read, "") << path;
    }
    std::string read;
    EXPECT_TRUE(qv::posix::readFile("LINK.TKT", read)) << "a link to a file is that file";
    EXPECT_EQ(read, "12:00,DIR\r\n");
    ::close(listener);
}

// A log book is an ordinary file or a character device: a FIFO is never
// opened, so nothing waits for a reader, and a reader gets nothing either.
TEST_F(Files, AppendNeverWritesIntoAFifo) {
    ASSERT_EQ(::mkfifo("FIFO.LOG", 0600), 0);
    bool result = true;
    ASSERT_TRUE(returnsAtOnce([] { return qv::posix::appendToFile("FIFO.LOG", "lost\r\n"); },
                              [] { openBriefly("FIFO.LOG", O_RDONLY); }, result))
        << "blocked without a reader";
    EXPECT_FALSE(result);

    // With a reader present, opening the FIFO for writing would succeed at once. The refusal must
    // now come from the kind of file, not from a failed open.
    const int reader = ::open("FIFO.LOG", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(qv::posix::appendToFile("FIFO.LOG", "10:00:00 line\r\n"));
    char got[64] = {};
    // 0 means that no writer has the FIFO open, -1 that there is nothing to read; in both cases no
    // byte came through.
    EXPECT_LE(::read(reader, got, sizeof got), 0);
    ::close(reader);
    // A character device takes the lines.
    EXPECT_TRUE(qv::posix::appendToFile("/dev/null", "10:00:00 line\r\n"));
    // The same device in DOS spelling, with backslashes and capitals.
    EXPECT_TRUE(qv::posix::appendToFile("\\DEV\\NULL", "10:00:00 line\r\n"));
}

// A link is followed only where the scheduler's user or root owns it, and
// at every step: in the path's folders, in a chain of links, from a folder
// a link leads to. Refused, nothing is written anywhere.
TEST_F(Files, AppendNeverThroughAnotherUsersLink) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a link of another user needs root to make";
    }
    // The test runs as root, so 0 is the scheduler's own user here and this number stands for
    // another one.
    constexpr uid_t kNobody = 65534;
    fs::create_directories("real/deep");
    write("real/target.log", "");
    write("real/deep/target.log", "");
    // lchown changes the owner of the link, where chown would follow it to the target. A failed
    // ASSERT leaves only this lambda, not the test.
    const auto link = [](const char* to, const char* name, uid_t owner) {
        ASSERT_EQ(::symlink(to, name), 0) << name;
        ASSERT_EQ(::lchown(name, owner, 0), 0) << name;
    };
    link("real/target.log", "ours.log", 0);
    link("real/target.log", "theirs.log", kNobody);
    link("theirs.log", "chain.log", 0);         // ours, to theirs
    link("ours.log", "chain-ok.log", 0);        // ours, to ours
    link("real/deep", "their-folder", kNobody); // a folder on the way
    link("real/deep", "our-folder", 0);
    // The target is relative to the link's folder, real/deep, and so means real/target.log. It is
    // reached through our-folder, whose link is acceptable, so the refusal has to come from this
    // last step.
    link("../target.log", "real/deep/up.log", kNobody); // theirs, beyond a folder link
    const fs::path absolute = fs::absolute("real/target.log");
    link(absolute.c_str(), "absolute.log", 0);
    // Each leads to the other, so following them finds no file; the append must give up and fail.
    link("loop-b.log", "loop-a.log", 0);
    link("loop-a.log", "loop-b.log", 0);
    link("real", "folder.log", 0);

    struct Case {
        const char* path;
        bool written;
        const char* into; // where the line went, when written
    };
    // The last path goes into real, out again, into real/deep and back to real, where new.log is
    // created. That case has to stay last: the sizes taken before an append leave out new.log, so
    // a later case would find 6 bytes too many.
    const Case cases[] = {
        {"ours.log", true, "real/target.log"},
        {"theirs.log", false, ""},
        {"chain.log", false, ""},
        {"chain-ok.log", true, "real/target.log"},
        {"their-folder\\target.log", false, ""},
        {"our-folder\\target.log", true, "real/deep/target.log"},
        {"our-folder\\up.log", false, ""},
        {"absolute.log", true, "real/target.log"},
        {"loop-a.log", false, ""},
        {"folder.log", false, ""},
        {"real\\..\\real\\deep\\..\\new.log", true, "real/new.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string before = contents("real/target.log") + contents("real/deep/target.log");
        EXPECT_EQ(qv::posix::appendToFile(c.path, "line\r\n"), c.written);
        const std::string after = contents("real/target.log") + contents("real/deep/target.log") +
                                  contents("real/new.log");
        if (c.written) {
            EXPECT_EQ(contents(c.into).substr(contents(c.into).size() - 6), "line\r\n");
            // The line is 6 bytes with its CR and LF. Adding up the files shows a line that went
            // to a second place as well.
            EXPECT_EQ(after.size(), before.size() + 6) << "one line, in one place";
        } else {
            EXPECT_EQ(after, before);
        }
    }
    EXPECT_FALSE(fs::exists("real/deep/theirs")) << "nothing made for a refused line";
}

// The file-size limit cuts a write short the way a full disk does.
class FileSizeLimit : public Files {
  protected:
    static constexpr rlim_t kLimit = 100;
    void SetUp() override {
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous_), 0);
        // SIGXFSZ by default ends the process that writes past the limit. Ignored, it lets the
        // write fail with an error the code can handle.
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        // Only the soft limit is lowered. The hard one stays, so TearDown can raise the soft one
        // again without being root.
        limit.rlim_cur = kLimit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    // Limit and signal handling belong to the process, not to the fixture. Left in place, they
    // would cut the files of later tests, such as the append of 1 MiB.
    void TearDown() override {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::signal(SIGXFSZ, previousHandler_);
    }

  private:
    rlimit previous_{};
    sighandler_t previousHandler_ = SIG_DFL;
};

TEST_F(FileSizeLimit, ALineIsWholeOrAbsent) {
    const std::string line = "10:00:00 a line of twenty\r\n";
    struct Case {
        std::size_t before; // bytes in the file before the line
        bool written;
    };
    // The line has 27 bytes. After 73 bytes it ends exactly at the limit of 100 and is written;
    // after 74 one byte is lacking, after 99 a single byte fits, and after 100 none. In the last
    // three cases the file must be as it was before.
    for (const Case c : {Case{kLimit - line.size(), true}, Case{kLimit - line.size() + 1, false},
                         Case{kLimit - 1, false}, Case{kLimit, false}}) {
        const std::string earlier(c.before, 'e');
        write("LIMIT.LOG", earlier);
        EXPECT_EQ(qv::posix::appendToFile("LIMIT.LOG", line), c.written) << c.before;
        EXPECT_EQ(contents("LIMIT.LOG"), c.written ? earlier + line : earlier) << c.before;
    }
}

// Bytes of another writer behind ours: ours can no longer be cut off alone,
// and nothing is cut.
TEST_F(Files, TakeBackLeavesWhatAnotherWriterAppended) {
    write("SHARED.LOG", "earlier\r\n");
    const int ours = ::open("SHARED.LOG", O_WRONLY | O_APPEND);
    ASSERT_GE(ours, 0);
    ASSERT_EQ(::write(ours, "part", 4), 4);

    // The file has 9 + 4 = 13 bytes with ours at the end, so it can go back to 9.
    qv::posix::takeBackShortWrite(ours, 4);
    EXPECT_EQ(contents("SHARED.LOG"), "earlier\r\n") << "alone at the end, it goes";

    ASSERT_EQ(::write(ours, "part", 4), 4);
    // Now 8 bytes of the other writer follow our 4. Cutting 4 bytes off the end would damage their
    // line, so the torn piece stays.
    ASSERT_TRUE(qv::posix::appendToFile("SHARED.LOG", "theirs\r\n"));
    qv::posix::takeBackShortWrite(ours, 4);
    EXPECT_EQ(contents("SHARED.LOG"), "earlier\r\nparttheirs\r\n");
    ::close(ours);
}

TEST_F(Files, WritableByOthersWhenTheScriptOrItsFolderIsOpenToAnotherUser) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "owners other than root need root to set";
    }
    constexpr uid_t kNobody = 65534;
    struct Case {
        const char* name;
        mode_t fileMode;
        uid_t fileOwner;
        mode_t folderMode;
        uid_t folderOwner;
        bool writable;
    };
    // An owner can change the mode of his file, so a file of another user counts as writable even
    // with 0600. A folder open to others counts too, even where the script itself is closed, and
    // the sticky bit does not change that.
    const Case cases[] = {
        {"closed", 0644, 0, 0755, 0, false},
        {"read by all", 0444, 0, 0700, 0, false},
        {"group writes file", 0664, 0, 0755, 0, true},
        {"others write file", 0646, 0, 0755, 0, true},
        {"file of another", 0600, kNobody, 0755, 0, true},
        {"group writes folder", 0644, 0, 0775, 0, true},
        {"sticky folder for all", 0644, 0, 01777, 0, true},
        {"folder of another", 0644, 0, 0755, kNobody, true},
    };
    // The folders are named by place in the table: case0 is closed, case5 has a folder its group
    // may write. The checks after the loop use these names, so a case put in between would shift
    // them.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "case" + std::to_string(n++);
        fs::create_directory(folder);
        write(folder + "/script.tkt", "7:00,x\n");
        // Set outright, because a file or folder is created with the bits of the umask taken away.
        ASSERT_EQ(::chmod((folder + "/script.tkt").c_str(), c.fileMode), 0);
        ASSERT_EQ(::chown((folder + "/script.tkt").c_str(), c.fileOwner, 0), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, 0), 0);
        // Reached as the program reaches it: a DOS path, letters in any case.
        EXPECT_EQ(qv::posix::writableByOthers(folder + "\\SCRIPT.TKT"), c.writable);
    }

    // A link in a closed folder to a script in an open one is open too.
    fs::create_directory("closed");
    // The script in case5 is closed to others; it is its folder that is open. The answer must
    // therefore come from where the link leads, not from the folder the link is in.
    ASSERT_EQ(::symlink("../case5/script.tkt", "closed/LINK.TKT"), 0);
    EXPECT_TRUE(qv::posix::writableByOthers("closed\\LINK.TKT"));
    ASSERT_EQ(::symlink("../case0/script.tkt", "closed/GOOD.TKT"), 0);
    EXPECT_FALSE(qv::posix::writableByOthers("closed\\GOOD.TKT"));
    // No script, nothing to warn of.
    EXPECT_FALSE(qv::posix::writableByOthers("case7\\MISSING.TKT"));
    // The folder belongs to another user, yet it is no script, so the answer is no.
    EXPECT_FALSE(qv::posix::writableByOthers("case7"));

    // A log book as the script, and one not there yet by its folder; a
    // device is never another's, anything else is never written.
    const struct {
        const char* path;
        bool writable;
    } logBooks[] = {
        {"case0\\SCRIPT.TKT", false},
        {"case2\\SCRIPT.TKT", true},
        {"case0\\NEW.LOG", false},
        {"case5\\NEW.LOG", true},
        {"case6\\NEW.LOG", true},
        {"\\DEV\\NULL", false},
        {"case0", false},
    };
    // NEW.LOG does not exist in any of these folders: case0 gives no by its closed folder, case5
    // and case6 give yes by their open ones.
    for (const auto& logBook : logBooks) {
        EXPECT_EQ(qv::posix::logBookWritableByOthers(logBook.path), logBook.writable)
            << logBook.path;
    }
}

} // namespace
