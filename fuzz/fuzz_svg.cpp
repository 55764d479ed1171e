// The SVG reader over the input as a file's text: markup, entities, styles, transforms and
// geometry into a mesh.
#include <cstddef>
#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/import/svgreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    K_Mesh mesh;
    ShapeBuildOptions options(0, &mesh, 1.0f);
    options.fFrameHeight = 480;
    QV_String failure;
    SvgReadText(reinterpret_cast<const char*>(data), size, &options, nullptr, failure);
    return 0;
}
