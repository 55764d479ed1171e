// SS_Splotchy: the splotchy effect's record.
#include "lib_kavo/styles/ss_splotchy.h"

#include "framework/core/streams/qv_iostream.h"

int32_t SS_Splotchy::StyleType() const { return SS_TYPE_SPLOTCHY; }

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
