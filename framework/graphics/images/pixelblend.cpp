// The alpha lookup tables, their start-up step, and the one blend that needs the default palette.
#include "framework/graphics/images/pixelblend.h"

#include <atomic>
#include <mutex>

#include "framework/core/application/qv_framework.h"
#include "framework/graphics/images/qv_palette.h"

uint8_t AlphaMulTable[256][256];
uint8_t AlphaDivideTable[256][256];

namespace {

std::once_flag gAlphaTablesOnce;
std::atomic<bool> gAlphaTablesBuilt{ false };

// Single precision on purpose: the tables' truncation points follow from float rounding.
uint8_t TruncateToByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    return static_cast<uint8_t>(value);
}

void FillAlphaTables()
{
    for (int alpha = 0; alpha < 256; ++alpha) {
        const float weight = static_cast<float>(alpha) / 255.0f;
        const float inverse = alpha == 0 ? 1.0f : 255.0f / static_cast<float>(alpha);
        for (int value = 0; value < 256; ++value) {
            AlphaMulTable[alpha][value] = TruncateToByte(static_cast<float>(value) * weight);
            AlphaDivideTable[alpha][value] = TruncateToByte(static_cast<float>(value) * inverse);
        }
    }
    gAlphaTablesBuilt.store(true, std::memory_order_release);
}

bool StartAlphaTables()
{
    BuildAlphaTables();
    return true;
}

// Whatever links the blending code gets its tables built as it loads, before main and before any
// thread of its own, so no program needs a set-up call and no reader meets an empty table. The
// framework start-up step stays; once they are built it does nothing.
const bool gAlphaTablesInstalled = (InstallAlphaTablesService(), BuildAlphaTables(), true);

}  // namespace

void BuildAlphaTables()
{
    std::call_once(gAlphaTablesOnce, FillAlphaTables);
}

bool AlphaTablesBuilt()
{
    return gAlphaTablesBuilt.load(std::memory_order_acquire);
}

void InstallAlphaTablesService()
{
    SetFrameworkService(FRAMEWORK_ALPHA_TABLES, StartAlphaTables, nullptr);
}

void BlendPixel8(uint8_t* pixel, PackedColor color)
{
    const QV_Palette& palette = DefaultPalette();
    BlendOver8(pixel, BlendSource(color), palette.Colors(), palette.NearestTable());
}
