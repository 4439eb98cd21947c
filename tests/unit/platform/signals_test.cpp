#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/clock.h"
#include "platform/posix/file_watch.h"
#include "platform/posix/interpreter.h"
#include "platform/posix/keyboard.h"
#include "platform/posix/signals.h"
#include "platform/posix/terminal.h"

namespace {

namespace signals = qv::posix::signals;

// A pseudo-terminal put in place of one of our standard streams; closing its
// master end is a terminal that goes away.
class StandInTerminal {
  public:
    explicit StandInTerminal(int stream) : stream_(stream) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            return;
        }
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        saved_ = ::dup(stream_);
        if (slave_ >= 0 && saved_ >= 0) {
            ::dup2(slave_, stream_);
        }
    }
    ~StandInTerminal() {
        closeMaster();
        if (saved_ >= 0) {
            ::dup2(saved_, stream_);
            ::close(saved_);
        }
        if (slave_ >= 0) {
            ::close(slave_);
        }
    }
    bool ready() const { return master_ >= 0 && slave_ >= 0 && saved_ >= 0; }
    void closeMaster() {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

  private:
    int stream_;
    int master_ = -1;
    int slave_ = -1;
    int saved_ = -1;
};

// Real signals to this process, with the scheduler's handlers installed.
class Signals : public ::testing::Test {
  protected:
    void SetUp() override {
        signals::install();
        signals::clearForTest();
    }
    void TearDown() override { signals::clearForTest(); }

    qv::posix::Terminal terminal; // never opened
    qv::posix::FileWatch watch;
    qv::posix::Keyboard keyboard{terminal};
    qv::posix::Interpreter interpreter{terminal};
    qv::platform::Video video;
    qv::posix::Clock clock{terminal, keyboard, watch, video};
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

// Ignored here, a broken pipe and the file-size limit are the defaults again
// for what a command runs: a pipeline's writer must still end when its reader
// goes.
TEST_F(Signals, IgnoredHereButNotInCommands) {
    for (const auto& [signal, name] : {std::pair{SIGPIPE, "PIPE"}, std::pair{SIGXFSZ, "XFSZ"}}) {
        ASSERT_EQ(::raise(signal), 0) << name; // we are still here
        const qv::platform::RunResult result =
            interpreter.run(std::string("kill -") + name + " $$", video);
        EXPECT_TRUE(result.started) << name;
        EXPECT_EQ(result.type, 2) << name;
        EXPECT_EQ(result.code, signal) << name;
    }
    const qv::platform::RunResult pipeline = interpreter.run("yes | head -n 1 >/dev/null", video);
    EXPECT_EQ(pipeline.type, 0);
    EXPECT_EQ(pipeline.code, 0);
}

// Signals that mean nothing here are no end in order: the process dies of
// them, as it would without the handlers (which give the terminal back).
TEST_F(Signals, OtherEndingSignalsStillEndTheProcess) {
    // A plain fork keeps the handlers installed here; the threadsafe style
    // would start the child with SIGPROF ignored, which is kept ignored.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const int signal : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS,
                             SIGTRAP, SIGXCPU, SIGRTMIN, SIGRTMAX}) {
        EXPECT_EXIT(
            {
                struct sigaction installed {};
                ::sigaction(signal, nullptr, &installed);
                if (installed.sa_handler == SIG_DFL) {
                    std::_Exit(2); // nothing would give the terminal back
                }
                ::raise(signal);
                std::_Exit(0);
            },
            ::testing::KilledBySignal(signal), "")
            << signal;
    }
}

// A terminal gone without a SIGHUP answers the wait at once: that is a
// hang-up, not a key to wait for again.
TEST_F(Signals, AHungUpInputIsAHangUp) {
    bool endedWhileOpen = true;
    bool endedAfterClose = false;
    std::chrono::steady_clock::duration waited{};
    {
        StandInTerminal input(0);
        ASSERT_TRUE(input.ready());
        clock.waitForInput(20000);
        endedWhileOpen = signals::endRequested();
        input.closeMaster();
        const auto before = std::chrono::steady_clock::now();
        clock.waitForInput(5000000);
        waited = std::chrono::steady_clock::now() - before;
        endedAfterClose = signals::endRequested();
    }
    EXPECT_FALSE(endedWhileOpen);
    EXPECT_TRUE(endedAfterClose);
    EXPECT_LT(waited, std::chrono::seconds(4)) << "the hang-up did not end the wait";
    qv::platform::KeyStroke key;
    ASSERT_TRUE(keyboard.poll(key));
    EXPECT_EQ(key.character, 27);
}

// A hang-up sent by hand to a terminal that still works is no lost terminal;
// one whose other end has gone is.
TEST_F(Signals, OnlyAHungUpTerminalIsLost) {
    bool lostWhileOpen = true;
    bool lostAfterClose = false;
    {
        StandInTerminal output(1);
        ASSERT_TRUE(output.ready());
        ASSERT_EQ(::raise(SIGHUP), 0);
        lostWhileOpen = signals::terminalLost();
        signals::clearForTest();
        output.closeMaster(); // the terminal's other end goes: a hang-up
        ASSERT_EQ(::raise(SIGHUP), 0);
        lostAfterClose = signals::terminalLost();
    }
    EXPECT_FALSE(lostWhileOpen);
    EXPECT_TRUE(lostAfterClose);
}

} // namespace
