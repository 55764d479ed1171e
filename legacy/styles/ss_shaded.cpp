// kavo_v4::SS_Shaded: its fields read in order and written in the same order.
#include "legacy/styles/ss_shaded.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/styles/k_shapestyle.h"

namespace kavo_v4 {

int32_t SS_Shaded::TypeId() const { return SS_TYPE_SHADED; }

bool SS_Shaded::Load(QV_IoStream& stream)
{
    return stream.ReadFloat(fLightAngle) && stream.ReadFloat(fOffset) && stream.ReadFloat(fBlur)
        && stream.ReadColor(fShadowColor) && stream.ReadBool(fShadowOnly);
}

void SS_Shaded::Save(QV_IoStream& stream)
{
    SaveFloat(stream, fLightAngle);
    SaveFloat(stream, fOffset);
    SaveFloat(stream, fBlur);
    SaveColor(stream, fShadowColor);
    SaveFlag(stream, fShadowOnly);
}

} // namespace kavo_v4
