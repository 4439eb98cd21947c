#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>

#include "fake/temp_directory.h"
#include "platform/posix/files.h"

namespace {

namespace fs = std::filesystem;
using qv::posix::findFile;
using qv::posix::mapDosPath;

// A temporary directory, made the working directory for the relative cases.
class DosPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        touch("script.tkt");
        touch("Both");
        touch("BOTH");
        touch("both");
        touch(".HIDDEN.TKT");
        fs::create_directories("Jobs/Night");
        touch("Jobs/Night/Run.Tkt");
        fs::create_directory("DIR.TKT");
    }
    static void touch(const std::string& name) { std::ofstream(name) << "x"; }

    qv::fake::TemporaryWorkingDirectory workingDirectory_{"qv-paths-"};
    const std::string root_ = workingDirectory_.path().string();
};

TEST_F(DosPaths, MatchesEachPartExactlyElseWithoutCase) {
    struct Case {
        const char* dos;
        const char* mapped;
    };
    const Case cases[] = {
        {"SCRIPT.TKT", "script.tkt"},
        {"C:SCRIPT.TKT", "script.tkt"}, // a drive prefix is dropped
        {"JOBS\\NIGHT\\RUN.TKT", "Jobs/Night/Run.Tkt"},
        {"c:jobs\\night\\run.tkt", "Jobs/Night/Run.Tkt"},
        {"both", "both"}, // the exact entry wins
        {"BOTH", "BOTH"},
        {"Both", "Both"},
        {"bOTH", "BOTH"},                                   // else the first in byte order
        {"JOBS\\MISSING\\Log.Txt", "Jobs/MISSING/Log.Txt"}, // missing parts keep their letters
        {"NEW.LOG", "NEW.LOG"},
        {"JOBS\\\\NIGHT\\", "Jobs/Night"}, // empty parts are no entries
        {"JOBS/NIGHT/RUN.TKT", "Jobs/Night/Run.Tkt"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mapDosPath(c.dos), c.mapped) << c.dos;
    }
}

TEST_F(DosPaths, InAUtf8LocaleEveryLetterMatchesWithoutCase) {
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    fs::create_directory("utf8");
    touch("utf8/n\xC4\x81x.tkt"); // nāx.tkt
    touch("utf8/N\xC3\x84"
          "CHTE.TKT"); // NÄCHTE.TKT
    touch("utf8/n\xC3\xA4"
          "chte.tkt"); // nächte.tkt
    touch("utf8/stra\xC3\x9F"
          "e.log");         // straße.log
    touch("utf8/\x84rger"); // code page 437, no UTF-8
    struct Case {
        const char* dos;
        const char* mapped;
    };
    const Case cases[] = {
        {"UTF8\\N\xC4\x80X.TKT", "utf8/n\xC4\x81x.tkt"}, // NĀX.TKT
        {"utf8\\n\xC4\x81x.TKT", "utf8/n\xC4\x81x.tkt"},
        {"utf8\\n\xC3\xA4"
         "chte.tkt",
         "utf8/n\xC3\xA4"
         "chte.tkt"}, // the exact one wins
        {"utf8\\N\xC3\xA4"
         "chte.Tkt",
         "utf8/N\xC3\x84"
         "CHTE.TKT"}, // else the first in byte order
        {"utf8\\STRA\xC3\x9F"
         "E.LOG",
         "utf8/stra\xC3\x9F"
         "e.log"},
        {"utf8\\STRASSE.LOG", "utf8/STRASSE.LOG"},             // a letter is matched, not spelt out
        {"utf8\\m\xC3\xB6rder.log", "utf8/m\xC3\xB6rder.log"}, // a new file as typed
        {"utf8\\\x84RGER", "utf8/\x84rger"},                   // bytes: ASCII case only
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mapDosPath(c.dos), c.mapped) << c.dos;
    }
    std::setlocale(LC_CTYPE, before.c_str());
}

TEST_F(DosPaths, BackslashAloneIsTheRootAndLeadsAnAbsolutePath) {
    EXPECT_EQ(mapDosPath("\\"), "/");
    EXPECT_EQ(mapDosPath("C:\\"), "/");
    std::string dos = root_;
    for (char& c : dos) {
        c = c == '/' ? '\\' : c;
    }
    EXPECT_EQ(mapDosPath("D:" + dos + "\\JOBS\\night\\RUN.tkt"), root_ + "/Jobs/Night/Run.Tkt");
    // Mapped paths pass unchanged.
    EXPECT_EQ(mapDosPath(root_ + "/Jobs/Night/Run.Tkt"), root_ + "/Jobs/Night/Run.Tkt");
}

TEST_F(DosPaths, FindFileSeesOrdinaryFilesOnly) {
    EXPECT_TRUE(findFile("SCRIPT.TKT"));
    EXPECT_TRUE(findFile("C:\\" + root_.substr(1) + "\\JOBS\\NIGHT\\RUN.TKT"));
    EXPECT_FALSE(findFile("MISSING.TKT"));
    EXPECT_FALSE(findFile("DIR.TKT")) << "a directory is no file";
    EXPECT_FALSE(findFile(".HIDDEN.TKT")) << "dot-files are hidden";
    EXPECT_FALSE(findFile(""));
    EXPECT_FALSE(findFile("JOBS"));
}

} // namespace
