// MeshLayer: bending the points along a followed curve, and telling which shapes hang on bones.
//
// A point's x in the layer's transformed space picks a place along the curve, its y an offset
// along the curve's normal from the layer's horizontal centre line. The followed layer's matrix
// places the curve; this layer's inverse matrix brings the bent place back into its own space.
#include "lib_kavo/layers/vector/meshlayer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"

namespace {

// Lays a vector layer's points along a curve of another vector layer, and tests whether a shape
// has points bound to a single bone. The bend makes two passes over the mesh: the first measures
// the layer's extent, the second turns each point's horizontal place into a fraction of the curve
// and overwrites the point's position. The curve is looked up by pointer, with a stored index as
// the fallback. The bone test is independent of the bend and changes nothing.
constexpr double kQuarterTurn = 1.5707963267948966;

float WrapOnClosedCurve(float along)
{
    // Exactly 1 stays 1, the end of the curve, while 1.25 becomes 0.25.
    if (along > 1.0f)
        return along - std::trunc(along);
    // Truncation goes towards zero, so one more turn is added: -0.25 and -1.25 both become 0.75.
    if (along < 0.0f)
        return along - (std::trunc(along) - 1.0f);
    return along;
}

QV_Vector3 Mapped(const QV_Matrix& matrix, const QV_Vector2& point)
{
    QV_Vector3 v(point.x, point.y, 0.0f);
    matrix.TransformPoint(v);
    return v;
}

} // namespace

bool MeshLayer::BendAlongFollowedCurve()
{
    GetFollowingLayer();
    if (!document || !followLayer || !followCurve || !followBending || !document->IsLayerValid(followLayer)
        || followLayer->LayerType() != LT_VECTOR)
        return false;
    MeshLayer* followed = dynamic_cast<MeshLayer*>(followLayer);
    if (!followed)
        return false;
    K_Mesh& mesh = followed->fMesh;
    int32_t index = mesh.GetCurveID(followCurve);
    // The pointer is not in the followed mesh, so the stored index picks the curve, provided it is
    // still in range.
    if (index < 0 && followCurveID >= 0 && followCurveID < mesh.GetNumCurves()) {
        followCurve = mesh.GetCurve(followCurveID);
        index = mesh.GetCurveID(followCurve);
    }
    if (index < 0)
        return false;
    K_Curve* curve = followCurve;

    int32_t frame = document->fCurFrame;
    QV_Matrix placed;
    if (parent && followLayer->parent == parent)
        followLayer->GetLayerTransform(frame, placed, nullptr);
    else
        followLayer->GetFullTransform(frame, placed, nullptr);
    QV_Matrix own;
    GetLayerTransform(frame, own, nullptr);
    QV_Matrix back = own;
    back.Invert();

    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    // The extent must be complete before the second loop, which overwrites the positions it is
    // measured from.
    for (int32_t i = 0; i < fMesh.GetNumPoints(); ++i) {
        QV_Vector3 v = Mapped(own, fMesh.GetPoint(i)->fPos);
        minX = std::min(minX, v.x);
        minY = std::min(minY, v.y);
        maxX = std::max(maxX, v.x);
        maxY = std::max(maxY, v.y);
    }
    float width = maxX - minX;
    float centreLine = (minY + maxY) / 2.0f;
    float length = curve->CurveLength();
    float spread = 1.0f;
    float shift = 0.0f;
    // A layer 50 wide on an open curve 200 long covers 0.25 of it, and following values from 0 to
    // 1 slide its left edge from 0 to 0.75. A layer wider than the curve keeps spread 1 and shift
    // 0, so it fills the whole curve and the following value has no effect.
    if (width <= length && length > 0.0f) {
        spread = width / length;
        shift = curve->fClosed ? 1.0f : (length - width) / length;
    }
    followCurveID = index;
    float following = fFollowing.Value();

    for (int32_t i = 0; i < fMesh.GetNumPoints(); ++i) {
        K_Point* point = fMesh.GetPoint(i);
        QV_Vector3 v = Mapped(own, point->fPos);
        // Points of a layer without width all stand where the following value puts the layer.
        float along = following * shift;
        if (width > 0.0f)
            along += (v.x - minX) * spread / width;
        if (curve->fClosed)
            along = WrapOnClosedCurve(along);
        QV_Vector2 onCurve = curve->GetPercentLocation(along, true);
        // Transforming two points and subtracting them cancels the matrix's translation, which
        // must not enter a direction.
        QV_Vector2 ahead = onCurve + curve->GetPercentTangent(along, true);
        placed.Transform(onCurve);
        placed.Transform(ahead);
        QV_Vector2 normal = ahead - onCurve;
        normal.Rotate(kQuarterTurn);
        // Unit length keeps the offset at its measured size, even if the curve's layer is scaled.
        normal.NormMe();
        float offset = v.y - centreLine;
        QV_Vector3 bent(onCurve.x + normal.x * offset, onCurve.y + normal.y * offset, v.z);
        back.TransformPoint(bent);
        point->fPos = QV_Vector2(bent.x, bent.y);
    }
    return true;
}

// Looks at both ends of each edge's segment. A flexible binding, stored as -2, does not count, nor
// does any point when the whole layer hangs on one bone.
bool MeshLayer::ShapeHasBoneBoundPoint(K_Shape* shape)
{
    if (!shape || !parent || !parent->IsBoneType() || parentBone != -1)
        return false;
    for (int32_t e = 0; e < shape->GetNumEdges(); ++e) {
        int32_t curveIndex = shape->fEdgeCurveIDs[e];
        int32_t segment = shape->fEdgeSegmentIDs[e];
        if (curveIndex < 0 || curveIndex >= fMesh.GetNumCurves())
            continue;
        K_Curve* curve = fMesh.GetCurve(curveIndex);
        for (K_Point* point : {curve->PointAt(segment), curve->PointAt(segment + 1)}) {
            if (point && point->fParent >= 0)
                return true;
        }
    }
    return false;
}
