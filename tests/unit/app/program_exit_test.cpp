/*
 * Ends the program through endProgram, fatalStop and runtimeError and checks what each leaves
 * behind on the timer vector, the screen, the error stream and the speaker. The fake platform ends
 * a process by throwing ProcessEnded, which endStatus catches and turns back into a status. That
 * way platform and core are still there to be inspected afterwards. The fixture gives each test a
 * platform and a core of its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/core.h"
#include "fake/fake_platform.h"

namespace {

using qv::fake::FakePlatform;
using qv::fake::ProcessEnded;

// Records whether the screen was still taken when the error stream was
// written: the run-time report must come after the terminal is given back.
class RecordingPlatform : public FakePlatform {
  public:
    void writeErrorStream(const std::string& bytes) override {
        // The flag is sticky: one write with the screen taken keeps it true, whatever later writes
        // find. A test that ends the program more than once has to reset it.
        openWhenWritten = openWhenWritten || opened;
        FakePlatform::writeErrorStream(bytes);
    }
    bool openWhenWritten = false;
};

struct ProgramExitTest : ::testing::Test {
    RecordingPlatform platform;
    // Declared after platform, so it is built from a finished platform and destroyed before it.
    std::unique_ptr<qv::Core> core = std::make_unique<qv::Core>(platform);

    uint16_t endStatus(const std::function<void()>& action) {
        try {
            action();
        } catch (const ProcessEnded& ended) {
            return ended.status;
        }
        // Reached only when the action returned normally. The test has failed by then, and 0xFFFF
        // is a status no test here expects.
        ADD_FAILURE() << "the program did not end";
        return 0xFFFF;
    }
};

TEST_F(ProgramExitTest, EndProgramReleasesTheTimerHookAndPassesTheStatus) {
    core->fields.startLiveFields(core->settings, 0x1F, 0x4E);
    // Without a hook in place first, its absence after the end would prove nothing.
    ASSERT_TRUE(core->fields.hookInstalled());
    EXPECT_EQ(endStatus([&] { core->exit.endProgram(0x1234); }), 0x1234);
    EXPECT_FALSE(core->fields.hookInstalled());
    EXPECT_FALSE(platform.tickVector()) << "nothing left on the timer vector";
}

TEST_F(ProgramExitTest, EndProgramBeforeTheLiveFieldsLeavesTheTimerVectorAlone) {
    bool called = false;
    // A handler of someone else's. With no live fields started, endProgram must neither clear nor
    // replace it, which calling it afterwards shows.
    platform.setTickVector([&called] { called = true; });
    EXPECT_EQ(endStatus([&] { core->exit.endProgram(0); }), 0);
    ASSERT_TRUE(platform.tickVector());
    platform.tickVector()();
    EXPECT_TRUE(called);
}

TEST_F(ProgramExitTest, FatalStopOnTheLineStreamEndsItsLine) {
    EXPECT_EQ(endStatus([&] { core->exit.fatalStop("no task's defined. Program abort !!!"); }), 1);
    EXPECT_EQ(platform.errorStream, "\nno task's defined. Program abort !!!\n");
    // An ASSERT, because the lines below index both entries.
    ASSERT_EQ(platform.tones.size(), 2u);
    EXPECT_EQ(platform.tones[0].hertz, 400);
    EXPECT_EQ(platform.tones[0].milliseconds, 20);
    EXPECT_EQ(platform.tones[1].hertz, 200);
    EXPECT_EQ(platform.tones[1].milliseconds, 40);
}

TEST_F(ProgramExitTest, FatalStopOnTheScreenWritesBelowTheCursorAndStaysBehindTheMessage) {
    // From row 3 the message goes to column 0 of row 4. Its 27 characters leave the cursor at
    // column 27, so later output would follow it and not overwrite it.
    platform.screen.setCursor(3, 10);
    core->screen.prepareConsole();
    const std::string message = "wrong time format in line 5";
    EXPECT_EQ(endStatus([&] { core->exit.fatalStop(message); }), 1);
    EXPECT_EQ(platform.errorStream, "");
    EXPECT_EQ(platform.rowText(4, 0, static_cast<int>(message.size())), message);
    EXPECT_EQ(core->screen.cursorRow(), 4);
    EXPECT_EQ(core->screen.cursorColumn(), static_cast<int>(message.size()));
    EXPECT_EQ(platform.tones.size(), 2u);
}

TEST_F(ProgramExitTest, RuntimeErrorGivesTheTerminalBackThenReportsSixDigits) {
    struct Case {
        uint16_t number;
        const char* report;
    };
    // The largest 16-bit number has five digits, so a report in six digits starts with at least
    // one 0.
    for (const Case& c : {Case{273, "\nZDR Laufzeitfehler Nr.: 000273\n\n"},
                          Case{2, "\nZDR Laufzeitfehler Nr.: 000002\n\n"},
                          Case{65535, "\nZDR Laufzeitfehler Nr.: 065535\n\n"}}) {
        // The three rounds share one platform: each has to take the screen again and drop the text
        // and the sticky flag of the round before.
        platform.opened = true;
        platform.errorStream.clear();
        platform.openWhenWritten = false;
        EXPECT_EQ(endStatus([&] { core->exit.runtimeError(c.number); }), 1);
        EXPECT_EQ(platform.errorStream, c.report);
        // opened alone shows only the final state; this flag shows that the release came before
        // the report.
        EXPECT_FALSE(platform.openWhenWritten);
        EXPECT_FALSE(platform.opened);
    }
}

} // namespace
