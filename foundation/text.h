#pragma once
// Texts are byte strings in code page 437 (no zero bytes inside).

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// a-z to A-Z and the umlauts ä ö ü (84h 94h 81h) to Ä Ö Ü (8Eh 99h 9Ah).
std::string upperCase(std::string_view text);

// The byte comparison of the task list: over at most length(b) + 1 bytes
// (at most 255), the first difference taken modulo 256 as a signed byte.
// caseSensitive 0 compares the upper-cased texts.
int16_t compareTexts(std::string_view a, std::string_view b, uint16_t caseSensitive);

// Without the blanks and tabs at the start.
std::string_view trimLeadingBlanksAndTabs(std::string_view text);
// Without the blanks at the end: a trailing tab stays.
std::string_view trimTrailingBlanks(std::string_view text);

// Whether every byte lies from 1 to 127, where the signed byte comparison is
// the ordinary order.
bool plainText(std::string_view text);

// The last two decimal digits of the value, with a leading zero.
void appendTwoDigits(std::string& text, unsigned value);
// Three values of two digits each with the separator between them, as in
// the clock's 07:30:00 and the date's 22.12.26.
std::string twoDigitFields(unsigned first, unsigned second, unsigned third, char separator);

} // namespace qv
