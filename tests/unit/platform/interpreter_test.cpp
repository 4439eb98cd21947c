#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/posix/interpreter.h"
#include "platform/posix/signals.h"
#include "platform/posix/terminal.h"

namespace {

using qv::platform::RunResult;
using qv::platform::Video;

// The interpreter with a terminal that is not open: nothing to hand over.
class InterpreterTest : public ::testing::Test {
  protected:
    void SetUp() override { ::unsetenv("COMSPEC"); }
    void TearDown() override { ::unsetenv("COMSPEC"); }

    RunResult run(const std::string& line) { return interpreter.run(line, video); }

    qv::posix::Terminal terminal;
    qv::posix::Interpreter interpreter{terminal};
    Video video;
};

TEST_F(InterpreterTest, HowTheCommandEndedBecomesTypeAndCode) {
    struct Case {
        std::string line;
        uint8_t type, code;
    };
    const Case cases[] = {
        {"exit 0", 0, 0},
        {"exit 3", 0, 3},
        {"exit 300", 0, 44},         // the exit code is a byte
        {"kill -INT $$", 1, SIGINT}, // the interrupt key's signal
        {"kill -TERM $$", 2, SIGTERM},
        {"kill -KILL $$", 2, SIGKILL},
    };
    for (const Case& k : cases) {
        const RunResult result = run(k.line);
        EXPECT_TRUE(result.started) << k.line;
        EXPECT_EQ(result.type, k.type) << k.line;
        EXPECT_EQ(result.code, k.code) << k.line;
    }
}

TEST_F(InterpreterTest, TheLineIsOneArgumentAndTheEnvironmentIsPassedOn) {
    ::setenv("QV_INTERPRETER_TEST", "wert 1", 1);
    const RunResult result =
        run("test \"$QV_INTERPRETER_TEST\" = 'wert 1' && test \"$0\" = /bin/sh && exit 7");
    ::unsetenv("QV_INTERPRETER_TEST");
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.code, 7);
}

TEST_F(InterpreterTest, ComspecNamesTheInterpreter) {
    EXPECT_EQ(interpreter.path(), "/bin/sh");
    ::setenv("COMSPEC", "", 1);
    EXPECT_EQ(interpreter.path(), "/bin/sh"); // empty counts as unset
    ::setenv("COMSPEC", "/bin/bash", 1);
    EXPECT_EQ(interpreter.path(), "/bin/bash");
    const RunResult result = run("test -n \"$BASH_VERSION\" && exit 5");
    EXPECT_EQ(result.code, 5);
}

TEST_F(InterpreterTest, AnInterpreterThatCannotStartReportsTheSystemError) {
    ::setenv("COMSPEC", "/nonexistent/qv-shell", 1);
    RunResult result = run("exit 0");
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.errorCode, ENOENT);

    ::setenv("COMSPEC", "/dev/null", 1); // exists, cannot be executed
    result = run("exit 0");
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.errorCode, EACCES);
}

TEST_F(InterpreterTest, InterruptsAreIgnoredWhileTheCommandRunsAndRestoredAfter) {
    // The command sends SIGINT and SIGQUIT to the scheduler: it survives them
    // while it waits, and its own dispositions come back afterwards.
    const RunResult result = run("kill -INT $PPID; kill -QUIT $PPID; sleep 0.1; exit 4");
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.code, 4);
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    ::sigaction(SIGQUIT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(InterpreterTest, CommandsGetTheKeysSignalsAsFoundAtTheStart) {
    struct Case {
        void (*found)(int);
        const char* line;
        uint8_t type, code;
    };
    const Case cases[] = {
        {SIG_DFL, "kill -INT $$; exit 5", 1, SIGINT},
        {SIG_DFL, "kill -QUIT $$; exit 5", 2, SIGQUIT},
        {SIG_IGN, "kill -INT $$; exit 5", 0, 5}, // started under nohup-like care
        {SIG_IGN, "kill -QUIT $$; exit 5", 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ::signal(SIGINT, c.found);
        ::signal(SIGQUIT, c.found);
        qv::posix::signals::takeStartDispositions();
        // What the scheduler does with them itself does not matter.
        ::signal(SIGINT, c.found == SIG_IGN ? SIG_DFL : SIG_IGN);
        const RunResult result = run(c.line);
        EXPECT_EQ(result.type, c.type);
        EXPECT_EQ(result.code, c.code);
    }
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGQUIT, SIG_DFL);
    qv::posix::signals::takeStartDispositions();
}

TEST_F(InterpreterTest, ACallerThatIgnoredChildrenLosesNoStatus) {
    // Ignored SIGCHLD leaves no child to wait for: the end is unknown, and
    // unknown is never a success.
    ::signal(SIGCHLD, SIG_IGN);
    for (const char* line : {"exit 0", "exit 3", "kill -KILL $$"}) {
        const RunResult lost = run(line);
        EXPECT_TRUE(lost.started) << line;
        EXPECT_EQ(lost.type, 2) << line;
        EXPECT_EQ(lost.code, 0) << line;
    }
    // Taken back to the default at the start, every status is there again.
    ::signal(SIGCHLD, SIG_IGN);
    qv::posix::signals::takeStartDispositions();
    struct sigaction now {};
    ::sigaction(SIGCHLD, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    EXPECT_EQ(run("exit 3").code, 3);
    const RunResult killed = run("kill -KILL $$");
    EXPECT_EQ(killed.type, 2);
    EXPECT_EQ(killed.code, SIGKILL);
}

TEST_F(InterpreterTest, VideoMemoryIsBlankAfterACommand) {
    video.putCell(3, 3, 'x', 0x1F);
    video.setCursor(10, 10);
    run("exit 0");
    EXPECT_EQ(video.charAt(3, 3), ' ');
    EXPECT_EQ(video.attrAt(3, 3), 0x07);
    EXPECT_EQ(video.cursorRow(), 0);
}

// Variables set for the next run reach that run's command only, over any of
// the same name; the scheduler's own environment stays as it was.
TEST_F(InterpreterTest, NextEnvironmentForOneRunOnly) {
    ::setenv("QVTAKT_STATUS", "old", 1);
    interpreter.setNextEnvironment({{"QVTAKT_STATUS", "3"}, {"QVTAKT_COMMAND", "a b'c"}});
    EXPECT_EQ(run("test \"$QVTAKT_STATUS/$QVTAKT_COMMAND\" = \"3/a b'c\"").code, 0);
    EXPECT_STREQ(std::getenv("QVTAKT_STATUS"), "old");
    EXPECT_EQ(std::getenv("QVTAKT_COMMAND"), nullptr);
    EXPECT_EQ(run("test \"$QVTAKT_STATUS\" = old && test -z \"${QVTAKT_COMMAND+set}\"").code, 0)
        << "the next run gets them no more";
    ::unsetenv("QVTAKT_STATUS");
}

} // namespace
