#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/posix/interpreter.h"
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

    // The child gets the default dispositions even if the parent ignores.
    ::signal(SIGINT, SIG_IGN);
    const RunResult killed = run("kill -INT $$; exit 0");
    ::signal(SIGINT, SIG_DFL);
    EXPECT_EQ(killed.type, 1);
}

TEST_F(InterpreterTest, VideoMemoryIsBlankAfterACommand) {
    video.putCell(3, 3, 'x', 0x1F);
    video.setCursor(10, 10);
    run("exit 0");
    EXPECT_EQ(video.charAt(3, 3), ' ');
    EXPECT_EQ(video.attrAt(3, 3), 0x07);
    EXPECT_EQ(video.cursorRow(), 0);
}

} // namespace
