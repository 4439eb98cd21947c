// The LIMIT line of a script: the longest a command may run, one per script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_reader.h"
#include "script/task_list.h"

namespace {

using qv::ScriptFault;
using qv::ScriptFaultKind;

struct Read {
    qv::ScriptReading reading;
    std::vector<ScriptFault> faults;
    qv::ScriptDirectives directives;
    uint16_t tasks = 0;
};

Read parse(const std::string& text, bool firstFaultEnds) {
    Read read;
    qv::TaskList tasks;
    read.reading = qv::parseScript(text, firstFaultEnds, tasks,
                                   [&](const ScriptFault& fault) { read.faults.push_back(fault); });
    read.directives = tasks.directives();
    read.tasks = tasks.count();
    return read;
}

TEST(ScriptLimit, IsWrittenAsATimeAndIsNoTask) {
    struct Case {
        const char* line;
        uint32_t seconds;
    };
    for (const Case& c : {
             Case{"LIMIT,1:30", 5400},
             Case{"LIMIT,0:00:20", 20},
             Case{"limit,01:02:03", 3723},       // any case
             Case{"Limit,\t0:05\t ; five minutes", 300}, // blanks, a comment behind it
             Case{"LIMIT,23:59:59", 86399},
             Case{"LIMIT,0", 0},                  // none: as timeout 0
             Case{"LIMIT,0:00,ignored", 0},       // a second field as for a command
         }) {
        SCOPED_TRACE(c.line);
        const Read read = parse(std::string("; nightly\r\n") + c.line + "\r\n8:00,backup.sh\r\n", true);
        EXPECT_TRUE(read.reading.good());
        EXPECT_EQ(read.directives.limitSeconds, c.seconds);
        EXPECT_EQ(read.directives.limitLine, 2u);
        EXPECT_EQ(read.tasks, 1); // the task only
    }
    // Without the line there is none.
    const Read none = parse("8:00,backup.sh\r\n", true);
    EXPECT_EQ(none.directives.limitLine, 0u);
    EXPECT_EQ(none.directives.limitSeconds, 0u);
}

TEST(ScriptLimit, AValueThatIsNoTimeIsAWrongTimeFormat) {
    for (const char* line : {"LIMIT,", "LIMIT,abc", "LIMIT,24:00", "LIMIT,1:30:00:00",
                             "LIMIT,-1", "LIMITS,1:30", "LIMIT 1:30", "LIMIT ,1:30", "LIMIT"}) {
        SCOPED_TRACE(line);
        const Read read = parse(std::string("8:00,backup.sh\n") + line + "\n", true);
        ASSERT_EQ(read.faults.size(), 1u);
        EXPECT_EQ(read.faults[0].kind, ScriptFaultKind::WrongTime);
        EXPECT_EQ(read.faults[0].line, 2u);
        EXPECT_EQ(read.directives.limitLine, 0u);
    }
}

TEST(ScriptLimit, ASecondLineIsAFaultNamingItsLine) {
    const std::string text = "LIMIT,1:00\n8:00,a.sh\nlimit,0:00:10\n9:00,b.sh\nLIMIT,x\n";
    // At the start the reading stops there.
    const Read start = parse(text, true);
    ASSERT_EQ(start.faults.size(), 1u);
    EXPECT_EQ(start.faults[0].kind, ScriptFaultKind::LimitTwice);
    EXPECT_EQ(start.faults[0].line, 3u);
    EXPECT_EQ(qv::scriptFaultMessage(start.faults[0], "QVTAKT.TKT", true), "LIMIT twice in line 3");
    EXPECT_EQ(qv::scriptFaultStatus({ScriptFaultKind::LimitTwice, 65535}, "QVTAKT.TKT"),
              "LIMIT twice in line 65535");

    // Checked, every fault is told and the first line's limit stands.
    const Read check = parse(text, false);
    ASSERT_EQ(check.faults.size(), 2u);
    EXPECT_EQ(check.faults[0].kind, ScriptFaultKind::LimitTwice);
    EXPECT_EQ(check.faults[1].kind, ScriptFaultKind::LimitTwice); // still a second one
    EXPECT_EQ(check.faults[1].line, 5u);
    EXPECT_EQ(check.directives.limitSeconds, 3600u);
    EXPECT_EQ(check.directives.limitLine, 1u);
    EXPECT_EQ(check.tasks, 2);

    // A first line that was no time is still the first, as for ONFAIL.
    const Read after = parse("LIMIT,abc\nLIMIT,0:01\n8:00,a.sh\n", false);
    ASSERT_EQ(after.faults.size(), 2u);
    EXPECT_EQ(after.faults[0].kind, ScriptFaultKind::WrongTime);
    EXPECT_EQ(after.faults[1].kind, ScriptFaultKind::LimitTwice);
    EXPECT_EQ(after.directives.limitLine, 0u);
}

TEST(ScriptLimit, AScriptOfALimitAloneHasNoTasks) {
    const Read read = parse("LIMIT,1:00\n", true);
    ASSERT_EQ(read.faults.size(), 1u);
    EXPECT_EQ(read.faults[0].kind, ScriptFaultKind::NoTasks);
}

} // namespace
