// The scalar finishing rows (the reference: the separate steps one after the other, a block of
// pixels at a time) and the choice of table.
#include "framework/graphics/images/finishrows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/graphics/images/pixelblend.h"

namespace {

// Pixels the scalar rows stage at a time.
constexpr int32_t kBlock = 64;

void DivideAndFade(uint8_t* pixel, const PixelFinish& finish)
{
    // Both steps are keyed by the alpha the pixel arrives with, so it is read once, before the
    // fade can overwrite it.
    const uint8_t alpha = pixel[3];
    if (finish.divide) {
        const uint8_t* divideRow = AlphaDivideTable[alpha];
        pixel[0] = divideRow[pixel[0]];
        pixel[1] = divideRow[pixel[1]];
        pixel[2] = divideRow[pixel[2]];
    }
    if (finish.fade)
        pixel[3] = finish.ramp[alpha];
}

void CoverageOverScalar(uint8_t* coverage, uint8_t* dest, int32_t count, uint32_t colorValue, uint32_t alpha,
                        bool empty)
{
    // The scalar kernel is asked for by level, not taken from the active one, so these rows stay
    // the same reference on every processor.
    const auto composite = PixelKernelsAt(KERNEL_SCALAR)->compositeRow;
    uint32_t staged[kBlock];
    for (int32_t done = 0; done < count; done += kBlock) {
        // The last block may be short: 100 pixels go as 64 and then 36.
        const int32_t n = std::min(kBlock, count - done);
        std::memcpy(staged, coverage + 4 * done, 4 * static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            // CoverageFromRed, then the pass colour's own alpha.
            uint32_t word = colorValue | (staged[i] << 8 & 0xFF000000u);
            // The division truncates after adding 127, so red 128 with alpha 100 gives 12927 / 255
            // = 50. At 255 the step is skipped, as it would change nothing.
            if (alpha < 255)
                word = (word & 0x00FFFFFFu) | ((word >> 24) * alpha + 127) / 255 << 24;
            staged[i] = word;
        }
        // The composite reads the staged copy, so the coverage block can be cleared afterwards
        // without losing input.
        composite(reinterpret_cast<const uint8_t*>(staged), dest + 4 * done, n, true);
        if (empty)
            std::memset(coverage + 4 * done, 0, 4 * static_cast<size_t>(n));
    }
}

void FinishScalar(uint8_t* pixels, int32_t count, const PixelFinish& finish)
{
    for (int32_t i = 0; i < count; ++i)
        DivideAndFade(pixels + 4 * i, finish);
}

void FinishOverScalar(uint8_t* source, uint8_t* dest, int32_t count, const PixelFinish& finish)
{
    const auto composite = PixelKernelsAt(KERNEL_SCALAR)->compositeRow;
    uint8_t staged[4 * kBlock];
    for (int32_t done = 0; done < count; done += kBlock) {
        const int32_t n = std::min(kBlock, count - done);
        std::memcpy(staged, source + 4 * done, 4 * static_cast<size_t>(n));
        // Finishing happens on the copy; the source block is only read, then zeroed once it has
        // been composited.
        FinishScalar(staged, n, finish);
        composite(staged, dest + 4 * done, n, true);
        std::memset(source + 4 * done, 0, 4 * static_cast<size_t>(n));
    }
}

struct FinishTables {
    FinishRows levels[3];

    FinishTables()
    {
        // The order matters. Each level starts as a copy of the one below, and the fill functions
        // save that copy for their leftover pixels before putting in their own rows.
        levels[KERNEL_SCALAR] = FinishRows{ CoverageOverScalar, FinishScalar, FinishOverScalar };
        levels[KERNEL_SSE2] = levels[KERNEL_SCALAR];
        FillSse2FinishRows(levels[KERNEL_SSE2]);
        levels[KERNEL_AVX2] = levels[KERNEL_SSE2];
        if (BestKernelLevel() >= KERNEL_AVX2)
            FillAvx2FinishRows(levels[KERNEL_AVX2]);
    }
};

const FinishTables& Tables()
{
    // Built on first use and then shared; the language makes this initialisation run once even
    // with several threads calling.
    static const FinishTables tables;
    return tables;
}

} // namespace

void BuildRemapRamp(int32_t low, int32_t high, int32_t top, uint8_t ramp[256])
{
    top = std::clamp(top, 0, 255);
    for (int32_t alpha = 0; alpha < 256; ++alpha) {
        // A zero-width range would divide by zero, so it becomes a step: 0 below low, top from low
        // upwards.
        if (high == low) {
            ramp[alpha] = static_cast<uint8_t>(alpha < low ? 0 : top);
            continue;
        }
        // With low 0, high 255 and top 128, alpha 100 gives 50.2 and is stored as 50. If high is
        // below low the ramp runs downwards, from top at high to 0 at low.
        const float value = static_cast<float>(alpha - low) / static_cast<float>(high - low) * top;
        const float clamped = std::clamp(value, 0.0f, static_cast<float>(top));
        ramp[alpha] = static_cast<uint8_t>(std::lround(clamped));
    }
}

PixelFinish MakePixelFinish(bool divide, int32_t opacity)
{
    PixelFinish finish;
    finish.divide = divide;
    finish.opacity = static_cast<uint32_t>(std::clamp(opacity, 0, 255));
    finish.fade = finish.opacity < 255;
    // The ramp is filled even when fade is off; at opacity 255 it maps each alpha to itself.
    BuildRemapRamp(0, 255, static_cast<int32_t>(finish.opacity), finish.ramp);
    return finish;
}

const FinishRows& ActiveFinishRows()
{
    return Tables().levels[ActiveKernelLevel()];
}

const FinishRows* FinishRowsAt(KernelLevel level)
{
    // The level is checked first because the AVX2 slot is filled even without AVX2, where it holds
    // the SSE2 rows.
    return level > BestKernelLevel() ? nullptr : &Tables().levels[level];
}
