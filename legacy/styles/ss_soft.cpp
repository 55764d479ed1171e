// kavo_v4::SS_Soft: its fields read in order and written in the same order.
#include "legacy/styles/ss_soft.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/styles/k_shapestyle.h"

namespace kavo_v4 {

int32_t SS_Soft::TypeId() const { return SS_TYPE_SOFT; }

bool SS_Soft::Load(QV_IoStream& stream) { return stream.ReadFloat(fBlurRadius); }

void SS_Soft::Save(QV_IoStream& stream) { SaveFloat(stream, fBlurRadius); }

} // namespace kavo_v4
