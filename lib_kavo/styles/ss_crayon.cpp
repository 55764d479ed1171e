// SS_Crayon: the crayon's settings and record.
#include "lib_kavo/styles/ss_crayon.h"

#include "framework/core/values/qv_crandom.h"
#include "framework/core/streams/qv_iostream.h"

namespace {

// The first document versions that store the randomness flag and the seed.
constexpr int32_t kMinimizeRandomnessVersion = 29;
constexpr int32_t kSeedVersion = 31;

} // namespace

SS_Crayon::SS_Crayon()
    : fEraseToBackground(false),
      fMinimizeRandomness(false),
      fEraseStrokesOff(false),
      fBrushStrokes(true),
      fStrokeAlpha(255),
      fHatching(false),
      fSeed(QV_Rand())
{
    fLineWidth.SetValue(0, 0.020576132f);
    fDensity.SetValue(0, 0.9f);
}

int32_t SS_Crayon::StyleType() const { return SS_TYPE_CRAYON; }

// Older documents keep the seed drawn at creation.
bool SS_Crayon::Load(QV_IoStream& stream)
{
    if (!fLineWidth.Load(stream, true) || !fDensity.Load(stream, true) || !stream.ReadBool(fEraseToBackground))
        return false;
    fMinimizeRandomness = false;
    if (stream.Version() >= kMinimizeRandomnessVersion && !stream.ReadBool(fMinimizeRandomness))
        return false;
    if (stream.Version() >= kSeedVersion && !stream.ReadInt(fSeed))
        return false;
    return true;
}

void SS_Crayon::Save(QV_IoStream& stream)
{
    SaveChannel(stream, fLineWidth);
    SaveChannel(stream, fDensity);
    SaveFlag(stream, fEraseToBackground);
    SaveFlag(stream, fMinimizeRandomness);
    SaveInt(stream, fSeed);
}
