// UTF-8 checked and turned into code page 437, and back.
#include "foundation/utf8_text.h"

#include <algorithm>
#include <cstdint>

#include "platform/code_page_437.h"

namespace qv {

namespace {

bool continuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the sequence a lead byte opens, 0 for a byte that opens
// none (a continuation byte, C0h and C1h which could only be overlong, and
// F5h on, beyond U+10FFFF).
std::size_t sequenceLength(uint8_t lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// The range the second byte must lie in, so that no form is overlong, no
// surrogate (D800h-DFFFh) is written and nothing goes beyond U+10FFFF.
bool secondByteFits(uint8_t lead, uint8_t second) {
    switch (lead) {
    case 0xE0:
        return second >= 0xA0 && second <= 0xBF;
    case 0xED:
        return second >= 0x80 && second <= 0x9F;
    case 0xF0:
        return second >= 0x90 && second <= 0xBF;
    case 0xF4:
        return second >= 0x80 && second <= 0x8F;
    default:
        return continuation(second);
    }
}

} // namespace

bool isUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<uint8_t>(bytes[i]);
        const std::size_t length = sequenceLength(lead);
        // Comes before the reads below, which rely on the whole sequence lying inside the text.
        if (length == 0 || bytes.size() - i < length) {
            return false;
        }
        if (length > 1 && !secondByteFits(lead, static_cast<uint8_t>(bytes[i + 1]))) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (!continuation(static_cast<uint8_t>(bytes[i + k]))) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

void Utf8Check::add(std::string_view bytes) {
    if (!good_) {
        return;
    }
    // A kept start is completed and judged on its own first. Its lead byte opened a sequence
    // longer than what was kept, so the length is at least 2 and the subtraction cannot wrap.
    if (!open_.empty()) {
        const std::size_t length = sequenceLength(static_cast<uint8_t>(open_[0]));
        const std::size_t taken = std::min(length - open_.size(), bytes.size());
        open_.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        if (open_.size() < length) {
            return;
        }
        good_ = isUtf8(open_);
        open_.clear();
    }
    // A character begun within the last three bytes that goes on beyond them
    // waits for the next piece.
    std::size_t whole = bytes.size();
    // Three bytes back suffice, as the longest sequence has four. A piece ending in E2 82 stops at
    // back = 2, where E2 announces 3 bytes, so both wait for the next piece. With no lead byte
    // found, everything goes to the check below.
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<uint8_t>(bytes[bytes.size() - back]);
        if (!continuation(byte)) {
            if (sequenceLength(byte) > back) {
                whole = bytes.size() - back;
            }
            break;
        }
    }
    good_ = good_ && isUtf8(bytes.substr(0, whole));
    open_.assign(bytes.substr(whole));
}

bool beyondAscii(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
}

std::size_t utf8Length(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return !continuation(static_cast<uint8_t>(c)); }));
}

std::string utf8ToCp437(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        if (lead < 0x80) {
            result += static_cast<char>(lead);
            ++i;
            continue;
        }
        // At least 1, so that the loop moves on even at a byte that opens no sequence.
        const std::size_t length = std::max<std::size_t>(sequenceLength(lead), 1);
        // The shift leaves the lead's payload bits: 1Fh, 0Fh or 07h for 2, 3 or 4 bytes. C3 A4
        // gives 3, then 3 * 64 + 24h = E4h, the letter ä.
        char32_t character = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            character = (character << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        }
        const int code = platform::unicodeToCp437(character);
        result += code >= 0x80 ? static_cast<char>(code) : '?';
        i += length;
    }
    return result;
}

std::string cp437ToUtf8(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (static_cast<uint8_t>(c) < 0x80) {
            result += c; // text, not the PC's glyphs of the control codes
            continue;
        }
        platform::appendCp437AsUtf8(result, static_cast<uint8_t>(c));
    }
    return result;
}

std::string utf8Prefix(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size(); ++end) {
        // Stops at the lead byte after the last wanted character, so that one keeps its
        // continuation bytes: count 1 on C3 A4 62 ends at 2.
        if (!continuation(static_cast<uint8_t>(text[end])) && seen++ == count) {
            break;
        }
    }
    return std::string(text.substr(0, end));
}

} // namespace qv
