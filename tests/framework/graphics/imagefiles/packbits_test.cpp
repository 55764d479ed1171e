// Tests for PackBits packing and unpacking of channel rows.
#include "framework/graphics/imagefiles/packbits.h"

#include <gtest/gtest.h>

namespace {

// Packs and unpacks byte rows and compares them with sequences written out by hand. Pack and
// Unpack wrap the two functions for tightly packed rows, with a step of 1; the last test uses a
// step of 4 to handle one channel of a pixel row. Other cases cover the length limits of a run and
// input that is too long or too short for the row.
std::vector<uint8_t> Pack(const std::vector<uint8_t>& row)
{
    std::vector<uint8_t> out;
    PackBitsRow(row.data(), row.size(), 1, out);
    return out;
}

std::vector<uint8_t> Unpack(const std::vector<uint8_t>& packed, size_t count)
{
    // The 0xEE filler makes bytes that unpacking never reached visible in the result.
    std::vector<uint8_t> out(count, 0xEE);
    UnpackBitsRow(packed.data(), packed.size(), out.data(), count, 1);
    return out;
}

TEST(PackBits, PacksRunsAndLiteralsAsTheFormatExpects)
{
    struct Case {
        std::vector<uint8_t> row, packed;
    };
    // A header n up to 127 is followed by n + 1 literal bytes; a larger one repeats the next byte
    // 257 - n times. So 0xFD (253) stands for four equal bytes and 0xFE for three.
    const Case cases[] = {
        { { 1, 1, 1, 1, 2 }, { 0xFD, 1, 0, 2 } },
        { { 5, 6, 7 }, { 2, 5, 6, 7 } },
        { { 1, 2, 3, 3, 3, 4 }, { 1, 1, 2, 0xFE, 3, 0, 4 } },
        { { 9 }, { 0, 9 } },
        { {}, {} },
        { { 4, 4, 4, 4 }, { 0xFD, 4 } },
        { { 1, 2, 3, 4, 5 }, { 4, 1, 2, 3, 4, 5 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.packed, Pack(c.row)) << c.row.size();
}

TEST(PackBits, SplitsLongRunsAndLiteralsAt128Bytes)
{
    const std::vector<uint8_t> same(200, 7);
    EXPECT_EQ((std::vector<uint8_t>{ 0x81, 7, 0xB9, 7 }), Pack(same));  // runs of 128 and 72

    // Neighbouring values differ by 7 or 8 modulo 256, so no run forms and the first header is
    // 127, for 128 literals.
    std::vector<uint8_t> varied(300);
    for (size_t i = 0; i < varied.size(); ++i)
        varied[i] = static_cast<uint8_t>(i * 7 + i / 2);
    const std::vector<uint8_t> packed = Pack(varied);
    EXPECT_EQ(127, packed[0]);
    EXPECT_EQ(varied, Unpack(packed, varied.size()));
}

TEST(PackBits, UnpacksRepeatsCopiesAndTheLongestRepeat)
{
    EXPECT_EQ((std::vector<uint8_t>{ 7, 7, 7 }), Unpack({ 0xFE, 7 }, 3));
    EXPECT_EQ((std::vector<uint8_t>{ 1, 2, 3, 9 }), Unpack({ 2, 1, 2, 3, 0, 9 }, 4));
    // 0x80 counts as a repeat here: 257 - 128 = 129 bytes, one more than the 128 at which the
    // packer splits.
    EXPECT_EQ(std::vector<uint8_t>(129, 5), Unpack({ 0x80, 5 }, 129));
}

TEST(PackBits, DropsOutputPastTheRowAndLeavesWhatTheDataDoesNotReach)
{
    // 0xF0 asks for 257 - 240 = 17 bytes, but only two fit. The next cases run out of input: a
    // header for six literals with one present, then a repeat without its value.
    EXPECT_EQ((std::vector<uint8_t>{ 7, 7 }), Unpack({ 0xF0, 7 }, 2));
    EXPECT_EQ((std::vector<uint8_t>{ 1, 0xEE, 0xEE }), Unpack({ 5, 1 }, 3));
    EXPECT_EQ((std::vector<uint8_t>{ 0xEE, 0xEE }), Unpack({ 0xFE }, 2));
}

TEST(PackBits, PacksAndUnpacksEveryFourthByteOfAPixelRow)
{
    const uint8_t pixels[] = { 1, 10, 20, 30, 2, 10, 21, 30, 2, 10, 22, 30, 2, 10, 23, 30, 2, 11, 24, 30 };
    std::vector<uint8_t> packed;
    // Starting at byte 1 with a step of 4 reads 10, 10, 10, 10, 11.
    PackBitsRow(pixels + 1, 5, 4, packed);
    EXPECT_EQ((std::vector<uint8_t>{ 0xFD, 10, 0, 11 }), packed);
    uint8_t out[20] = {};
    UnpackBitsRow(packed.data(), packed.size(), out + 1, 5, 4);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pixels[i * 4 + 1], out[i * 4 + 1]);
    // Bytes of the other channels must stay untouched.
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ(0, out[2]);
}

}  // namespace
