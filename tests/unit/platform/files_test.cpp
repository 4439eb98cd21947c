#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "fake/temp_directory.h"
#include "platform/posix/files.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

class Files : public ::testing::Test {
  protected:
    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

  private:
    qv::fake::TemporaryWorkingDirectory workingDirectory_{"qv-files-"};
};

TEST_F(Files, ReadFileTakesEveryByte) {
    const std::string bytes = "12:00,DIR\r\n\0\x1A\xFF"s + std::string(70000, 'x');
    write("SCRIPT.TKT", bytes);
    std::string read = "stale";
    ASSERT_TRUE(qv::posix::readFile("SCRIPT.TKT", read));
    EXPECT_EQ(read, bytes);

    write("EMPTY.TKT", "");
    ASSERT_TRUE(qv::posix::readFile("EMPTY.TKT", read));
    EXPECT_EQ(read, "");
}

TEST_F(Files, ReadFileFailsForWhatIsNoReadableFile) {
    fs::create_directory("DIR.TKT");
    for (const char* path : {"", "MISSING.TKT", "DIR.TKT", "MISSING/A.TKT"}) {
        std::string read = "stale";
        EXPECT_FALSE(qv::posix::readFile(path, read)) << path;
        EXPECT_EQ(read, "") << path;
    }
}

TEST_F(Files, AppendCreatesWithTheUsualPermissionsAndNeverEmpties) {
    const mode_t previousMask = ::umask(022);
    ASSERT_TRUE(qv::posix::appendToFile("NEW.LOG", "a\r\n"));
    ::umask(previousMask);
    EXPECT_EQ(fs::status("NEW.LOG").permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                       fs::perms::group_read |
                                                       fs::perms::others_read);
    EXPECT_TRUE(qv::posix::appendToFile("NEW.LOG", ""));
    const std::string large(1 << 20, 'y');
    ASSERT_TRUE(qv::posix::appendToFile("NEW.LOG", large));
    EXPECT_EQ(contents("NEW.LOG"), "a\r\n" + large);

    write("OLD.LOG", "old");
    ASSERT_TRUE(qv::posix::appendToFile("OLD.LOG", "\0new"s));
    EXPECT_EQ(contents("OLD.LOG"), "old\0new"s);
}

TEST_F(Files, AppendFailsWithoutCreatingAnything) {
    fs::create_directory("DIR.LOG");
    for (const char* path : {"", "DIR.LOG", "MISSING/A.LOG"}) {
        EXPECT_FALSE(qv::posix::appendToFile(path, "line\r\n")) << path;
    }
    EXPECT_TRUE(fs::is_empty("DIR.LOG"));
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

} // namespace
