// The option parser on any command line: it ends the program only through
// the exit routine, and what it leaves in the settings keeps their limits.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/core.h"
#include "app/options.h"
#include "fake/fake_platform.h"
#include "foundation/time_text.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    qv::fake::FakePlatform platform;
    platform.arguments.assign(reinterpret_cast<const char*>(data), size);
    qv::Core core(platform);
    try {
        qv::parseOptions(platform, core.settings, core.exit);
    } catch (const qv::fake::ProcessEnded&) {
        return 0; // help, or a fatal stop: an orderly end
    }
    const qv::Settings& settings = core.settings;
    QV_FUZZ_CHECK(settings.scriptName.size() <= 12);
    QV_FUZZ_CHECK(settings.logPath.size() <= 128);
    if (!settings.logoffTime.empty()) {
        std::string time = settings.logoffTime;
        QV_FUZZ_CHECK(qv::normaliseTime(time) == 1 && time == settings.logoffTime);
    }
    return 0;
}
