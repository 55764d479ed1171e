// kavo_v4::SS_Gradient: its channels as key lists in, as channel blocks out, and its duration.
#include "legacy/styles/ss_gradient.h"

#include <algorithm>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/rgb_color.h"
#include "lib_kavo/styles/k_shapestyle.h"

namespace kavo_v4 {

namespace {

// Each channel block of an effect record is followed by two tabs.
void SaveChannel(QV_IoStream& stream, AnimChannel& channel)
{
    channel.Save(stream);
    stream.WriteString("\t\t");
}

} // namespace

SS_Gradient::SS_Gradient()
{
    fAngle.SetValue(0, 4.712389f);
    fColor1.SetValue(0, rgb_color{255, 255, 255, 255});
    fColor2.SetValue(0, rgb_color{0, 0, 0, 255});
}

int32_t SS_Gradient::TypeId() const { return SS_TYPE_GRADIENT; }

bool SS_Gradient::Load(QV_IoStream& stream)
{
    return fAngle.Load(stream) && fColor1.Load(stream) && fColor2.Load(stream) && stream.ReadBool(fRadial);
}

void SS_Gradient::Save(QV_IoStream& stream)
{
    SaveChannel(stream, fAngle);
    SaveChannel(stream, fColor1);
    SaveChannel(stream, fColor2);
    SaveFlag(stream, fRadial);
}

int32_t SS_Gradient::AnimDuration() const
{
    const int32_t angle = fAngle.LastKeyFrame();
    return std::max({angle >= 1 ? angle : 0, fColor1.LastKeyFrame(), fColor2.LastKeyFrame()});
}

} // namespace kavo_v4
