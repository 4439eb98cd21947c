#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "app/core.h"
#include "app/main_sequence.h"
#include "fake/fake_platform.h"
#include "fake/temp_directory.h"

namespace {

using qv::fake::FakePlatform;
using qv::fake::ProcessEnded;

// A working directory with the default script, as the program finds it.
class MainSequence : public ::testing::Test {
  protected:
    void SetUp() override { std::ofstream("QVTAKT.TKT") << "; test\r\n23:59,true\r\n"; }

    uint16_t run() { return runToTheEnd(*core); }

    // The status the sequence ended the process with.
    static uint16_t runToTheEnd(qv::Core& wired) {
        try {
            qv::runMainSequence(wired);
        } catch (const ProcessEnded& ended) {
            return ended.status;
        }
        return 0xFFFF;
    }

    qv::fake::TemporaryWorkingDirectory workingDirectory_{"qv-main-"};
    FakePlatform platform;
    std::unique_ptr<qv::Core> core = std::make_unique<qv::Core>(platform);
};

TEST_F(MainSequence, HelpAndOptionErrorsEndBeforeTheScreenIsCleared) {
    struct Case {
        const char* commandLine;
        const char* out;
        const char* error;
        uint16_t status;
    };
    for (const Case& c :
         {Case{"?", "Usage: qvtakt", "", 0}, Case{"FNONE", "", "\nScript file not found !!!\n", 1},
          Case{"LOG", "", "\nWrong format in logoff time. Programm terminated ...\n", 1}}) {
        SCOPED_TRACE(c.commandLine);
        FakePlatform fresh;
        fresh.arguments = c.commandLine;
        qv::Core wired(fresh);
        const uint16_t status = runToTheEnd(wired);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(fresh.outputStream.rfind(c.out, 0), 0u);
        EXPECT_EQ(fresh.errorStream, c.error);
        EXPECT_TRUE(fresh.commands.empty()) << "the screen was cleared";
        EXPECT_FALSE(fresh.opened);
    }
}

TEST_F(MainSequence, WithoutATerminalValidOptionsEndWithStatusOne) {
    platform.terminal = false;
    platform.arguments = "SS300 NSS";
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(platform.errorStream, platform.noTerminalMessage()); // the platform says why
    EXPECT_TRUE(platform.commands.empty());
    EXPECT_FALSE(platform.opened);
}

TEST_F(MainSequence, WithoutATerminalHelpStillAnswers) {
    platform.terminal = false;
    platform.arguments = "HELP";
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(platform.errorStream, "");
    EXPECT_NE(platform.outputStream.find("Usage: qvtakt"), std::string::npos);
}

TEST_F(MainSequence, RunsToTheEndBetweenTwoClearings) {
    platform.setTime(9, 0, 0);
    platform.pressKey(27); // Esc ends the scheduler
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(platform.clearings, 2);
    EXPECT_TRUE(platform.commands.empty()) << "no task was due, and a clearing runs no process";
    EXPECT_EQ(core->tasks.count(), 1);
    EXPECT_FALSE(core->fields.hookInstalled());
    // The minute of the start is served on the day of the start.
    EXPECT_TRUE(core->servedMinutes.servedToday(9 * 60));
    EXPECT_FALSE(core->servedMinutes.servedToday(8 * 60 + 59));
}

TEST_F(MainSequence, AsRootAScriptOthersCanWriteIsToldInTheStatusLineAndStillRuns) {
    struct Case {
        bool root;
        bool writable;
        const char* shown;
    };
    for (const Case& c : {Case{true, true, "Script writable by others: QVTAKT.TKT    "},
                          Case{false, true, ""}, Case{true, false, ""}}) {
        SCOPED_TRACE(std::to_string(c.root) + " " + std::to_string(c.writable));
        FakePlatform fresh;
        fresh.env["STATE_DIRECTORY"] = std::filesystem::current_path(); // no notice of no lock
        fresh.administrator = c.root;
        if (c.writable) {
            fresh.writableFiles.insert("QVTAKT.TKT");
        }
        fresh.setTime(23, 58, 59);
        std::string shown;
        fresh.onIdle = [&shown](FakePlatform& fake) {
            if (fake.idles == 1) {
                shown = fake.rowText(19, 3, 41);
            }
            fake.advance(100);
            if (fake.millisecondsOfDay() >= (23 * 3600 + 59 * 60 + 1) * 1000u) {
                fake.pressKey(27);
            }
        };
        qv::Core wired(fresh);
        const uint16_t status = runToTheEnd(wired);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(shown, c.shown[0] != '\0' ? c.shown : std::string(41, ' '));
        EXPECT_EQ(std::count(fresh.commands.begin(), fresh.commands.end(), "true"), 1)
            << "the task ran all the same";
    }
}

TEST_F(MainSequence, MemoryRunningOutGivesTheRunTimeErrorReport) {
    platform.setTime(9, 0, 0);
    platform.onIdle = [](FakePlatform& fake) {
        EXPECT_TRUE(fake.opened);
        throw std::bad_alloc();
    };
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(platform.errorStream, "\nZDR Laufzeitfehler Nr.: 000273\n\n");
    EXPECT_FALSE(platform.opened) << "the screen was given back first";
    EXPECT_FALSE(core->fields.hookInstalled());
}

} // namespace
