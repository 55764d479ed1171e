// kavo_v4::SS_AngledPen: its fields read in order and written in the same order.
#include "legacy/styles/ss_angledpen.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/styles/k_shapestyle.h"

namespace kavo_v4 {

int32_t SS_AngledPen::TypeId() const { return SS_TYPE_ANGLEDPEN; }

bool SS_AngledPen::Load(QV_IoStream& stream)
{
    return stream.ReadFloat(fRadius) && stream.ReadFloat(fAngle);
}

void SS_AngledPen::Save(QV_IoStream& stream)
{
    SaveFloat(stream, fRadius);
    SaveFloat(stream, fAngle);
}

} // namespace kavo_v4
