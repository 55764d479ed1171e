// SS_AngledPen: the angled pen's settings and record.
#include "lib_kavo/styles/ss_angledpen.h"

#include "framework/core/streams/qv_iostream.h"

SS_AngledPen::SS_AngledPen() : fRadius(0.016666668f), fAngle(0.7853982f) {}

int32_t SS_AngledPen::StyleType() const { return SS_TYPE_ANGLEDPEN; }

bool SS_AngledPen::Load(QV_IoStream& stream) { return stream.ReadFloat(fRadius) && stream.ReadFloat(fAngle); }

void SS_AngledPen::Save(QV_IoStream& stream)
{
    SaveFloat(stream, fRadius);
    SaveFloat(stream, fAngle);
}
