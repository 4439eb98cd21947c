#include <gtest/gtest.h>

#include "foundation/text.h"

namespace {

using qv::compareTexts;
using qv::upperCase;

TEST(UpperCase, LettersAndTheThreeUmlautsOnly) {
    EXPECT_EQ(upperCase("abc xyz ABC 09 {}`@"), "ABC XYZ ABC 09 {}`@");
    // ä ö ü to Ä Ö Ü in code page 437; ß (E1h), é (82h) and the capitals stay.
    EXPECT_EQ(upperCase("\x84\x94\x81"), "\x8E\x99\x9A");
    EXPECT_EQ(upperCase("\xE1\x82\x8E\x99\x9A\xFF"), "\xE1\x82\x8E\x99\x9A\xFF");
    EXPECT_EQ(upperCase(""), "");
}

struct CompareCase {
    const char* a;
    const char* b;
    uint16_t caseSensitive;
    int sign; // -1 a before b, 0 equal, 1 a after b
};

class CompareTexts : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTexts, GivesTheSignedByteOrder) {
    const CompareCase& c = GetParam();
    const int16_t result = compareTexts(c.a, c.b, c.caseSensitive);
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Table, CompareTexts,
    ::testing::Values(CompareCase{"12:00:00 A", "12:00:00 A", 1, 0},
                      CompareCase{"07:30:00 A", "08:00:00 A", 1, -1},
                      CompareCase{"12:00:00 Zeta", "12:00:00 alpha", 1, -1},
                      CompareCase{"12:00:00 Zeta", "12:00:00 alpha", 0, 1},
                      CompareCase{"abc", "ABC", 0, 0},
                      CompareCase{"\x84", "\x8E", 0, 0}, // ä equals Ä without case
                      CompareCase{"AB", "ABC", 1, -1},   // a prefix comes first
                      CompareCase{"ABC", "AB", 1, 1}, CompareCase{"", "", 1, 0},
                      // ß (225) minus '1' (49) is 176, a negative signed byte.
                      CompareCase{"\xE1", "1", 1, -1}, CompareCase{"1", "\xE1", 1, 1},
                      // The terminator 0 minus 129 is 127: the shorter text after.
                      CompareCase{"X", "X\x81", 1, 1}, CompareCase{"X", "X\x7F", 1, -1}));

TEST(CompareTextsExact, ResultIsTheSignedDifferenceOfTheFirstDifferingBytes) {
    EXPECT_EQ(compareTexts("A", "C", 1), -2);
    EXPECT_EQ(compareTexts("\xC8", "\x32", 1), -106); // 200 - 50 = 150 -> -106
    EXPECT_EQ(compareTexts("\x32", "\xC8", 1), 106);
    // Bytes 128 apart: each comes before the other.
    EXPECT_EQ(compareTexts("\x81", "\x01", 1), -128);
    EXPECT_EQ(compareTexts("\x01", "\x81", 1), -128);
}

TEST(CompareTextsExact, LooksAtNoMoreThanLengthOfBPlusOneAndAtMost255Bytes) {
    // Texts alike in their first 255 bytes compare equal whatever follows.
    const std::string common(255, 'x');
    EXPECT_EQ(compareTexts(common + "A", common + "B", 1), 0);
    EXPECT_EQ(compareTexts(common + "B", common, 1), 0);
    // One byte short of the cut, the difference still counts.
    const std::string shorter(254, 'x');
    EXPECT_LT(compareTexts(shorter + "A", shorter + "B", 1), 0);
}

} // namespace

TEST(PlainText, EveryByteFrom1To127AndNoOther) {
    // Each position of a text of up to three words, and in its tail, holds
    // in turn a 0, a byte of 128 and more, or the plain edges 1 and 127.
    for (std::size_t length = 0; length <= 24; ++length) {
        const std::string plain(length, 'a');
        EXPECT_TRUE(qv::plainText(plain)) << length;
        for (std::size_t at = 0; at < length; ++at) {
            for (const char byte : {'\x00', '\x80', '\xFF', '\x01', '\x7F'}) {
                std::string text = plain;
                text[at] = byte;
                const bool expected = byte == '\x01' || byte == '\x7F';
                EXPECT_EQ(qv::plainText(text), expected)
                    << "length " << length << " at " << at << " byte "
                    << static_cast<int>(static_cast<uint8_t>(byte));
            }
        }
    }
    // A 0 below a byte of 1: the borrow must not hide or invent anything.
    EXPECT_FALSE(qv::plainText(std::string("\x00\x01\x01\x01\x01\x01\x01\x01", 8)));
    EXPECT_FALSE(qv::plainText(std::string("\x01\x00\x01\x01\x01\x01\x01\x01", 8)));
}
