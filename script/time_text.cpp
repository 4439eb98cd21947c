#include "script/time_text.h"
namespace qv {
int normaliseTime(std::string&) { return 0; }
} // namespace qv
