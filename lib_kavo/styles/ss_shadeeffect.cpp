// SS_ShadeEffect: the channels the shaded and the drop-shadow effects share, through one table.
#include "lib_kavo/styles/ss_shadeeffect.h"

#include "lib_kavo/channels/kavofieldtable.h"

// Keeps the settings two effects have in common as animated channels, and answers channel counts
// and lookups from one static table, so that a changed row in ShadeFields alters the numbering and
// the record together.
SS_ShadeEffect::SS_ShadeEffect(float lightAngle, float offset, float blur, rgb_color shadowColor)
{
    fLightAngle.SetValue(0, lightAngle);
    fOffset.SetValue(0, offset);
    fBlur.SetValue(0, blur);
    fShadowColor.SetValue(0, shadowColor);
}

const KavoFieldTable<SS_ShadeEffect>& SS_ShadeEffect::ShadeFields()
{
    using S = SS_ShadeEffect;
    // The braced number is the row's channel number, so Channel(2) gives the blur.
    static const KavoField<S> kFields[] = {
        {"light_angle", 0, FieldAt<&S::fLightAngle>, {0}},
        {"offset", 0, FieldAt<&S::fOffset>, {1}},
        {"blur", 0, FieldAt<&S::fBlur>, {2}},
        {"shadow_color", 0, FieldAt<&S::fShadowColor>, {3}},
    };
    static const KavoFieldTable<S> table(kFields);
    return table;
}

int32_t SS_ShadeEffect::CountChannels() const
{
    return ShadeFields().CountChannels();
}

AnimChannel* SS_ShadeEffect::Channel(int32_t index)
{
    return ShadeFields().ChannelAt(*this, index, 0);
}
