/*
 * Feeds command lines to parseOptions and compares the Settings, output streams, tones and exit
 * status that remain. run() builds a fresh FakePlatform and Core for each call, so no option
 * carries over from one command line to the next. The end of the program arrives as a ProcessEnded
 * exception and becomes endStatus, which stays empty when parsing simply returns. The fixture's
 * temporary directory holds the scripts that the F option looks up, and utf8Locale_ has to be set
 * before run() to take effect.
 */
#include <gtest/gtest.h>

#include <clocale>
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

// The three fatal texts are compared in full, with a line feed before and after them, so a change
// of wording in the parser has to be made here too.
const char* const kNotFound = "Script file not found !!!";
const char* const kBadLogoff = "Wrong format in logoff time. Programm terminated ...";
const char* const kLogTooLong = "Log file name too long. Programm terminated ...";

// What one run of parseOptions left behind.
struct Outcome {
    // A copy taken after parsing. When the program ended early it still shows what the words
    // before the end had set.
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
    // The lower-case a.tkt serves the row that asks for A.TKT, and NIGHT.TKT the one that asks for
    // night.TKT, so the lookup has to ignore case. LONGNAME1234 has no extension because a name is
    // cut to 12 characters after ".TKT" is added.
    void SetUp() override {
        for (const char* name : {"NIGHT.TKT", "a.tkt", "MY.TKT", "LONGNAME1234"}) {
            std::ofstream(name) << "7:30,true\n";
        }
    }
    // The platform is filled in before Core is built on it, so the monochrome flag and the locale
    // are already in place whichever of the two steps reads them.
    Outcome run(const std::string& commandLine, bool monochrome = false) {
        FakePlatform platform;
        platform.arguments = commandLine;
        platform.monochrome = monochrome;
        platform.utf8 = utf8Locale_;
        // Core lives outside the try block, so its settings can still be read after ProcessEnded
        // has unwound parseOptions.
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

    // A test changes this between calls of run(), which copies it into each new platform. The
    // default false stands for a locale that is not UTF-8.
    bool utf8Locale_ = false;

  private:
    qv::fake::TemporaryWorkingDirectory workingDirectory_{"qv-options-"};
};

// One command line and the settings it must leave. The row with the empty command line gives the
// defaults: saver on, log off, colour on, 180 seconds, no log path, no logoff time and QVTAKT.TKT.
struct SettingsCase {
    const char* commandLine;
    uint16_t saverOn;
    uint16_t logOn;
    uint16_t colour;
    // A number past the 16-bit range stops at 65535, and SS with no digits after it gives 0, not
    // the default 180.
    uint16_t saverSeconds;
    const char* logPath;
    // Empty without a LOG word, otherwise the time filled up to hh:mm:ss, so 7:5 becomes 07:05:00.
    const char* logoffTime;
    // The name without its folder and with its extension replaced by .TKT, then cut to 12
    // characters: LONGNAME1234.TXT becomes LONGNAME1234.TKT and then LONGNAME1234. A drive letter
    // with no backslash after it stays in the name, as in C:NIGHT.TKT.
    const char* scriptName;
};

TEST_F(Options, CommandLinesGiveTheirSettings) {
    // Words count by how they begin, so NSSX acts as NSS while N and NS do nothing. LOG is tried
    // before L, which is why LOG18 sets a logoff time and leaves logOn at 0. Of two words for the
    // same setting the later one wins, as SS100 SS200 shows.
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
        {"SS65535", 1, 0, 1, 65535, "", "", "QVTAKT.TKT"},
        {"SS65536", 1, 0, 1, 65535, "", "", "QVTAKT.TKT"}, // at most 65535, not its low bits
        {"SS70000", 1, 0, 1, 65535, "", "", "QVTAKT.TKT"},
        {"SS99999999999", 1, 0, 1, 65535, "", "", "QVTAKT.TKT"},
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
        {"lc:\\logs\\qv.log", 1, 1, 1, 180, "c:\\logs\\qv.log", "", "QVTAKT.TKT"}, // as typed
        {"L\\tmp\\\x84rger", 1, 1, 1, 180, "\\tmp\\\x84rger", "", "QVTAKT.TKT"},
        {"unknown words 123 \t", 1, 0, 1, 180, "", "", "QVTAKT.TKT"},
        {"FNIGHT", 1, 0, 1, 180, "", "", "NIGHT.TKT"},
        {"fnight.txt", 1, 0, 1, 180, "", "", "night.TKT"},
        {"FC:\\JOBS\\NIGHT.TXT", 1, 0, 1, 180, "", "", "NIGHT.TKT"},
        {"FC:NIGHT", 1, 0, 1, 180, "", "", "C:NIGHT.TKT"},
        {"FA.B.C", 1, 0, 1, 180, "", "", "A.TKT"},
        {"FLONGNAME1234.TXT", 1, 0, 1, 180, "", "", "LONGNAME1234"},
        {"FC:\\X\\LONGNAME12345678", 1, 0, 1, 180, "", "", "LONGNAME1234"},
        // The hyphen splits the path: FC:\MY names MY.TKT, JOBS\A.TXT is ignored.
        {"FC:\\MY-JOBS\\A.TXT", 1, 0, 1, 180, "", "", "MY.TKT"},
        {"FNIGHT FMY", 1, 0, 1, 180, "", "", "MY.TKT"},
    };
    // The monochrome argument is left at false here, so colour is 1 unless the row itself asks for
    // mono.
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

TEST_F(Options, NamesReachFilesAsTypedAndShowInCodePage437) {
    // Copied into a string because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    // The locale is switched for the whole process. If it is missing the test stops here, with
    // nothing changed that would need restoring.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    std::ofstream("n\xC4\x81x.tkt") << "7:30,true\n"; // nāx.tkt
    // The literal is split because a hex escape takes in all hex digits that follow it: unsplit,
    // the C of CHTE would become part of \x84. The same holds for the other split names.
    std::ofstream("N\xC3\x84"
                  "CHTE.TKT")
        << "7:30,true\n"; // NÄCHTE.TKT
    std::ofstream("\xC3\xA4"
                  "bcdefghijkl")
        << "7:30,true\n"; // äbcdefghijkl
    // Each name is expected twice: as bytes in the form that reaches the file system, and as shown
    // text in capitals of code page 437, with a question mark for a character the page lacks.
    struct Case {
        std::string commandLine;
        bool utf8Locale;
        const char* scriptName;
        const char* shownScriptName;
        std::string logPath;
        std::string shownLogPath;
    };
    std::string umlauts;
    // 128 characters but 256 bytes, so the row passes only if the log path limit counts characters
    // in a UTF-8 locale.
    for (int i = 0; i < 128; ++i) {
        umlauts += "\xC3\xA4"; // ä
    }
    const Case cases[] = {
        {"Fn\xC4\x81x", true, "n\xC4\x81x.TKT", "N?X.TKT", "", ""}, // ā: not in the code page
        {"Fn\xC3\xA4"
         "chte",
         true,
         "n\xC3\xA4"
         "chte.TKT",
         "N\x8e"
         "CHTE.TKT",
         "", ""},
        {"F\xC3\xA4"
         "bcdefghijklm.txt",
         true,
         "\xC3\xA4"
         "bcdefghijkl",
         "\x8e"
         "BCDEFGHIJKL",
         "", ""}, // cut to 12 characters, not bytes
        {"Lmy.log", true, "QVTAKT.TKT", "QVTAKT.TKT", "my.log", "MY.LOG"},
        {"Lm\xC3\xB6rder.log", true, "QVTAKT.TKT", "QVTAKT.TKT", "m\xC3\xB6rder.log",
         "M\x99RDER.LOG"},
        {"L" + umlauts, true, "QVTAKT.TKT", "QVTAKT.TKT", umlauts, std::string(128, '\x8e')},
        // Code page 437 bytes, in either locale.
        {"L\x84rger", true, "QVTAKT.TKT", "QVTAKT.TKT", "\x84rger", "\x8eRGER"},
        {"L\\tmp\\\x84rger", false, "QVTAKT.TKT", "QVTAKT.TKT", "\\tmp\\\x84rger",
         "\\TMP\\\x8eRGER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        // Has to come before run(), which reads it while setting up the platform.
        utf8Locale_ = c.utf8Locale;
        const Outcome outcome = run(c.commandLine);
        EXPECT_FALSE(outcome.endStatus.has_value()) << outcome.errorStream;
        EXPECT_EQ(outcome.settings.scriptName, c.scriptName);
        EXPECT_EQ(outcome.settings.shownScriptName, c.shownScriptName);
        EXPECT_EQ(outcome.settings.logPath, c.logPath);
        EXPECT_EQ(outcome.settings.shownLogPath, c.shownLogPath);
    }
    // The checks since the switch are EXPECT ones, which do not leave the function, so a failed
    // row still gets here and later tests find the old locale.
    std::setlocale(LC_CTYPE, before.c_str());
}

// CHECK may carry more letters, as in checking, but not fewer: CHEC and C are passed over and
// checkRun stays 0.
TEST_F(Options, CheckWordAsAnyOtherOption) {
    for (const char* commandLine : {"CHECK", "-check", "/Check", "ss5,checking"}) {
        SCOPED_TRACE(commandLine);
        EXPECT_EQ(run(commandLine).settings.checkRun, 1);
    }
    EXPECT_EQ(run("CHEC C").settings.checkRun, 0);
}

// The longest path allowed. The leading L is not counted, so 129 characters are typed for a path
// of 128; the rows for the fatal stop use a path one longer.
TEST_F(Options, LogPathOfUpTo128CharactersIsKeptWhole) {
    const Outcome outcome = run("L" + std::string(128, 'P'));
    EXPECT_FALSE(outcome.endStatus.has_value());
    EXPECT_EQ(outcome.settings.logPath, std::string(128, 'P'));
}

// The adapter decides only while no word does: M gives 0 even where the adapter offers colour.
TEST_F(Options, ColourDefaultComesFromTheAdapterAndMOverridesIt) {
    EXPECT_EQ(run("", true).settings.colour, 0);
    EXPECT_EQ(run("", false).settings.colour, 1);
    EXPECT_EQ(run("M", false).settings.colour, 0);
}

// A fatal stop writes to the error stream alone, sounds two falling tones and ends with status 1.
// The rows with two faults show that words are handled from left to right and that the first fault
// ends the run.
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
        // ASSERT rather than EXPECT, since the next line dereferences the optional. The size check
        // on the tones guards the indexing in the same way.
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

// MY.TKT is removed and JOBS/A.TKT is put where the full path would lead, so the failure proves
// that the part after the hyphen is not tried. The name looked for stays in scriptName even though
// it was not found.
TEST_F(Options, HyphenatedPathLooksForTheFirstPartOnly) {
    fs::remove("MY.TKT");
    fs::create_directory("JOBS");
    std::ofstream("JOBS/A.TKT") << "7:30,true\n";
    const Outcome outcome = run("FC:\\MY-JOBS\\A.TXT");
    EXPECT_EQ(outcome.settings.scriptName, "MY.TKT");
    EXPECT_EQ(outcome.errorStream, std::string("\n") + kNotFound + "\n");
}

TEST_F(Options, HelpPrintsUsageAndEndsBeforeLaterOptions) {
    // Words beginning with H or a question mark ask for help, so the German hilfe works as well.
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
    // The settings below show where parsing stopped: SS300 and M have taken effect, while saverOn
    // is still 1 because NSS comes after HELP. LOG25:00 and FMISSING would have been fatal.
    ASSERT_TRUE(before.endStatus.has_value());
    EXPECT_EQ(*before.endStatus, 0);
    EXPECT_EQ(before.settings.saverSeconds, 300);
    EXPECT_EQ(before.settings.colour, 0);
    EXPECT_EQ(before.settings.saverOn, 1);
    EXPECT_EQ(before.settings.logoffTime, "");
    EXPECT_EQ(before.errorStream, "");

    // An error before it ends the program first.
    const Outcome error = run("LOG25:00 ?");
    // LOG25:00 stands first here, so its message appears and the usage text is not printed.
    EXPECT_EQ(error.errorStream, std::string("\n") + kBadLogoff + "\n");
    EXPECT_EQ(error.outputStream, "");
}

// The two long options are whole arguments, answered before any other word
// is looked at; split at their hyphens they would be DOS words.
TEST_F(Options, LongOptionsAnswerFirstWithStatusZero) {
    // When both long options are given, the first one on the line is answered. The row with
    // FMISSING and LOG25:00 would end with status 1 if the ordinary words were handled first.
    struct Case {
        const char* commandLine;
        const char* output; // "usage" for the help
    };
    const Case cases[] = {
        {"--version", "qvtakt 1.0\n"},        {"FMISSING LOG25:00 --version", "qvtakt 1.0\n"},
        {"--version --help", "qvtakt 1.0\n"}, {"--help", "usage"},
        {"NSS --help --version", "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        const Outcome outcome = run(c.commandLine);
        ASSERT_TRUE(outcome.endStatus.has_value());
        EXPECT_EQ(*outcome.endStatus, 0);
        EXPECT_EQ(outcome.errorStream, "");
        if (std::string(c.output) == "usage") {
            // rfind with position 0 can match only at the start, so this checks that the output
            // begins with the usage line.
            EXPECT_EQ(outcome.outputStream.rfind("Usage: qvtakt", 0), 0u);
            EXPECT_NE(outcome.outputStream.find("--version"), std::string::npos);
        } else {
            EXPECT_EQ(outcome.outputStream, c.output);
        }
    }
    // Not the whole argument: the DOS rules, which know no VERSION word.
    for (const char* commandLine : {"-version", "x--version", "--Version", "--version\r"}) {
        SCOPED_TRACE(commandLine);
        const Outcome outcome = run(commandLine);
        // A carriage return ends the command line, which leaves exactly --version, so this row is
        // answered. The others differ in hyphens, prefix or case and are parsed as ordinary words
        // that neither end the program nor print.
        const bool carriageReturn = std::string(commandLine).back() == '\r';
        EXPECT_EQ(outcome.endStatus.has_value(), carriageReturn);
        EXPECT_EQ(outcome.outputStream.empty(), !carriageReturn);
    }
}

// NSS stands after the carriage return and is not read, so the saver stays on.
TEST_F(Options, CarriageReturnEndsTheCommandLine) {
    const Outcome outcome = run("SS300\rNSS");
    EXPECT_EQ(outcome.settings.saverSeconds, 300);
    EXPECT_EQ(outcome.settings.saverOn, 1);
}

} // namespace
