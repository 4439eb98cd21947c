/*
 * Runs the whole scheduler loop over the fake platform and checks it by the commands that ran, the
 * log book's lines and the cells on the screen. The loop returns only at its end, so keys are
 * queued beforehand or come from fake.onIdle, which moves the clock and types or clicks between
 * polls. Tasks and settings are set first, then startScreen passes the settings to the live
 * fields, then run() takes over. What the screen showed on the way has to be copied inside onIdle
 * and compared after the loop.
 */
#include "scheduler_fixture.h"

#include "scheduler/scheduler_loop.h"

namespace qv::test {
namespace {

using namespace qv::keys;

class SchedulerLoopTest : public SchedulerFixture {
  protected:
    // Blocks until the loop ends. A test that neither queues an ending key nor has onIdle or a
    // logoff bring the end would hang here.
    void run() {
        runScheduler(fake, core.tasks, core.pickList, core.tickHandler, core.runner, core.logBook,
                     core.layout);
    }
    // A clock that moves on while the list waits, and keys typed when it
    // reaches their time; the last resort ends the loop so a fault cannot hang.
    void typeAt(std::vector<std::pair<int, uint16_t>> script) {
        // The position in the script lives in the lambda and carries over from one idle to the
        // next. One key at most is typed per idle, so the script's times, in seconds of the day,
        // must ascend.
        fake.onIdle = [script, next = std::size_t{0}](fake::FakePlatform& platform) mutable {
            platform.advance(250);
            if (next < script.size() &&
                static_cast<int>(platform.millisecondsOfDay() / 1000) >= script[next].first) {
                platform.pressKey(script[next++].second);
            }
            // 20000 idles of 250 ms are 5000 seconds of fake time. Past that Esc comes on every
            // idle, since a single one may only wake the screen or leave the history.
            if (platform.idles > 20000) {
                platform.pressKey(kEsc);
            }
        };
    }
    static int at(int h, int m, int s) { return (h * 60 + m) * 60 + s; }
    // The first entry chosen with Enter on the poll on which the second, of
    // 12:30, becomes due; then the end.
    void runDueAndChosenOnOnePoll() {
        // The screen is started one second before the minute. A start inside 12:30 would make it
        // the start minute, whose task is not run.
        fake.setTime(12, 29, 59);
        startScreen();
        fake.setTime(12, 30, 0);
        // Both keys wait before the first poll: Enter picks the first entry, where the bar starts,
        // and Esc ends the loop once the runs are done.
        fake.pressKey(kEnter);
        fake.pressKey(kEsc);
        run();
    }
};

TEST_F(SchedulerLoopTest, EscAtOnceWritesOnlyTheStartAndShutdownLines) {
    setTasks({"12:30:00 echo hi"});
    fake.setTime(8, 0, 1);
    startScreen();
    fake.pressKey(kEsc);
    run();
    EXPECT_TRUE(ranCommands().empty());
    // logLines() drops each CR LF, so the closing "" stands for an empty line written after the
    // shutdown line.
    EXPECT_EQ(logLines(), (std::vector<std::string>{"08:00:01 Start des Task Managers",
                                                    "08:00:01 Shutdown des Task Managers", ""}));
}

TEST_F(SchedulerLoopTest, EnterRunsTheChosenTaskAndTheListStartsAgainOnTheFirst) {
    setTasks({"09:00:00 echo one", "10:00:00 echo two"});
    fake.setTime(8, 0, 0);
    startScreen();
    // Down and Enter run the second task. The next Enter comes without a move and runs the first,
    // which shows that the bar went back to the top.
    for (uint16_t key : {kDown, kEnter, kEnter, kEsc}) {
        fake.pressKey(key);
    }
    run();
    EXPECT_EQ(ranCommands(), (std::vector<std::string>{"echo two", "echo one"}));
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{"08:00:00 Start des Task Managers",
                                        "08:00:00 Programmstart von <echo two>",
                                        "08:00:00 Programmende von <echo two>. Exit Status :   0",
                                        "08:00:00 Programmstart von <echo one>",
                                        "08:00:00 Programmende von <echo one>. Exit Status :   0",
                                        "08:00:00 Shutdown des Task Managers", ""}));
    // A run by hand serves no minute.
    EXPECT_FALSE(core.servedMinutes.servedToday(9 * 60));
    EXPECT_FALSE(core.servedMinutes.servedToday(10 * 60));
}

TEST_F(SchedulerLoopTest, ADueTaskRunsBeforeTheOneChosenOnTheSamePoll) {
    setTasks({"11:00:00 echo chosen", "12:30:00 echo due"});
    runDueAndChosenOnOnePoll();
    EXPECT_EQ(ranCommands(), (std::vector<std::string>{"echo due", "echo chosen"}));
    // Minutes count from midnight, 12 * 60 + 30 = 750. A run by the clock marks its minute as
    // served, unlike the runs by hand in the test above.
    EXPECT_TRUE(core.servedMinutes.servedToday(12 * 60 + 30));
}

// An entry of a script in UTF-8: the list and the status line show its code
// page 437 text, the run and the log book get the bytes as written.
TEST_F(SchedulerLoopTest, DueAndChosenTasksRunAndLogTheirCommandsAsWritten) {
    // append takes the text to show and then the text to run. \x94 is ö and \xE1 is ß in code page
    // 437; the second argument holds the same letters in UTF-8.
    core.tasks.append("11:00:00 echo K\x94ln", "echo K\xC3\xB6ln");
    core.tasks.append("12:30:00 echo Gru\xE1", "echo Gru\xC3\x9F");
    runDueAndChosenOnOnePoll();
    EXPECT_EQ(ranCommands(), (std::vector<std::string>{"echo Gru\xC3\x9F", "echo K\xC3\xB6ln"}));
    const std::vector<std::string> log = logLines();
    // The start line, two lines for each of the two runs, the shutdown line and the empty one: 1 +
    // 4 + 1 + 1 = 7. Index 4 is thus the end of the second run.
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[1], "12:30:00 Programmstart von <echo Gru\xC3\x9F>");
    EXPECT_EQ(log[4], "12:30:00 Programmende von <echo K\xC3\xB6ln>. Exit Status :   0");
    EXPECT_EQ(fake.rowText(4, 3, 19), "11:00:00 echo K\x94ln ");
    EXPECT_EQ(fake.rowText(19, 5, 14), "  0 echo K\x94ln ");
}

TEST_F(SchedulerLoopTest, LogoffChosenWithEnterEndsTheLoopWithoutARun) {
    setTasks({"09:00:00 echo one", "23:00:00 logoff"});
    fake.setTime(8, 0, 0);
    startScreen();
    // End moves the bar to the last entry, the logoff. No Esc is queued, so only that entry can
    // end the loop.
    fake.pressKey(kEnd);
    fake.pressKey(kEnter);
    run();
    EXPECT_TRUE(ranCommands().empty());
    EXPECT_EQ(logLines(), (std::vector<std::string>{"08:00:00 Start des Task Managers",
                                                    "08:00:00 Shutdown des Task Managers", ""}));
}

struct EndCase {
    const char* name;
    uint16_t key; // 0: none, the logoff time ends it
};

// GoogleTest finds this by its name and the argument's type and prints the case's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class SchedulerLoopEnd : public SchedulerLoopTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SchedulerLoopEnd, RunsTasksOnTheirMinuteUntilTheEnd) {
    // The start minute's task, two tasks of one minute, a task after the end.
    setTasks({"12:29:00 echo start", "12:30:00 echo first", "12:30:00 echo second",
              "12:32:00 echo never"});
    core.settings.saverSeconds = 20; // the screen goes blank and wakes in between
    fake.setTime(12, 29, 55);
    // The logoff time has to be set before startScreen, which hands the settings to the live
    // fields.
    if (GetParam().key == 0) {
        core.settings.logoffTime = "12:31:00";
    }
    startScreen();
    // The x comes more than 20 seconds after the run, while the screen is blank. It wakes the
    // screen and neither runs a task nor ends the loop.
    std::vector<std::pair<int, uint16_t>> script = {{at(12, 30, 40), 'x'}};
    if (GetParam().key != 0) {
        script.push_back({at(12, 31, 0), GetParam().key});
    }
    typeAt(script);
    fake.onCommand = [](fake::FakePlatform& platform, const std::string& line) {
        if (line == "echo first") {
            platform.advance(3000);
        }
    };
    run();
    // One run out of four entries: 12:29 is the start minute, "echo second" shares its minute with
    // a task listed before it, and 12:32 lies after the end.
    EXPECT_EQ(ranCommands(), std::vector<std::string>{"echo first"});
    const std::vector<std::string> log = logLines();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "12:29:55 Start des Task Managers");
    EXPECT_EQ(log[1], "12:30:00 Programmstart von <echo first>");
    EXPECT_EQ(log[2], "12:30:03 Programmende von <echo first>. Exit Status :   0");
    // Only the minute and the text after the eight characters of the time are compared; the second
    // of the end is left open.
    EXPECT_EQ(log[3].substr(0, 5), "12:31");
    EXPECT_EQ(log[3].substr(8), " Shutdown des Task Managers");
    EXPECT_EQ(log[4], "");
    // Whichever way the loop ended, by the logoff time, Alt-X or Alt-F4 too, Esc is left as the
    // pending key.
    EXPECT_EQ(core.pickList.getPendingKey(), kEsc);
}

INSTANTIATE_TEST_SUITE_P(Table, SchedulerLoopEnd,
                         ::testing::Values(EndCase{"LogoffTime", 0}, EndCase{"Esc", kEsc},
                                           EndCase{"AltX", kAltX}, EndCase{"AltF4", kAltF4}),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             // Becomes part of the test's name, so each case needs a name of its
                             // own made of letters and digits.
                             return std::string(info.param.name);
                         });

TEST_F(SchedulerLoopTest, ALogoffEntryReachedByTheClockEndsTheLoop) {
    setTasks({"12:30:00 LOGOFF", "12:30:00 echo never"});
    fake.setTime(12, 29, 58);
    startScreen();
    // An empty script types nothing. It is used for its moving clock and for the last resort.
    typeAt({});
    run();
    EXPECT_TRUE(ranCommands().empty());
    const std::vector<std::string> log = logLines();
    // Start, shutdown and the empty line. A run of the second 12:30 entry would have added two
    // more.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], "12:30:00 Shutdown des Task Managers");
}

// The box's title between its corners, and a window row's 41 cells.
std::string titleEdge(const fake::FakePlatform& platform) {
    return platform.rowText(3, 3, 41);
}
std::string windowRow(const fake::FakePlatform& platform, int row) {
    return platform.rowText(row, 3, 41);
}
// The text may have 41 characters at most: the subtraction is unsigned and would wrap round for a
// longer one.
std::string padded(const std::string& text) {
    return text + std::string(41 - text.size(), ' ');
}
// The title is centred in the 41 cells: 15 + 11 + 15 here, 14 + 14 + 13 for the list. \xCD is the
// double horizontal line of code page 437.
const std::string kHistoryEdge = std::string(15, '\xCD') + "[ Verlauf ]" + std::string(15, '\xCD');
const std::string kListEdge = std::string(14, '\xCD') + "[ Task Liste ]" + std::string(13, '\xCD');

// The time of the press is given by the test and does not follow the fake clock, so two presses
// 200 ms apart make a double click however far an idle moves the clock.
qv::platform::MouseReport pressAt(int row, uint32_t ms) {
    return {qv::platform::MouseReport::Kind::Press, static_cast<int16_t>(row), 10, ms};
}

// In the history too: there a double click runs the run under it again.
TEST_F(SchedulerLoopTest, MouseReportedWhileTheListIsShownAndADoubleClickRunsAsEnter) {
    setTasks({"09:00:00 echo one", "10:00:00 echo two"});
    fake.setTime(8, 0, 0);
    startScreen();
    bool reportingMeanwhile = false;
    std::string title;
    // The steps count idles. The gaps between them leave the loop several polls to take up a click
    // and finish its run before the next input.
    fake.onIdle = [&, step = 0](fake::FakePlatform& platform) mutable {
        platform.advance(100);
        // Overwritten on every idle, so after the loop it holds the value of the last one, when
        // the history was shown.
        reportingMeanwhile = platform.mouseReporting;
        if (++step == 3) {
            platform.mouse = {pressAt(5, 1000), pressAt(5, 1200)}; // the second task's row
        } else if (step == 8) {
            platform.pressKey(kTab);
        } else if (step == 12) {
            platform.mouse = {pressAt(4, 3000), pressAt(4, 3200)}; // the newest run's row
        } else if (step == 20) {
            // Read after the second run and before the end, so it also shows that a run started
            // from the history leaves the history in place.
            title = titleEdge(platform);
            platform.pressKey(kAltX);
        }
    };
    run();
    EXPECT_TRUE(reportingMeanwhile);
    EXPECT_FALSE(fake.mouseReporting) << "off at the end";
    EXPECT_EQ(ranCommands(), (std::vector<std::string>{"echo two", "echo two"}));
    EXPECT_EQ(logLines().at(1).substr(8), " Programmstart von <echo two>");
    EXPECT_EQ(title, kHistoryEdge);
}

TEST_F(SchedulerLoopTest, ClickWhileTheScreenIsBlankOnlyBringsItBack) {
    setTasks({"09:00:00 echo one", "10:00:00 echo two"});
    core.settings.saverSeconds = 2;
    fake.setTime(8, 0, 0);
    startScreen();
    std::string titleAfterWake;
    int barAttributeAfterWake = 0;
    fake.onIdle = [&, woke = false](fake::FakePlatform& platform) mutable {
        platform.advance(100);
        // The flag makes sure the click is sent once, on the first idle that finds the screen
        // blank.
        if (core.saverWord.saverActive == 1 && !woke) {
            woke = true;
            platform.mouse = {pressAt(5, 5000), pressAt(5, 5100)}; // a double click
        } else if (woke && platform.mouse.empty() && titleAfterWake.empty()) {
            titleAfterWake = platform.rowText(0, 30, 19);
            barAttributeAfterWake = platform.screen.attrAt(5, 3);
            platform.pressKey(kEsc);
        }
        if (platform.idles > 20000) {
            platform.pressKey(kEsc);
        }
    };
    run();
    EXPECT_EQ(titleAfterWake, "QV TAKT Version 1.0");
    EXPECT_TRUE(ranCommands().empty()) << "the first press only woke the screen";
    // 0x70 is the bar's attribute and row 5 the second task. Had both presses reached the list,
    // they would have counted as a double click and run "echo two".
    EXPECT_EQ(barAttributeAfterWake, 0x70) << "the second press moved the bar";
}

// A key read in the very poll in which the countdown runs out: it only
// wakes the screen, the bar stays where it was seen, and Enter runs the task
// the bar is on.
TEST_F(SchedulerLoopTest, AKeyAsTheSaverIsDueOnlyWakesTheScreenAndEnterRunsTheBarsTask) {
    setTasks({"09:00:00 echo one", "10:00:00 echo two"});
    core.settings.saverSeconds = 30;
    fake.setTime(8, 0, 0);
    startScreen();
    int barRowBeforeEnter = 0;
    bool blankBeforeEnter = true;
    fake.onIdle = [&, step = 0](fake::FakePlatform& platform) mutable {
        platform.advance(100);
        if (++step == 3) {
            // Counter and key are set in the same idle, so the next poll meets both at once.
            // Waiting out the 30 seconds would not hit that poll reliably.
            core.fields.setLiveFieldCounter(1, 0); // runs out as the key comes
            platform.pressKey(kDown);
        } else if (step == 6) {
            blankBeforeEnter = core.saverWord.saverActive != 0;
            // Tells the two task rows apart: row 5 if the bar is there, otherwise row 4, where it
            // started.
            barRowBeforeEnter = platform.screen.attrAt(5, 3) == 0x70 ? 5 : 4;
            platform.pressKey(kEnter);
        } else if (step == 9) {
            platform.pressKey(kEsc);
        }
    };
    run();
    EXPECT_FALSE(blankBeforeEnter);
    EXPECT_EQ(barRowBeforeEnter, 4);
    // The Down was used up by waking the screen. Had it also moved the bar, Enter would have run
    // "echo two".
    EXPECT_EQ(ranCommands(), std::vector<std::string>{"echo one"});
}

// --- The history on Tab ----------------------------------------------------

// The key hint on the banner, left of the elapsed time.
std::string keyHint(const fake::FakePlatform& platform) {
    // Both hints are exactly 21 characters long, so the comparison needs no padding.
    return platform.rowText(24, 47, 21);
}

TEST_F(SchedulerLoopTest, TabShowsNoRunYetEnterThereRunsNothingEscGoesBackAndASecondEnds) {
    setTasks({"09:00:00 echo one", "10:00:00 echo two"});
    fake.setTime(8, 0, 0);
    startScreen();
    std::vector<std::string> seen;
    std::vector<std::string> hints;
    int barAttribute = 0;
    // Input is given on odd steps, with an idle between them for the loop to act on it and redraw
    // before the screen is read.
    fake.onIdle = [&, step = 0](fake::FakePlatform& platform) mutable {
        platform.advance(100);
        switch (++step) {
        case 1:
            platform.pressKey(kDown);
            platform.pressKey(kTab);
            break;
        case 3:
            seen = {titleEdge(platform), windowRow(platform, 4), windowRow(platform, 5)};
            barAttribute = platform.screen.attrAt(4, 3);
            hints.push_back(keyHint(platform));
            platform.pressKey(kEnter);
            break;
        case 5:
            seen.push_back(windowRow(platform, 4));
            // Packs the three readings into one number, a byte each: 0x1F, then 0x1F1F, then
            // 0x1F1F70 once the list's bar is added.
            barAttribute = barAttribute * 256 + platform.screen.attrAt(4, 3);
            platform.pressKey(kEsc);
            break;
        case 7:
            seen.push_back(titleEdge(platform));
            seen.push_back(windowRow(platform, 5));
            barAttribute = barAttribute * 256 + platform.screen.attrAt(5, 3);
            hints.push_back(keyHint(platform));
            platform.pressKey(kEsc);
            break;
        default:
            // The last resort is Alt-X because it ends the loop from the history as well, where
            // Esc only goes back to the list.
            if (platform.idles > 20000) {
                platform.pressKey(kAltX);
            }
        }
    };
    run();
    EXPECT_EQ(seen, (std::vector<std::string>{kHistoryEdge, padded("Noch kein Lauf"),
                                              std::string(41, ' '), padded("Noch kein Lauf"),
                                              kListEdge, padded("10:00:00 echo two")}));
    EXPECT_EQ(barAttribute, 0x1F1F70)
        << "no bar on the plain row of no run, not after Enter either; then the list's second task";
    // The string is split after \x81 because a hex escape takes in every hex digit that follows,
    // and the c of "ck" is one.
    EXPECT_EQ(hints, (std::vector<std::string>{"Tab Liste  Esc zur\x81"
                                               "ck",
                                               "Tab Verlauf  Esc Ende"}));
    EXPECT_TRUE(ranCommands().empty());
    EXPECT_EQ(logLines(), (std::vector<std::string>{"08:00:00 Start des Task Managers",
                                                    "08:00:00 Shutdown des Task Managers", ""}));
}

TEST_F(SchedulerLoopTest, AltXEndsFromTheHistory) {
    setTasks({"09:00:00 echo one"});
    fake.setTime(8, 0, 0);
    startScreen();
    fake.pressKey(kTab);
    fake.pressKey(kAltX);
    run();
    // The loop leaves the screen as it was, so the title can still be read after run(): Alt-X
    // ended it without going back to the list.
    EXPECT_EQ(titleEdge(fake), kHistoryEdge);
    EXPECT_EQ(logLines().size(), 3u);
    EXPECT_EQ(core.pickList.getPendingKey(), kEsc);
}

// Runs by Enter on the list, by the clock while the history shows, caught
// up after a step of the clock, and by Enter in the history, newest first;
// the history stays shown through them.
TEST_F(SchedulerLoopTest, EveryKindOfRunCountsAndShowsUpWhileTheHistoryShows) {
    setTasks({"09:00:00 echo chosen", "12:31:00 echo clock", "12:40:00 echo caught up"});
    fake.setTime(12, 30, 50);
    startScreen();
    std::vector<std::string> titles;
    std::vector<std::string> rows;
    int barRow = 0;
    fake.pressKey(kEnter);
    fake.pressKey(kTab);
    fake.onIdle = [&, stepped = false, again = false](fake::FakePlatform& platform) mutable {
        platform.advance(250);
        // The number of runs so far drives the steps, so each input waits for the run before it,
        // however many idles that takes.
        const std::size_t ran = ranCommands().size();
        if (ran == 2 && !stepped) {
            stepped = true;
            titles.push_back(titleEdge(platform));
            platform.stepClock(10 * 60 * 1000); // 12:31 to 12:41: 12:40 is caught up
        } else if (ran == 3 && !again) {
            again = true;
            titles.push_back(titleEdge(platform));
            // Two newer runs have come in above it by now, yet Enter repeats "echo chosen": the
            // bar keeps to its run and not to its row.
            platform.pressKey(kEnter); // the bar stayed on the first run
        } else if (ran == 4) {
            titles.push_back(titleEdge(platform));
            for (int row = 4; row <= 8; ++row) {
                const std::string text = windowRow(platform, row);
                // A row reads "DD.MM. HH:MM:SS", a space, three places of status and the command.
                // Hours and minutes start at 7, the status at 16; date and seconds are left out.
                rows.push_back(text.substr(7, 5) + "|" + text.substr(16, 18));
                // Keeps the row that carries the bar's attribute and stays 0 if none does. Row 8
                // lies below the four runs and has to be blank.
                barRow = platform.screen.attrAt(row, 3) == 0x70 ? row : barRow;
            }
            platform.pressKey(kAltX);
        }
        if (platform.idles > 20000) {
            platform.pressKey(kAltX);
        }
    };
    run();
    EXPECT_EQ(ranCommands(), (std::vector<std::string>{"echo chosen", "echo clock",
                                                       "echo caught up", "echo chosen"}));
    EXPECT_EQ(titles, std::vector<std::string>(3, kHistoryEdge));
    EXPECT_EQ(rows,
              (std::vector<std::string>{"12:41|  0 echo chosen   ", "12:41|  0 echo caught up",
                                        "12:31|  0 echo clock    ", "12:30|  0 echo chosen   ",
                                        std::string(5, ' ') + "|" + std::string(18, ' ')}));
    EXPECT_EQ(barRow, 4) << "after Enter the bar starts on the newest run";
    EXPECT_EQ(core.runner.history().size(), 4u);
}

// The saver blanks the screen over the history as over the list; a key,
// Esc too, only wakes it, and the history is there again.
TEST_F(SchedulerLoopTest, TheSaverComesAndGoesOverTheHistory) {
    setTasks({"09:00:00 echo one"});
    core.settings.saverSeconds = 2;
    fake.setTime(8, 0, 0);
    startScreen();
    fake.pressKey(kTab);
    std::vector<std::string> seen;
    // woke counts the stages: 0 waits for the blank screen, 1 for its return, 2 for the list. Each
    // stage reads the screen first and then sends an Esc.
    fake.onIdle = [&, woke = 0](fake::FakePlatform& platform) mutable {
        platform.advance(100);
        if (core.saverWord.saverActive == 1 && woke == 0) {
            woke = 1;
            seen.push_back(titleEdge(platform));
            platform.pressKey(kEsc);
        } else if (woke == 1 && core.saverWord.saverActive == 0) {
            woke = 2;
            seen.push_back(titleEdge(platform));
            seen.push_back(windowRow(platform, 4));
            platform.pressKey(kEsc);
        } else if (woke == 2) {
            woke = 3;
            seen.push_back(titleEdge(platform));
            platform.pressKey(kEsc);
        }
        if (platform.idles > 20000) {
            platform.pressKey(kAltX);
        }
    };
    run();
    // The same key does three things in turn: the first Esc wakes the screen, the second goes from
    // the history to the list, the third ends the loop.
    EXPECT_EQ(seen, (std::vector<std::string>{std::string(41, ' '), kHistoryEdge,
                                              padded("Noch kein Lauf"), kListEdge}));
    EXPECT_EQ(logLines().size(), 3u);
}

} // namespace
} // namespace qv::test
