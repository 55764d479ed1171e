// The fast six-decimal float text against the library's exact formatting, byte for byte.
#include "framework/core/streams/floattext.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>

namespace {

std::string Library(float value)
{
    char text[64];
    std::to_chars_result done = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return std::string(text, done.ptr);
}

std::string Fast(float value)
{
    char text[64];
    return std::string(text, static_cast<size_t>(FormatFloatFixed6(value, text)));
}

float FromBits(uint32_t bits)
{
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(FloatTextTest, ChosenValuesReadAsTheLibraryWritesThem)
{
    // Ties at the sixth decimal, values either side of them, the smallest and largest floats,
    // the edge of the fast range and both zeros.
    for (float value : { 0.0f, -0.0f, 0.5f, 0.0000005f, 0.0000015f, 0.0000025f, 1.0e-7f, -1.0e-7f, 0.008230452f,
                         29.97f, -123.456789f, 1.0e-45f, -1.0e-45f, 1.17549435e-38f, 8388607.5f, 8388608.0f,
                         16777217.0f, 3.40282347e38f, -3.40282347e38f, 0.1f, 0.7f, 1.0f / 3.0f, 2.0000004f }) {
        EXPECT_EQ(Fast(value), Library(value)) << value;
    }
}

TEST(FloatTextTest, EveryExponentAgreesOverManyRandomFloats)
{
    std::mt19937 random(1234);
    for (uint32_t exponent = 0; exponent < 255; ++exponent) {
        for (int i = 0; i < 4000; ++i) {
            const uint32_t bits = (random() & 0x807FFFFFu) | (exponent << 23);
            const float value = FromBits(bits);
            ASSERT_EQ(Fast(value), Library(value)) << "bits " << bits;
        }
    }
}

// Values of the form n / 2^k near multiples of 10^-6 hit the rounding ties exactly.
TEST(FloatTextTest, ExactTiesRoundToEven)
{
    for (int k = 1; k <= 30; ++k) {
        for (uint32_t n = 1; n < 2000; n += 3) {
            const float value = static_cast<float>(n) / static_cast<float>(1u << k);
            ASSERT_EQ(Fast(value), Library(value)) << n << " / 2^" << k;
        }
    }
}

} // namespace
