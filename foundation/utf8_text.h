#pragma once
// UTF-8 text, as Linux editors write it, turned into code page 437.

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// Whether the bytes are well-formed UTF-8: no overlong form, no surrogate,
// nothing beyond U+10FFFF, no sequence cut short.
bool isUtf8(std::string_view bytes);

// isUtf8 over text that comes in pieces: a character may be cut between
// two of them.
class Utf8Check {
  public:
    void add(std::string_view bytes);
    // Whether all the pieces together are well-formed UTF-8.
    bool wellFormed() const { return good_ && open_.empty(); }
    // Whether a fault was found already: more pieces cannot mend it.
    bool broken() const { return !good_; }

  private:
    bool good_ = true;
    std::string open_; // a character begun at the end of the last piece
};

// Whether the bytes hold a byte of 80h or more (in UTF-8: a character
// beyond ASCII).
bool beyondAscii(std::string_view bytes);

// The number of characters of well-formed UTF-8.
std::size_t utf8Length(std::string_view text);

// Well-formed UTF-8 in code page 437, one byte for each character: ASCII as
// it is, every other character as its code, and "?" where the code page has
// none. The PC's glyphs of the control codes (01h-1Fh, 7Fh) are no text:
// ☺ or ♪ would ring or break the line where the console writes them.
std::string utf8ToCp437(std::string_view text);

// Code page 437 in UTF-8: ASCII as it is, every code from 80h on as its
// character.
std::string cp437ToUtf8(std::string_view text);

// The first count characters of well-formed UTF-8 (all of it when shorter).
std::string utf8Prefix(std::string_view text, std::size_t count);

} // namespace qv
