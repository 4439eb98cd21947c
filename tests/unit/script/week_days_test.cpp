#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_reader.h"
#include "script/task_list.h"
#include "script/week_days.h"

namespace {

using qv::DaySet;

// A script of one line read as the reader reads it: the shown entry, the
// days and the first fault's message.
struct Read {
    std::string shown;
    DaySet days = 0;
    std::string fault;
};

Read readLine(const std::string& line) {
    qv::TaskList tasks;
    const qv::ScriptReading reading = qv::parseScript(line + "\n", true, tasks);
    Read read;
    if (!reading.good()) {
        read.fault = qv::scriptFaultMessage(reading.first, "QVTAKT.TKT", false);
        return read;
    }
    read.shown = tasks.shownEntry(1);
    read.days = tasks.daysOf(1);
    return read;
}

struct DayCase {
    const char* line;
    const char* shown; // empty: the line is a wrong time format
    DaySet days;
};

TEST(DayLists, ReadAndShownCompactlyMondayFirst) {
    const std::vector<DayCase> cases = {
        {"Mo-Fr 7:30,backup.sh", "07:30:00 Mo-Fr backup.sh", 0x1F},
        {"Sa/So 10:00,./garden.sh", "10:00:00 Sa/So ./garden.sh", 0x60},
        {"di 12:00,x", "12:00:00 Di x", 0x02},
        {"TU/th\t12:00,x", "12:00:00 Di/Do x", 0x0A},
        {"Mo/We/Fr 12:00,x", "12:00:00 Mo/Mi/Fr x", 0x15},
        {"Fr-Mo 6:00,x", "06:00:00 Mo/Fr-So x", 0x71},
        {"Su-Sa 6:00,x", "06:00:00 x", 0x7F}, // every day shows nothing
        {"Mo-So 6:00,x", "06:00:00 x", 0x7F},
        {"Mo/Di/Mi 6:00,x", "06:00:00 Mo-Mi x", 0x07},
        {"So/Mo 6:00,x", "06:00:00 Mo/So x", 0x41},
        {"Mi-Mi 6:00,x", "06:00:00 Mi x", 0x04},
        {"Mo   23:59:59 ,x", "23:59:59 Mo x", 0x01}, // blanks before the comma as without days
        {"Sa-So 24:00,x", "", 0},
        {"Mo-Fr,x", "", 0},
        {"Mx 7:30,x", "", 0},
        {"Mo- 7:30,x", "", 0},
        {"Mo//Di 7:30,x", "", 0},
        {"Montag 7:30,x", "", 0},
        {"Mo-Di-Mi 7:30,x", "", 0},
        {"Mo 7:30 Di,x", "", 0},
        {"7:30 Mo,x", "", 0},
    };
    for (const DayCase& c : cases) {
        const Read read = readLine(c.line);
        if (std::string(c.shown).empty()) {
            EXPECT_EQ(read.fault, "wrong time format in line 1") << c.line;
            continue;
        }
        EXPECT_EQ(read.fault, "") << c.line;
        EXPECT_EQ(read.shown, c.shown) << c.line;
        EXPECT_EQ(read.days, c.days) << c.line;
    }
}

TEST(DayLists, OldLinesReadAsBefore) {
    // A line without days keeps its entry exactly and runs every day.
    const Read read = readLine("  7:30,MO-FR 7:30");
    EXPECT_EQ(read.fault, "");
    EXPECT_EQ(read.shown, "07:30:00 MO-FR 7:30");
    EXPECT_EQ(read.days, qv::kEveryDay);
    EXPECT_EQ(readLine("7:30 ,x").fault, "wrong time format in line 1");
    EXPECT_EQ(readLine("Mo-Fr 7:30").fault, "no command specified for time in line 1");
}

TEST(DayLists, TheDaysTravelWithTheirEntryThroughTheSortAndKeepTheCommandAsWritten) {
    qv::TaskList tasks;
    // Written in UTF-8, so each command as written is kept beside the entry.
    const std::string script = "Sa/So 18:00,ä-weekend\nMo-Fr 07:30,ö-work\n12:00,ü-daily\n";
    ASSERT_TRUE(qv::parseScript(script, true, tasks).good());
    ASSERT_EQ(tasks.count(), 3);
    EXPECT_EQ(tasks.daysOf(1), 0x1F);
    EXPECT_EQ(tasks.writtenCommand(1), "ö-work");
    EXPECT_EQ(tasks.daysOf(2), qv::kEveryDay);
    EXPECT_EQ(tasks.writtenCommand(2), "ü-daily");
    EXPECT_EQ(tasks.daysOf(3), 0x60);
    EXPECT_EQ(tasks.writtenCommand(3), "ä-weekend");
    // The entry itself stays "HH:MM:SS command": the command from position 10.
    EXPECT_EQ(qv::TaskList::commandOf(tasks.entryRef(3)), "\x84-weekend");
}

TEST(Weekdays, CountFromAThursday) {
    EXPECT_EQ(qv::weekdayOf(0), 3);     // 1970-01-01
    EXPECT_EQ(qv::weekdayOf(-1), 2);    // 1969-12-31
    EXPECT_EQ(qv::weekdayOf(20822), 0); // 2027-01-04, a Monday
    EXPECT_EQ(qv::dayName(qv::weekdayOf(20821)), "So");
}

} // namespace
