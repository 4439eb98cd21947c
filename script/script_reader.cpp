#include "script/script_reader.h"
namespace qv {
void readScript(platform::Platform&, const Settings&, TextScreen&, ProgramExit&, TaskList&) {}
bool readLine(const std::string&, std::size_t&, std::string&) { return false; }
} // namespace qv
