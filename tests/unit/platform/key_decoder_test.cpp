/*
 * Checks how KeyDecoder turns units of terminal input, bytes or named-key numbers, into keys and
 * mouse reports. decodeUnits() feeds a table case at one moment and closes the input, so timing
 * plays no part; decodeRead() leaves the input open and returns keys and reports as text in the
 * order they come out. The timing tests pass their own millisecond clock, since a lone Esc and Alt
 * with a key differ only in what follows and how soon. A last test feeds random units and checks
 * only the form of the results.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/key_decoder.h"

namespace {

using qv::posix::KeyDecoder;
namespace termkey = qv::posix::termkey;

// Key codes as the pick-list sees them: the character, or 8000h + scan.
uint16_t code(const qv::platform::KeyStroke& key) {
    // The character wins when a key has both, so the scan code shows only for keys without one: Up
    // with scan 48h gives 8048h.
    return key.character != 0 ? key.character : static_cast<uint16_t>(0x8000 | key.scan);
}

// Feeds the bytes as read in one go, then says the terminal has no more.
std::vector<uint16_t> decodeUnits(const std::vector<int>& units, bool utf8 = true) {
    KeyDecoder decoder(utf8);
    for (int unit : units) {
        decoder.feed(unit, 1000);
    }
    // Every unit came at 1000 and is taken at 1000, so a lone Esc would still be waiting for a
    // second byte. Closing the input settles it as a key and drops a cut-off sequence.
    decoder.endOfInput();
    std::vector<uint16_t> codes;
    qv::platform::KeyStroke key;
    while (decoder.take(key, 1000)) {
        codes.push_back(code(key));
    }
    return codes;
}

std::vector<uint16_t> decode(const std::string& bytes, bool utf8 = true) {
    std::vector<int> units;
    // Through unsigned char, C3h arrives as 195; where plain char is signed it would become a
    // negative unit.
    for (unsigned char byte : bytes) {
        units.push_back(byte);
    }
    return decodeUnits(units, utf8);
}

struct ByteCase {
    const char* name;
    std::string bytes;
    std::vector<uint16_t> codes;
};

TEST(KeyDecoder, BytesAndSequences) {
    // A literal is split after \x1b where a hex digit follows, because a \x escape takes in all
    // hex digits behind it: "\x1ba" would be the single value 1BAh. Keep the split when adding
    // cases.
    const std::vector<ByteCase> cases = {
        {"letters and digits", "aZ5 ~", {'a', 'Z', '5', ' ', '~'}},
        {"Enter as CR and as LF", "\r\n", {13, 13}},
        {"lone Esc", "\x1b", {27}},
        {"Backspace as DEL and BS, Tab, Ctrl-C", "\x7f\x08\t\x03", {8, 8, 9, 3}},
        {"Alt-x, Alt-X", "\x1bx\x1bX", {0x802D, 0x802D}},
        {"Alt-a, Alt-z, Alt-q",
         "\x1b"
         "a\x1bz\x1bq",
         {0x801E, 0x802C, 0x8010}},
        {"Alt-1, Alt-0",
         "\x1b"
         "1\x1b"
         "0",
         {0x8078, 0x8081}},
        {"Esc Esc", "\x1b\x1b", {27, 27}},
        {"Alt with a key that has no code is no key", "\x1b\r\x1b \x1b.\x1b\x7fx", {'x'}},
        {"cursor keys, CSI",
         "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F",
         {0x8048, 0x8050, 0x804D, 0x804B, 0x8047, 0x804F}},
        {"cursor keys, SS3",
         "\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF",
         {0x8048, 0x8050, 0x804D, 0x804B, 0x8047, 0x804F}},
        {"tilde keys",
         "\x1b[1~\x1b[7~\x1b[4~\x1b[8~\x1b[5~\x1b[6~\x1b[2~\x1b[3~",
         {0x8047, 0x8047, 0x804F, 0x804F, 0x8049, 0x8051, 0x8052, 0x8053}},
        {"F1-F4 by SS3, F5, F10, F11, F12",
         "\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[23~\x1b[24~",
         {0x803B, 0x803E, 0x803F, 0x8044, 0x8085, 0x8086}},
        {"Alt-F4 and Alt-Up", "\x1b[1;3S\x1b[1;3A", {0x806B, 0x8098}},
        {"Ctrl-Up is Up", "\x1b[1;5A", {0x8048}},
        {"unknown and private sequences are dropped", "\x1b[99~\x1b[?1;2c\x1b[200~x", {'x'}},
        {"Esc O alone is Alt-O", "\x1bO", {0x8018}},
        {"Esc O and a non-key", "\x1bOx", {0x8018, 'x'}},
        {"cut-off CSI", "\x1b[1;", {}},
        {"UTF-8 in the code page",
         "\xc3\xa4\xc3\x9f\xe2\x96\x92\xe2\x94\x80",
         {0x84, 0xE1, 0xB1, 0xC4}},
        {"UTF-8 outside the code page", "\xe2\x82\xac\xf0\x9f\x98\x80x", {'x'}},
        {"broken UTF-8", "\xa4\xc3x\xc0\xaf\xe2\x82", {'x'}},
        {"Alt with a UTF-8 character is no key", "\x1b\xc3\xbcx", {'x'}},
        {"Esc P alone is Alt-P", "\x1bP", {0x8019}},
        {"OSC replies end with BEL or ST",
         "\x1b]11;rgb:0000/0000/0000\x07x\x1b]0;title\x1b\\y",
         {'x', 'y'}},
        {"a device control string", "\x1bP1$r0;1m\x1b\\x", {'x'}},
        {"Alt-] alone starts a string that never ends", "\x1b]", {}},
        {"an Esc in a string that is no terminator starts a key", "\x1b]abc\x1b[A", {0x8048}},
        {"a cursor position report", "\x1b[24;80R\x1b[3;12Rx", {'x'}},
        {"a long reply is read to its end", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28cx", {'x'}},
    };
    for (const ByteCase& c : cases) {
        EXPECT_EQ(decode(c.bytes), c.codes) << c.name;
    }
}

TEST(KeyDecoder, Latin1Locale) {
    // Three bytes go in and two codes come out: E4h becomes 84h, FCh becomes 81h, and A4h gives no
    // key. With UTF-8 on, E4h would instead open a three-byte character.
    EXPECT_EQ(decode("\xe4\xfc\xa4", false), (std::vector<uint16_t>{0x84, 0x81}));
}

TEST(KeyDecoder, NamedKeys) {
    using V = std::vector<uint16_t>;
    // Named keys are numbers outside the byte range, so they go in through decodeUnits() and not
    // as a string.
    EXPECT_EQ(decodeUnits({termkey::kHome, termkey::kUp, termkey::kPageUp, termkey::kLeft,
                           termkey::kRight, termkey::kEnd, termkey::kDown, termkey::kPageDown,
                           termkey::kInsert, termkey::kDelete}),
              (V{0x8047, 0x8048, 0x8049, 0x804B, 0x804D, 0x804F, 0x8050, 0x8051, 0x8052, 0x8053}));
    EXPECT_EQ(decodeUnits({termkey::kEnter, termkey::kBackspace, termkey::kBackTab}),
              (V{13, 8, 0x800F}));
    // Ten numbers give nine codes, since function(40) at the end yields no key. Numbers 49 to 58
    // stand for Alt with F1 to F10, so 52 gives 806Bh, the code that Esc before function(4) gives
    // below.
    EXPECT_EQ(decodeUnits({termkey::function(1), termkey::function(10), termkey::function(11),
                           termkey::function(12), termkey::function(13), termkey::function(25),
                           termkey::function(49), termkey::function(52), termkey::function(58),
                           termkey::function(40)}),
              (V{0x803B, 0x8044, 0x8085, 0x8086, 0x8054, 0x805E, 0x8068, 0x806B, 0x8071}));
    // Esc read just before a recognised key is Alt with it.
    EXPECT_EQ(decodeUnits({27, termkey::function(4), 27, termkey::kDown}), (V{0x806B, 0x80A0}));
    // An unknown key yields nothing and leaves the unit after it untouched.
    EXPECT_EQ(decodeUnits({termkey::kUnknown, 'a'}), (V{'a'}));
}

TEST(KeyDecoder, EscapeTiming) {
    KeyDecoder decoder;
    qv::platform::KeyStroke key;

    // A letter within the window makes Alt-letter.
    decoder.feed(27, 100);
    EXPECT_FALSE(decoder.take(key, 110));
    // Esc came at 100 and 15 ms remain at 110, so the wait is 25 ms in all. A result of -1, as
    // below, means nothing is waiting.
    EXPECT_EQ(decoder.settleInMs(110), 15);
    decoder.feed('x', 120);
    ASSERT_TRUE(decoder.take(key, 120));
    EXPECT_EQ(code(key), 0x802D);
    EXPECT_EQ(decoder.settleInMs(120), -1);

    // Later than that, Esc was a key of its own, and the letter another.
    decoder.feed(27, 200);
    // The end of the wait counts as over: 24 ms after the Esc there is no key yet, at 25 ms there
    // is.
    EXPECT_FALSE(decoder.take(key, 224));
    ASSERT_TRUE(decoder.take(key, 225));
    EXPECT_EQ(code(key), 27);
    decoder.feed(27, 300);
    // No take() runs between the two feeds, so feed() has to judge the Esc by the new byte's own
    // time: 30 ms is too late for Alt-x, and two keys result.
    decoder.feed('x', 330);
    ASSERT_TRUE(decoder.take(key, 330));
    EXPECT_EQ(code(key), 27);
    ASSERT_TRUE(decoder.take(key, 330));
    EXPECT_EQ(code(key), 'x');

    // A string is read up to its end however slowly it comes; one whose
    // bytes stop coming (Alt-]) is dropped, and the next key counts.
    decoder.feed(27, 400);
    decoder.feed(']', 400);
    // The string lasts 140 ms, from 400 to 540, but no gap exceeds 20 ms. The wait therefore has
    // to restart with each byte and not run from the Esc.
    for (uint32_t at = 420; at <= 520; at += 20) {
        decoder.feed('1', at);
        EXPECT_FALSE(decoder.take(key, at));
    }
    decoder.feed(7, 540);
    decoder.feed(27, 600);
    decoder.feed(']', 600);
    EXPECT_FALSE(decoder.take(key, 700));
    decoder.feed('z', 700);
    ASSERT_TRUE(decoder.take(key, 700));
    EXPECT_EQ(code(key), 'z');

    // A character whose bytes stop coming is dropped; the clock may wrap.
    decoder.feed(0xC3, 0xFFFFFFF0u);
    EXPECT_FALSE(decoder.take(key, 5));
    decoder.feed(0xA4, 20);
    decoder.feed('y', 20);
    ASSERT_TRUE(decoder.take(key, 20));
    EXPECT_EQ(code(key), 'y');
    EXPECT_FALSE(decoder.take(key, 20));
}

TEST(KeyDecoder, MouseReportsKeepTheirPlaceAmongTheKeys) {
    KeyDecoder decoder;
    qv::platform::MouseReport first{qv::platform::MouseReport::Kind::Press, 6, 10, 5};
    qv::platform::MouseReport second{qv::platform::MouseReport::Kind::WheelDown, 1, 2, 9};
    decoder.feed('a', 1000);
    decoder.feed(0x1b, 1000); // an Esc just before a report is the Esc key
    decoder.mouse(first);
    decoder.mouse(second);
    decoder.feed('b', 1000);

    qv::platform::KeyStroke key;
    qv::platform::MouseReport report;
    // Keys and reports share one order, so takeMouse() refuses while a key is ahead, just as
    // take() refuses below while a report is.
    EXPECT_FALSE(decoder.takeMouse(report)) << "the keys before it come first";
    ASSERT_TRUE(decoder.take(key, 1000));
    EXPECT_EQ(code(key), 'a');
    ASSERT_TRUE(decoder.take(key, 1000));
    // The Esc comes out at 1000, the moment it was fed: the report behind it has settled it
    // without the usual wait.
    EXPECT_EQ(code(key), 27);
    EXPECT_FALSE(decoder.take(key, 1000)) << "no key while a report is next";
    // ready() covers reports as well as keys, so a caller that sees it true has to try both calls.
    EXPECT_TRUE(decoder.ready());
    ASSERT_TRUE(decoder.takeMouse(report));
    EXPECT_EQ(report.row, 6);
    EXPECT_EQ(report.column, 10);
    EXPECT_EQ(report.milliseconds, 5u);
    ASSERT_TRUE(decoder.takeMouse(report));
    EXPECT_EQ(report.kind, qv::platform::MouseReport::Kind::WheelDown);
    ASSERT_TRUE(decoder.take(key, 1000));
    EXPECT_EQ(code(key), 'b');
    EXPECT_FALSE(decoder.ready());
}

// What one read's bytes give, keys and mouse reports in their order: a key
// code, or for a report "P", "U" or "D" (press, wheel up, wheel down) and the
// cell as "row,column".
std::vector<std::string> decodeRead(KeyDecoder& decoder, const std::string& bytes, uint32_t now) {
    // Without endOfInput() here, a sequence cut off at the end of these bytes stays in the
    // decoder, and a later call can complete it.
    decoder.feedBytes(bytes.data(), bytes.size(), now);
    std::vector<std::string> out;
    qv::platform::KeyStroke key;
    qv::platform::MouseReport report;
    // At most one of the two calls succeeds for what is next in line, which keeps the order. The
    // loop ends when both refuse, even if an unfinished sequence is still held.
    for (;;) {
        if (decoder.take(key, now)) {
            out.push_back(std::to_string(code(key)));
        } else if (decoder.takeMouse(report)) {
            const char kind = report.kind == qv::platform::MouseReport::Kind::Press     ? 'P'
                              : report.kind == qv::platform::MouseReport::Kind::WheelUp ? 'U'
                                                                                        : 'D';
            // Appended in steps: g++ 12 warns falsely (-Wrestrict) on a
            // chain of + that begins with a temporary string.
            std::string text(1, kind);
            text += std::to_string(report.row);
            text += ',';
            text += std::to_string(report.column);
            out.push_back(std::move(text));
        } else {
            return out;
        }
    }
}

// Key codes are written in decimal here: "32848" is 8050h, cursor down.
struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> out;
};

TEST(KeyDecoder, OneReadOfKeysAndMouseReports) {
    // X10 sends button, column and row as one byte each with 20h added, and cells count from 1. So
    // 25h and 23h are column 5 and row 3, given as "P2,4", and C3h is 195 - 32 - 1 = column 162.
    // SGR sends plain decimal numbers, and a final m marks a release, which gives nothing.
    const std::vector<ReadCase> cases = {
        {"several keys in one read", "\x1b[Ba\x1bOA\r", {"32848", "97", "32840", "13"}},
        {"X10 press of the left button at column 5, row 3", "\x1b[M\x20\x25\x23", {"P2,4"}},
        {"X10 wheel up and down", "\x1b[M\x60\x21\x21\x1b[M\x61\x22\x21", {"U0,0", "D0,1"}},
        {"X10 release, right button and motion operate nothing",
         "\x1b[M\x23\x21\x21\x1b[M\x22\x21\x21\x1b[M\x40\x21\x21",
         {}},
        {"X10 with Shift and Ctrl still a press", "\x1b[M\x34\x21\x21", {"P0,0"}},
        // Past column 95 the values are bytes from 80h on: no UTF-8.
        {"X10 cell past column 95", "\x1b[M\x20\xc3\x21x", {"P0,162", "120"}},
        {"SGR press, then its release", "\x1b[<0;12;7M\x1b[<0;12;7m", {"P6,11"}},
        {"SGR wheel and a wide terminal", "\x1b[<65;300;2M\x1b[<64;1;1M", {"D1,299", "U0,0"}},
        {"SGR malformed reports are dropped", "\x1b[<0;5M\x1b[<0;1;2;3Mk", {"107"}},
        {"every report of a read, among the keys",
         "a\x1b[<0;2;2Mb\x1b[M\x20\x21\x21"
         "c",
         {"97", "P1,1", "98", "P0,0", "99"}},
    };
    for (const ReadCase& c : cases) {
        // A new decoder for each case keeps an unfinished sequence from reaching the next one.
        KeyDecoder decoder;
        EXPECT_EQ(decodeRead(decoder, c.bytes, 1000), c.out) << c.name;
    }
}

TEST(KeyDecoder, MouseReportSplitOverReads) {
    KeyDecoder decoder;
    EXPECT_TRUE(decodeRead(decoder, "\x1b[M\x20", 1000).empty());
    // The button byte came with the first read, so these two are column 30h - 20h = 16 and row 28h
    // - 20h = 8, counted from 0 as 15 and 7.
    EXPECT_EQ(decodeRead(decoder, "\x30\x28", 1005), std::vector<std::string>{"P7,15"});
    // The rest of one that never comes: the report is dropped, the next
    // bytes are keys again.
    EXPECT_TRUE(decodeRead(decoder, "\x1b[<0;1", 2000).empty());
    // A gap of exactly the window is already too long, so 'z' is a key and not part of the report.
    EXPECT_EQ(decodeRead(decoder, "z", 2000 + KeyDecoder::kSequenceWindowMs),
              std::vector<std::string>{"122"});
}

TEST(KeyDecoder, SequencesTheDescriptionDefines) {
    KeyDecoder decoder;
    // The Linux console's F1 and F5: the byte decoding would end "CSI [" at
    // the second bracket.
    decoder.defineKey("\x1b[[A", termkey::function(1));
    decoder.defineKey("\x1b[[E", termkey::function(5));
    decoder.defineKey("\x1b[A", termkey::kUp);
    decoder.defineKey("\x1b[[A", termkey::kHome); // the first definition counts
    decoder.defineKey("", termkey::kEnd);         // a capability the description lacks
    // A one-byte definition must not apply inside a report: in the last case the first 7Fh is
    // column 127 - 32 - 1 = 94, and only the one after the report is Backspace.
    decoder.defineKey("\x7f", termkey::kBackspace);
    const std::vector<ReadCase> cases = {
        {"defined keys", "\x1b[[A\x1b[[E", {"32827", "32831"}},
        {"Esc before a defined key: the key with Alt", "\x1b\x1b[A", {"32920"}},
        {"undefined sequences still decode", "\x1b[5~\x1bOB", {"32841", "32848"}},
        {"a defined byte inside a mouse report is no key",
         "\x1b[M\x20\x7f\x21\x7f",
         {"P0,94", "8"}},
    };
    // The cases share one decoder for its definitions, so each has to end on a complete key or
    // report.
    for (const ReadCase& c : cases) {
        EXPECT_EQ(decodeRead(decoder, c.bytes, 1000), c.out) << c.name;
    }
}

TEST(KeyDecoder, AnyInputGivesOnlyWellFormedKeys) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> unit(0, 0x2FF);
    std::uniform_int_distribution<int> gap(0, 30);
    KeyDecoder decoder;
    qv::platform::KeyStroke key;
    uint32_t now = 0;
    for (int i = 0; i < 200000; ++i) {
        // Mostly bytes, Esc and sequence bytes often, now and then a named key.
        int value = unit(random);
        if (value > 0x1FF) {
            // The literal has 12 characters and its closing zero, so % 13 stays inside it: 200h %
            // 13 is 5, the 'A'. The mask brings a negative char back to a byte value.
            value = "\x1b[O;1A~\xc3\xe2]P\x07"[value % 13] & 0xFF;
        }
        decoder.feed(value, now);
        // The clock moves 0 to 3 ms a unit, well inside the wait, so sequences are mostly cut by
        // endOfInput() on every seventh unit.
        now += static_cast<uint32_t>(gap(random) / 10);
        if (i % 7 == 0) {
            decoder.endOfInput();
        }
        qv::platform::MouseReport report;
        while (decoder.take(key, now) || decoder.takeMouse(report)) {
            ASSERT_TRUE(key.character != 0 || key.scan != 0);
            // Reports count cells from 1 and the decoder from 0, so -1 is allowed for a sent 0.
            ASSERT_GE(report.row, -1);
            ASSERT_GE(report.column, -1);
        }
    }
}

} // namespace
