// The command's own process group and the limit of how long it may run:
// real children (sleep, shells that trap SIGTERM), their whole group ended.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "fake/temp_directory.h"
#include "platform/posix/interpreter.h"
#include "platform/posix/terminal.h"

namespace {

using qv::platform::RunResult;
using Clock = std::chrono::steady_clock;

class CommandLimit : public ::testing::Test {
  protected:
    void SetUp() override { ::unsetenv("COMSPEC"); }

    // The run and how long it took, in seconds.
    RunResult run(const std::string& line, double& seconds) {
        const Clock::time_point start = Clock::now();
        const RunResult result = interpreter.run(line, video);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return result;
    }
    // The process number a command wrote to the file.
    static pid_t pidIn(const char* file) {
        pid_t pid = 0;
        std::ifstream(file) >> pid;
        return pid;
    }
    // Gone, or ended and waiting for an init that may never take its status.
    static bool gone(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string number, name, state;
        return pid > 0 && (!(stat >> number >> name >> state) || state == "Z");
    }

    qv::fake::TemporaryWorkingDirectory directory{"qv-limit-"};
    qv::posix::Terminal terminal;
    qv::posix::Interpreter interpreter{terminal};
    qv::platform::Video video;
};

TEST_F(CommandLimit, TheCommandRunsInAProcessGroupOfItsOwn) {
    double seconds = 0;
    // Field 5 of stat is the process group: the interpreter leads its own.
    const RunResult result =
        run("set -- $(cat /proc/$$/stat); test \"$5\" = $$ && test \"$5\" != " +
                std::to_string(::getpgrp()) + " && exit 6",
            seconds);
    EXPECT_EQ(result.type, 0);
    EXPECT_EQ(result.code, 6);
}

TEST_F(CommandLimit, WithoutALimitACommandRunsToItsEnd) {
    interpreter.setLimit(0);
    double seconds = 0;
    const RunResult result = run("sleep 1.2; exit 3", seconds);
    EXPECT_EQ(result.type, 0);
    EXPECT_EQ(result.code, 3);
    EXPECT_GE(seconds, 1.2);
}

TEST_F(CommandLimit, PastTheLimitTheGroupGetsSigtermAndTheRunEndsByIt) {
    struct Case {
        const char* what;
        const char* line;
    };
    for (const Case& c : {
             Case{"dies of it", "sleep 30 & echo $! > member; wait"},
             // Its answer to SIGTERM is an orderly exit 0: still no success.
             Case{"traps it and exits 0", "trap 'exit 0' TERM; sleep 30 & echo $! > member; wait"},
         }) {
        SCOPED_TRACE(c.what);
        interpreter.setLimit(1);
        double seconds = 0;
        const RunResult result = run(c.line, seconds);
        EXPECT_TRUE(result.started);
        EXPECT_EQ(result.type, 2);
        EXPECT_EQ(result.code, SIGTERM);
        EXPECT_GE(seconds, 1.0);
        EXPECT_LT(seconds, 5.0) << "the kill came only after the delay";
        EXPECT_TRUE(gone(pidIn("member"))) << "the group's other process is left";
    }
    // A command that ends in time is not touched.
    double seconds = 0;
    EXPECT_EQ(run("exit 9", seconds).code, 9);
}

TEST_F(CommandLimit, WhatIgnoresSigtermIsKilledTenSecondsLater) {
    // The interpreter dies of SIGTERM; a member of its group ignores it and
    // would run on: it is killed, and the run ends only then, by SIGKILL.
    interpreter.setLimit(1);
    double seconds = 0;
    const RunResult result =
        run("(trap '' TERM; exec sleep 60) & echo $! > member; wait", seconds);
    EXPECT_EQ(result.type, 2);
    EXPECT_EQ(result.code, SIGKILL);
    EXPECT_GE(seconds, 10.5);
    EXPECT_LT(seconds, 20.0);
    EXPECT_TRUE(gone(pidIn("member")));
}

volatile sig_atomic_t endsAsked = 0;

TEST_F(CommandLimit, AnEndAskedWhileTheCommandRunsIsOnlyNoted) {
    // A handled signal to the scheduler wakes the wait: the command runs on
    // to its own end and the limit still counts.
    struct sigaction noted {};
    noted.sa_handler = [](int) { endsAsked = endsAsked + 1; };
    sigemptyset(&noted.sa_mask);
    noted.sa_flags = SA_RESTART;
    struct sigaction before {};
    ::sigaction(SIGTERM, &noted, &before);
    interpreter.setLimit(2);
    double seconds = 0;
    const RunResult ends = run("kill -TERM $PPID; sleep 0.3; kill -TERM $PPID; exit 4", seconds);
    EXPECT_EQ(ends.type, 0);
    EXPECT_EQ(ends.code, 4);
    const RunResult limited = run("kill -TERM $PPID; sleep 30", seconds);
    ::sigaction(SIGTERM, &before, nullptr);
    EXPECT_EQ(endsAsked, 3);
    EXPECT_EQ(limited.code, SIGTERM);
    EXPECT_GE(seconds, 2.0);
    EXPECT_LT(seconds, 6.0);
}

} // namespace
