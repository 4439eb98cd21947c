// The fake platform's services: recorded, scripted, or the real files.
#include "fake/fake_platform.h"

#include <algorithm>

#include "platform/posix/files.h"
#include "platform/posix/locale_text.h"
#include "platform/posix/journal_file.h"
#include "platform/posix/state_files.h"

namespace qv::fake {

namespace {
constexpr uint32_t kDayMs = 24u * 3600u * 1000u;

uint8_t daysInMonth(const platform::Date& date) {
    static constexpr uint8_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    // Months count from 1, hence the index less one. The century rule makes 2000 a leap year but
    // not 1900.
    return date.month == 2 && leap ? 29 : kDays[date.month - 1];
}

void nextDay(platform::Date& date) {
    if (++date.day > daysInMonth(date)) {
        date.day = 1;
        if (++date.month > 12) {
            date.month = 1;
            ++date.year;
        }
    }
}

void previousDay(platform::Date& date) {
    if (--date.day == 0) {
        if (--date.month == 0) {
            date.month = 12;
            --date.year;
        }
        // The month has already been stepped back, so this is the length of the new month: 1 March
        // 2028 becomes 29 February.
        date.day = daysInMonth(date);
    }
}
} // namespace

FakePlatform::FakePlatform() = default;

void FakePlatform::setTime(int hours, int minutes, int seconds, int milliseconds) {
    // Only the time of day is set; the date, the monotonic clock and the ticks already run stay as
    // they are.
    clockMs_ = static_cast<uint32_t>(((hours * 60 + minutes) * 60 + seconds) * 1000 + milliseconds);
}

void FakePlatform::advance(uint32_t milliseconds) {
    monotonicMs += milliseconds;
    stepClock(milliseconds);
}

void FakePlatform::stepClock(int64_t milliseconds) {
    // Signed 64-bit arithmetic lets a step back go below zero before the day is corrected. From
    // 23:59:59, a step of 2000 gives 86,401,000, which becomes 1000 on the next day. The loops
    // take one day at a time, so steps of several days move the date correctly too.
    int64_t ms = static_cast<int64_t>(clockMs_) + milliseconds;
    for (; ms >= kDayMs; ms -= kDayMs) {
        nextDay(today);
    }
    for (; ms < 0; ms += kDayMs) {
        previousDay(today);
    }
    clockMs_ = static_cast<uint32_t>(ms);
}

platform::ClockReading FakePlatform::readClock() {
    return {today, timeOfDay(), monotonicMs};
}

platform::ClockReading FakePlatform::clockAfter(int64_t milliseconds) {
    if (onClockAfter) {
        return onClockAfter(milliseconds);
    }
    // The reading is made by really moving the local clock and then putting time and date back, so
    // midnight is handled by the same code as stepClock. That leaves the monotonic clock alone, so
    // its share is added to the reading only. No tick routine runs on the way.
    const uint32_t savedMs = clockMs_;
    const platform::Date savedDay = today;
    stepClock(milliseconds);
    platform::ClockReading reading = readClock();
    reading.monotonicMs += milliseconds;
    clockMs_ = savedMs;
    today = savedDay;
    return reading;
}

void FakePlatform::runDueTicks() {
    const uint32_t now = tickCount();
    // Ticks are compared for difference, not order, so a clock set back also counts as due.
    // However many ticks have passed, the routine runs once. The starting value of lastTick_ lies
    // far above the ticks of a day, so the first call always finds one due.
    if (now == lastTick_) {
        return;
    }
    // Noted before the routine runs, so a routine that comes back here at the same tick returns at
    // once instead of recursing.
    lastTick_ = now;
    if (vector_) {
        auto routine = vector_; // the routine may change the vector
        routine();
    }
}

void FakePlatform::pressKey(uint16_t code) {
    // The high bit tells the two kinds apart: 8048h is queued as character 0 with scan code 48h,
    // 71h as the character "q" with scan code 0.
    if (code & 0x8000) {
        keys.push_back({0, static_cast<uint8_t>(code & 0xFF)});
    } else {
        keys.push_back({static_cast<uint8_t>(code), 0});
    }
}

std::string FakePlatform::rowText(int row, int column, int count) const {
    std::string text;
    for (int c = column; c < column + count && c < platform::kScreenColumns; ++c) {
        text += static_cast<char>(screen.charAt(row, c));
    }
    return text;
}

std::vector<uint8_t> FakePlatform::rowAttributes(int row) const {
    std::vector<uint8_t> attributes;
    for (int c = 0; c < platform::kScreenColumns; ++c) {
        attributes.push_back(screen.attrAt(row, c));
    }
    return attributes;
}

bool FakePlatform::pollKey(platform::KeyStroke& key) {
    if (keys.empty()) {
        return false;
    }
    key = keys.front();
    keys.pop_front();
    return true;
}

bool FakePlatform::pollMouse(platform::MouseReport& report) {
    // Mouse reports are held back while a key waits, so a test that queues both gets its keys
    // first.
    if (!keys.empty() || mouse.empty()) {
        return false;
    }
    report = mouse.front();
    mouse.pop_front();
    return true;
}

platform::KeyStroke FakePlatform::waitKey() {
    // Nothing here makes a key: it must be queued beforehand or pushed from onIdle or the tick
    // routine, or the loop goes on for ever.
    while (keys.empty()) {
        idle();
    }
    platform::KeyStroke key = keys.front();
    keys.pop_front();
    return key;
}

// The clock is in milliseconds, so the divisor is 65,536 times 1000, and the product needs 64
// bits. Noon, 43,200,000 ms, is tick 786,520. The count falls back to 0 at midnight.
uint32_t FakePlatform::tickCount() {
    // 1,193,180 / 65,536 ticks a second, from the time of day.
    return static_cast<uint32_t>(static_cast<uint64_t>(clockMs_) * 1193180u / 65536000u);
}

void FakePlatform::waitMilliseconds(uint32_t milliseconds) {
    waits.push_back(milliseconds);
    // The wait takes no real time. The clock jumps over all of it first, so a long wait runs the
    // tick routine once at its end.
    advance(milliseconds);
    runDueTicks();
}

void FakePlatform::idle() {
    ++idles;
    if (onIdle) {
        // The hook replaces the advance, so it has to move time itself where the test needs that.
        // The 55 ms otherwise used are just over one tick of about 54.9 ms, so each default idle
        // brings a tick due.
        onIdle(*this);
    } else {
        advance(55);
    }
    runDueTicks();
}

platform::TimeOfDay FakePlatform::timeOfDay() {
    const uint32_t seconds = clockMs_ / 1000;
    return {static_cast<uint8_t>(seconds / 3600), static_cast<uint8_t>(seconds / 60 % 60),
            static_cast<uint8_t>(seconds % 60), static_cast<uint8_t>(clockMs_ % 1000 / 10)};
}

void FakePlatform::tone(uint16_t hertz, uint16_t milliseconds) {
    tones.push_back({hertz, milliseconds});
}

bool FakePlatform::mouseReset(uint16_t& buttons) {
    if (!mousePresent) {
        return false;
    }
    buttons = mouseButtons;
    mouseShown = false;
    return true;
}

void FakePlatform::mousePosition(uint16_t& x, uint16_t& y) {
    x = mouseX;
    y = mouseY;
}

std::string FakePlatform::environment(const std::string& name) {
    auto it = env.find(name);
    // A variable that is not set and one set to nothing look the same to the caller.
    return it == env.end() ? std::string() : it->second;
}

bool FakePlatform::findFile(const std::string& dosPath) {
    return posix::findFile(dosPath);
}

bool FakePlatform::fileIdentity(const std::string& dosPath, platform::FileIdentity& identity) {
    ++identityLooks;
    identityPaths.push_back(dosPath);
    return posix::fileIdentity(dosPath, identity);
}

bool FakePlatform::watchFile(const std::string& dosPath) {
    watchedPaths.push_back(dosPath);
    // With watchFiles off, the watch is not even tried; watchedFileTouched then answers true each
    // time, as it does while no watch stands.
    return watchFiles && fileWatch_.watch(dosPath);
}

bool FakePlatform::watchedFileTouched() {
    if (!watchFiles) {
        return true;
    }
    return fileWatch_.touched();
}

namespace {

// The real file, in blocks no larger than the test allows, noting how far
// it was read.
class LimitedReader final : public platform::FileReader {
  public:
    LimitedReader(std::unique_ptr<platform::FileReader> file, FakePlatform& platform)
        : file_(std::move(file)), platform_(platform) {}
    int64_t readAt(uint64_t offset, char* buffer, std::size_t size) override {
        // A shortened read returns fewer bytes than asked before the end of the file, so callers
        // must go on from the count they get.
        if (platform_.readBlockLimit != 0 && size > platform_.readBlockLimit) {
            size = platform_.readBlockLimit;
        }
        const int64_t count = file_->readAt(offset, buffer, size);
        if (count > 0) {
            // Only bytes really read count, and reading an earlier part again never lowers the
            // mark. It is kept across files until a test resets it.
            platform_.furthestRead =
                std::max(platform_.furthestRead, offset + static_cast<uint64_t>(count));
        }
        return count;
    }

  private:
    std::unique_ptr<platform::FileReader> file_;
    FakePlatform& platform_;
};

} // namespace

std::unique_ptr<platform::FileReader> FakePlatform::openFile(const std::string& dosPath) {
    std::unique_ptr<platform::FileReader> file = posix::openFile(dosPath);
    if (file == nullptr) {
        return nullptr;
    }
    // The reader refers back to this platform for the limit and the mark, so it must not outlive
    // it.
    return std::make_unique<LimitedReader>(std::move(file), *this);
}

std::string FakePlatform::resolvePath(const std::string& dosPath) {
    ++pathResolutions;
    return posix::mapDosPath(dosPath);
}

std::string FakePlatform::localeText(const std::string& utf8Text) {
    return utf8 ? utf8Text : posix::textInCharset(utf8Text, charset.c_str());
}

bool FakePlatform::appendToFile(const std::string& dosPath, const std::string& bytes) {
    return posix::appendToFile(dosPath, bytes);
}

bool FakePlatform::writeWholeFile(const std::string& name, const std::string& bytes) {
    return posix::writeWholeFile(name, bytes);
}

std::string FakePlatform::stateFile(const std::string& dosPath, const std::string& suffix,
                                    std::string& reason) {
    // Variables are looked up in env, not in the environment of the test process, so a test
    // decides the folder by itself.
    return posix::stateFile(dosPath, suffix, [this](const std::string& name) { return environment(name); },
                            reason);
}

platform::ScriptLock FakePlatform::lockScript(const std::string& dosPath) {
    return scriptLock_.take(dosPath, [this](const std::string& name) { return environment(name); });
}

bool FakePlatform::appendToJournal(const std::string& path, const std::string& bytes,
                                   uint64_t& size, std::string& reason) {
    // The failure comes before the file is touched: nothing is written and size keeps its value.
    if (!journalError.empty()) {
        reason = journalError;
        return false;
    }
    return posix::appendToJournal(path, bytes, size, reason);
}

bool FakePlatform::renameFile(const std::string& from, const std::string& to) {
    return posix::renameFile(from, to);
}

bool FakePlatform::changeDirectory(const std::string& path) {
    directoryChanges.push_back(path);
    if (missingDirectories.count(path) != 0) {
        return false;
    }
    // Only this string changes. The process stays in its own directory, and relative file names
    // still start there.
    workingDirectory = path;
    return true;
}

std::string FakePlatform::interpreter() {
    const std::string comspec = environment("COMSPEC");
    return comspec.empty() ? shell : comspec;
}

platform::RunResult FakePlatform::runInterpreter(const std::string& line) {
    commands.push_back(line);
    // The variables hold for one command only. The clear is needed because a moved-from vector has
    // no promised content.
    commandEnvironments.push_back(std::move(nextEnvironment_));
    nextEnvironment_.clear();
    if (onCommand) {
        // Called before a result is taken, so the hook can still queue the result of this very
        // command.
        onCommand(*this, line);
    }
    platform::RunResult result{true, 0, 0, 0};
    if (!results.empty()) {
        result = results.front();
        results.pop_front();
    }
    // A command that did not start had no chance to write over the screen, so its content stays.
    if (result.started) {
        screen.blank(); // a command leaves nothing of ours in video memory
    }
    return result;
}

void FakePlatform::endProcess(uint16_t status) {
    // The exception unwinds to the test, which can then read the status and all that the platform
    // recorded.
    throw ProcessEnded{status};
}

} // namespace qv::fake
