#include "app/options.h"
namespace qv {
void parseOptions(platform::Platform&, Settings&, ProgramExit&) {}
} // namespace qv
