// FormatFloatFixed6: a float below 2^23 in magnitude is m * 2^-k with m below 2^24, so its value
// times 10^6 is m * 10^6 / 2^k, a fraction of 64-bit integers that rounds exactly.
#include "framework/core/streams/floattext.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

int32_t WriteDigits(uint64_t value, char* text)
{
    char reversed[24];
    int32_t count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int32_t i = 0; i < count; ++i)
        text[i] = reversed[count - 1 - i];
    return count;
}

} // namespace

int32_t FormatFloatFixed6(float value, char* text)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 31) != 0;
    const int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF);
    // Large, infinite and not-a-number values take the library's way.
    if (exponent >= 127 + 23) {
        std::to_chars_result done = std::to_chars(text, text + 64, value, std::chars_format::fixed, 6);
        return static_cast<int32_t>(done.ptr - text);
    }
    uint64_t mantissa = bits & 0x7FFFFF;
    int32_t shift = 0;
    if (exponent == 0) {
        shift = 149;
    } else {
        mantissa |= 0x800000;
        shift = 150 - exponent;
    }
    // value = mantissa / 2^shift, shift at least 1 here.
    const uint64_t scaled = mantissa * 1000000u;
    uint64_t quotient = 0;
    if (shift < 64) {
        quotient = scaled >> shift;
        const uint64_t remainder = scaled - (quotient << shift);
        const uint64_t half = uint64_t(1) << (shift - 1);
        if (remainder > half || (remainder == half && (quotient & 1) != 0))
            ++quotient;
    }
    int32_t length = 0;
    if (negative)
        text[length++] = '-';
    length += WriteDigits(quotient / 1000000u, text + length);
    text[length++] = '.';
    uint32_t fraction = static_cast<uint32_t>(quotient % 1000000u);
    for (int32_t place = 5; place >= 0; --place) {
        text[length + place] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return length + 6;
}
