// SS_Spots: the spots effect's settings and record.
#include "lib_kavo/styles/ss_spots.h"

#include "framework/core/streams/qv_iostream.h"

SS_Spots::SS_Spots()
    : fSpotLength(0.06666667f),
      fSpotWidth(0.016666668f),
      fLengthSpacing(0.13333334f),
      fWidthSpacing(0.033333335f),
      fAngle(0.7853982f),
      fSpotColor{255, 0, 0, 255}
{
}

int32_t SS_Spots::StyleType() const { return SS_TYPE_SPOTS; }

bool SS_Spots::Load(QV_IoStream& stream)
{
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
    stream.WriteColor(fSpotColor);
    stream.WriteSpace();
}
