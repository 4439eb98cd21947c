/*
 * Runs one script through the export for cron, systemd and Kubernetes and checks the text each
 * gets. The fixture writes the script into a temporary directory, starts the main sequence without
 * a terminal and takes the status from the exception that ends the process. What was written is
 * then read from platform.outputStream or, for systemd, also from the unit files left in that
 * directory. The last test goes past the command line and hands a parsed task list with a limit
 * straight to exportTasks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/core.h"
#include "app/export_run.h"
#include "app/main_sequence.h"
#include "fake/fake_platform.h"
#include "fake/temp_directory.h"
#include "foundation/settings.h"
#include "script/script_reader.h"
#include "script/task_list.h"

namespace {

using qv::fake::FakePlatform;
using qv::fake::ProcessEnded;

// Every kind of task an export cannot carry, and commands that need escapes.
const char* const kScript = "ONFAIL,notify.sh\n"
                            "Mo-Fr 7:30,backup.sh\n"
                            "7:30,carry-rest\n"  // carried for Sa/So only
                            "Sa/So 7:30,never\n" // its days are taken: not carried
                            "9:00,date +%F $HOME\n"
                            "18:00,LOGOFF\n"
                            "19:00,CLS\n"
                            "20:00,SWAP wp.exe\n"
                            "21:00,echo \x84\n"; // code page 437: a umlaut

class ExportRun : public ::testing::Test {
  protected:
    // Only the terminal, arguments and working directory are set here, so an environment variable
    // put into platform beforehand stays in force. The output is not cleared: a test that calls
    // this twice has to do that itself.
    uint16_t run(const std::string& commandLine) {
        std::ofstream("QVTAKT.TKT", std::ios::binary) << kScript;
        platform.terminal = false;
        platform.arguments = commandLine;
        platform.workingDirectory = std::filesystem::current_path().string();
        qv::Core core(platform);
        try {
            qv::runMainSequence(core);
        } catch (const ProcessEnded& ended) {
            return ended.status;
        }
        // Reached only if the sequence returns without ending the process; no test expects 99, so
        // that shows up as a wrong status.
        return 99;
    }
    bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
    // A file that does not exist reads as an empty string, so a check that some text is absent
    // needs another that finds text in the same file.
    std::string file(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    qv::fake::TemporaryWorkingDirectory workingDirectory_{"qv-export-"};
    FakePlatform platform;
};

TEST_F(ExportRun, EveryTargetNamesWhatItCannotCarryInItsFirstComment) {
    for (const char* word : {"EXPORTCRON", "EXPORTSYSTEMD", "EXPORTK8S"}) {
        SCOPED_TRACE(word);
        // The three runs share one platform; without this the next output would not begin at
        // position 0, where the check below wants it.
        platform.outputStream.clear();
        EXPECT_EQ(run(std::string(word) + " LOG22:00"), 0);
        const std::string& out = platform.outputStream;
        // rfind with position 0 can match only at the very start, so this asks whether the output
        // begins with the text.
        EXPECT_EQ(out.rfind("# qvtakt: the tasks of ", 0), 0u);
        EXPECT_TRUE(has(out, "time zone Europe/Berlin"));
        for (const char* left :
             {"# Not carried: the logoff time 22:00:00",
              "# Not carried: a second task of one minute (runs only by Enter): 07:30:00 Sa/So "
              "never",
              "# Not carried: LOGOFF (the scheduler ends there; here the tasks go on): 18:00:00 "
              "LOGOFF",
              "# Not carried: CLS (clears the scheduler's screen): 19:00:00 CLS",
              "# Not carried: SWAP (the scheduler's own word): 20:00:00 SWAP wp.exe",
              "# Not carried: ONFAIL (runs here after a run that failed): ONFAIL,notify.sh"}) {
            EXPECT_TRUE(has(out, left)) << left;
        }
    }
    // After the loop the stream holds the last target's output, that of EXPORTK8S.
    EXPECT_TRUE(has(platform.outputStream, "a task in the hour repeated in autumn\n# runs twice"));
}

TEST_F(ExportRun, CronEscapesThePercentAndConverts437) {
    EXPECT_EQ(run("EXPORTCRON"), 0);
    const std::string& out = platform.outputStream;
    EXPECT_TRUE(has(out, "Daylight saving as in qvtakt"));
    EXPECT_TRUE(has(out, "\n30 7 * * 1-5 cd '"));
    EXPECT_TRUE(has(out, "\n30 7 * * 0,6 cd '")); // the rest of the week
    // Cron reads a bare % as a line break, hence \%. The $HOME stays as it is, for the shell
    // started by the line to expand.
    EXPECT_TRUE(has(out, "/bin/sh -c 'date +\\%F $HOME'\n"));
    EXPECT_TRUE(has(out, "/bin/sh -c 'echo \xC3\xA4'\n"));
    EXPECT_TRUE(has(out, "' /bin/sh -c 'backup.sh'\n")) << out;
    // The closing quote matters: the comment about tasks left out also says "never", but only a
    // command in a cron line would end in never'.
    EXPECT_FALSE(has(out, "never'"));
}

TEST_F(ExportRun, SystemdWritesAPairATaskAndEscapesPercentAndDollar) {
    EXPECT_EQ(run("EXPORTSYSTEMD"), 0);
    const std::string& out = platform.outputStream;
    // The number is the task's place in the script, counted with those left out: never is 03,
    // LOGOFF, CLS and SWAP are 05 to 07, so echo gets 08. ONFAIL takes no number.
    for (const char* name :
         {"qvtakt-01-backup-sh", "qvtakt-02-carry-rest", "qvtakt-04-date", "qvtakt-08-echo"}) {
        EXPECT_TRUE(has(out, std::string(name) + ".service\n" + name + ".timer\n")) << name;
    }
    EXPECT_FALSE(std::filesystem::exists("qvtakt-03-never.timer"));
    EXPECT_TRUE(has(file("qvtakt-02-carry-rest.timer"),
                    "OnCalendar=Sat,Sun *-*-* 07:30:00 Europe/Berlin\nAccuracySec=1s\n"
                    "Persistent=false\n"));
    // systemd turns %% into % and $$ into $, so the shell is given date +%F $HOME.
    EXPECT_TRUE(has(file("qvtakt-04-date.service"), "/bin/sh -c \"date +%%F $$HOME\"\n"));
    EXPECT_TRUE(has(file("qvtakt-04-date.service"), "Type=oneshot\nWorkingDirectory=/"));
    EXPECT_FALSE(has(file("qvtakt-04-date.service"), "Timeout")) << "no limit, none set";
    EXPECT_EQ(file("qvtakt-04-date.timer").rfind("# qvtakt:", 0), 0u);
}

TEST_F(ExportRun, KubernetesKeepsTheDollarThroughItsOwnExpansion) {
    platform.env["QVTAKT_IMAGE"] = "example/tasks:1";
    EXPECT_EQ(run("EXPORTK8S"), 0);
    const std::string& out = platform.outputStream;
    EXPECT_TRUE(has(out, "  schedule: \"30 7 * * 1-5\"\n  timeZone: \"Europe/Berlin\"\n"));
    EXPECT_TRUE(has(out, "image: \"example/tasks:1\""));
    EXPECT_FALSE(has(out, "activeDeadlineSeconds"));
    // Kubernetes reduces $$ to $ before the shell starts; the percent means nothing to it and
    // stays single.
    EXPECT_TRUE(has(out, "command: [\"/bin/sh\", \"-c\", \"date +%F $$HOME\"]"));
}

// The longest a command may run, as each target ends a command: SIGTERM,
// then SIGKILL 10 s later.
TEST_F(ExportRun, ALimitIsCarriedByEachTargetsOwnMeans) {
    std::ofstream("QVTAKT.TKT", std::ios::binary) << kScript;
    platform.workingDirectory = std::filesystem::current_path().string();
    qv::Settings settings;
    qv::TaskList tasks;
    qv::parseScript(kScript, false, tasks);
    // Set by hand after parsing, as kScript has no LIMIT line: 1:30 is 90 minutes, 90 * 60 = 5400
    // seconds.
    tasks.directives().limitSeconds = 5400; // LIMIT,1:30
    struct Case {
        qv::Settings::Export target;
        const char* carried;
    };
    for (const Case& c :
         {Case{qv::Settings::Export::Cron,
               "' /usr/bin/timeout -k 10 5400 /bin/sh -c 'backup.sh'\n"},
          Case{qv::Settings::Export::Kubernetes,
               "backoffLimit: 0\n      activeDeadlineSeconds: 5400\n      template:\n"
               "        spec:\n          restartPolicy: Never\n"
               "          terminationGracePeriodSeconds: 10\n"}}) {
        platform.outputStream.clear();
        settings.exportTo = c.target;
        EXPECT_EQ(qv::exportTasks(platform, settings, tasks), 0);
        EXPECT_TRUE(has(platform.outputStream, c.carried)) << platform.outputStream;
    }
    // Outside the loop because the limit is looked for in the service file, not in the output
    // stream.
    settings.exportTo = qv::Settings::Export::Systemd;
    EXPECT_EQ(qv::exportTasks(platform, settings, tasks), 0);
    EXPECT_TRUE(
        has(file("qvtakt-01-backup-sh.service"), "\nTimeoutStartSec=5400s\nTimeoutStopSec=10s\n"));
}

} // namespace
