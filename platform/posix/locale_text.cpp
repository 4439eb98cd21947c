// Text for the output streams in the locale's character set, by iconv, one
// character at a time where the set lacks one.
#include "platform/posix/locale_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <iconv.h>
#include <langinfo.h>

#include "platform/posix/code_page.h"

namespace qv::posix {

namespace {

// The bytes of the UTF-8 character that begins with this byte; 1 for a byte
// that begins none.
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    if (lead >= 0xE0) {
        return lead <= 0xEF ? 3 : 1;
    }
    return lead >= 0xC2 ? 2 : 1;
}

} // namespace

std::string textInCharset(const std::string& utf8Text, const char* charset) {
    if (charset == nullptr || std::strcmp(charset, "UTF-8") == 0) {
        return utf8Text;
    }
    const iconv_t converter = ::iconv_open(charset, "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return utf8Text;
    }
    std::string out;
    out.reserve(utf8Text.size());
    char* in = const_cast<char*>(utf8Text.data()); // iconv's type; it does not write there
    std::size_t inLeft = utf8Text.size();
    char block[4096];
    while (inLeft > 0) {
        char* to = block;
        std::size_t room = sizeof block;
        const std::size_t done = ::iconv(converter, &in, &inLeft, &to, &room);
        out.append(block, static_cast<std::size_t>(to - block));
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) {
            continue;
        }
        // EILSEQ (the set lacks it, or no UTF-8) or EINVAL (cut short at
        // the end): one "?" for the character, and on after it.
        // Its lead byte and what follows of it; a byte after a broken
        // sequence starts afresh.
        out += '?';
        const std::size_t length =
            std::min(sequenceLength(static_cast<unsigned char>(*in)), inLeft);
        std::size_t skip = 1;
        while (skip < length && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) {
            ++skip;
        }
        in += skip;
        inLeft -= skip;
    }
    ::iconv_close(converter);
    return out;
}

std::string localeText(const std::string& utf8Text) {
    utf8Locale(); // the locale's character type taken first
    return textInCharset(utf8Text, ::nl_langinfo(CODESET));
}

} // namespace qv::posix
