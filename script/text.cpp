/*
 * Hands text back unchanged and reports any two texts as equal.
 */
#include "script/text.h"
namespace qv {
std::string upperCase(const std::string& text) { return text; }
int16_t compareTexts(const std::string&, const std::string&, uint16_t) { return 0; }
} // namespace qv
