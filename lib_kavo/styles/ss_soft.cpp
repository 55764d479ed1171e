// SS_Soft: the soft-edge effect's setting and record.
#include "lib_kavo/styles/ss_soft.h"

#include "framework/core/streams/qv_iostream.h"

SS_Soft::SS_Soft() : SS_Soft(0.016666668f) {}

SS_Soft::SS_Soft(float blurRadius) { fBlurRadius.SetValue(0, blurRadius); }

int32_t SS_Soft::StyleType() const { return SS_TYPE_SOFT; }

bool SS_Soft::Load(QV_IoStream& stream)
{
    if (stream.Version() < kChannelBlockVersion)
        return LoadNumber(stream, fBlurRadius);
    return fBlurRadius.Load(stream, true);
}

void SS_Soft::Save(QV_IoStream& stream) { SaveChannel(stream, fBlurRadius); }
