// The platform's services routed to the object of each concern.
#include "platform/posix/posix_platform.h"

#include <climits>

#include <unistd.h>

#include "platform/posix/calendar.h"
#include "platform/posix/code_page.h"
#include "platform/posix/files.h"
#include "platform/posix/locale_text.h"
#include "platform/posix/journal_file.h"
#include "platform/posix/process.h"
#include "platform/posix/signals.h"
#include "platform/posix/state_files.h"
#include "platform/posix/terminal_strings.h"

namespace qv::posix {

// Forwards the services to the member objects or to free posix:: functions, adding little beyond
// the conversion of error text, the choice of bell and an ordered exit. Construction joins the
// arguments, then installs the signal handling, then settles the locale. Keys and mouse reports
// are polled from keyboard_, while waiting goes through clock_, except in tone, where speakerTone
// sleeps by itself. video_ is passed along wherever the terminal or a command needs the screen's
// content, and endProcess closes the terminal before it ends the process.
PosixPlatform::PosixPlatform(int argc, char** argv) : commandLine_(joinArguments(argc, argv)) {
    signals::install();
    // The locale's character type, before any name is matched to a file.
    utf8Locale();
}

bool PosixPlatform::monochromeAdapter() {
    return terminal_.monochrome();
}
uint8_t PosixPlatform::videoMode() {
    return monochromeAdapter() ? 7 : 3;
}
void PosixPlatform::bell() {
    terminal_.bell();
}
bool PosixPlatform::hasTerminal() {
    return terminal_.available();
}
std::string PosixPlatform::noTerminalMessage() {
    return terminal_.unavailableMessage();
}
void PosixPlatform::openScreen() {
    terminal_.open();
}
bool PosixPlatform::screenOpen() {
    return terminal_.isOpen();
}
void PosixPlatform::closeScreen() {
    terminal_.close(video_);
}

namespace {
// The system's texts are code page 437; the terminal speaks its locale.
std::string toTerminalText(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        // Plain char may be signed: byte 0x81 would then be -127, pass the test below 0x80 and go
        // out unconverted.
        const auto code = static_cast<uint8_t>(ch);
        // The lower half goes through byte for byte, so line feeds and other control characters
        // keep their effect.
        if (code < 0x80) {
            out += ch;
        } else {
            appendTerminalChar(out, code, utf8Locale());
        }
    }
    return out;
}
} // namespace

void PosixPlatform::writeErrorStream(const std::string& bytes) {
    writeAll(2, toTerminalText(bytes));
}
void PosixPlatform::writeOutputStream(const std::string& bytes) {
    // Unlike the error stream, these bytes go out as they stand: the caller must already have them
    // in the encoding the receiver expects.
    writeAll(1, bytes);
}

bool PosixPlatform::pollKey(platform::KeyStroke& key) {
    return keyboard_.poll(key);
}
platform::KeyStroke PosixPlatform::waitKey() {
    // The clock waits, not the keyboard: it was built with the keyboard, the terminal, the file
    // watch and the video memory, whereas pollKey asks the keyboard alone.
    return clock_.waitKey();
}
void PosixPlatform::reportMouse(bool on) {
    terminal_.reportMouse(on);
}
bool PosixPlatform::pollMouse(platform::MouseReport& report) {
    return keyboard_.pollMouse(report);
}
platform::TickRoutine PosixPlatform::tickVector() {
    return clock_.tickVector();
}
void PosixPlatform::setTickVector(platform::TickRoutine routine) {
    clock_.setTickVector(std::move(routine));
}
uint32_t PosixPlatform::tickCount() {
    return clock_.tickCount();
}
void PosixPlatform::waitMilliseconds(uint32_t milliseconds) {
    clock_.waitMilliseconds(milliseconds);
}
void PosixPlatform::idle() {
    clock_.idle();
}
void PosixPlatform::expectCommandAt(int32_t minuteOfDay) {
    clock_.expectCommandAt(minuteOfDay);
}
platform::TimeOfDay PosixPlatform::timeOfDay() {
    return clock_.timeOfDay();
}
platform::Date PosixPlatform::date() {
    return clock_.date();
}
platform::ClockReading PosixPlatform::readClock() {
    return clock_.readClock();
}
void PosixPlatform::tone(uint16_t hertz, uint16_t milliseconds) {
    // While the screen is shown a raw BEL would bypass the screen's output.
    std::function<void()> screenBell;
    // speakerTone tries the console speaker first and rings this bell only if that fails. Left
    // empty, the function tells it to write BEL itself. Capturing this is sound because the
    // callback is used only during the call, which blocks for the whole duration, bell or tone.
    if (terminal_.isOpen()) {
        screenBell = [this] { terminal_.bell(); };
    }
    speakerTone(hertz, milliseconds, screenBell);
}

// No mouse driver on a terminal.
bool PosixPlatform::mouseReset(uint16_t&) {
    // The caller's button count is left untouched, so it means nothing after this false.
    return false;
}
void PosixPlatform::mousePosition(uint16_t& x, uint16_t& y) {
    x = y = 0;
}

std::string PosixPlatform::environment(const std::string& name) {
    // An unset variable and one set to nothing both come back as an empty string.
    return environmentValue(name);
}
bool PosixPlatform::utf8Locale() {
    // The posix:: is needed here and in the services below that share their name with a free
    // function: without it the member's own name would be found first, and this call would recurse
    // without end.
    return posix::utf8Locale();
}
std::string PosixPlatform::localeText(const std::string& utf8Text) {
    return posix::localeText(utf8Text);
}
bool PosixPlatform::findFile(const std::string& dosPath) {
    return posix::findFile(dosPath);
}
bool PosixPlatform::fileIdentity(const std::string& dosPath, platform::FileIdentity& identity) {
    return posix::fileIdentity(dosPath, identity);
}
bool PosixPlatform::watchFile(const std::string& dosPath) {
    return fileWatch_.watch(dosPath);
}
std::unique_ptr<platform::FileReader> PosixPlatform::openFile(const std::string& dosPath) {
    return posix::openFile(dosPath);
}
std::string PosixPlatform::resolvePath(const std::string& dosPath) {
    return posix::mapDosPath(dosPath);
}
bool PosixPlatform::appendToFile(const std::string& dosPath, const std::string& bytes) {
    return posix::appendToFile(dosPath, bytes);
}
bool PosixPlatform::writeWholeFile(const std::string& name, const std::string& bytes) {
    return posix::writeWholeFile(name, bytes);
}
platform::ClockReading PosixPlatform::clockAfter(int64_t milliseconds) {
    return posix::clockAfter(milliseconds);
}
std::string PosixPlatform::timeZoneName() {
    return posix::timeZoneName();
}
bool PosixPlatform::runsAsAdministrator() {
    // The effective user counts, not the real one, so a start through sudo or a setuid root binary
    // answers true as well.
    return ::geteuid() == 0;
}
bool PosixPlatform::writableByOthers(const std::string& dosPath) {
    return posix::writableByOthers(dosPath);
}
bool PosixPlatform::logBookWritableByOthers(const std::string& dosPath) {
    return posix::logBookWritableByOthers(dosPath);
}

std::string PosixPlatform::stateFile(const std::string& dosPath, const std::string& suffix,
                                     std::string& reason) {
    // The lookup function itself is passed, not a value, so stateFile can ask for whichever
    // variables it needs.
    return posix::stateFile(dosPath, suffix, environmentValue, reason);
}

platform::ScriptLock PosixPlatform::lockScript(const std::string& dosPath) {
    return scriptLock_.take(dosPath, environmentValue);
}

bool PosixPlatform::appendToJournal(const std::string& path, const std::string& bytes,
                                    uint64_t& size, std::string& reason) {
    return posix::appendToJournal(path, bytes, size, reason);
}
bool PosixPlatform::renameFile(const std::string& from, const std::string& to) {
    return posix::renameFile(from, to);
}
int32_t PosixPlatform::utcOffsetSeconds(const platform::Date& date,
                                        const platform::TimeOfDay& time) {
    return posix::utcOffsetSeconds(date, time);
}

std::string PosixPlatform::currentDirectory() {
    char buffer[PATH_MAX];
    // An empty string means failure, for example when the directory has been removed or its path
    // does not fit the buffer.
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool PosixPlatform::changeDirectory(const std::string& path) {
    // The path goes to the system without the mapping resolvePath does. The change holds for the
    // whole process, so relative paths used afterwards start from the new directory.
    return ::chdir(path.c_str()) == 0;
}
std::string PosixPlatform::interpreter() {
    return interpreter_.path();
}
void PosixPlatform::clearScreen() {
    terminal_.clearScreen(video_);
}
platform::RunResult PosixPlatform::runInterpreter(const std::string& line) {
    return interpreter_.run(line, video_);
}

void PosixPlatform::endProcess(uint16_t status) {
    // This must come first: exitProcess leaves through _Exit, which runs no destructors, so
    // nothing later would give the terminal back. Only the low byte of the status survives there:
    // 258 ends as 2.
    terminal_.close(video_);
    exitProcess(status);
}

} // namespace qv::posix
