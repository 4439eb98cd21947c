/*
 * Implements the platform interface by owning the objects that hold state between calls: screen
 * memory, terminal, keyboard, clock, file watch, interpreter and script lock. Short services are
 * answered here, the others in the source file. The objects work on one another, since the
 * keyboard, clock and interpreter are built from members declared before them. Callers change the
 * screen through video(), and the same memory is then handed to the terminal, the clock and the
 * interpreter.
 */
#pragma once
// The platform on a Linux terminal: one object per concern, this class only
// routes the services to them.

#include "platform/platform.h"
#include "platform/posix/clock.h"
#include "platform/posix/file_watch.h"
#include "platform/posix/interpreter.h"
#include "platform/posix/keyboard.h"
#include "platform/posix/script_lock.h"
#include "platform/posix/terminal.h"

namespace qv::posix {

class PosixPlatform final : public platform::Platform {
  public:
    PosixPlatform(int argc, char** argv);

    // This is a reference to the member, not a copy: what is written through it is what
    // clearScreen, closeScreen and endProcess pass on. It is valid as long as this object lives.
    platform::Video& video() override { return video_; }
    bool monochromeAdapter() override;
    uint8_t videoMode() override;
    void bell() override;
    bool hasTerminal() override;
    std::string noTerminalMessage() override;
    void openScreen() override;
    bool screenOpen() override;
    void closeScreen() override;
    void writeErrorStream(const std::string& bytes) override;
    void writeOutputStream(const std::string& bytes) override;
    bool pollKey(platform::KeyStroke& key) override;
    platform::KeyStroke waitKey() override;
    void reportMouse(bool on) override;
    bool pollMouse(platform::MouseReport& report) override;
    platform::TickRoutine tickVector() override;
    void setTickVector(platform::TickRoutine routine) override;
    uint32_t tickCount() override;
    void waitMilliseconds(uint32_t milliseconds) override;
    void idle() override;
    void expectCommandAt(int32_t minuteOfDay) override;
    platform::TimeOfDay timeOfDay() override;
    platform::Date date() override;
    platform::ClockReading readClock() override;
    void tone(uint16_t hertz, uint16_t milliseconds) override;
    bool mouseReset(uint16_t& buttons) override;
    // Showing and hiding do nothing because mouseReset reports no driver; mouse input comes
    // through reportMouse and pollMouse instead.
    void mouseShow() override {}
    void mouseHide() override {}
    void mousePosition(uint16_t& x, uint16_t& y) override;
    std::string commandLine() override { return commandLine_; }
    std::string environment(const std::string& name) override;
    bool utf8Locale() override;
    bool findFile(const std::string& dosPath) override;
    bool fileIdentity(const std::string& dosPath, platform::FileIdentity& identity) override;
    bool watchFile(const std::string& dosPath) override;
    bool watchedFileTouched() override { return fileWatch_.touched(); }
    std::unique_ptr<platform::FileReader> openFile(const std::string& dosPath) override;
    std::string resolvePath(const std::string& dosPath) override;
    bool appendToFile(const std::string& dosPath, const std::string& bytes) override;
    bool writeWholeFile(const std::string& name, const std::string& bytes) override;
    platform::ClockReading clockAfter(int64_t milliseconds) override;
    std::string timeZoneName() override;
    bool runsAsAdministrator() override;
    bool writableByOthers(const std::string& dosPath) override;
    std::string localeText(const std::string& utf8Text) override;
    bool logBookWritableByOthers(const std::string& dosPath) override;
    std::string stateFile(const std::string& dosPath, const std::string& suffix,
                          std::string& reason) override;
    platform::ScriptLock lockScript(const std::string& dosPath) override;
    bool appendToJournal(const std::string& path, const std::string& bytes, uint64_t& size,
                         std::string& reason) override;
    bool renameFile(const std::string& from, const std::string& to) override;
    int32_t utcOffsetSeconds(const platform::Date& date, const platform::TimeOfDay& time) override;
    void
    setNextCommandEnvironment(std::vector<std::pair<std::string, std::string>> variables) override {
        interpreter_.setNextEnvironment(std::move(variables));
    }
    std::string currentDirectory() override;
    bool changeDirectory(const std::string& path) override;
    std::string interpreter() override;
    // The POSIX shell's switch for taking the command from the next argument.
    std::string interpreterSwitch() override { return "-c"; }
    void clearScreen() override;
    platform::RunResult runInterpreter(const std::string& line) override;
    void setCommandLimit(uint32_t seconds) override { interpreter_.setLimit(seconds); }
    [[noreturn]] void endProcess(uint16_t status) override;

  private:
    // Joined once at construction with single blanks, so the borders between arguments are lost:
    // "a b" and "c" become a b c.
    std::string commandLine_;
    // Members are built from top to bottom and destroyed in reverse. keyboard_, clock_ and
    // interpreter_ are given members from above, so moving one of them ahead of what it is given
    // would hand it an object not yet built.
    platform::Video video_;
    Terminal terminal_;
    // Used from two sides: watchFile and watchedFileTouched call it directly, and clock_ is given
    // it as well.
    FileWatch fileWatch_;
    Keyboard keyboard_{terminal_};
    Clock clock_{terminal_, keyboard_, fileWatch_, video_};
    Interpreter interpreter_{terminal_};
    ScriptLockFile scriptLock_;
};

} // namespace qv::posix
