#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/interpreter.h"
#include "platform/posix/keyboard.h"
#include "platform/posix/signals.h"
#include "platform/posix/terminal.h"

namespace {

namespace signals = qv::posix::signals;

// Real signals to this process, with the scheduler's handlers installed.
class Signals : public ::testing::Test {
  protected:
    void SetUp() override {
        signals::install();
        signals::clearForTest();
    }
    void TearDown() override { signals::clearForTest(); }

    qv::posix::Terminal terminal; // never opened
    qv::posix::Keyboard keyboard{terminal};
    qv::posix::Interpreter interpreter{terminal};
    qv::platform::Video video;
};

TEST_F(Signals, EndSignalsAreEscOnEveryPoll) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        signals::clearForTest();
        qv::platform::KeyStroke key;
        EXPECT_FALSE(keyboard.ready());
        EXPECT_FALSE(keyboard.poll(key));
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_TRUE(signals::endRequested()) << signal;
        EXPECT_TRUE(keyboard.ready()) << "a wait must not block";
        for (int poll = 0; poll < 3; ++poll) {
            key = {};
            ASSERT_TRUE(keyboard.poll(key)) << signal;
            EXPECT_EQ(key.character, 27);
            EXPECT_EQ(key.scan, 1);
        }
    }
}

// Ignored here, a broken pipe is the default again for what a command runs:
// a pipeline's writer must still end when its reader goes.
TEST_F(Signals, SigpipeIgnoredHereButNotInCommands) {
    ASSERT_EQ(::raise(SIGPIPE), 0); // we are still here
    const qv::platform::RunResult result = interpreter.run("kill -PIPE $$", video);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.type, 2);
    EXPECT_EQ(result.code, SIGPIPE);
    const qv::platform::RunResult pipeline = interpreter.run("yes | head -n 1 >/dev/null", video);
    EXPECT_EQ(pipeline.type, 0);
    EXPECT_EQ(pipeline.code, 0);
}

// A hang-up sent by hand to a terminal that still works is no lost terminal;
// one whose other end has gone is.
TEST_F(Signals, OnlyAHungUpTerminalIsLost) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    const int savedOutput = ::dup(1);
    ASSERT_GE(savedOutput, 0);
    ::dup2(slave, 1);

    ASSERT_EQ(::raise(SIGHUP), 0);
    const bool lostWhileOpen = signals::terminalLost();
    signals::clearForTest();
    ::close(master); // the terminal's other end goes: a hang-up
    ASSERT_EQ(::raise(SIGHUP), 0);
    const bool lostAfterClose = signals::terminalLost();

    ::dup2(savedOutput, 1);
    ::close(savedOutput);
    ::close(slave);
    EXPECT_FALSE(lostWhileOpen);
    EXPECT_TRUE(lostAfterClose);
}

} // namespace
