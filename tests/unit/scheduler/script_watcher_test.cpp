/*
 * Runs the scheduler loop on a fake platform over a real script file in a temporary directory, and
 * checks how a changed, broken, removed, renamed or differently spelled script reaches the task
 * list, the bar, the status line and the history. A test sets the fake clock, calls start to write
 * and read the first script, then hands run a list of timed steps. The loop's idle waits move the
 * clock and fire those steps, which rewrite files, press keys and copy what the screen or list
 * shows into locals of the test. Esc as the last step ends the loop, and the expectations on those
 * locals follow.
 */
#include "scheduler_fixture.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "fake/temp_directory.h"
#include "scheduler/scheduler_loop.h"
#include "script/script_reader.h"

namespace qv::test {
namespace {

using namespace qv::keys;

// barRow takes the row drawn with this screen attribute as the marked one.
constexpr int kBarAttribute = 0x70;

// The scheduler over a script file in the working directory, read at the
// start as the main sequence reads it, with steps done when the clock
// reaches their second while the list waits.
class ScriptWatcherTest : public SchedulerFixture {
  protected:
    // Done at the first wait that finds the clock at or past its second. Steps must stand in
    // rising order, as run tests just the next one: an early step behind a later one would wait
    // for it.
    struct Step {
        int second; // of the day
        std::function<void()> action;
    };

    // Gives the second of the day that run compares with the clock: 12:30:10 is (12 * 60 + 30) *
    // 60 + 10 = 45010.
    static int at(int h, int m, int s) { return (h * 60 + m) * 60 + s; }

    // Binary mode keeps line ends and zero bytes as given. An existing file is cut and refilled in
    // place, so it stays the same file under the same name; the stream is a temporary and closes
    // with the statement, so the bytes are written before the loop polls again.
    void writeScript(const std::string& bytes, const std::string& name = "QVTAKT.TKT") {
        std::ofstream(workingDirectory_.path() / name, std::ios::binary | std::ios::trunc) << bytes;
    }

    // The name only says which file is written. readScript is not told of it, so a test that
    // passes other letters relies on the script being found without regard to case.
    void start(const std::string& script, const std::string& name = "QVTAKT.TKT") {
        writeScript(script, name);
        // The identity handed over belongs to the watcher that run later gives to the loop, so the
        // reading at the start and the later looks share it.
        readScript(fake, core.settings, core.screen, core.exit, core.tasks,
                   &core.watcher.readIdentity());
        startScreen();
    }

    // Runs the loop; every wait moves the clock by stepMs.
    void run(std::vector<Step> steps, uint32_t stepMs = 100) {
        // The lambda owns a copy of the steps and is mutable because next must survive from one
        // wait to the next. Each run sets a new one, which begins again at the first step.
        fake.onIdle = [steps, stepMs, next = std::size_t{0}](fake::FakePlatform& p) mutable {
            p.advance(stepMs);
            // A loop, since one wait may reach several steps, which then run in order. The clock
            // is read anew each turn because an action may advance it itself. The division drops
            // the milliseconds, so a step for 45012 is not yet due at 45011999 ms.
            while (next < steps.size() &&
                   static_cast<int>(p.millisecondsOfDay() / 1000) >= steps[next].second) {
                steps[next++].action();
            }
            // Far above what a test needs: at 100 ms a wait, 50000 waits are 5000 seconds of the
            // fake clock, while the longest run here takes 140.
            if (p.idles > 50000) {
                p.pressKey(kEsc); // a fault must not hang the test
            }
        };
        runScheduler(fake, core.tasks, core.pickList, core.tickHandler, core.runner, core.logBook,
                     core.layout, &core.watcher);
    }

    // Reads the task list itself and not the screen, so it also tells what is loaded while the
    // screen is blank or shows the history. Entries count from 1.
    std::vector<std::string> entries() const {
        std::vector<std::string> all;
        for (uint16_t i = 1; i <= core.tasks.count(); ++i) {
            all.push_back(core.tasks.entryAt(i));
        }
        return all;
    }
    // The blanks that fill the row up to count belong to the result, so expected texts carry them:
    // "12:31:00 echo old" has 17 characters and is compared with three blanks behind it.
    std::string listRow(int row, int count = 20) const { return fake.rowText(row, 3, count); }
    // Looks for the bar's attribute in the first text column of rows 4 to 17, and gives -1 when
    // none of them has it, as no valid row would.
    int barRow() const {
        for (int row = 4; row <= 17; ++row) {
            if (fake.screen.attrAt(row, 3) == kBarAttribute) {
                return row;
            }
        }
        return -1;
    }
    // All 41 cells are taken, so that remains of a longer earlier text show up in a comparison.
    std::string statusLine() const { return fake.rowText(19, 3, 41); }
    // Fills an expected text to the status line's width: the 22 characters of "Can't open
    // QVTAKT.TKT." get 19 blanks. The text may have at most 41 characters, as the subtraction is
    // unsigned and would wrap.
    static std::string padded(const std::string& text) {
        return text + std::string(41 - text.size(), ' ');
    }

    // A member of the fixture, so each test gets a directory of its own and finds no script left
    // by another.
    fake::TemporaryWorkingDirectory workingDirectory_{"qv-watch-"};
};

TEST_F(ScriptWatcherTest, GoodChangeReplacesTheListKeepsTheBarAndTheServedMinute) {
    fake.setTime(12, 30, 10);
    start("12:31,echo old\n13:00,echo other\n");
    std::vector<std::string> seen;
    int barAfter = 0;
    // Down takes the bar from row 4 to echo other in row 5. The new list has two more entries
    // before that one, so the bar must go to row 7: it follows the entry, not the row.
    run({{at(12, 30, 11), [&] { fake.pressKey(kDown); }},
         {at(12, 30, 20),
          [&] {
              // The minute of the start is served already; 12:32 is new.
              writeScript("12:30,echo served\n12:31,echo old\n12:32,echo new\n13:00,echo other\n");
          }},
         {at(12, 30, 22),
          [&] {
              seen = {listRow(4), listRow(5), listRow(6), listRow(7)};
              barAfter = barRow();
          }},
         {at(12, 32, 30), [&] { fake.pressKey(kEsc); }}});
    EXPECT_EQ(seen, (std::vector<std::string>{"12:30:00 echo served", "12:31:00 echo old   ",
                                              "12:32:00 echo new   ", "13:00:00 echo other "}))
        << "drawn within two seconds";
    EXPECT_EQ(barAfter, 7) << "the bar stays on echo other";
    // echo served is in the new list but missing here, because its minute 12:30 had been dealt
    // with before the change. Esc at 12:32:30 ends the loop long before echo other is due.
    EXPECT_EQ(ranCommands(), (std::vector<std::string>{"echo old", "echo new"}));
    const std::vector<std::string> log = logLines();
    ASSERT_EQ(log.size(), 7u) << "no other kind of line";
    EXPECT_EQ(log[3], "12:32:00 Programmstart von <echo new>");
}

// Where no watch can stand (a network file system), the file is looked at
// every second.
TEST_F(ScriptWatcherTest, WithoutAWatchLooksAtTheFileOnceASecondAndReadsOnlyAChange) {
    fake.watchFiles = false;
    fake.setTime(12, 30, 10);
    start("13:00,echo a\n");
    // Taken after start, so the look made by the first reading does not count.
    const int looksBefore = fake.identityLooks;
    run({{at(12, 30, 20), [&] { fake.pressKey(kEsc); }}}, 20); // 50 polls a second
    // From 12:30:10 to 12:30:20 one look a second makes ten, with one more or less allowed for the
    // seconds at either end. A look at each poll would make about 500.
    EXPECT_LE(fake.identityLooks - looksBefore, 11);
    EXPECT_GE(fake.identityLooks - looksBefore, 9);
}

// Watched, the idle scheduler looks at nothing: only what the system tells
// of (the script's contents or times, a name of its folder) leads to a look.
TEST_F(ScriptWatcherTest, WatchedScriptIsLookedAtOnlyAfterAChangeIsTold) {
    // Made before the start so that the later append changes only this file's contents. Creating
    // it then would change the names in the folder, which is itself a reason for a look.
    writeScript("", "QVTAKT.LOG");
    fake.setTime(12, 30, 10);
    start("13:00,echo a\n");
    const int looksBefore = fake.identityLooks;
    int looksIdle = 0;
    int looksAfterOther = 0;
    std::vector<std::string> afterChange;
    std::vector<std::string> afterRename;
    run({{at(12, 30, 20),
          [&] {
              looksIdle = fake.identityLooks - looksBefore;
              std::ofstream(workingDirectory_.path() / "QVTAKT.LOG", std::ios::app) << "x\n";
          }},
         {at(12, 30, 23),
          [&] {
              looksAfterOther = fake.identityLooks - looksBefore;
              writeScript("13:00,echo b\n");
          }},
         {at(12, 30, 25),
          [&] {
              afterChange = entries();
              // Saved as editors save: a new file renamed over it.
              writeScript("13:00,echo c\n", "QVTAKT.NEW");
              // The name now leads to a different file, so a watch that stayed with the old one
              // would hear nothing of later writes.
              std::filesystem::rename(workingDirectory_.path() / "QVTAKT.NEW",
                                      workingDirectory_.path() / "QVTAKT.TKT");
          }},
         {at(12, 30, 27),
          [&] {
              afterRename = entries();
              // Written in place into the file that was renamed here, with no name in the folder
              // changing. The entry echo d can thus arrive only through a watch on the new file.
              writeScript("13:00,echo d\n");
          }},
         {at(12, 30, 29), [&] { fake.pressKey(kEsc); }}},
        20);
    EXPECT_EQ(looksIdle, 1) << "ten seconds: only the first second's look, as the watch is set";
    EXPECT_EQ(looksAfterOther, looksIdle) << "a write to another file of the folder";
    EXPECT_EQ(afterChange, std::vector<std::string>{"13:00:00 echo b"});
    EXPECT_EQ(afterRename, std::vector<std::string>{"13:00:00 echo c"});
    EXPECT_EQ(entries(), std::vector<std::string>{"13:00:00 echo d"})
        << "the file put in its place is watched";
}

// Brings a key and a changed script due at the same poll. The step writes the file, moves the
// clock into the next second and presses Down before it returns to the loop.
TEST_F(ScriptWatcherTest, KeyOfThePollThatWouldReplaceTheListIsNotLost) {
    fake.setTime(12, 30, 10);
    start("13:00,echo a\n13:10,echo b\n13:20,echo c\n");
    int barAfter = 0;
    std::string firstRow;
    run({{at(12, 30, 20),
          [&] {
              writeScript("12:50,echo z\n13:00,echo a\n13:10,echo b\n13:20,echo c\n");
              fake.advance(1000); // the first poll of the next second reads the key
              fake.pressKey(kDown);
          }},
         {at(12, 30, 24),
          [&] {
              barAfter = barRow();
              firstRow = listRow(4);
          }},
         {at(12, 30, 25), [&] { fake.pressKey(kEsc); }}});
    EXPECT_EQ(firstRow, "12:50:00 echo z     ");
    // The new list has echo z in row 4, echo a in 5 and echo b in 6. Had the key been lost, the
    // bar would have stayed with echo a in row 5.
    EXPECT_EQ(barAfter, 6) << "Down moved the bar to echo b before the list was replaced";
}

TEST_F(ScriptWatcherTest, FaultyChangeKeepsTheListAndTellsWhyUntilTheNextRun) {
    fake.setTime(12, 30, 10);
    start("13:00,echo a\n13:10,echo b\n");
    std::string told;
    std::string mended;
    std::string afterRun;
    std::vector<std::string> listWhileFaulty;
    // Enter first leaves the result of echo a in the status line, so there is a text for the
    // message to cover and give back. The first faulty script is refused as a whole: its good
    // second line does not reach the list. The second fault is not mended but ended by another
    // run.
    run({{at(12, 30, 11), [&] { fake.pressKey(kEnter); }}, // a run's status text first
         {at(12, 30, 12), [&] { writeScript("; broken\n13:00,echo a\n13:30\n"); }},
         {at(12, 30, 14),
          [&] {
              told = statusLine();
              listWhileFaulty = entries();
          }},
         {at(12, 30, 15), [&] { writeScript("13:00,echo a\n13:20,echo c\n"); }},
         {at(12, 30, 17), [&] { mended = statusLine(); }},
         {at(12, 30, 18), [&] { writeScript("13:00,echo a\n13:20\n"); }},
         {at(12, 30, 20), [&] { fake.pressKey(kEnter); }},
         {at(12, 30, 21), [&] { afterRun = statusLine(); }},
         {at(12, 30, 22), [&] { fake.pressKey(kEsc); }}});
    EXPECT_EQ(told, padded("no command for time in line 3"));
    EXPECT_EQ(listWhileFaulty, (std::vector<std::string>{"13:00:00 echo a", "13:10:00 echo b"}));
    EXPECT_EQ(mended, padded("    0 echo a")) << "the status line as it was before the message";
    EXPECT_EQ(afterRun, padded("    0 echo a")) << "a run ends the message, leaving nothing of it";
    // The last good script stays loaded: echo c came with the mended file, and the faulty one
    // after it changed nothing.
    EXPECT_EQ(entries(), (std::vector<std::string>{"13:00:00 echo a", "13:20:00 echo c"}));
}

TEST_F(ScriptWatcherTest, AFaultInTheStatusLineKeepsItsKindAndWholeLineNumber) {
    struct Case {
        std::string faultyLine;
        const char* told;
    };
    // The zero byte needs the explicit length 12. Built from the bare literal, the string would
    // end before that byte and hold 11 characters of an ordinary line.
    const Case cases[] = {
        {"13:30", "no command for time in line 1234"},
        {"13:30," + std::string(36, 'x'), "Line 1234 to long. Use batch file"},
        {"25:00,echo", "wrong time format in line 1234"},
        {std::string("13:30,echo \0", 12), "Line 1234 holds a zero byte."},
    };
    // The cases share one fixture object, so each sets the clock back and starts from a good
    // script before its faulty one is written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        fake.setTime(12, 30, 10);
        start("13:00,echo a\n");
        std::string told;
        std::string script;
        // Makes 1233 comment lines, so the faulty line behind them is number 1234.
        for (int i = 1; i < 1234; ++i) {
            script += "; comment\n";
        }
        run({{at(12, 30, 12), [&] { writeScript(script + c.faultyLine + "\n13:00,echo a\n"); }},
             {at(12, 30, 14), [&] { told = statusLine(); }},
             {at(12, 30, 15), [&] { fake.pressKey(kEsc); }}});
        EXPECT_EQ(told, padded(c.told));
    }
    // The longest of them still keeps a number of eleven digits whole.
    for (ScriptFaultKind kind : {ScriptFaultKind::WrongTime, ScriptFaultKind::NoCommand,
                                 ScriptFaultKind::TooLong, ScriptFaultKind::ZeroByte}) {
        // 41 is the width of the status line. The tightest is the text for a line too long: 33
        // characters with the number 1234, so 40 with eleven digits.
        EXPECT_LE(scriptFaultStatus({kind, 99999999999}, "QVTAKT.TKT").size(), 41u);
    }
}

TEST_F(ScriptWatcherTest, RemovedScriptIsToldAndReadAgainWhenItComesBack) {
    fake.setTime(12, 30, 10);
    start("13:00,echo a\n");
    std::string gone;
    std::string gone2;
    std::string back;
    std::string backRow;
    // The file comes back with the very contents it had, so the list alone could not show that it
    // was read; the message going away does. The status is looked at twice while the file is gone,
    // to see that the message stays.
    run({{at(12, 30, 12),
          [&] { std::filesystem::remove(workingDirectory_.path() / "QVTAKT.TKT"); }},
         {at(12, 30, 14), [&] { gone = statusLine(); }},
         {at(12, 30, 16), [&] { gone2 = statusLine(); }},
         {at(12, 30, 17), [&] { writeScript("13:00,echo a\n"); }}, // as before
         {at(12, 30, 19),
          [&] {
              back = statusLine();
              backRow = listRow(4);
          }},
         {at(12, 30, 20), [&] { fake.pressKey(kEsc); }}});
    EXPECT_EQ(gone, padded("Can't open QVTAKT.TKT."));
    EXPECT_EQ(gone2, gone);
    // Blank, because no command had run and so no earlier text was there to bring back.
    EXPECT_EQ(back, padded("")) << "a good reading takes the message away";
    EXPECT_EQ(backRow, "13:00:00 echo a     ");
    EXPECT_EQ(entries(), std::vector<std::string>{"13:00:00 echo a"});
}

// A script found only without regard to case: the name is matched once and
// that file watched by its own name, with no search of the directory, until
// it is gone; then the name is matched again and whatever it finds is read.
TEST_F(ScriptWatcherTest, NameFoundWithoutRegardToCaseIsMatchedOnceWhileTheFileStays) {
    fake.watchFiles = false; // looked at every second
    fake.setTime(12, 30, 10);
    start("13:00,echo a\n", "qvtakt.tkt");
    const int resolutionsBefore = fake.pathResolutions;
    int resolutionsWhileThere = 0;
    std::vector<std::string> pathsWhileThere;
    int resolutionsWhileGone = 0;
    run({{at(12, 30, 20),
          [&] {
              resolutionsWhileThere = fake.pathResolutions - resolutionsBefore;
              // Copied before the file is removed, as the looks after that go by other names and
              // would spoil the count below.
              pathsWhileThere = fake.identityPaths;
              std::filesystem::remove(workingDirectory_.path() / "qvtakt.tkt");
          }},
         {at(12, 30, 23),
          [&] {
              resolutionsWhileGone = fake.pathResolutions - resolutionsBefore;
              writeScript("13:00,echo b\n", "QvTakt.Tkt");
          }},
         {at(12, 30, 26), [&] { fake.pressKey(kEsc); }}});
    EXPECT_EQ(resolutionsWhileThere, 1) << "ten seconds with the file there";
    ASSERT_GE(pathsWhileThere.size(), 10u);
    // The first recorded path is the one from the start and is skipped, so all the others, one
    // less than the size, must be the file's own name.
    EXPECT_EQ(std::count(pathsWhileThere.begin() + 1, pathsWhileThere.end(), "qvtakt.tkt"),
              static_cast<long>(pathsWhileThere.size()) - 1)
        << "after the start's own look, only the file's own name";
    // This count goes on from the same base as the one above, so it includes the single match made
    // while the file was there; at least two more must come in the three seconds without it.
    EXPECT_GE(resolutionsWhileGone, 3) << "matched again each second while it is gone";
    EXPECT_EQ(entries(), std::vector<std::string>{"13:00:00 echo b"}) << "the file found again";
    EXPECT_EQ(fake.identityPaths.back(), "QvTakt.Tkt");
}

// Watched, a name gone is matched again only when the folder's names change,
// and the file found under other letters is watched by its own.
TEST_F(ScriptWatcherTest, WatchedNameGoneIsMatchedAgainOnlyWhenTheFolderChanges) {
    fake.setTime(12, 30, 10);
    start("13:00,echo a\n", "qvtakt.tkt");
    int resolutionsBefore = 0;
    int resolutionsWhileGone = 0;
    std::vector<std::string> afterBack;
    std::vector<std::string> afterSwap;
    // The base count is taken a second after the removal, since the removal is itself a change of
    // the folder and may lead to a match. Only the quiet seconds from 12:30:21 to 12:30:25 are
    // measured.
    run({{at(12, 30, 20), [&] { std::filesystem::remove(workingDirectory_.path() / "qvtakt.tkt"); }},
         {at(12, 30, 21), [&] { resolutionsBefore = fake.pathResolutions; }},
         {at(12, 30, 25),
          [&] {
              resolutionsWhileGone = fake.pathResolutions - resolutionsBefore;
              writeScript("13:00,echo b\n", "QvTakt.Tkt");
          }},
         {at(12, 30, 27),
          [&] {
              afterBack = entries();
              // Another file under other letters in its place at once.
              std::filesystem::remove(workingDirectory_.path() / "QvTakt.Tkt");
              // No wait lies between the removal and this write, so the loop never polls while the
              // folder has no script.
              writeScript("13:00,echo c\n", "QVTAKT.tkt");
          }},
         {at(12, 30, 29),
          [&] {
              afterSwap = entries();
              // The same file is written again without any name changing, so echo d arrives only
              // if the watch stands on this spelling.
              writeScript("13:00,echo d\n", "QVTAKT.tkt");
          }},
         {at(12, 30, 31), [&] { fake.pressKey(kEsc); }}});
    EXPECT_EQ(resolutionsWhileGone, 0) << "no search of the folder while nothing in it changes";
    EXPECT_EQ(afterBack, std::vector<std::string>{"13:00:00 echo b"});
    EXPECT_EQ(afterSwap, std::vector<std::string>{"13:00:00 echo c"});
    EXPECT_EQ(entries(), std::vector<std::string>{"13:00:00 echo d"})
        << "the file found under other letters is watched";
    EXPECT_EQ(fake.watchedPaths.back(), "QVTAKT.tkt");
}

// A name that the start's rule would take first now (the exact letters, or
// others earlier in byte order) is switched to when it appears, as CHECK or
// a restart would read it; the old file is left alone.
struct NameCase {
    const char* read;  // at the start
    const char* comes; // then made
    // Whether the list must come from the second file at the end.
    bool switched;
};

// GoogleTest finds this by the argument's type and uses it to name the case in its messages
// instead of printing raw bytes. It must stay in the namespace of NameCase to be found.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.read << " then " << c.comes;
}

// Joins the fixture with the parameter interface, so that the TEST_P body has both start and run
// and GetParam.
class NameAppears : public ScriptWatcherTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameAppears, ANameTheStartWouldTakeFirstIsSwitchedTo) {
    const NameCase& c = GetParam();
    fake.setTime(12, 30, 10);
    start("13:00,echo old\n", c.read);
    std::vector<std::string> before;
    // From the second step on both files stand side by side with names that differ only in case,
    // which needs a file system that tells case apart; elsewhere the write would go into the first
    // file.
    run({{at(12, 30, 12), [&] { before = entries(); }},
         {at(12, 30, 13), [&] { writeScript("13:00,echo new\n", c.comes); }},
         {at(12, 30, 17), [&] { fake.pressKey(kEsc); }}});
    // Shows that the start did take the first file, without which a list of echo old at the end
    // would prove little.
    EXPECT_EQ(before, std::vector<std::string>{"13:00:00 echo old"});
    EXPECT_EQ(entries(),
              std::vector<std::string>{c.switched ? "13:00:00 echo new" : "13:00:00 echo old"});
    EXPECT_TRUE(std::filesystem::exists(workingDirectory_.path() / c.read));
}

// Capitals come before small letters in byte order, so QvTakt.tkt goes before qvtakt.tkt. The
// third case is the second one turned round: the newcomer sorts later and the list must stay.
INSTANTIATE_TEST_SUITE_P(Names, NameAppears,
                         ::testing::Values(NameCase{"qvtakt.tkt", "QVTAKT.TKT", true},
                                           NameCase{"qvtakt.tkt", "QvTakt.tkt", true},
                                           NameCase{"QvTakt.tkt", "qvtakt.tkt", false}));

TEST_F(ScriptWatcherTest, WhileTheScreenIsBlankTheNewListServesTheClockAndShowsLater) {
    // No key is pressed after the start at 12:30:10, so the screen is blank well before the first
    // step at 12:30:20.
    core.settings.saverSeconds = 3;
    fake.setTime(12, 30, 10);
    start("13:00,echo a\n");
    bool blankAfterChange = false;
    std::vector<std::string> tasksWhileBlank;
    std::string firstRowAfterWake;
    std::string statusAfterWake;
    run({{at(12, 30, 20),
          [&] {
              // A failing ASSERT leaves only this lambda, not the test: the script would stay
              // unwritten, and the loop would still run on to its Esc.
              ASSERT_EQ(core.saverWord.saverActive, 1);
              writeScript("12:31,echo due\n13:00,echo a\n");
          }},
         {at(12, 30, 23),
          [&] {
              // Set to true only here and then cleared by any row that is not 80 blanks. As it
              // starts out false, the test also fails if this step never runs.
              blankAfterChange = true;
              for (int row = 0; row < 25; ++row) {
                  blankAfterChange &= fake.rowText(row) == std::string(80, ' ');
              }
              tasksWhileBlank = entries();
          }},
         {at(12, 31, 2), [&] {
              // Still no key has been pressed, so the screen is back through the task run at 12:31
              // alone, and it must show the list that was read while it was blank.
              firstRowAfterWake = listRow(4);
              statusAfterWake = statusLine();
              fake.pressKey(kEsc);
          }}});
    EXPECT_TRUE(blankAfterChange) << "nothing drawn on the blank screen";
    EXPECT_EQ(tasksWhileBlank, (std::vector<std::string>{"12:31:00 echo due", "13:00:00 echo a"}));
    EXPECT_EQ(ranCommands(), std::vector<std::string>{"echo due"});
    EXPECT_EQ(firstRowAfterWake, "12:31:00 echo due   ");
    EXPECT_EQ(statusAfterWake, padded("    0 echo due"));
}

// While the history shows, a change is still read and its new task runs
// there; the history stays, and the list shows the new entries on the way
// back, with the bar on the entry it marked.
TEST_F(ScriptWatcherTest, AChangeReadWhileTheHistoryShowsShowsOnTheWayBack) {
    fake.setTime(12, 30, 10);
    start("12:31,echo old\n13:00,echo other\n");
    std::vector<std::string> history;
    std::vector<std::string> list;
    int barAfter = 0;
    run({{at(12, 30, 11),
          [&] {
              // Both keys wait in order: Down marks echo other first, then Tab changes to the
              // history.
              fake.pressKey(kDown);
              fake.pressKey(kTab);
          }},
         {at(12, 30, 20),
          [&] {
              writeScript("12:30,echo served\n12:31,echo old\n12:32,echo new\n"
                          "13:00,echo other\n");
          }},
         {at(12, 32, 10),
          [&] {
              // Rows are read over the full 41 columns, so the third one proves empty and the
              // history holds just the two runs, the newer on top.
              history = {fake.rowText(3, 18, 11), listRow(4, 41), listRow(5, 41), listRow(6, 41)};
              fake.pressKey(kTab);
          }},
         {at(12, 32, 12), [&] {
              list = {fake.rowText(3, 17, 14), listRow(4), listRow(7)};
              barAfter = barRow();
              fake.pressKey(kEsc);
          }}});
    EXPECT_EQ(history,
              (std::vector<std::string>{"[ Verlauf ]", padded("22.12. 12:32:00   0 echo new"),
                                        padded("22.12. 12:31:00   0 echo old"), padded("")}));
    EXPECT_EQ(list, (std::vector<std::string>{"[ Task Liste ]", "12:30:00 echo served",
                                              "13:00:00 echo other "}));
    // The entry stood in row 5 when the history was opened; two entries were added before it
    // meanwhile.
    EXPECT_EQ(barAfter, 7) << "the bar back on echo other";
    EXPECT_EQ(ranCommands(), (std::vector<std::string>{"echo old", "echo new"}));
}

} // namespace
} // namespace qv::test
