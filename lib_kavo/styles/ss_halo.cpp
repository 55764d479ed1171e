// SS_Halo: the halo effect's settings and record.
#include "lib_kavo/styles/ss_halo.h"

#include "framework/core/streams/qv_iostream.h"

SS_Halo::SS_Halo() : SS_Halo(0.016666668f, 0.033333335f, rgb_color{255, 255, 0, 255}, false) {}

SS_Halo::SS_Halo(float insetRadius, float blurRadius, rgb_color haloColor, bool haloOnly) : fHaloOnly(haloOnly)
{
    fInsetRadius.SetValue(0, insetRadius);
    fBlurRadius.SetValue(0, blurRadius);
    fHaloColor.SetValue(0, haloColor);
}

int32_t SS_Halo::StyleType() const { return SS_TYPE_HALO; }

bool SS_Halo::Load(QV_IoStream& stream)
{
    if (stream.Version() < kChannelBlockVersion) {
        if (!LoadNumber(stream, fInsetRadius) || !LoadNumber(stream, fBlurRadius) || !LoadColor(stream, fHaloColor))
            return false;
    } else if (!fInsetRadius.Load(stream, true) || !fBlurRadius.Load(stream, true) || !fHaloColor.Load(stream, true)) {
        return false;
    }
    return stream.ReadBool(fHaloOnly);
}

void SS_Halo::Save(QV_IoStream& stream)
{
    SaveChannel(stream, fInsetRadius);
    SaveChannel(stream, fBlurRadius);
    SaveChannel(stream, fHaloColor);
    SaveFlag(stream, fHaloOnly);
}
