// Moving alpha between images: copying it, ramping it and multiplying it by an 8-bit mask.
#include "framework/graphics/filters/imagealpha.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/graphics/images/imageoverlap.h"
#include "framework/graphics/images/pixelblend.h"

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
            const __m128i red = _mm_slli_epi32(_mm_loadu_si128(words), 8);
            _mm_storeu_si128(words, _mm_or_si128(fill, _mm_and_si128(red, alpha)));
        }
#endif
        for (; x < buffer.width; ++x)
            row[x] = colour | (row[x] << 8 & 0xFF000000u);
    }
}

void MultiplyImageAlphaByMask(const QV_PixelBuffer& mask, const QV_PixelBuffer& destination, int32_t x,
                              int32_t y)
{
    if (mask.bytesPerPixel != 1 || destination.bytesPerPixel != 4)
        return;
    ForEachOverlapPixel(CompletedBuffer(mask), CompletedBuffer(destination), x, y,
                        [](const uint8_t* m, uint8_t* d) { d[3] = AlphaMulTable[*m][d[3]]; });
}

void TileAlphaMask(const QV_PixelBuffer& mask, const QV_PixelBuffer& destination, int32_t x, int32_t y)
{
    ForEachTile(mask, destination, x, y, [&](int32_t column, int32_t row) {
        MultiplyImageAlphaByMask(mask, destination, column, row);
    });
}
