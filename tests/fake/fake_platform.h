#pragma once
// A platform for unit tests: video memory to read, scripted keys, a clock to
// set and advance, a recorded command interpreter, a silent speaker and a
// mouse driver that can be present or absent. Files are the real ones (use a
// temporary directory); the end of the process is an exception.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "fake/fake_file_watch.h"
#include "platform/posix/script_lock.h"

namespace qv::fake {

// Thrown where the real platform would end the process.
struct ProcessEnded {
    uint16_t status;
};

struct Tone {
    uint16_t hertz;
    uint16_t milliseconds;
};

class FakePlatform : public platform::Platform {
  public:
    FakePlatform();

    // --- What tests set up and read ---
    platform::Video screen;
    bool monochrome = false;
    bool terminal = true;
    bool opened = false;
    int bells = 0;
    std::string errorStream;
    std::string outputStream;
    std::deque<platform::KeyStroke> keys;
    std::vector<Tone> tones;
    std::vector<uint32_t> waits; // every waitMilliseconds
    int idles = 0;
    int32_t expectedCommandMinute = -1; // as expectCommandAt left it
    // Called by idle() instead of the default, which advances the clock by one
    // tick; a test scripts keys and time from here.
    std::function<void(FakePlatform&)> onIdle;
    bool mouseReporting = false;             // as reportMouse left it
    std::deque<platform::MouseReport> mouse; // reports waiting, after the keys
    bool mousePresent = false;
    bool mouseShown = false;
    uint16_t mouseButtons = 2;
    uint16_t mouseX = 0;
    uint16_t mouseY = 0;
    std::string arguments;
    std::map<std::string, std::string> env;
    std::string workingDirectory = "/start";
    std::set<std::string> missingDirectories; // changeDirectory fails for these
    std::vector<std::string> directoryChanges;
    std::string shell = "/bin/sh";
    std::vector<std::string> commands;       // every runInterpreter line
    int clearings = 0;                       // every clearScreen
    bool utf8 = false;                       // the locale's text is UTF-8
    std::string charset = "ISO-8859-1";      // the locale's character set when not
    std::deque<platform::RunResult> results; // next results; default: normal end 0
    std::function<void(FakePlatform&, const std::string&)> onCommand;
    std::vector<uint32_t> commandLimits; // every setCommandLimit
    platform::Date today{2026, 12, 22};
    int identityLooks = 0;                  // every fileIdentity
    std::vector<std::string> identityPaths; // the path of each of them
    int pathResolutions = 0;                // every resolvePath
    // The script is watched (a change told by looking at each ask); false: no
    // watch can stand.
    bool watchFiles = true;
    std::vector<std::string> watchedPaths; // every watchFile
    // The files are read in blocks of at most this many bytes (0: as many
    // as asked), and the reading went as far as furthestRead.
    std::size_t readBlockLimit = 0;
    uint64_t furthestRead = 0;
    // The run journal: appends fail with this reason when it is not empty;
    // the offset from UTC of a local time (default: an hour ahead all year);
    // for each runInterpreter, the variables set for it.
    std::string journalError;
    std::function<int32_t(const platform::Date&, const platform::TimeOfDay&)> utcOffset;
    std::vector<std::vector<std::pair<std::string, std::string>>> commandEnvironments;
    bool administrator = false;
    std::set<std::string> writableFiles; // names writableByOthers is true for
    std::set<std::string> writableLogBooks; // and logBookWritableByOthers

    // The clock in milliseconds since midnight. setTime sets the local time
    // of day as a step of the system clock would; advance lets real time
    // pass: the local time (into the next day at midnight) and the monotonic
    // clock alike.
    void setTime(int hours, int minutes, int seconds, int milliseconds = 0);
    void advance(uint32_t milliseconds);
    // Moves local time, and the date with it, but not the monotonic clock:
    // a daylight-saving change or a clock set ahead (> 0) or back (< 0).
    void stepClock(int64_t milliseconds);
    int64_t monotonicMs = 1000000;
    uint32_t millisecondsOfDay() const { return clockMs_; }
    // Runs the tick vector when ticks came due since the last run.
    void runDueTicks();
    void pressKey(uint16_t code); // a pick-list key code: < 256 a character, else 8000h + scan
    // Screen rows as text (characters as bytes) and as attribute bytes.
    std::string rowText(int row, int column = 0, int count = platform::kScreenColumns) const;
    std::vector<uint8_t> rowAttributes(int row) const;

    // --- Platform ---
    platform::Video& video() override { return screen; }
    bool monochromeAdapter() override { return monochrome; }
    uint8_t videoMode() override { return monochrome ? 7 : 3; }
    void bell() override { ++bells; }
    bool hasTerminal() override { return terminal; }
    std::string noTerminalMessage() override { return "no terminal\n"; }
    void openScreen() override { opened = true; }
    bool screenOpen() override { return opened; }
    void closeScreen() override { opened = false; }
    void writeErrorStream(const std::string& bytes) override { errorStream += bytes; }
    void writeOutputStream(const std::string& bytes) override { outputStream += bytes; }
    bool pollKey(platform::KeyStroke& key) override;
    platform::KeyStroke waitKey() override;
    void reportMouse(bool on) override { mouseReporting = on; }
    bool pollMouse(platform::MouseReport& report) override;
    platform::TickRoutine tickVector() override { return vector_; }
    void setTickVector(platform::TickRoutine routine) override { vector_ = std::move(routine); }
    uint32_t tickCount() override;
    void waitMilliseconds(uint32_t milliseconds) override;
    void idle() override;
    void expectCommandAt(int32_t minuteOfDay) override { expectedCommandMinute = minuteOfDay; }
    platform::TimeOfDay timeOfDay() override;
    platform::Date date() override { return today; }
    platform::ClockReading readClock() override;
    // Local time as stepClock moves it, unless a test gives its own zone.
    platform::ClockReading clockAfter(int64_t milliseconds) override;
    std::function<platform::ClockReading(int64_t milliseconds)> onClockAfter;
    std::string timeZoneName() override { return zoneName; }
    std::string zoneName = "Europe/Berlin";
    void tone(uint16_t hertz, uint16_t milliseconds) override;
    bool mouseReset(uint16_t& buttons) override;
    void mouseShow() override { mouseShown = true; }
    void mouseHide() override { mouseShown = false; }
    void mousePosition(uint16_t& x, uint16_t& y) override;
    std::string commandLine() override { return arguments; }
    std::string environment(const std::string& name) override;
    bool utf8Locale() override { return utf8; }
    std::string localeText(const std::string& utf8Text) override;
    bool findFile(const std::string& dosPath) override;
    bool fileIdentity(const std::string& dosPath, platform::FileIdentity& identity) override;
    bool watchFile(const std::string& dosPath) override;
    bool watchedFileTouched() override;
    std::unique_ptr<platform::FileReader> openFile(const std::string& dosPath) override;
    std::string resolvePath(const std::string& dosPath) override;
    bool appendToFile(const std::string& dosPath, const std::string& bytes) override;
    bool writeWholeFile(const std::string& name, const std::string& bytes) override;
    // In the folder env names (STATE_DIRECTORY, say a temporary one): never
    // the tester's own home unless HOME is set in env.
    std::string stateFile(const std::string& dosPath, const std::string& suffix,
                          std::string& reason) override;
    bool runsAsAdministrator() override { return administrator; }
    bool writableByOthers(const std::string& dosPath) override {
        return writableFiles.count(dosPath) != 0;
    }
    // The real lock, in the folder stateFile gives: two fakes in one process
    // keep each other off as two processes would.
    platform::ScriptLock lockScript(const std::string& dosPath) override;
    bool logBookWritableByOthers(const std::string& dosPath) override {
        return writableLogBooks.count(dosPath) != 0;
    }
    bool appendToJournal(const std::string& path, const std::string& bytes, uint64_t& size,
                         std::string& reason) override;
    bool renameFile(const std::string& from, const std::string& to) override;
    int32_t utcOffsetSeconds(const platform::Date& date, const platform::TimeOfDay& time) override {
        return utcOffset ? utcOffset(date, time) : 3600;
    }
    void
    setNextCommandEnvironment(std::vector<std::pair<std::string, std::string>> variables) override {
        nextEnvironment_ = std::move(variables);
    }
    std::string currentDirectory() override { return workingDirectory; }
    bool changeDirectory(const std::string& path) override;
    std::string interpreter() override;
    std::string interpreterSwitch() override { return "-c"; }
    void clearScreen() override {
        ++clearings;
        screen.blank();
    }
    platform::RunResult runInterpreter(const std::string& line) override;
    void setCommandLimit(uint32_t seconds) override { commandLimits.push_back(seconds); }
    [[noreturn]] void endProcess(uint16_t status) override;

  private:
    uint32_t clockMs_ = 12 * 3600 * 1000;
    platform::TickRoutine vector_;
    uint32_t lastTick_ = 0xFFFFFFFF;
    FakeFileWatch fileWatch_;
    posix::ScriptLockFile scriptLock_;
    std::vector<std::pair<std::string, std::string>> nextEnvironment_;
};

} // namespace qv::fake
