#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/core.h"
#include "app/options.h"
#include "fake/fake_platform.h"
#include "fake/temp_directory.h"

namespace {

namespace fs = std::filesystem;
using qv::Settings;
using qv::fake::FakePlatform;
using qv::fake::ProcessEnded;

const char* const kNotFound = "Script file not found !!!";
const char* const kBadLogoff = "Wrong format in logoff time. Programm terminated ...";
const char* const kLogTooLong = "Log file name too long. Programm terminated ...";

// What one run of parseOptions left behind.
struct Outcome {
    Settings settings;
    std::optional<uint16_t> endStatus; // set when the program ended
    std::string errorStream;
    std::string outputStream;
    std::vector<qv::fake::Tone> tones;
};

// Runs in a temporary working directory holding a few script files, since
// the F option looks for its file there.
class Options : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"NIGHT.TKT", "a.tkt", "MY.TKT", "LONGNAME1234"}) {
            std::ofstream(name) << "7:30,true\n";
        }
    }
    Outcome run(const std::string& commandLine, bool monochrome = false) {
        FakePlatform platform;
        platform.arguments = commandLine;
        platform.monochrome = monochrome;
        auto core = std::make_unique<qv::Core>(platform);
        Outcome outcome;
        try {
            qv::parseOptions(platform, core->settings, core->exit);
        } catch (const ProcessEnded& ended) {
            outcome.endStatus = ended.status;
        }
        outcome.settings = core->settings;
        outcome.errorStream = platform.errorStream;
        outcome.outputStream = platform.outputStream;
        outcome.tones = platform.tones;
        return outcome;
    }

  private:
    qv::fake::TemporaryWorkingDirectory workingDirectory_{"qv-options-"};
};

struct SettingsCase {
    const char* commandLine;
    uint16_t saverOn;
    uint16_t logOn;
    uint16_t colour;
    uint16_t saverSeconds;
    const char* logPath;
    const char* logoffTime;
    const char* scriptName;
};

TEST_F(Options, CommandLinesGiveTheirSettings) {
    const SettingsCase cases[] = {
        {"", 1, 0, 1, 180, "", "", "QVTAKT.TKT"},
        {" ,;/- ", 1, 0, 1, 180, "", "", "QVTAKT.TKT"},
        {"/ss300 /nss", 0, 0, 1, 300, "", "", "QVTAKT.TKT"},
        {"SS300 NSS", 0, 0, 1, 300, "", "", "QVTAKT.TKT"},
        {"-SS300,NSS", 0, 0, 1, 300, "", "", "QVTAKT.TKT"},
        {"ss300;;;nss;", 0, 0, 1, 300, "", "", "QVTAKT.TKT"},
        {"SS", 1, 0, 1, 0, "", "", "QVTAKT.TKT"},
        {"SSX", 1, 0, 1, 0, "", "", "QVTAKT.TKT"},
        {"SS+20", 1, 0, 1, 20, "", "", "QVTAKT.TKT"},
        {"SS70000", 1, 0, 1, 4464, "", "", "QVTAKT.TKT"},
        {"SS\t\t42", 1, 0, 1, 42, "", "", "QVTAKT.TKT"}, // a tab is no separator
        {"SS12X5", 1, 0, 1, 12, "", "", "QVTAKT.TKT"},
        {"SS-5", 1, 0, 1, 0, "", "", "QVTAKT.TKT"}, // "-" splits: SS, then 5
        {"SS100 SS200", 1, 0, 1, 200, "", "", "QVTAKT.TKT"},
        {"mono", 1, 0, 0, 180, "", "", "QVTAKT.TKT"},
        {"N NS NSSX", 0, 0, 1, 180, "", "", "QVTAKT.TKT"},
        {"LOG18", 1, 0, 1, 180, "", "18:00:00", "QVTAKT.TKT"},
        {"log7:5", 1, 0, 1, 180, "", "07:05:00", "QVTAKT.TKT"},
        {"LOG12:00:00X", 1, 0, 1, 180, "", "12:00:00", "QVTAKT.TKT"}, // cut to 8
        {"L", 1, 1, 1, 180, "", "", "QVTAKT.TKT"},
        {"lc:\\logs\\qv.log", 1, 1, 1, 180, "C:\\LOGS\\QV.LOG", "", "QVTAKT.TKT"},
        {"L\\tmp\\\x84rger", 1, 1, 1, 180, "\\TMP\\\x8eRGER", "", "QVTAKT.TKT"},
        {"unknown words 123 \t", 1, 0, 1, 180, "", "", "QVTAKT.TKT"},
        {"FNIGHT", 1, 0, 1, 180, "", "", "NIGHT.TKT"},
        {"fnight.txt", 1, 0, 1, 180, "", "", "NIGHT.TKT"},
        {"FC:\\JOBS\\NIGHT.TXT", 1, 0, 1, 180, "", "", "NIGHT.TKT"},
        {"FC:NIGHT", 1, 0, 1, 180, "", "", "C:NIGHT.TKT"},
        {"FA.B.C", 1, 0, 1, 180, "", "", "A.TKT"},
        {"FLONGNAME1234.TXT", 1, 0, 1, 180, "", "", "LONGNAME1234"},
        {"FC:\\X\\LONGNAME12345678", 1, 0, 1, 180, "", "", "LONGNAME1234"},
        // The hyphen splits the path: FC:\MY names MY.TKT, JOBS\A.TXT is ignored.
        {"FC:\\MY-JOBS\\A.TXT", 1, 0, 1, 180, "", "", "MY.TKT"},
        {"FNIGHT FMY", 1, 0, 1, 180, "", "", "MY.TKT"},
    };
    for (const SettingsCase& c : cases) {
        const Outcome outcome = run(c.commandLine);
        SCOPED_TRACE(c.commandLine);
        EXPECT_FALSE(outcome.endStatus.has_value());
        EXPECT_EQ(outcome.settings.saverOn, c.saverOn);
        EXPECT_EQ(outcome.settings.logOn, c.logOn);
        EXPECT_EQ(outcome.settings.colour, c.colour);
        EXPECT_EQ(outcome.settings.saverSeconds, c.saverSeconds);
        EXPECT_EQ(outcome.settings.logPath, c.logPath);
        EXPECT_EQ(outcome.settings.logoffTime, c.logoffTime);
        EXPECT_EQ(outcome.settings.scriptName, c.scriptName);
        EXPECT_EQ(outcome.errorStream, "");
        EXPECT_EQ(outcome.outputStream, "");
    }
}

TEST_F(Options, CheckWordAsAnyOtherOption) {
    for (const char* commandLine : {"CHECK", "-check", "/Check", "ss5,checking"}) {
        SCOPED_TRACE(commandLine);
        EXPECT_EQ(run(commandLine).settings.checkRun, 1);
    }
    EXPECT_EQ(run("CHEC C").settings.checkRun, 0);
}

TEST_F(Options, LogPathOfUpTo128CharactersIsKeptWhole) {
    const Outcome outcome = run("L" + std::string(128, 'P'));
    EXPECT_FALSE(outcome.endStatus.has_value());
    EXPECT_EQ(outcome.settings.logPath, std::string(128, 'P'));
}

TEST_F(Options, ColourDefaultComesFromTheAdapterAndMOverridesIt) {
    EXPECT_EQ(run("", true).settings.colour, 0);
    EXPECT_EQ(run("", false).settings.colour, 1);
    EXPECT_EQ(run("M", false).settings.colour, 0);
}

TEST_F(Options, FatalStopsEndWithTheirMessageAndStatusOne) {
    struct Case {
        std::string commandLine;
        const char* message;
    };
    const Case cases[] = {
        {"FMISSING", kNotFound},
        {"F", kNotFound},         // ".TKT" is a hidden name
        {"FX FNIGHT", kNotFound}, // the first F word is looked for at once
        {"LOG25:00", kBadLogoff},
        {"LOG", kBadLogoff},
        {"LOGBOOK.TXT", kBadLogoff},
        {"LOG12.30", kBadLogoff},
        {"SS300 LOG25 FMISSING", kBadLogoff}, // the first error ends it
        // Appended, not prefixed: g++ 12 warns wrongly of an overlap in the
        // inlined prefix at -O3.
        {std::string("L\\TMP\\").append(124, 'P'), kLogTooLong},
        {std::string("L").append(129, 'P') + " FMISSING", kLogTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        const Outcome outcome = run(c.commandLine);
        ASSERT_TRUE(outcome.endStatus.has_value());
        EXPECT_EQ(*outcome.endStatus, 1);
        EXPECT_EQ(outcome.errorStream, std::string("\n") + c.message + "\n");
        EXPECT_EQ(outcome.outputStream, "");
        ASSERT_EQ(outcome.tones.size(), 2u);
        EXPECT_EQ(outcome.tones[0].hertz, 400);
        EXPECT_EQ(outcome.tones[0].milliseconds, 20);
        EXPECT_EQ(outcome.tones[1].hertz, 200);
        EXPECT_EQ(outcome.tones[1].milliseconds, 40);
    }
}

TEST_F(Options, HyphenatedPathLooksForTheFirstPartOnly) {
    fs::remove("MY.TKT");
    fs::create_directory("JOBS");
    std::ofstream("JOBS/A.TKT") << "7:30,true\n";
    const Outcome outcome = run("FC:\\MY-JOBS\\A.TXT");
    EXPECT_EQ(outcome.settings.scriptName, "MY.TKT");
    EXPECT_EQ(outcome.errorStream, std::string("\n") + kNotFound + "\n");
}

TEST_F(Options, HelpPrintsUsageAndEndsBeforeLaterOptions) {
    for (const char* commandLine : {"?", "H", "HELP", "/h", "-?", "hilfe"}) {
        SCOPED_TRACE(commandLine);
        const Outcome outcome = run(commandLine);
        ASSERT_TRUE(outcome.endStatus.has_value());
        EXPECT_EQ(*outcome.endStatus, 0);
        EXPECT_NE(outcome.outputStream.find("Usage: qvtakt"), std::string::npos);
        for (const char* word :
             {"F<file>", "SS<seconds>", "NSS", "LOG<time>", "L<path>", "time,command ; comment"}) {
            EXPECT_NE(outcome.outputStream.find(word), std::string::npos) << word;
        }
        EXPECT_EQ(outcome.errorStream, "");
        EXPECT_TRUE(outcome.tones.empty());
    }

    // Options before it count, options after it are never looked at.
    const Outcome before = run("SS300 M HELP NSS LOG25:00 FMISSING");
    ASSERT_TRUE(before.endStatus.has_value());
    EXPECT_EQ(*before.endStatus, 0);
    EXPECT_EQ(before.settings.saverSeconds, 300);
    EXPECT_EQ(before.settings.colour, 0);
    EXPECT_EQ(before.settings.saverOn, 1);
    EXPECT_EQ(before.settings.logoffTime, "");
    EXPECT_EQ(before.errorStream, "");

    // An error before it ends the program first.
    const Outcome error = run("LOG25:00 ?");
    EXPECT_EQ(error.errorStream, std::string("\n") + kBadLogoff + "\n");
    EXPECT_EQ(error.outputStream, "");
}

TEST_F(Options, CarriageReturnEndsTheCommandLine) {
    const Outcome outcome = run("SS300\rNSS");
    EXPECT_EQ(outcome.settings.saverSeconds, 300);
    EXPECT_EQ(outcome.settings.saverOn, 1);
}

} // namespace
