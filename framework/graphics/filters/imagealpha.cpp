// Moving alpha between images: copying it, ramping it and multiplying it by an 8-bit mask;
// trading it with the colour bytes, whitening what it leaves clear, and opaque RGBA copies. The
// scalar alpha rows and the choice of table.
#include "framework/graphics/filters/imagealpha.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>

#include "framework/graphics/images/imageoverlap.h"
#include "framework/graphics/images/pixelblend.h"

namespace {

// The alpha byte is compared as an int, so a limit of 256 whitens every pixel and a limit of 0
// none.
void WhitenClearScalar(uint8_t* pixels, int32_t count, int32_t below)
{
    for (int32_t i = 0; i < count; ++i, pixels += 4) {
        if (pixels[3] < below)
            pixels[0] = pixels[1] = pixels[2] = pixels[3] = 255;
    }
}

// Reads only byte 0 and writes only byte 3 of a pixel, so it also works when source and dest are
// the same row.
void BlueToAlphaScalar(const uint8_t* source, uint8_t* dest, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        dest[i * 4 + 3] = source[i * 4];
}

void AlphaToGreyScalar(const uint8_t* source, uint8_t* dest, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        dest[i * 4] = dest[i * 4 + 1] = dest[i * 4 + 2] = source[i * 4 + 3];
}

void OpaqueRgbaScalar(const uint8_t* source, uint8_t* rgba, int32_t count, int32_t below)
{
    for (int32_t i = 0; i < count; ++i, source += 4, rgba += 4) {
        // Bytes arrive as blue, green, red, alpha. With a limit of 128, the pixel 10, 20, 30, 200
        // goes out as 30, 20, 10, 255, while with alpha 100 it goes out as four times 255.
        const bool clear = source[3] < below;
        rgba[0] = clear ? 255 : source[2];
        rgba[1] = clear ? 255 : source[1];
        rgba[2] = clear ? 255 : source[0];
        rgba[3] = 255;
    }
}

// One set of rows for each kernel level, indexed by the level itself, so a new level needs a slot
// here and a step in the constructor.
struct AlphaTables {
    AlphaRows levels[3];

    AlphaTables()
    {
        levels[KERNEL_SCALAR] = AlphaRows{ WhitenClearScalar, BlueToAlphaScalar, AlphaToGreyScalar, OpaqueRgbaScalar };
        // The copy must come before the fill: FillSse2AlphaRows keeps the rows it is handed for
        // the pixels left at the end of a row, then replaces them. The AVX2 slot is built from the
        // SSE2 one for the same reason.
        levels[KERNEL_SSE2] = levels[KERNEL_SCALAR];
        FillSse2AlphaRows(levels[KERNEL_SSE2]);
        levels[KERNEL_AVX2] = levels[KERNEL_SSE2];
        // Where the processor lacks AVX2, the slot keeps its copy of the SSE2 rows.
        if (BestKernelLevel() >= KERNEL_AVX2)
            FillAvx2AlphaRows(levels[KERNEL_AVX2]);
    }
};

const AlphaTables& Tables()
{
    // Built on the first call and kept until the program ends, so references and pointers into the
    // table stay valid. C++ runs this initialisation once even when threads race to it.
    static const AlphaTables tables;
    return tables;
}

bool Is32Bit(const QV_PixelBuffer& buffer)
{
    return buffer.depth == 32 && HasPixels(buffer);
}

// Both buffers 32-bit with pixels: the rows over their common size, row by row.
template <typename Step>
void ForEachCommonRow(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, Step step)
{
    // Step is called only after CommonSize has succeeded and both buffers have proved to be 32-bit
    // with pixels, so the row functions need no checks of their own.
    int32_t width, height;
    if (!Is32Bit(source) || !Is32Bit(destination) || !CommonSize(source, destination, width, height))
        return;
    const QV_PixelBuffer in = CompletedBuffer(source), out = CompletedBuffer(destination);
    for (int32_t y = 0; y < height; ++y)
        step(in.Row(y), out.Row(y), width);
}

} // namespace

const AlphaRows& ActiveAlphaRows()
{
    return Tables().levels[ActiveKernelLevel()];
}

const AlphaRows* AlphaRowsAt(KernelLevel level)
{
    // Without this test, a request for AVX2 on a processor lacking it would get the SSE2 copy held
    // in that slot instead of null.
    return level > BestKernelLevel() ? nullptr : &Tables().levels[level];
}

void WhitenClearPixels(const QV_PixelBuffer& buffer, int32_t belowAlpha)
{
    if (!Is32Bit(buffer))
        return;
    const QV_PixelBuffer image = CompletedBuffer(buffer);
    const auto whiten = ActiveAlphaRows().whitenClear;
    // Brought into the range the rows expect. No alpha exceeds 255, so 256 already means every
    // pixel, and a request of 300 acts the same.
    const int32_t below = std::clamp(belowAlpha, 0, 256);
    for (int32_t y = 0; y < image.height; ++y)
        whiten(image.Row(y), image.width, below);
}

void CopyImageBlueToAlpha(const QV_PixelBuffer& source, const QV_PixelBuffer& destination)
{
    ForEachCommonRow(source, destination, ActiveAlphaRows().blueToAlpha);
}

void CopyImageAlphaToGrey(const QV_PixelBuffer& source, const QV_PixelBuffer& destination)
{
    ForEachCommonRow(source, destination, ActiveAlphaRows().alphaToGrey);
}

void ConvertImageToOpaqueRgba(const QV_PixelBuffer& buffer, uint8_t* rgba, int32_t belowAlpha)
{
    if (!Is32Bit(buffer) || !rgba)
        return;
    const QV_PixelBuffer image = CompletedBuffer(buffer);
    const auto convert = ActiveAlphaRows().opaqueRgba;
    const int32_t below = std::clamp(belowAlpha, 0, 256);
    // The output is packed, with no padding between rows: an image 3 pixels wide advances 12 bytes
    // a row. The caller provides width * height * 4 bytes.
    for (int32_t y = 0; y < image.height; ++y, rgba += 4 * static_cast<size_t>(image.width))
        convert(image.Row(y), rgba, image.width, below);
}

void CopyImageAlpha(const QV_PixelBuffer& source, const QV_PixelBuffer& destination)
{
    if (source.depth != 32 || destination.depth != 32)
        return;
    ForEachOverlapPixel(CompletedBuffer(source), CompletedBuffer(destination), 0, 0,
                        [](const uint8_t* s, uint8_t* d) { d[3] = s[3]; });
}

void RampImageAlpha(const QV_PixelBuffer& source, const QV_PixelBuffer& destination, const AlphaRamp& ramp)
{
    int32_t width, height;
    if (source.depth != 32 || destination.depth != 32 || !ramp.table || !CommonSize(source, destination, width, height))
        return;
    const QV_PixelBuffer in = CompletedBuffer(source), out = CompletedBuffer(destination);
    const PixelKernels& kernels = ActivePixelKernels();
    for (int32_t y = 0; y < height; ++y)
        kernels.rampAlphaRow(in.Row(y), out.Row(y), width, ramp);
}

void CoverageFromRed(const QV_PixelBuffer& buffer, const rgb_color& color)
{
    if (buffer.depth != 32 || !buffer.pixels)
        return;
    // The top byte is left 0 so that the new alpha can be or-ed in.
    const uint32_t colour = static_cast<uint32_t>(color.b) | static_cast<uint32_t>(color.g) << 8 |
                            static_cast<uint32_t>(color.r) << 16;
    // Whole words, four at a time where the processor has the registers; the word loop is the
    // reference and does the rest.
    for (int32_t y = 0; y < buffer.height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(buffer.Row(y));
        int32_t x = 0;
#if defined(__SSE2__)
        const __m128i fill = _mm_set1_epi32(static_cast<int32_t>(colour));
        const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
        for (; x + 4 <= buffer.width; x += 4) {
            __m128i* words = reinterpret_cast<__m128i*>(row + x);
            // Moves red from bits 16..23 into the alpha place and pushes the old alpha out; the
            // mask then drops the shifted green and blue. With colour 0x00112233, the word
            // 0xFF804020 becomes 0x80112233.
            const __m128i red = _mm_slli_epi32(_mm_loadu_si128(words), 8);
            _mm_storeu_si128(words, _mm_or_si128(fill, _mm_and_si128(red, alpha)));
        }
#endif
        // Carries on from x: up to three pixels after the vector loop, or the whole row without
        // SSE2.
        for (; x < buffer.width; ++x)
            row[x] = colour | (row[x] << 8 & 0xFF000000u);
    }
}

void MultiplyImageAlphaByMask(const QV_PixelBuffer& mask, const QV_PixelBuffer& destination, int32_t x,
                              int32_t y)
{
    if (mask.bytesPerPixel != 1 || destination.bytesPerPixel != 4)
        return;
    // A mask byte of 255 keeps the alpha, 0 clears it, and 128 turns an alpha of 200 into about
    // 100.
    ForEachOverlapPixel(CompletedBuffer(mask), CompletedBuffer(destination), x, y,
                        [](const uint8_t* m, uint8_t* d) { d[3] = AlphaMulTable[*m][d[3]]; });
}

void TileAlphaMask(const QV_PixelBuffer& mask, const QV_PixelBuffer& destination, int32_t x, int32_t y)
{
    // Scaling accumulates, so a pixel covered by two tiles would be scaled twice; tiles must meet
    // without overlapping. A mask 10 wide with x = 25 starts at column -5.
    ForEachTile(mask, destination, x, y, [&](int32_t column, int32_t row) {
        MultiplyImageAlphaByMask(mask, destination, column, row);
    });
}
