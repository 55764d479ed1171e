// kavo_v4::SS_Sketchy: its fields read in order and written in the same order.
#include "legacy/styles/ss_sketchy.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/styles/k_shapestyle.h"

namespace kavo_v4 {

int32_t SS_Sketchy::TypeId() const { return SS_TYPE_SKETCHY; }

bool SS_Sketchy::Load(QV_IoStream& stream) { return stream.ReadFloat(fRadius); }

void SS_Sketchy::Save(QV_IoStream& stream) { SaveFloat(stream, fRadius); }

} // namespace kavo_v4
