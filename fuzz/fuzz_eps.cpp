// The Illustrator and EPS reader over the input as a file's text: tokens, comments, operands and
// the path, paint and colour operators into a mesh, cut off at the reader's point limit.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "framework/core/application/alert.h"
#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/import/epsreader.h"

namespace {

// The refusals are answered at once and not kept from one input to the next.
int Answer(const AlertRecord&, QV_Wnd*)
{
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    SetAlertHandler(Answer);
    QV_MemReader stream(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    K_Mesh mesh;
    ShapeBuildOptions options(0, &mesh, 1.0f);
    ImportIllustratorFile(480, &options, stream, size % 2, nullptr, 0);
    return 0;
}
