#pragma once
// The services of the PC and its operating system that the scheduler relies
// on, in the words the core speaks. platform/posix implements them for a
// Linux terminal; tests/fake implements them for unit tests.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/video.h"

namespace qv::platform {

// One keystroke as the console input delivers it: a character byte, or 0 and
// the scan code for a key that yields no character.
struct KeyStroke {
    uint8_t character = 0;
    uint8_t scan = 0;
};

// What the terminal reports of the mouse: a press of its left button or a
// notch of its wheel, at a cell of the 80 x 25 screen (row and column may lie
// outside it), with the time it came on a millisecond clock that only rises.
struct MouseReport {
    enum class Kind : uint8_t { Press, WheelUp, WheelDown };
    Kind kind = Kind::Press;
    int16_t row = 0;
    int16_t column = 0;
    uint32_t milliseconds = 0;
};

struct TimeOfDay {
    uint8_t hours = 0;
    uint8_t minutes = 0;
    uint8_t seconds = 0;
    uint8_t hundredths = 0;
};

struct Date {
    uint16_t year = 1980;
    uint8_t month = 1;
    uint8_t day = 1;
};

// The local date and time of day read at one moment, with the monotonic
// clock beside them: a count of milliseconds that only real time moves, so
// that a step of the system clock or a daylight-saving change shows as a
// difference between the two.
struct ClockReading {
    Date date;
    TimeOfDay time;
    int64_t monotonicMs = 0;
};

// How a command run through the interpreter ended.
struct RunResult {
    bool started = false; // false: the interpreter could not be started
    int errorCode = 0;    // the system's error code when not started
    uint8_t type = 0;     // 0 normal end, 1 ended by an interrupt key, 2 ended otherwise
    uint8_t code = 0;     // exit code, or the number of the signal that ended it
};

// Whether this process may run the scheduler on a script: it holds the
// script's lock, another process does (holder: its number, 0 when it could
// not be read), or no lock can be had here (reason says why).
struct ScriptLock {
    enum class State : uint8_t { Taken, Held, Unavailable };
    State state = State::Unavailable;
    uint32_t holder = 0;
    std::string reason;
};

// What tells one state of a file from another: its contents changed (time
// or size) or another file stands in its place (device and inode).
struct FileIdentity {
    bool exists = false;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    uint64_t size = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// An ordinary file open for reading in blocks, from any byte on.
class FileReader {
  public:
    virtual ~FileReader() = default;
    // Up to size bytes from the offset on: the count read, 0 at the end of
    // the file, -1 when it cannot be read.
    virtual int64_t readAt(uint64_t offset, char* buffer, std::size_t size) = 0;
};

// The timer tick routine: called once whenever one or more ticks came due.
using TickRoutine = std::function<void()>;

class Platform {
  public:
    virtual ~Platform() = default;

    // --- Text screen (video memory, cursor, window scroll, bell) -----------
    virtual Video& video() = 0;
    // Equipment flags: the initial video mode is the 80 x 25 monochrome one.
    virtual bool monochromeAdapter() = 0;
    // Current video mode (3 for 80 x 25 colour text, 7 for monochrome).
    virtual uint8_t videoMode() = 0;
    // Teletype output of BEL.
    virtual void bell() = 0;

    // --- Consoles and the terminal -----------------------------------------
    // Whether standard input and output are a terminal the screen can use.
    virtual bool hasTerminal() = 0;
    // Why not, when hasTerminal is false: a line for standard error.
    virtual std::string noTerminalMessage() = 0;
    // The scheduler takes the terminal: from here on video memory is what the
    // operator sees, presented at the wait points.
    virtual void openScreen() = 0;
    // Whether openScreen has taken the terminal (and it was not given back).
    virtual bool screenOpen() = 0;
    // Gives the terminal back as it was found; what the screen showed stays
    // readable. Harmless when the screen was never opened.
    virtual void closeScreen() = 0;
    // The operating system's string output before the screen exists and for
    // the run-time error report: bytes to standard error.
    virtual void writeErrorStream(const std::string& bytes) = 0;
    // Standard output, for the help text: bytes to standard output.
    virtual void writeOutputStream(const std::string& bytes) = 0;

    // --- Keyboard (console input without echo) -----------------------------
    // Takes a waiting key; false at once when none waits (DOS 06h).
    virtual bool pollKey(KeyStroke& key) = 0;
    // Waits for the next key (DOS 08h). A wait point.
    virtual KeyStroke waitKey() = 0;

    // --- Mouse reports of the terminal (no driver: see below) ------------
    // Whether the terminal reports the mouse while the screen is shown; it
    // never does while a command runs or after an end.
    virtual void reportMouse(bool on) = 0;
    // Takes the next mouse report; false at once when none waits. Keys that
    // came before it are taken first: pollKey gives none while it waits.
    virtual bool pollMouse(MouseReport& report) = 0;

    // --- Timer tick, clock and waits ---------------------------------------
    // The timer tick vector: the routine called for the ticks that came due,
    // at the wait points only. Empty when none is set.
    virtual TickRoutine tickVector() = 0;
    virtual void setTickVector(TickRoutine routine) = 0;
    // Ticks since midnight, 1,193,180 / 65,536 a second.
    virtual uint32_t tickCount() = 0;
    // Waits the given milliseconds. A wait point.
    virtual void waitMilliseconds(uint32_t milliseconds) = 0;
    // Waits for the next key or the next change of the clock's second,
    // whichever comes first (the ticks due meanwhile run then, once);
    // presents the screen first. A wait point.
    virtual void idle() = 0;
    // A command is likely to start when the clock reaches that minute of the
    // day (0 to 1,439; -1: none is). The wait before it may hand the terminal
    // over in its last milliseconds, so that the command starts at once;
    // anything else that comes first (a key, a presentation) takes the
    // screen back, and no key is lost.
    virtual void expectCommandAt(int32_t minuteOfDay) = 0;
    virtual TimeOfDay timeOfDay() = 0;
    virtual Date date() = 0;
    virtual ClockReading readClock() = 0;
    // The reading the clock will give that many milliseconds of real time
    // from now, the system clock left as it is: the local time of that
    // instant by the zone's rules, the monotonic clock moved on alike.
    virtual ClockReading clockAfter(int64_t milliseconds) = 0;
    // The local time zone's name in the zone database (Europe/Berlin): TZ's
    // where it names one, else /etc/localtime's; empty where neither does.
    virtual std::string timeZoneName() = 0;

    // --- Speaker -----------------------------------------------------------
    // A tone; blocks for its duration.
    virtual void tone(uint16_t hertz, uint16_t milliseconds) = 0;

    // --- Mouse driver ------------------------------------------------------
    // Reset and detect; false when no driver is present.
    virtual bool mouseReset(uint16_t& buttons) = 0;
    virtual void mouseShow() = 0;
    virtual void mouseHide() = 0;
    virtual void mousePosition(uint16_t& x, uint16_t& y) = 0;

    // --- Command line and environment --------------------------------------
    // The text after the program name: the arguments joined by single blanks.
    virtual std::string commandLine() = 0;
    // The value of an environment variable; empty when it is not set.
    virtual std::string environment(const std::string& name) = 0;
    // Whether the locale's text is UTF-8: the names on the command line, and
    // what the output streams should carry.
    virtual bool utf8Locale() = 0;
    // UTF-8 text in the locale's character set, for the output streams; a
    // character the set lacks becomes "?". Unchanged in a UTF-8 locale.
    virtual std::string localeText(const std::string& utf8Text) = 0;

    // --- Files (paths in DOS form are mapped to the file system) -----------
    // Find first, ordinary files only: whether a file of that name exists.
    virtual bool findFile(const std::string& dosPath) = 0;
    // The identity of an ordinary file, without opening it; false, with
    // exists false, when there is none of that name.
    virtual bool fileIdentity(const std::string& dosPath, FileIdentity& identity) = 0;
    // Asks to be told of every change that may concern the file of that
    // name from now on: its contents or times, or its name coming to stand
    // for another file or for none. False when the system cannot tell them
    // all (a network file system): then only looking at the file tells.
    virtual bool watchFile(const std::string& dosPath) = 0;
    // Whether the watched file may have changed since the last call or
    // since the watch began; true while no watch stands. Costs nothing
    // while nothing happens.
    virtual bool watchedFileTouched() = 0;
    // Opens an ordinary file for reading; null when it cannot be opened.
    virtual std::unique_ptr<FileReader> openFile(const std::string& dosPath) = 0;
    // The file system's own name for the path, its parts matched as the file
    // operations match them; those take it back unchanged, with no search of
    // a directory as long as it names what it named.
    virtual std::string resolvePath(const std::string& dosPath) = 0;
    // Appends the bytes in one write, creating the file when it is missing
    // and flushing it to disk before it is closed; false on any failure.
    virtual bool appendToFile(const std::string& dosPath, const std::string& bytes) = 0;
    // Makes a file of that name in the current directory hold the bytes
    // (replacing one there, never through a link), for files other programs
    // read; false on any failure.
    virtual bool writeWholeFile(const std::string& name, const std::string& bytes) = 0;

    // --- Who may change a file ---------------------------------------------
    // Whether the program runs with the administrator's rights (root).
    virtual bool runsAsAdministrator() = 0;
    // Whether a user other than the administrator can change the ordinary
    // file of that name or put another in its place: the file or its folder
    // belongs to another user or can be written by its group or by others.
    // False when there is no such file.
    virtual bool writableByOthers(const std::string& dosPath) = 0;
    // The same for a log book, which need not be there yet: then whether
    // another user can write its folder. Never for a device (NUL).
    virtual bool logBookWritableByOthers(const std::string& dosPath) = 0;

    // --- What outlives the process ----------------------------------------
    // The path of the file kept for the script of that name in the folder
    // for what outlives the process ($STATE_DIRECTORY, else
    // $XDG_STATE_HOME/qvtakt, else ~/.local/state/qvtakt; made when
    // missing): the script's real path with every "/" written "%", then the
    // suffix (".runs"). Empty when there is no such folder; reason says why.
    virtual std::string stateFile(const std::string& dosPath, const std::string& suffix,
                                  std::string& reason) = 0;

    // Takes the lock of the script of that name (its real path, as for
    // stateFile, ".lock") for the rest of the process; the system drops it
    // when the process ends, however it ends. Commands do not inherit it.
    virtual ScriptLock lockScript(const std::string& dosPath) = 0;
    // --- The run journal ---------------------------------------------------
    // Appends the bytes in one write to the file at that path as the system
    // names it (no DOS form), created with mode 0600 when missing; whole or
    // not at all. False on any failure, with the system's reason; size is the
    // file's size after the write.
    virtual bool appendToJournal(const std::string& path, const std::string& bytes, uint64_t& size,
                                 std::string& reason) = 0;
    // Renames the file at that path over another (the journal's old file).
    virtual bool renameFile(const std::string& from, const std::string& to) = 0;
    // How far local time stood ahead of UTC at that local date and time, in
    // seconds (for a time local time shows twice, either of its offsets).
    virtual int32_t utcOffsetSeconds(const Date& date, const TimeOfDay& time) = 0;
    // Names and values put into the environment of the next command only,
    // then forgotten; the scheduler's own environment stays as it is.
    virtual void
    setNextCommandEnvironment(std::vector<std::pair<std::string, std::string>> variables) = 0;

    // --- Working directory -------------------------------------------------
    // The absolute path of the current directory.
    virtual std::string currentDirectory() = 0;
    virtual bool changeDirectory(const std::string& path) = 0;

    // --- Command interpreter -----------------------------------------------
    // The interpreter: COMSPEC when set and not empty, else the system shell.
    virtual std::string interpreter() = 0;
    // The interpreter's switch that makes it run one line and end ("-c").
    virtual std::string interpreterSwitch() = 0;
    // Clears the screen the operator sees, without a process: at the start,
    // before each command and at the end. Video memory is blank afterwards.
    virtual void clearScreen() = 0;
    // Runs the interpreter with the switch and the line as its argument and
    // waits for it. The command owns the terminal meanwhile; afterwards video
    // memory is blank and the next presentation repaints everything.
    virtual RunResult runInterpreter(const std::string& line) = 0;
    // The longest a command of runInterpreter may run from now on, in
    // seconds; 0: no limit. Past it the command's processes are ended (a
    // polite signal, then a kill) and the run ends by the signal last sent.
    virtual void setCommandLimit(uint32_t seconds) = 0;

    // --- Program end -------------------------------------------------------
    // Ends the process; the terminal is given back first if it was taken.
    [[noreturn]] virtual void endProcess(uint16_t status) = 0;
};

} // namespace qv::platform
