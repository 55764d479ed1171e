// SS_Shadow: the drop-shadow effect's settings and record.
#include "lib_kavo/styles/ss_shadow.h"

#include "framework/core/streams/qv_iostream.h"

SS_Shadow::SS_Shadow() : SS_Shadow(2.3561945f, 0.0082304524f, 0.0020576131f, rgb_color{0, 0, 0, 96}) {}

SS_Shadow::SS_Shadow(float lightAngle, float offset, float blur, rgb_color shadowColor)
{
    fLightAngle.SetValue(0, lightAngle);
    fOffset.SetValue(0, offset);
    fBlur.SetValue(0, blur);
    fShadowColor.SetValue(0, shadowColor);
}

int32_t SS_Shadow::StyleType() const { return SS_TYPE_SHADOW; }

bool SS_Shadow::Load(QV_IoStream& stream)
{
    return fLightAngle.Load(stream, true) && fOffset.Load(stream, true) && fBlur.Load(stream, true)
        && fShadowColor.Load(stream, true);
}

// The last block is followed by one blank, not the two tabs of the others.
void SS_Shadow::Save(QV_IoStream& stream)
{
    SaveChannel(stream, fLightAngle);
    SaveChannel(stream, fOffset);
    SaveChannel(stream, fBlur);
    fShadowColor.Save(stream, true);
    stream.WriteSpace();
}
