// The weight tables of the anti-aliased thin line, built once per process.
#include "framework/graphics/shapes/linetables.h"

#include <cmath>
#include <mutex>

int32_t LineSlopeTable[32];
int32_t LineProfileTable[64];

namespace {

std::once_flag gLineTablesOnce;

void FillLineTables()
{
    for (int i = 0; i < 32; ++i) {
        double slope = (i + 0.5) / 32.0;
        LineSlopeTable[i] = static_cast<int32_t>(std::sqrt(slope * slope + 1.0) * 0.70710677 * 256.0);
    }
    for (int j = 0; j < 64; ++j) {
        double distance = ((j + 0.5) / 32.0) / 0.75;
        LineProfileTable[j] = static_cast<int32_t>(std::exp(-distance * distance) * 256.0);
    }
}

} // namespace

void BuildLineTables()
{
    // Render threads may draw their first line at the same time as the interface thread.
    std::call_once(gLineTablesOnce, FillLineTables);
}
