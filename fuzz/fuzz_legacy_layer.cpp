// The converter's reader of an older vector layer (its common block, channels, shape effects and
// "cMesh" drawing). The first byte picks the format version (8 to 10); a layer that reads is
// written as a current block, which the current vector layer must then read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/core/streams/qv_memstream.h"
#include "fuzz/fuzz_memory_input.h"
#include "legacy/layers/meshlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    QV_MemStream input;
    fuzz::FillMemoryStream(input, data + 1, size - 1, 8 + data[0] % 3);
    kavo_v4::MeshLayer legacy;
    if (!legacy.Load(input))
        return 0;
    QV_MemStream converted;
    converted.Open(0);
    converted.SetVersion(11);
    legacy.Save(converted);
    converted.Rewind();
    MeshLayer current;
    if (!current.Load(converted))
        std::abort();
    return 0;
}
