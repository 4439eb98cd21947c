// One scheduler a script, as the start meets it: a second one ends before it
// touches the terminal, what runs no scheduler is never refused; and the
// script's limit handed to the platform at the start and with each reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/core.h"
#include "app/main_sequence.h"
#include "app/one_scheduler.h"
#include "fake/fake_platform.h"
#include "fake/temp_directory.h"

namespace {

namespace fs = std::filesystem;
using qv::fake::FakePlatform;
using qv::fake::ProcessEnded;

class OneScheduler : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream("QVTAKT.TKT") << "23:59,true\r\n";
        state = (directory.path() / "state").string();
        holder.env["STATE_DIRECTORY"] = state;
    }
    // A scheduler's platform over the same state folder.
    FakePlatform& fresh(const std::string& arguments) {
        platforms.push_back(std::make_unique<FakePlatform>());
        FakePlatform& platform = *platforms.back();
        platform.env["STATE_DIRECTORY"] = state;
        platform.arguments = arguments;
        platform.setTime(23, 58, 59);
        return platform;
    }
    static uint16_t run(FakePlatform& platform) {
        qv::Core core(platform);
        try {
            qv::runMainSequence(core);
        } catch (const ProcessEnded& ended) {
            return ended.status;
        }
        return 0xFFFF;
    }
    // Esc once the clock has passed the second given.
    static void endAfter(FakePlatform& platform, uint32_t second) {
        platform.onIdle = [second](FakePlatform& fake) {
            fake.advance(100);
            if (fake.millisecondsOfDay() >= second * 1000u) {
                fake.pressKey(27);
            }
        };
    }

    qv::fake::TemporaryWorkingDirectory directory{"qv-one-"};
    std::string state;
    FakePlatform holder; // as a scheduler running on QVTAKT.TKT
    std::vector<std::unique_ptr<FakePlatform>> platforms;
};

TEST_F(OneScheduler, ASecondSchedulerEndsBeforeTheScreenByAnyName) {
    ASSERT_EQ(holder.lockScript("QVTAKT.TKT").state, qv::platform::ScriptLock::State::Taken);
    fs::create_symlink("QVTAKT.TKT", "NIGHT.TKT");
    const std::string pid = std::to_string(::getpid());
    struct Case {
        const char* arguments;
        const char* shown;
    };
    for (const Case& c : {Case{"", "QVTAKT.TKT"}, Case{"Fqvtakt NSS", "QVTAKT.TKT"},
                          Case{"FNight", "NIGHT.TKT"}}) {
        SCOPED_TRACE(c.arguments);
        FakePlatform& second = fresh(c.arguments);
        EXPECT_EQ(run(second), 1);
        EXPECT_EQ(second.errorStream, std::string(c.shown) + " is already run by process " + pid + ".\n");
        EXPECT_EQ(second.clearings, 0) << "the terminal was touched";
        EXPECT_FALSE(second.opened);
        EXPECT_TRUE(second.commands.empty());
        EXPECT_TRUE(second.tones.empty());
    }
    // Reading the script runs no scheduler.
    FakePlatform& check = fresh("CHECK");
    EXPECT_EQ(run(check), 0);
    EXPECT_EQ(check.outputStream, "23:59:00 true\n");
}

TEST_F(OneScheduler, TheFirstHoldsTheLockUntilItsProcessEnds) {
    FakePlatform& first = fresh("");
    endAfter(first, 23 * 3600 + 59 * 60 + 1);
    EXPECT_EQ(run(first), 0);
    EXPECT_EQ(first.commands.size(), 1u) << "the task ran";
    // Its process has not ended while the fake lives: still refused.
    FakePlatform& second = fresh("");
    EXPECT_EQ(run(second), 1);
    platforms.clear(); // both processes gone
    FakePlatform& next = fresh("");
    endAfter(next, 23 * 3600 + 59 * 60);
    EXPECT_EQ(run(next), 0);
    EXPECT_EQ(next.errorStream, "");
}

TEST_F(OneScheduler, WithoutALockTheSchedulerStillRuns) {
    // No state folder at all: the journal's notice names the cause.
    FakePlatform& unguarded = fresh("");
    unguarded.env.clear(); // no STATE_DIRECTORY, no HOME
    endAfter(unguarded, 23 * 3600 + 59 * 60 + 1);
    EXPECT_EQ(run(unguarded), 0);
    EXPECT_EQ(unguarded.commands.size(), 1u);

    // A folder where the lock alone cannot be had: said in the status line.
    std::string name = fs::canonical("QVTAKT.TKT").string() + ".lock";
    std::replace(name.begin(), name.end(), '/', '%');
    fs::create_directories(fs::path(state) / name);
    FakePlatform& blocked = fresh("");
    std::string shown;
    blocked.onIdle = [&shown](FakePlatform& fake) {
        if (fake.idles == 1) {
            shown = fake.rowText(19, 3, 41);
        }
        fake.advance(100);
        if (fake.millisecondsOfDay() >= (23 * 3600 + 59 * 60 + 1) * 1000u) {
            fake.pressKey(27);
        }
    };
    EXPECT_EQ(run(blocked), 0);
    EXPECT_EQ(shown, "Lock: Is a directory" + std::string(41 - 20, ' '));
    EXPECT_EQ(blocked.commands.size(), 1u);
}

TEST_F(OneScheduler, TheMessageNamesTheHolderWhenItIsKnown) {
    EXPECT_EQ(qv::alreadyRunMessage("QVTAKT.TKT", 1234), "QVTAKT.TKT is already run by process 1234.\n");
    EXPECT_EQ(qv::alreadyRunMessage("NIGHT.TKT", 0), "NIGHT.TKT is already run by another process.\n");
}

TEST_F(OneScheduler, TheScriptsLimitGoesToThePlatformAtTheStartAndWithEachReading) {
    std::ofstream("QVTAKT.TKT") << "LIMIT,0:00:20\r\n23:59,true\r\n";
    FakePlatform& platform = fresh("");
    int rewritten = 0;
    platform.onIdle = [&rewritten](FakePlatform& fake) {
        fake.advance(100);
        if (rewritten == 0 && fake.millisecondsOfDay() >= (23 * 3600 + 58 * 60 + 60) * 1000u - 500) {
            rewritten = 1;
            std::ofstream("QVTAKT.new") << "limit,1:30\r\n23:59,true\r\n";
            fs::rename("QVTAKT.new", "QVTAKT.TKT");
        } else if (rewritten == 1 && fake.commandLimits.size() == 2) {
            rewritten = 2;
            std::ofstream("QVTAKT.new") << "23:59,true\r\n"; // the line gone: no limit
            fs::rename("QVTAKT.new", "QVTAKT.TKT");
        } else if (rewritten == 2 && fake.commandLimits.size() == 3) {
            fake.pressKey(27);
        } else if (fake.millisecondsOfDay() >= (23 * 3600 + 59 * 60 + 10) * 1000u) {
            fake.pressKey(27); // it never came
        }
    };
    EXPECT_EQ(run(platform), 0);
    EXPECT_EQ(platform.commandLimits, (std::vector<uint32_t>{20, 5400, 0}));
}

} // namespace
