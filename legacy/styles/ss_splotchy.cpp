// kavo_v4::SS_Splotchy: its fields read in order and written in the same order.
#include "legacy/styles/ss_splotchy.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/styles/k_shapestyle.h"

namespace kavo_v4 {

int32_t SS_Splotchy::TypeId() const { return SS_TYPE_SPLOTCHY; }

bool SS_Splotchy::Load(QV_IoStream& stream)
{
    return stream.ReadInt(fMagnitude) && stream.ReadFloat(fScale) && stream.ReadBool(fMonochrome);
}

void SS_Splotchy::Save(QV_IoStream& stream)
{
    SaveInt(stream, fMagnitude);
    SaveFloat(stream, fScale);
    SaveFlag(stream, fMonochrome);
}

} // namespace kavo_v4
