/*
 * Launches commands through core.launcher on the fake platform and checks the line that runs, the
 * status that comes back, and the screen and directory afterwards. A test sets fake.results or
 * fake.onCommand before the launch: the first is how the process ends, the second acts in the
 * middle of the run. fake.commands then holds the lines that were run. Where the launcher ends the
 * program, the fake throws ProcessEnded, so the test can still look at what was left behind.
 */
#include "scheduler_fixture.h"

namespace qv::test {
namespace {

class CommandLauncherTest : public SchedulerFixture {
  protected:
    CommandLauncherTest() {
        setTasks({"12:30:00 echo hi"});
        startScreen();
    }
};

struct LineCase {
    // Empty means that COMSPEC stays unset, not that it is set to an empty value; the line is then
    // built with /bin/sh.
    const char* comspec;
    const char* command;
    const char* line;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing row instead of
// the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << '"' << c.command << "\" COMSPEC=" << c.comspec;
}

class LaunchCommandLine : public CommandLauncherTest,
                          public ::testing::WithParamInterface<LineCase> {};

TEST_P(LaunchCommandLine, ClearsThenRunsTheLineByItsRules) {
    const LineCase& c = GetParam();
    if (*c.comspec != '\0') {
        fake.env["COMSPEC"] = c.comspec;
    }
    // No count can be -1, so the check below also fails if the hook never ran. The count is taken
    // inside the run, as a look afterwards would not show which came first.
    int clearedBefore = -1;
    fake.onCommand = [&](fake::FakePlatform& platform, const std::string&) {
        clearedBefore = platform.clearings;
    };
    core.launcher.launchCommand(c.command, 0);
    EXPECT_EQ(fake.commands, std::vector<std::string>{c.line});
    EXPECT_EQ(clearedBefore, 1) << "the command starts on a cleared screen";
}

// BAT in capitals sends a line through the interpreter with -c, even inside a word such as
// BATTERY. Within the single quotes each ' becomes '\'' (close, escaped quote, reopen), so it's
// turns into it'\''s. Double quotes and $BAT pass unchanged and are left to the nested
// interpreter.
INSTANTIATE_TEST_SUITE_P(
    Table, LaunchCommandLine,
    ::testing::Values(LineCase{"", "BACKUP.BAT", "/bin/sh -c 'BACKUP.BAT'"},
                      // One argument of the nested interpreter, arguments and quotes kept.
                      LineCase{"", "copy A.BATCH b", "/bin/sh -c 'copy A.BATCH b'"},
                      LineCase{"", "echo BATTERY ok > B", "/bin/sh -c 'echo BATTERY ok > B'"},
                      LineCase{"", "echo 'BAT' it's", "/bin/sh -c 'echo '\\''BAT'\\'' it'\\''s'"},
                      LineCase{"", "echo \"$BAT\"", "/bin/sh -c 'echo \"$BAT\"'"},
                      LineCase{"", "backup.bat", "backup.bat"}, // case-sensitive search
                      LineCase{"", "", "/bin/sh"},              // the interpreter, interactive
                      LineCase{"", "ls -l | sort > out", "ls -l | sort > out"},
                      LineCase{"/bin/bash", "X.BAT", "/bin/bash -c 'X.BAT'"},
                      LineCase{"/bin/bash", "", "/bin/bash"}));

struct StatusCase {
    platform::RunResult result;
    uint16_t status;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.status;
}

class LaunchStatus : public CommandLauncherTest,
                     public ::testing::WithParamInterface<StatusCase> {};

TEST_P(LaunchStatus, IsTypeTimes256PlusCode) {
    fake.results = {GetParam().result};
    EXPECT_EQ(core.launcher.launchCommand("x", 0), GetParam().status);
    EXPECT_EQ(core.launcher.exitStatus(), GetParam().status);
}

// The last two numbers of a result are type and code: {2, 15} gives 2 * 256 + 15 = 527, and type 0
// leaves the code alone, up to 255.
INSTANTIATE_TEST_SUITE_P(Table, LaunchStatus,
                         ::testing::Values(StatusCase{{true, 0, 0, 0}, 0},
                                           StatusCase{{true, 0, 0, 255}, 255},
                                           StatusCase{{true, 0, 1, 2}, 258},
                                           StatusCase{{true, 0, 2, 15}, 527}));

// The second argument is 1 here and 0 in the other tests; line and status must come out the same
// for both.
TEST_F(CommandLauncherTest, ASwappedRunIsAPlainRun) {
    fake.results = {{true, 0, 0, 4}};
    EXPECT_EQ(core.launcher.launchCommand("tar cf x.tar .", 1), 4);
    EXPECT_EQ(fake.commands, std::vector<std::string>{"tar cf x.tar ."});
}

TEST_F(CommandLauncherTest, ACommandClsIsTheClearingWithStatusZero) {
    const std::vector<std::string> before = screenRows();
    for (const char* command : {"CLS", "cls", "Cls", " cls\t"}) {
        SCOPED_TRACE(command);
        // Clearings add up over the life of the fake, so each spelling counts from zero.
        fake.clearings = 0;
        fake.results = {{true, 0, 0, 9}}; // what a process would have ended with
        EXPECT_EQ(core.launcher.launchCommand(command, 0), 0);
        EXPECT_EQ(fake.clearings, 1);
        EXPECT_TRUE(fake.commands.empty()) << "no process";
        EXPECT_EQ(screenRows(), before);
    }
    // Only the word alone: these are commands of the interpreter.
    for (const char* command : {"clsx", "cls.sh", "echo cls"}) {
        fake.commands.clear();
        core.launcher.launchCommand(command, 0);
        EXPECT_EQ(fake.commands, std::vector<std::string>{command});
    }
}

// The cell is written straight to the fake's screen, as a process would do it, so only a restore
// by the launcher can remove it. A savedCount of 0 shows that no saved screen is left over.
TEST_F(CommandLauncherTest, PutsTheScreenBackWhateverTheCommandLeft) {
    const std::vector<std::string> before = screenRows();
    fake.onCommand = [](fake::FakePlatform& platform, const std::string&) {
        platform.screen.putCell(3, 3, 'X', 0x4F);
    };
    core.launcher.launchCommand("echo hi", 0);
    EXPECT_EQ(screenRows(), before);
    EXPECT_EQ(core.saver.savedCount(), 0u);
}

TEST_F(CommandLauncherTest, GoesBackToTheStartDirectory) {
    fake.onCommand = [](fake::FakePlatform& platform, const std::string& line) {
        if (line == "cd sub") {
            platform.workingDirectory = "/start/sub";
        }
    };
    core.launcher.launchCommand("cd sub", 0);
    EXPECT_EQ(fake.workingDirectory, "/start");
    // back() on an empty vector is undefined, hence the ASSERT, which leaves the test at once.
    ASSERT_FALSE(fake.directoryChanges.empty());
    EXPECT_EQ(fake.directoryChanges.back(), "/start");
}

TEST_F(CommandLauncherTest, EndsWithTheDirectoryMessageWhenTheStartIsGone) {
    fake.opened = true;
    fake.onCommand = [](fake::FakePlatform& platform, const std::string& line) {
        (void)line;
        platform.workingDirectory.clear(); // what getcwd gives for a removed directory
        platform.missingDirectories.insert("/start");
    };
    // Returning normally is the failure here: FAIL leaves the test, while the expected way out is
    // the exception that carries the exit status.
    try {
        core.launcher.launchCommand("cd .. && rmdir start", 0);
        FAIL() << "the program went on";
    } catch (const fake::ProcessEnded& ended) {
        EXPECT_EQ(ended.status, 1);
    }
    ASSERT_FALSE(fake.tones.empty());
    EXPECT_EQ(fake.tones.back().hertz, 200);
    EXPECT_EQ(fake.tones.back().milliseconds, 40);
    EXPECT_FALSE(fake.opened); // the terminal is given back before the message
    EXPECT_EQ(fake.errorStream,
              "\nVerzeichniswechsel in das Startverzeichnis nicht m\x94glich ...\n");
    EXPECT_FALSE(core.fields.hookInstalled());
}

TEST_F(CommandLauncherTest, AnInterpreterThatCannotStartIsARunTimeError) {
    // A run that did not start, with error 2; the message shows that number padded to six digits.
    fake.results = {{false, 2, 0, 0}};
    try {
        core.launcher.launchCommand("echo hi", 0);
        FAIL() << "the program went on";
    } catch (const fake::ProcessEnded& ended) {
        EXPECT_EQ(ended.status, 1);
    }
    EXPECT_NE(fake.errorStream.find("ZDR Laufzeitfehler Nr.: 000002"), std::string::npos)
        << fake.errorStream;
}

} // namespace
} // namespace qv::test
