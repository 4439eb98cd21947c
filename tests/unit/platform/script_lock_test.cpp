// The lock of a script's scheduler on real files: every name of one file is
// one lock, held until its holder lets go, never inherited by commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include "fake/temp_directory.h"
#include "platform/posix/interpreter.h"
#include "platform/posix/script_lock.h"
#include "platform/posix/terminal.h"

namespace {

namespace fs = std::filesystem;
using qv::platform::ScriptLock;
using qv::posix::ScriptLockFile;

// Each test gets real files in its own temporary working directory, with one script under jobs and
// a folder for the lock files. The variables come from the env map, not from the process, so a
// test picks the state folder by editing that map.
class ScriptLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory("state");
        fs::create_directory("jobs");
        std::ofstream("jobs/QVTAKT.TKT") << "8:00,true\n";
        env["STATE_DIRECTORY"] = (directory.path() / "state").string();
    }
    // The lock belongs to the ScriptLockFile passed in, so a test decides by that object's scope
    // how long it is held. A variable missing from env reads as an empty string.
    ScriptLock take(ScriptLockFile& lock, const std::string& name) {
        return lock.take(name, [this](const std::string& key) {
            const auto it = env.find(key);
            return it == env.end() ? std::string() : it->second;
        });
    }
    static std::string read(const fs::path& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // The lock file's path: the script's real path with "%" for "/".
    std::string lockPath() const {
        // canonical throws when the script does not exist, and env.at below when STATE_DIRECTORY
        // has been taken out of the map. A script at /tmp/a/jobs/QVTAKT.TKT gives
        // %tmp%a%jobs%QVTAKT.TKT.lock.
        std::string name = fs::canonical("jobs/QVTAKT.TKT").string() + ".lock";
        for (char& c : name) {
            c = c == '/' ? '%' : c;
        }
        return env.at("STATE_DIRECTORY") + "/" + name;
    }

    // Constructed before SetUp runs, so the relative paths there land in the temporary directory.
    qv::fake::TemporaryWorkingDirectory directory{"qv-lock-"};
    std::map<std::string, std::string> env;
};

TEST_F(ScriptLockTest, EveryNameOfOneFileIsOneLock) {
    ScriptLockFile first;
    const ScriptLock taken = take(first, "jobs\\QVTAKT.TKT");
    ASSERT_EQ(taken.state, ScriptLock::State::Taken) << taken.reason;
    EXPECT_EQ(read(lockPath()), std::to_string(::getpid()) + "\n");
    // Asked again, the object that has the lock answers Taken; a second object in this same
    // process gets Held, as the loop below checks.
    EXPECT_EQ(take(first, "jobs\\QVTAKT.TKT").state, ScriptLock::State::Taken) << "kept";

    fs::create_symlink("jobs", "link");
    fs::create_symlink("QVTAKT.TKT", "jobs/other.tkt");
    // An editor's save: a new file renamed over the old one.
    std::ofstream("jobs/QVTAKT.new") << "9:00,true\n";
    // The path now leads to a new inode. A lock tied to the script's old inode would miss it, and
    // the names below would come out as free.
    fs::rename("jobs/QVTAKT.new", "jobs/QVTAKT.TKT");
    // In turn: the same name again, other letter case, a linked folder, a linked file, and a path
    // with dots in it.
    for (const char* name : {"jobs\\QVTAKT.TKT", "JOBS\\qvtakt.tkt", "link\\QVTAKT.TKT",
                             "jobs\\other.tkt", "./jobs/../jobs/QVTAKT.TKT"}) {
        SCOPED_TRACE(name);
        ScriptLockFile second;
        const ScriptLock held = take(second, name);
        EXPECT_EQ(held.state, ScriptLock::State::Held);
        EXPECT_EQ(held.holder, static_cast<uint32_t>(::getpid()));
    }
    // Another script is another lock.
    std::ofstream("jobs/NIGHT.TKT") << "8:00,true\n";
    ScriptLockFile night;
    EXPECT_EQ(take(night, "jobs\\NIGHT.TKT").state, ScriptLock::State::Taken);
}

TEST_F(ScriptLockTest, ALockLetGoCanBeTakenAgainAndItsFileStays) {
    {
        ScriptLockFile first;
        ASSERT_EQ(take(first, "jobs\\QVTAKT.TKT").state, ScriptLock::State::Taken);
    }
    // As after a crash: the file is there with a number no one holds.
    EXPECT_TRUE(fs::exists(lockPath()));
    // The text is overwritten with no lock on the file, so a number alone must not count as a
    // holder. The old text must also go entirely: 1234 and a newline written over the start of it
    // would leave a stray 9 and a newline behind.
    std::ofstream(lockPath()) << "999999\n";
    ScriptLockFile next;
    EXPECT_EQ(take(next, "jobs\\QVTAKT.TKT").state, ScriptLock::State::Taken);
    EXPECT_EQ(read(lockPath()), std::to_string(::getpid()) + "\n");
}

TEST_F(ScriptLockTest, AHolderWhoseNumberCannotBeReadIsStillAHolder) {
    // Held by another open file (as by another process), its text no number.
    std::ofstream(lockPath()) << "junk";
    // flock belongs to the open file, not to the process, so this descriptor shuts out the one
    // that take opens even though both are ours.
    const int fd = ::open(lockPath().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ScriptLockFile second;
    const ScriptLock held = take(second, "jobs\\QVTAKT.TKT");
    ::close(fd);
    EXPECT_EQ(held.state, ScriptLock::State::Held);
    // Zero means the holder is unknown; the state must still say Held, or a second scheduler would
    // start.
    EXPECT_EQ(held.holder, 0u);
}

TEST_F(ScriptLockTest, WithoutAStateFolderNothingIsLockedAndTheReasonIsSaid) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        const char* reason; // the start of it
    };
    fs::create_directory("closed");
    // The folder can be listed and entered but not written, so it exists and yet no lock file can
    // be made in it.
    fs::permissions("closed", fs::perms::owner_read | fs::perms::owner_exec);
    const std::string closed = (directory.path() / "closed").string();
    for (const Case& c : {
             Case{"no home", {}, "HOME not set"},
             Case{"a folder that cannot be made", {{"STATE_DIRECTORY", "/proc/qv-none"}},
                  "/proc/qv-none: "},
         }) {
        SCOPED_TRACE(c.what);
        // Replaces the whole map, so the STATE_DIRECTORY from SetUp is gone too.
        env = c.env;
        ScriptLockFile lock;
        const ScriptLock none = take(lock, "jobs\\QVTAKT.TKT");
        EXPECT_EQ(none.state, ScriptLock::State::Unavailable);
        // rfind from position 0 matches only at the start; what follows the prefix is left open.
        EXPECT_EQ(none.reason.rfind(c.reason, 0), 0u) << none.reason;
    }
    if (::geteuid() != 0) { // root opens what the mode refuses
        env = {{"STATE_DIRECTORY", closed}};
        ScriptLockFile lock;
        const ScriptLock none = take(lock, "jobs\\QVTAKT.TKT");
        EXPECT_EQ(none.state, ScriptLock::State::Unavailable);
        EXPECT_NE(none.reason.find("Permission denied"), std::string::npos) << none.reason;
    }
    fs::permissions("closed", fs::perms::owner_all);
}

TEST_F(ScriptLockTest, CommandsDoNotInheritTheLock) {
    ScriptLockFile lock;
    ASSERT_EQ(take(lock, "jobs\\QVTAKT.TKT").state, ScriptLock::State::Taken);
    qv::posix::Terminal terminal;
    qv::posix::Interpreter interpreter{terminal};
    qv::platform::Video video;
    // The shell puts its own process number for $$, so the listing shows descriptors open on the
    // command's side while lock is still held here.
    interpreter.run("ls -l /proc/$$/fd > fds.txt", video);
    const std::string fds = read("fds.txt");
    // Guards the check after it: an empty or failed listing would also lack the lock's name.
    EXPECT_NE(fds.find("fds.txt"), std::string::npos) << "the listing is the command's: " << fds;
    // Its name as the listing shows it (whatever else the caller left open).
    EXPECT_EQ(fds.find("QVTAKT.TKT.lock"), std::string::npos) << fds;
}

} // namespace
