// Where the journal and the lock of a script are kept.
#include "platform/posix/state_files.h"

#include <map>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include "fake/temp_directory.h"

namespace qv::posix {
namespace {

// Takes the place of the process's environment as the lookup passed to stateFolder. An unset
// variable and an empty one look the same, since both give an empty string.
struct Env {
    std::map<std::string, std::string> values;
    std::string operator()(const std::string& name) const {
        auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    }
};

TEST(StateFolder, FollowsTheVariablesInTheirOrder) {
    fake::TemporaryWorkingDirectory dir("qv-state-");
    const std::string root = dir.path().string();
    // Of a STATE_DIRECTORY list only the part before the colon counts, and it is used as it is,
    // while the other two variables get a subfolder added. A relative XDG_STATE_HOME is passed
    // over for HOME, and a slash at the end of HOME is not doubled.
    struct Case {
        std::map<std::string, std::string> env;
        std::string folder;
    } cases[] = {
        {{{"STATE_DIRECTORY", root + "/sd:" + root + "/other"}, {"HOME", root}}, root + "/sd"},
        {{{"XDG_STATE_HOME", root + "/xdg"}, {"HOME", root}}, root + "/xdg/qvtakt"},
        {{{"XDG_STATE_HOME", "relative"}, {"HOME", root + "/h"}}, root + "/h/.local/state/qvtakt"},
        {{{"HOME", root + "/h2/"}}, root + "/h2/.local/state/qvtakt"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(stateFolder(Env{c.env}, reason), c.folder) << reason;
        struct stat status {};
        // None of these folders existed before the call, so stateFolder has to make them, missing
        // parents included.
        ASSERT_EQ(::stat(c.folder.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
    }
    struct stat made {};
    ASSERT_EQ(::stat((root + "/xdg/qvtakt").c_str(), &made), 0);
    // Owner only: a folder left at 0755 would fail here.
    EXPECT_EQ(made.st_mode & 0777, 0700u);
}

TEST(StateFolder, NoneWithoutHomeOrWhereAFileStands) {
    fake::TemporaryWorkingDirectory dir("qv-state-");
    std::string reason;
    EXPECT_EQ(stateFolder(Env{}, reason), "");
    EXPECT_NE(reason, "");
    const std::string file = dir.path().string() + "/file";
    ASSERT_EQ(::close(::creat(file.c_str(), 0600)), 0);
    // Emptied so that the second failure has to give a reason of its own.
    reason.clear();
    EXPECT_EQ(stateFolder(Env{{{"STATE_DIRECTORY", file}}}, reason), "");
    EXPECT_NE(reason, "");
}

TEST(StateFileName, OneNameForEveryNameOfOneFile) {
    fake::TemporaryWorkingDirectory dir("qv-state-");
    const std::string real = dir.path().string() + "/jobs";
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(::close(::creat((real + "/QVTAKT.TKT").c_str(), 0600)), 0);
    ASSERT_EQ(::symlink(real.c_str(), (dir.path().string() + "/link").c_str()), 0);
    std::string expected = real + "/QVTAKT.TKT.runs";
    char resolved[4096];
    // The temporary directory may itself be reached through a link, so the expected name is built
    // from the resolved path.
    ASSERT_NE(::realpath(real.c_str(), resolved), nullptr);
    expected = std::string(resolved) + "/QVTAKT.TKT.runs";
    for (char& c : expected) {
        if (c == '/') {
            c = '%';
        }
    }
    EXPECT_EQ(stateFileName(real + "/QVTAKT.TKT", ".runs"), expected);
    // The result carries the spelling on disk, not the one asked for, and the real folder instead
    // of the link.
    EXPECT_EQ(stateFileName(dir.path().string() + "/link/qvtakt.tkt", ".runs"), expected);
    EXPECT_EQ(stateFileName(dir.path().string() + "/link/./QVTAKT.TKT", ".runs"), expected);
    // A path that cannot be resolved gives no name at all, rather than one made from the
    // unresolved text.
    EXPECT_EQ(stateFileName(dir.path().string() + "/missing/QVTAKT.TKT", ".runs"), "");
}

} // namespace
} // namespace qv::posix
