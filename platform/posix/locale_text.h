#pragma once
// Text for the output streams in the locale's character set: what a report
// built in UTF-8 becomes on a terminal or in a file of another encoding.

#include <string>

namespace qv::posix {

// The UTF-8 text in the character set of that name (as iconv names them);
// a character the set lacks, or a byte that is no UTF-8, becomes "?".
// Unchanged when the set is UTF-8 or unknown to the system.
std::string textInCharset(const std::string& utf8Text, const char* charset);

// The same in the locale's own character set (nl_langinfo(CODESET)).
std::string localeText(const std::string& utf8Text);

} // namespace qv::posix
