// The converter's readers of older group, bone, switch, image and particle layers (the group block
// with its children's blocks, the "cSkeleton" blocks and their bone records, the switch keys, the
// image's path and shape, the particle settings). The first byte picks the format version (8 to 10) and the kind that reads; a
// layer that reads is written as a current block, which the current layer of its kind must then
// read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "framework/core/streams/qv_memstream.h"
#include "fuzz/fuzz_memory_input.h"
#include "legacy/layers/bonelayer.h"
#include "legacy/layers/imagelayer.h"
#include "legacy/layers/particlelayer.h"
#include "legacy/layers/switchlayer.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"

namespace {

// The older and the current layer of the kind the number picks.
void MakeKind(int32_t kind, std::unique_ptr<kavo_v4::KavoLayer>& legacy, std::unique_ptr<KavoLayer>& current)
{
    switch (kind) {
    case 0:
        legacy = std::make_unique<kavo_v4::GroupLayer>();
        current = std::make_unique<GroupLayer>();
        break;
    case 1:
        legacy = std::make_unique<kavo_v4::BoneLayer>();
        current = std::make_unique<BoneLayer>();
        break;
    case 2:
        legacy = std::make_unique<kavo_v4::SwitchLayer>();
        current = std::make_unique<SwitchLayer>();
        break;
    case 3:
        legacy = std::make_unique<kavo_v4::ImageLayer>();
        current = std::make_unique<ImageLayer>();
        break;
    default:
        legacy = std::make_unique<kavo_v4::ParticleLayer>();
        current = std::make_unique<ParticleLayer>();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    std::unique_ptr<kavo_v4::KavoLayer> legacy;
    std::unique_ptr<KavoLayer> current;
    MakeKind((data[0] / 3) % 5, legacy, current);
    QV_MemStream input;
    fuzz::FillMemoryStream(input, data + 1, size - 1, 8 + data[0] % 3);
    if (!legacy->Load(input))
        return 0;
    legacy->AnimDuration();
    QV_MemStream converted;
    converted.Open(0);
    converted.SetVersion(11);
    legacy->Save(converted);
    converted.Rewind();
    if (!current->Load(converted))
        std::abort();
    return 0;
}
