// SS_Gradient: the two-colour gradient's settings and record.
#include "lib_kavo/styles/ss_gradient.h"

#include "framework/core/streams/qv_iostream.h"

SS_Gradient::SS_Gradient() : fRadial(false)
{
    fAngle.SetValue(0, 4.712389f);
    fColor1.SetValue(0, rgb_color{255, 255, 255, 255});
    fColor2.SetValue(0, rgb_color{0, 0, 0, 255});
}

int32_t SS_Gradient::StyleType() const { return SS_TYPE_GRADIENT; }

bool SS_Gradient::Load(QV_IoStream& stream)
{
    return fAngle.Load(stream, true) && fColor1.Load(stream, true) && fColor2.Load(stream, true)
        && stream.ReadBool(fRadial);
}

void SS_Gradient::Save(QV_IoStream& stream)
{
    SaveChannel(stream, fAngle);
    SaveChannel(stream, fColor1);
    SaveChannel(stream, fColor2);
    SaveFlag(stream, fRadial);
}
