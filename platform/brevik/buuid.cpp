// Random uuids.
#include "platform/brevik/buuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

namespace {

// getrandom may give fewer bytes than asked, so the loop asks for the rest; a call interrupted by
// a signal (EINTR) is repeated, and another error leaves the remainder to random_device.
void FillRandom(std::uint8_t* bytes, std::size_t count)
{
    std::size_t filled = 0;
    while (filled < count) {
        ssize_t got = getrandom(bytes + filled, count - filled, 0);
        if (got > 0)
            filled += static_cast<std::size_t>(got);
        else if (got < 0 && errno != EINTR)
            break;
    }
    if (filled < count) {
        std::random_device device; // a kernel without getrandom
        // Goes on from filled, so bytes the kernel already gave are kept.
        for (; filled < count; ++filled)
            bytes[filled] = static_cast<std::uint8_t>(device());
    }
}

} // namespace

BString MakeUuidString()
{
    std::uint8_t bytes[16];
    FillRandom(bytes, sizeof bytes);
    // The masks keep the low bits random: 0xab in byte 6 becomes 0x4b, and 0xff in byte 8 becomes
    // 0xbf.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80); // the RFC 4122 variant
    // 32 digits, 4 hyphens and the closing zero.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return BString(text);
}

BString MakeRandomHexString(int byteCount)
{
    static const char kDigits[] = "0123456789abcdef";
    BString text;
    // Works in pieces of at most 32 bytes: a byteCount of 40 takes passes of 32 and 8, and zero or
    // less gives an empty text.
    for (int done = 0; done < byteCount; ) {
        std::uint8_t bytes[32];
        int count = byteCount - done < 32 ? byteCount - done : 32;
        FillRandom(bytes, static_cast<std::size_t>(count));
        char hex[65];
        for (int k = 0; k < count; ++k) {
            hex[2 * k] = kDigits[bytes[k] >> 4];
            hex[2 * k + 1] = kDigits[bytes[k] & 15];
        }
        hex[2 * count] = 0;
        text.Append(hex);
        done += count;
    }
    return text;
}
