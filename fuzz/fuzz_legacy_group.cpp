// The converter's readers of older group and bone layers (the group block with its children's
// blocks, the "cSkeleton" blocks and their bone records). The first byte picks the format version
// (8 to 10) and whether a group or a bone layer reads; a layer that reads is written as a current
// block, which the current group or bone layer must then read, unless it holds a plain layer,
// which writes no block of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "framework/core/streams/qv_memstream.h"
#include "fuzz/fuzz_memory_input.h"
#include "legacy/layers/bonelayer.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"

namespace {

bool HoldsPlainLayer(const kavo_v4::KavoLayer& layer)
{
    if (layer.LayerType() == 0)
        return true;
    const auto* group = dynamic_cast<const kavo_v4::GroupLayer*>(&layer);
    for (int32_t i = 0; group && i < group->fNumLayers; ++i) {
        if (HoldsPlainLayer(*group->fLayers[i]))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    const bool bones = (data[0] / 3) % 2 == 1;
    QV_MemStream input;
    fuzz::FillMemoryStream(input, data + 1, size - 1, 8 + data[0] % 3);
    std::unique_ptr<kavo_v4::GroupLayer> legacy;
    if (bones)
        legacy = std::make_unique<kavo_v4::BoneLayer>();
    else
        legacy = std::make_unique<kavo_v4::GroupLayer>();
    if (!legacy->Load(input))
        return 0;
    legacy->AnimDuration();
    QV_MemStream converted;
    converted.Open(0);
    converted.SetVersion(11);
    legacy->Save(converted);
    if (HoldsPlainLayer(*legacy))
        return 0;
    converted.Rewind();
    std::unique_ptr<GroupLayer> current;
    if (bones)
        current = std::make_unique<BoneLayer>();
    else
        current = std::make_unique<GroupLayer>();
    if (!current->Load(converted))
        std::abort();
    return 0;
}
