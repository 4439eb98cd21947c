/*
 * Checks textInCharset(), which converts UTF-8 text to a named character set. A character the set
 * lacks becomes one question mark whatever its length in bytes, and so does a broken or cut-off
 * piece; for an unknown set the text stays as it is.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/locale_text.h"

namespace {

using qv::posix::textInCharset;

TEST(LocaleText, EachCharacterInTheSetOrAQuestionMark) {
    struct Case {
        const char* name;
        std::string text;
        const char* charset;
        std::string out;
    };
    const Case cases[] = {
        {"Latin-1 letters", "gr\xC3\xBC\xC3\x9F \xE2\x95\x94", "ISO-8859-1", "gr\xFC\xDF ?"},
        {"euro in Latin-9", "5 \xE2\x82\xAC", "ISO-8859-15", "5 \xA4"},
        {"ASCII only", "\xC3\xA4h", "ANSI_X3.4-1968", "?h"},
        {"bytes that are no UTF-8", "a\xFF\xC3 b", "ISO-8859-1", "a?? b"},
        {"cut short at the end", "ab\xE2\x82", "ISO-8859-1", "ab?"},
        {"UTF-8 stays", "\xC3\xA4", "UTF-8", "\xC3\xA4"},
        {"a set the system lacks", "\xC3\xA4", "NO-SUCH-SET", "\xC3\xA4"},
        {"nothing", "", "ISO-8859-1", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textInCharset(c.text, c.charset), c.out) << c.name;
    }
}

TEST(LocaleText, ReportsLongerThanOneBlockWhole) {
    std::string text;
    std::string out;
    for (int i = 0; i < 5000; ++i) {
        // Six bytes go in and three come out each round, 30000 and 15000 in all.
        text += "\xC3\xA4\xE2\x95\x90\n";
        out += "\xE4?\n";
    }
    EXPECT_EQ(textInCharset(text, "ISO-8859-1"), out);
}

} // namespace
