// kavo_v4::SS_Halo: its fields read in order and written in the same order.
#include "legacy/styles/ss_halo.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/styles/k_shapestyle.h"

namespace kavo_v4 {

int32_t SS_Halo::TypeId() const { return SS_TYPE_HALO; }

bool SS_Halo::Load(QV_IoStream& stream)
{
    return stream.ReadFloat(fInsetRadius) && stream.ReadFloat(fBlurRadius) && stream.ReadColor(fHaloColor)
        && stream.ReadBool(fHaloOnly);
}

void SS_Halo::Save(QV_IoStream& stream)
{
    SaveFloat(stream, fInsetRadius);
    SaveFloat(stream, fBlurRadius);
    SaveColor(stream, fHaloColor);
    SaveFlag(stream, fHaloOnly);
}

} // namespace kavo_v4
