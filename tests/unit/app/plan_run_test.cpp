/*
 * Runs the whole main sequence with a PLAN option and compares the printed list of coming runs,
 * the error text and the exit status. The fixture writes the script into a temporary directory and
 * starts each run at the same moment, Saturday 2027-01-02 at 09:15:20, so the expected dates are
 * fixed. The platform belongs to the fixture and its streams grow from run to run, so a test that
 * runs twice clears the stream it compares next.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/core.h"
#include "app/main_sequence.h"
#include "fake/fake_platform.h"
#include "fake/temp_directory.h"

namespace {

using qv::fake::FakePlatform;
using qv::fake::ProcessEnded;

// PLAN as the program makes it: options first, no terminal.
class PlanRun : public ::testing::Test {
  protected:
    // Binary mode keeps the line ends as given, and a second call replaces the script.
    void write(const std::string& bytes) { std::ofstream("QVTAKT.TKT", std::ios::binary) << bytes; }

    uint16_t run(const std::string& commandLine) {
        platform.terminal = false;
        platform.arguments = commandLine;
        platform.today = {2027, 1, 2}; // a Saturday
        platform.setTime(9, 15, 20);
        qv::Core core(platform);
        try {
            qv::runMainSequence(core);
        } catch (const ProcessEnded& ended) {
            return ended.status;
        }
        // Reached only if the main sequence returns without ending the process. 99 is none of the
        // statuses expected here, so the comparison fails.
        return 99;
    }

    std::size_t lines() const {
        std::size_t count = 0;
        for (const char c : platform.outputStream) {
            count += c == '\n' ? 1 : 0;
        }
        return count;
    }

    qv::fake::TemporaryWorkingDirectory workingDirectory_{"qv-plan-"};
    FakePlatform platform;
};

TEST_F(PlanRun, PrintsTheNextRunsWithTheirDatesAndDaysAndRunsNothing) {
    write("Mo-Fr 7:30,backup.sh\n"
          "Sa/So 10:00,garden.sh\n"
          "9:15,now-served\n" // the start's minute is served, as at a start
          "10:00,second-of-the-minute\n");
    EXPECT_EQ(run("PLAN6"), 0);
    EXPECT_EQ(platform.outputStream, "2027-01-02 Sa 10:00 garden.sh\n"
                                     "2027-01-03 So 09:15 now-served\n"
                                     "2027-01-03 So 10:00 garden.sh\n"
                                     "2027-01-04 Mo 07:30 backup.sh\n"
                                     "2027-01-04 Mo 09:15 now-served\n"
                                     "2027-01-04 Mo 10:00 second-of-the-minute\n");
    EXPECT_EQ(platform.errorStream, "");
    EXPECT_TRUE(platform.commands.empty());
    EXPECT_FALSE(platform.opened);
}

// LOGOFF is the last line of a plan, whether it comes from the script or from the LOG option, so
// 13:00 and 12:00 are left out.
TEST_F(PlanRun, EndsWhereTheSchedulerEnds) {
    write("9:30,a\n12:00,LOGOFF\n13:00,b\n");
    EXPECT_EQ(run("PLAN"), 0);
    EXPECT_EQ(platform.outputStream, "2027-01-02 Sa 09:30 a\n"
                                     "2027-01-02 Sa 12:00 LOGOFF\n");
    platform.outputStream.clear();
    write("9:30,a\n12:00,b\n");
    EXPECT_EQ(run("PLAN LOG11:00"), 0);
    EXPECT_EQ(platform.outputStream, "2027-01-02 Sa 09:30 a\n"
                                     "2027-01-02 Sa 11:00 LOGOFF\n");
}

TEST_F(PlanRun, CountsAndFaults) {
    write("0:01,a\n");
    EXPECT_EQ(run("PLAN"), 0);
    EXPECT_EQ(lines(), 20u);
    platform.outputStream.clear();
    EXPECT_EQ(run("plan5000"), 0);
    EXPECT_EQ(lines(), 1000u);
    // The last 22 characters are one full line. 0:01 has passed at the start, so run 1 falls on
    // 2027-01-03 and run 1000 lies 999 days later, on 2029-09-28.
    EXPECT_EQ(platform.outputStream.substr(platform.outputStream.size() - 22),
              "2029-09-28 Fr 00:01 a\n");
    for (const char* bad : {"PLAN0", "PLANX", "PLAN12x"}) {
        platform.errorStream.clear();
        EXPECT_EQ(run(bad), 1) << bad;
        EXPECT_NE(platform.errorStream.find("Wrong number of runs in PLAN."), std::string::npos)
            << bad;
    }
    // A faulty line is reported as CHECK reports it; the good ones still plan.
    platform.outputStream.clear();
    platform.errorStream.clear();
    write("25:00,x\n9:30,a\n");
    // Status 1 reports the faulty line although a plan was printed.
    EXPECT_EQ(run("PLAN1"), 1);
    EXPECT_EQ(platform.errorStream, "wrong time format in line 1\n");
    EXPECT_EQ(platform.outputStream, "2027-01-02 Sa 09:30 a\n");
}

} // namespace
