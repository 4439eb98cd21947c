// The option parser on any command line: it ends the program only through
// the exit routine, and what it leaves in the settings keeps their limits.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/core.h"
#include "app/options.h"
#include "fake/fake_platform.h"
#include "foundation/time_text.h"
#include "foundation/utf8_text.h"
#include "fuzz/fuzz_check.h"

namespace {

// Limits count characters where a name is UTF-8, else bytes.
std::size_t length(const std::string& name) {
    return qv::isUtf8(name) ? qv::utf8Length(name) : name.size();
}

void parse(const std::string& commandLine, bool utf8Locale) {
    qv::fake::FakePlatform platform;
    platform.arguments = commandLine;
    platform.utf8 = utf8Locale;
    qv::Core core(platform);
    try {
        qv::parseOptions(platform, core.settings, core.exit);
    } catch (const qv::fake::ProcessEnded&) {
        return; // help, or a fatal stop: an orderly end
    }
    const qv::Settings& settings = core.settings;
    QV_FUZZ_CHECK(length(settings.scriptName) <= 12);
    QV_FUZZ_CHECK(length(settings.logPath) <= 128);
    // Shown in code page 437, one cell a character.
    QV_FUZZ_CHECK(settings.shownScriptName.size() <= 12);
    QV_FUZZ_CHECK(settings.shownLogPath.size() <= 128);
    if (!settings.logoffTime.empty()) {
        std::string time = settings.logoffTime;
        QV_FUZZ_CHECK(qv::normaliseTime(time) == 1 && time == settings.logoffTime);
    }
}

} // namespace

// In either locale: names read as UTF-8 or as code page 437.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string commandLine(reinterpret_cast<const char*>(data), size);
    parse(commandLine, false);
    parse(commandLine, true);
    return 0;
}
