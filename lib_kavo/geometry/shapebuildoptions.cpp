// ShapeBuildOptions: the constructor's defaults.
#include "lib_kavo/geometry/shapebuildoptions.h"

namespace {

constexpr float kSmallestScale = 0.000001f;
constexpr float kDefaultScale = 1.0f / 4096.0f;

} // namespace

ShapeBuildOptions::ShapeBuildOptions(int32_t frame, K_Mesh* mesh, float scale)
    : fScale(scale <= kSmallestScale ? kDefaultScale : scale)
    , fFrame(frame)
    , fMesh(mesh)
{
}
