/*
 * Checks that a watch on one file tells of what may have changed it, stays quiet about other files
 * in the folder, and answers yes to each ask while it cannot watch. The tests run in a temporary
 * folder with a script and a log, and follow one order: watch a path, ask once to see it quiet,
 * change something on disk, ask again. After a file or folder has been replaced, the same watch
 * object is pointed at the path once more before it is relied on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "fake/temp_directory.h"
#include "platform/posix/file_watch.h"

namespace {

namespace fs = std::filesystem;
using qv::posix::FileWatch;

class FileWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        write("QVTAKT.TKT", "13:00,echo a\n");
        write("QVTAKT.LOG", "");
        // Probes with a throwaway watch: where the temporary folder lies on a file system that the
        // watch refuses, the tests are skipped instead of failing.
        if (!FileWatch().watch("QVTAKT.TKT")) {
            GTEST_SKIP() << "the temporary folder's file system sends no change notices";
        }
    }
    static void write(const std::string& name, const std::string& bytes,
                      std::ios::openmode mode = std::ios::trunc) {
        std::ofstream(name, std::ios::binary | mode) << bytes;
    }
    // As the wait would: the notices read, then asked.
    static bool touched(FileWatch& watch) {
        watch.takeNotices();
        return watch.touched();
    }

    // Members are built before SetUp runs, so the relative names written there already land in the
    // temporary folder.
    qv::fake::TemporaryWorkingDirectory workingDirectory_{"qv-watch-"};
};

TEST_F(FileWatchTest, TellsWhatMayConcernTheFileAndNothingElse) {
    struct Case {
        const char* what;
        std::function<void()> act;
        bool told;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"written in place", [] { write("QVTAKT.TKT", "13:00,echo b\n"); }, true},
        {"its times set", [] { fs::last_write_time("QVTAKT.TKT", fs::file_time_type{}); }, true},
        {"replaced by a rename",
         [] {
             write("QVTAKT.NEW", "13:00,echo b\n");
             fs::rename("QVTAKT.NEW", "QVTAKT.TKT");
         },
         true},
        {"removed", [] { fs::remove("QVTAKT.TKT"); }, true},
        {"a name under other letters made", [] { write("qvtakt.tkt", ""); }, true},
        {"another file of the folder written", [] { write("QVTAKT.LOG", "x\n", std::ios::app); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Called by hand to put script and log back, since the case before may have removed or
        // replaced them. It must come before the watch begins, or its own writes would be told as
        // changes.
        SetUp();
        FileWatch watch;
        ASSERT_TRUE(watch.watch("QVTAKT.TKT"));
        EXPECT_GE(watch.descriptor(), 0);
        EXPECT_FALSE(touched(watch)) << "nothing yet";
        c.act();
        EXPECT_EQ(touched(watch), c.told);
        EXPECT_FALSE(touched(watch)) << "told once";
        // Clears what the "other letters" case made; for the other cases the file is absent and
        // remove just returns false.
        fs::remove("qvtakt.tkt");
    }
}

TEST_F(FileWatchTest, TheFilePutInThePlaceIsWatchedOnceWatchedAgain) {
    FileWatch watch;
    ASSERT_TRUE(watch.watch("QVTAKT.TKT"));
    write("QVTAKT.NEW", "13:00,echo b\n");
    fs::rename("QVTAKT.NEW", "QVTAKT.TKT");
    EXPECT_TRUE(touched(watch));
    ASSERT_TRUE(watch.watch("QVTAKT.TKT"));
    EXPECT_FALSE(touched(watch)) << "the old file's last word is not a change";
    write("QVTAKT.TKT", "13:00,echo c\n");
    EXPECT_TRUE(touched(watch));
}

TEST_F(FileWatchTest, AScriptMissingAtFirstIsToldWhenItComes) {
    // SetUp has made the script, so it has to go before the watch begins. A missing file is no
    // failure as long as its folder exists.
    fs::remove("QVTAKT.TKT");
    FileWatch watch;
    ASSERT_TRUE(watch.watch("QVTAKT.TKT")) << "its folder watched";
    EXPECT_FALSE(touched(watch));
    write("QVTAKT.TKT", "13:00,echo b\n");
    EXPECT_TRUE(touched(watch));
}

TEST_F(FileWatchTest, AFolderGoneLeavesNoWatchStanding) {
    fs::create_directory("sub");
    write("sub/QVTAKT.TKT", "13:00,echo a\n");
    FileWatch watch;
    ASSERT_TRUE(watch.watch("sub/QVTAKT.TKT"));
    // Moves the path away without touching the script's bytes. The watch then gives up its
    // descriptor, so a caller has nothing to wait on and is told to look at each ask.
    fs::rename("sub", "old");
    EXPECT_TRUE(touched(watch));
    EXPECT_TRUE(touched(watch)) << "every ask, until watched again";
    EXPECT_EQ(watch.descriptor(), -1);
    fs::remove_all("old");
    EXPECT_FALSE(watch.watch("sub/QVTAKT.TKT")) << "no folder to watch";
    EXPECT_TRUE(touched(watch));
    fs::create_directory("sub");
    ASSERT_TRUE(watch.watch("sub/QVTAKT.TKT"));
    EXPECT_FALSE(touched(watch));
    write("sub/QVTAKT.TKT", "13:00,echo b\n");
    EXPECT_TRUE(touched(watch));
}

TEST_F(FileWatchTest, AFileSystemThatCannotTellEveryChangeIsNotWatched) {
    // /proc stands for the file systems not on the list (NFS, SMB, FUSE).
    FileWatch watch;
    EXPECT_FALSE(watch.watch("/proc/self/status"));
    EXPECT_EQ(watch.descriptor(), -1);
    EXPECT_TRUE(touched(watch));
    EXPECT_TRUE(touched(watch)) << "always: only a look tells";
    // A refused path does not spoil the object: the next call with a watchable one brings back
    // quiet answers.
    ASSERT_TRUE(watch.watch("QVTAKT.TKT")) << "another file on a local one is";
    EXPECT_FALSE(touched(watch));
}

} // namespace
