// kavo_v4::SS_Spots: its fields read in order and written in the same order.
#include "legacy/styles/ss_spots.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/styles/k_shapestyle.h"

namespace kavo_v4 {

// Reads and writes the six values of a spot effect; Load and Save have to keep the same order, as
// no names go with the values.
int32_t SS_Spots::TypeId() const { return SS_TYPE_SPOTS; }

bool SS_Spots::Load(QV_IoStream& stream)
{
    // Stops at the first failed read, with the fields before it already overwritten.
    return stream.ReadFloat(fSpotLength) && stream.ReadFloat(fSpotWidth) && stream.ReadFloat(fLengthSpacing)
        && stream.ReadFloat(fWidthSpacing) && stream.ReadFloat(fAngle) && stream.ReadColor(fSpotColor);
}

void SS_Spots::Save(QV_IoStream& stream)
{
    SaveFloat(stream, fSpotLength);
    SaveFloat(stream, fSpotWidth);
    SaveFloat(stream, fLengthSpacing);
    SaveFloat(stream, fWidthSpacing);
    SaveFloat(stream, fAngle);
    SaveColor(stream, fSpotColor);
}

} // namespace kavo_v4
