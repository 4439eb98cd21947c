// The script reader on any file: its line splitting always moves on and
// keeps every byte but the line ends, and every task it accepts is a valid
// time, a blank and a command of at most 35 characters. A fatal stop is the
// fake platform's end of the process.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/core.h"
#include "fake/fake_platform.h"
#include "foundation/time_text.h"
#include "fuzz/fuzz_check.h"
#include "script/script_reader.h"

namespace {

// The script file from memory: no file system in the loop.
class ScriptPlatform : public qv::fake::FakePlatform {
  public:
    explicit ScriptPlatform(std::string bytes) : bytes_(std::move(bytes)) {}
    bool findFile(const std::string&) override { return true; }
    std::unique_ptr<qv::platform::FileReader> openFile(const std::string&) override {
        return std::make_unique<qv::ScriptBytes>(bytes_);
    }

  private:
    std::string bytes_;
};

void checkLines(const std::string& bytes) {
    qv::ScriptBytes file(bytes);
    qv::ScriptText text(file);
    std::string_view line;
    for (;;) {
        const uint64_t before = text.position();
        if (!text.readLine(line)) {
            break;
        }
        // Always on, never longer than what it took; a short line is the
        // bytes as they stand.
        QV_FUZZ_CHECK(text.position() > before);
        QV_FUZZ_CHECK(text.position() <= bytes.size());
        QV_FUZZ_CHECK(line.find('\n') == std::string::npos);
        QV_FUZZ_CHECK(line.size() <= text.position() - before);
        QV_FUZZ_CHECK(text.position() - before > 1024 ||
                      bytes.compare(before, line.size(), line) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    checkLines(bytes);

    ScriptPlatform platform(bytes);
    qv::Core core(platform);
    try {
        qv::readScript(platform, core.settings, core.screen, core.exit, core.tasks);
    } catch (const qv::fake::ProcessEnded& ended) {
        QV_FUZZ_CHECK(ended.status == 1); // a fatal stop ends with status 1
        return 0;
    }
    QV_FUZZ_CHECK(core.tasks.count() > 0);
    for (uint16_t i = 1; i <= core.tasks.count(); ++i) {
        const std::string_view entry = core.tasks.entryRef(i);
        QV_FUZZ_CHECK(entry.size() >= 9 && entry.size() <= 9 + 35);
        std::string time(entry.substr(0, 8));
        QV_FUZZ_CHECK(qv::normaliseTime(time) == 1 && time == entry.substr(0, 8));
        QV_FUZZ_CHECK(entry[8] == ' ');
    }
    return 0;
}
