/*
 * Checks the recognition of UTF-8, the conversion between UTF-8 and code page 437, and the
 * counting and cutting of text by characters. The texts are mostly written as hex escapes, so the
 * expected bytes do not depend on how the source is encoded. isUtf8, which sees a text whole, and
 * Utf8Check, which gets it in pieces, are held to the same answers.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/utf8_text.h"

namespace {

using namespace std::string_literals;

struct FormCase {
    const char* what;
    // A std::string and not a char pointer, so that a text can hold a 0 byte: the s suffix in the
    // controls case keeps the final \0.
    std::string bytes;
    bool utf8;
};

TEST(IsUtf8, TellsWellFormedTextFromEveryKindOfFault) {
    // The overlong forms all spell 2Fh, the slash, in more bytes than it needs. ED A0 80 would be
    // D800h, the first surrogate, and F4 90 80 80 would be 110000h, one past the last code point.
    const FormCase cases[] = {
        {"empty", "", true},
        {"ASCII and its controls", "echo a\tb\r\n\x1A\x7F\0"s, true},
        {"two, three and four bytes", "\xC3\xA4 \xE2\x95\x94 \xF0\x9F\x98\x80", true},
        {"the last code point", "\xF4\x8F\xBF\xBF", true},
        {"code page 437 umlaut", "K\x94ln", false},
        {"lone continuation byte", "\xA4", false},
        {"cut short at the end", "K\xC3", false},
        {"cut short before ASCII", "\xE2\x95x", false},
        {"overlong two bytes", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead byte F5h", "\xF5\x80\x80\x80", false},
    };
    for (const FormCase& c : cases) {
        EXPECT_EQ(qv::isUtf8(c.bytes), c.utf8) << c.what;
        // In pieces, cut at every byte or into three: the same answer.
        const std::string text = "a" + c.bytes + "b" + c.bytes;
        // Two cuts give three pieces, some of them empty, so the check must carry a half-read
        // sequence from one add to the next. With the bytes in the text twice, a sequence cut
        // short meets an ASCII letter in the middle, and a fault in the first copy must be
        // remembered to the end.
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            for (std::size_t second = cut; second <= text.size(); ++second) {
                qv::Utf8Check check;
                check.add(std::string_view(text).substr(0, cut));
                check.add(std::string_view(text).substr(cut, second - cut));
                check.add(std::string_view(text).substr(second));
                EXPECT_EQ(check.wellFormed(), c.utf8)
                    << c.what << " cut at " << cut << ", " << second;
            }
        }
    }
    // 7Fh is the last ASCII code and 80h the first beyond it.
    EXPECT_FALSE(qv::beyondAscii("echo \x7F"));
    EXPECT_TRUE(qv::beyondAscii("echo \x80"));
}

TEST(Utf8Length, CountsCharactersNotBytes) {
    EXPECT_EQ(qv::utf8Length(""), 0u);
    // The literal is split because a hex escape takes in every hex digit that follows: \x9Fe would
    // be read as a single escape. The text has 7 bytes but 5 characters.
    EXPECT_EQ(qv::utf8Length("Gr\xC3\xBC\xC3\x9F"
                             "e"),
              5u);
    EXPECT_EQ(qv::utf8Length("\xE2\x95\x94\xF0\x9F\x98\x80"), 2u);
}

TEST(Utf8ToCp437, GivesEachCharacterItsCodeOrAQuestionMark) {
    struct Case {
        const char* what;
        std::string utf8;
        std::string cp437;
    };
    // A character without a code gives one question mark, however many bytes it has: three for the
    // euro sign, four for the emoji. Among the glyphs in the last case, the note would be 0Dh, a
    // carriage return.
    const Case cases[] = {
        {"ASCII stays", "echo a\tb;\x7F", "echo a\tb;\x7F"},
        {"umlauts and sharp s",
         "Gr\xC3\xBC\xC3\x9F"
         "e aus K\xC3\xB6ln \xC3\x84\xC3\x96\xC3\x9C",
         "Gr\x81\xE1"
         "e aus K\x94ln \x8E\x99\x9A"},
        {"accents and no-break space", "\xC3\xA9\xC3\xA0\xC2\xA0", "\x82\x85\xFF"},
        {"box characters", "\xE2\x95\x94\xE2\x95\x90\xE2\x94\x80", "\xC9\xCD\xC4"},
        {"characters the code page lacks", "5 \xE2\x82\xAC \xF0\x9F\x98\x80 \xC5\x82", "5 ? ? ?"},
        // The glyphs of the control codes would act as controls.
        {"glyphs of control codes", "\xE2\x98\xBA\xE2\x99\xAA\xE2\x80\xA2\xE2\x8C\x82", "????"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qv::utf8ToCp437(c.utf8), c.cp437) << c.what;
    }
}

TEST(Cp437ToUtf8, IsTheWayBackForEveryCodeFrom80h) {
    // ASCII and the control codes stay text: a tab is a tab, not the glyph.
    EXPECT_EQ(qv::cp437ToUtf8("echo a\tb\x7F"), "echo a\tb\x7F");
    EXPECT_EQ(qv::cp437ToUtf8("K\x84se \xC9\xCD\xFE"),
              "K\xC3\xA4se \xE2\x95\x94\xE2\x95\x90\xE2\x96\xA0");
    // Coming back unchanged also proves that no two codes from 80h share a character. The counter
    // is an int because a byte would wrap from FFh to 0 and the loop would not end.
    for (int code = 0x80; code <= 0xFF; ++code) {
        const std::string one(1, static_cast<char>(code));
        EXPECT_EQ(qv::utf8ToCp437(qv::cp437ToUtf8(one)), one) << code;
    }
}

TEST(Utf8Prefix, CutsAfterWholeCharacters) {
    // 7 characters in 10 bytes. The count given to utf8Prefix is in characters: 2 keeps three
    // bytes, 6 stops before the three-byte euro sign, and 12, more than there are, gives the whole
    // text.
    const std::string name = "n\xC3\xA4"
                             "chte\xE2\x82\xAC"; // nächte€
    EXPECT_EQ(qv::utf8Prefix(name, 0), "");
    EXPECT_EQ(qv::utf8Prefix(name, 2), "n\xC3\xA4");
    EXPECT_EQ(qv::utf8Prefix(name, 6), "n\xC3\xA4"
                                       "chte");
    EXPECT_EQ(qv::utf8Prefix(name, 7), name);
    EXPECT_EQ(qv::utf8Prefix(name, 12), name);
}

} // namespace
