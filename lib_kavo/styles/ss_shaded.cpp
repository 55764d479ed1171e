// SS_Shaded: the shaded effect's settings and record.
#include "lib_kavo/styles/ss_shaded.h"

#include "framework/core/streams/qv_iostream.h"

SS_Shaded::SS_Shaded() : SS_Shaded(2.3561945f, 0.033333335f, 0.033333335f, rgb_color{0, 0, 0, 128}) {}

SS_Shaded::SS_Shaded(float lightAngle, float offset, float blur, rgb_color shadowColor) : fShadowOnly(false)
{
    fLightAngle.SetValue(0, lightAngle);
    fOffset.SetValue(0, offset);
    fBlur.SetValue(0, blur);
    fShadowColor.SetValue(0, shadowColor);
}

int32_t SS_Shaded::StyleType() const { return SS_TYPE_SHADED; }

bool SS_Shaded::HasEditorPreview() const { return true; }

bool SS_Shaded::Load(QV_IoStream& stream)
{
    if (stream.Version() < kChannelBlockVersion) {
        if (!LoadNumber(stream, fLightAngle) || !LoadNumber(stream, fOffset) || !LoadNumber(stream, fBlur)
            || !LoadColor(stream, fShadowColor))
            return false;
    } else if (!fLightAngle.Load(stream, true) || !fOffset.Load(stream, true) || !fBlur.Load(stream, true)
               || !fShadowColor.Load(stream, true)) {
        return false;
    }
    return stream.ReadBool(fShadowOnly);
}

void SS_Shaded::Save(QV_IoStream& stream)
{
    SaveChannel(stream, fLightAngle);
    SaveChannel(stream, fOffset);
    SaveChannel(stream, fBlur);
    SaveChannel(stream, fShadowColor);
    SaveFlag(stream, fShadowOnly);
}
