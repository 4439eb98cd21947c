// normaliseTime on any text: a valid time comes out as HH:MM:SS within the
// day and normalises to itself again; an invalid one is left unchanged.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/time_text.h"
#include "fuzz/fuzz_check.h"

namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}

int twoDigits(const std::string& text, std::size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string text = input;
    if (qv::normaliseTime(text) == 0) {
        QV_FUZZ_CHECK(text == input);
        return 0;
    }
    QV_FUZZ_CHECK(text.size() == 8);
    QV_FUZZ_CHECK(text[2] == ':' && text[5] == ':');
    for (const std::size_t at : {0u, 1u, 3u, 4u, 6u, 7u}) {
        QV_FUZZ_CHECK(digit(text[at]));
    }
    QV_FUZZ_CHECK(twoDigits(text, 0) <= 23);
    QV_FUZZ_CHECK(twoDigits(text, 3) <= 59);
    QV_FUZZ_CHECK(twoDigits(text, 6) <= 59);
    std::string again = text;
    QV_FUZZ_CHECK(qv::normaliseTime(again) == 1 && again == text);
    return 0;
}
