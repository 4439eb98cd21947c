// The key decoder on any stream of terminal input: bytes (mouse reports
// among them), named keys, pauses and ends of input, in any order. Every key
// it gives is well formed, it never gives more keys and reports than it was
// fed units, and once the input has ended and the sequence window has
// passed, nothing is left waiting.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "platform/posix/key_decoder.h"

using qv::posix::KeyDecoder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    KeyDecoder decoder(size > 0 && (data[0] & 1) != 0);
    uint32_t now = 0;
    std::size_t fed = 0;
    std::size_t taken = 0;
    qv::platform::KeyStroke key;
    qv::platform::MouseReport report;
    // Keys and mouse reports in their order, as the pick-list takes them.
    auto drain = [&] {
        for (;;) {
            if (decoder.take(key, now)) {
                QV_FUZZ_CHECK(key.character != 0 || key.scan != 0);
            } else if (!decoder.takeMouse(report)) {
                break;
            }
            ++taken;
        }
    };
    // Bytes FC-FF are escapes of this format: FF n feeds named key n, FE n
    // waits n milliseconds, FD ends the input, FC n feeds the byte n.
    for (std::size_t i = 1; i < size; ++i) {
        const uint8_t byte = data[i];
        const bool hasNext = i + 1 < size;
        if (byte == 0xFF && hasNext) {
            const uint8_t n = data[++i];
            decoder.feed(n < 0x80 ? qv::posix::termkey::kHome + n % 14
                                  : qv::posix::termkey::function(n % 64),
                         now);
            ++fed;
        } else if (byte == 0xFE && hasNext) {
            now += data[++i];
        } else if (byte == 0xFD) {
            decoder.endOfInput();
        } else if (byte == 0xFC && hasNext) {
            decoder.feed(data[++i], now);
            ++fed;
        } else {
            decoder.feed(byte, now);
            ++fed;
        }
        drain();
        QV_FUZZ_CHECK(taken <= fed);
    }
    decoder.endOfInput();
    now += KeyDecoder::kSequenceWindowMs + 1;
    drain();
    QV_FUZZ_CHECK(taken <= fed);
    QV_FUZZ_CHECK(!decoder.ready());
    QV_FUZZ_CHECK(decoder.settleInMs(now) == -1);
    return 0;
}
