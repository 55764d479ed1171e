// Mesh3DLayer: the small rules of its drawing: fill kinds, light, shades, hatch counts, fast-drawing
// share and the editor's mask mode.
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/raster/qv_raster.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/group/grouplayer.h"

namespace {

// Picks how the faces of a 3D model are drawn: the raster fill, the light, the brightness of a
// corner, the hatch strokes, the share drawn in fast mode and the mask mode. LightDirection yields
// a vector of the kind CornerShade takes, and a shade from 0.1 to 1 is what HatchStrokes turns
// into a count. These helpers work from their arguments alone, while EditorMaskMode also reads the
// layer's flags, masking and parent.
constexpr int32_t kQualityMasking = 64;

} // namespace

int32_t Mesh3DLayer::FaceFillKind(bool textured, bool meshHasNormals, int32_t shadingMode)
{
    if (meshHasNormals && shadingMode == 1)
        return textured ? RASTER_TEXTURE_TOON : RASTER_TOON;
    if (meshHasNormals && shadingMode == 3)
        return textured ? RASTER_TEXTURE_SHADED : RASTER_SHADED;
    return textured ? RASTER_TEXTURE_SMOOTH_KEYED : RASTER_FLAT;
}

QV_Vector3 Mesh3DLayer::LightDirection(float pan, float tilt)
{
    // Tilt comes before pan; rotations do not commute, so swapping them would move the light.
    QV_Vector3 light(-1.0f, 1.0f, 2.0f);
    light.Rotate(0, tilt);
    light.Rotate(1, pan);
    return light.Norm();
}

float Mesh3DLayer::CornerShade(const QV_Vector3& normal, const QV_Vector3& light)
{
    // A dot of 0.5 gives 0.6; corners facing away keep 0.1.
    const float lit = normal.Dot(light);
    return std::min(1.0f, lit > 0.0f ? 0.1f + lit : 0.1f);
}

int32_t Mesh3DLayer::HatchStrokes(float shade, int32_t density)
{
    // Shade 0.1 at density 100 gives 1.8, so 2 strokes. The negated test below also turns NaN into
    // 0 before the cast.
    const float h = (1.0f - shade) * static_cast<float>(density) / 50.0f;
    if (!(h >= 0.5f))
        return 0;
    // Densities come from documents: keep the count to what a face can show.
    return static_cast<int32_t>(std::min(std::round(h), 1000.0f));
}

int32_t Mesh3DLayer::FastDrawShare(int32_t faceCount, int32_t budget)
{
    if (faceCount <= budget || faceCount <= 0)
        return 10;
    // Counted in tenths: budget 10000 for 30000 faces gives 3. The clamp keeps a reduced draw
    // below the full 10 and above nothing.
    const double k = std::round(10.0 * static_cast<double>(budget) / static_cast<double>(faceCount));
    return static_cast<int32_t>(std::clamp(k, 1.0, 9.0));
}

int32_t Mesh3DLayer::EditorMaskMode(bool hasMaskBuffer) const
{
    return EditorMaskMode(hasMaskBuffer, KavoGlobals::QualityFlags);
}

int32_t Mesh3DLayer::EditorMaskMode(bool hasMaskBuffer, int32_t viewFlags) const
{
    int32_t mode = 4;
    if ((viewFlags & kQualityMasking) == 0 || (qualityFlags & kQualityMasking) == 0) {
        mode = 1;
    } else if (parent && parent->IsGroupType() && static_cast<GroupLayer*>(parent)->GetGroupMask() == GROUP_MASK_NONE) {
        mode = 4;
    } else {
        switch (masking) {
        case MM_NOTMASKED: mode = 1; break;
        case MM_ADD_MASK: case MM_CLEAR_ADD_MASK: mode = 12; break;
        case MM_SUB_MASK: mode = 20; break;
        case MM_ADD_MASK_INVIS: case MM_CLEAR_ADD_MASK_INVIS: mode = 8; break;
        case MM_SUB_MASK_INVIS: mode = 16; break;
        default: mode = 4; break;
        }
    }
    // The other modes have no bits in the low two, so 12 & 3 is 0 and becomes 1.
    if (!hasMaskBuffer) {
        mode &= 3;
        if (mode == 0)
            mode = 1;
    }
    return mode;
}
