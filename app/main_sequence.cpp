#include "app/main_sequence.h"
#include "app/core.h"
namespace qv {
void runMainSequence(platform::Platform& platform) {
    static Core core(platform);
    core.exit.endProgram(0);
}
} // namespace qv
