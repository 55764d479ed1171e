// SS_Sketchy: the sketchy effect's setting and record.
#include "lib_kavo/styles/ss_sketchy.h"

#include "framework/core/streams/qv_iostream.h"

SS_Sketchy::SS_Sketchy() : fRadius(0.004166667f) {}

int32_t SS_Sketchy::StyleType() const { return SS_TYPE_SKETCHY; }

bool SS_Sketchy::Load(QV_IoStream& stream) { return stream.ReadFloat(fRadius); }

void SS_Sketchy::Save(QV_IoStream& stream) { SaveFloat(stream, fRadius); }
