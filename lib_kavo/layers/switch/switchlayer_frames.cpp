// SwitchLayer: frame changes, and the morph of the shown vector child towards the next key's.
#include "lib_kavo/layers/switch/switchlayer.h"

#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

// The curvature channel of the point's k-th curve; null when the mesh no longer has it.
AnimVal* MembershipCurvature(const K_Mesh& mesh, const K_Point& point, int32_t k)
{
    // Entry k of both arrays belongs together: the curve, and the point's place on it. k must be
    // below the point's GetNumCurves(), as the loop in MorphTowards keeps it.
    const int32_t curveIndex = point.fCurveIDs[static_cast<size_t>(k)];
    const int32_t position = point.fCurvePositions[static_cast<size_t>(k)];
    if (curveIndex < 0 || curveIndex >= mesh.GetNumCurves())
        return nullptr;
    K_Curve* curve = mesh.GetCurve(curveIndex);
    if (!curve || position < 0 || position >= curve->GetNumPoints()
        || static_cast<size_t>(position) >= curve->fCurvature.size())
        return nullptr;
    return curve->fCurvature[static_cast<size_t>(position)].get();
}

// Point by point, a's current positions and curvatures towards b's; nothing is keyed.
void MorphTowards(K_Mesh& a, const K_Mesh& b, float t)
{
    for (int32_t j = 0; j < a.GetNumPoints(); ++j) {
        K_Point* p = a.GetPoint(j);
        const K_Point* q = b.GetPoint(j);
        if (!p || !q)
            continue;
        // Only the current position moves: from x 2 towards 6 with t 0.25 gives 3. fAnimPos keeps
        // its value, and MeshLayer::SetCurFrame sets fPos from it again, so morphs do not add up
        // from frame to frame.
        p->fPos.x += (q->fPos.x - p->fPos.x) * t;
        p->fPos.y += (q->fPos.y - p->fPos.y) * t;
        // The position is already morphed here; a different curve count only leaves the curvatures
        // alone.
        if (p->GetNumCurves() != q->GetNumCurves())
            continue;
        for (int32_t k = 0; k < p->GetNumCurves(); ++k) {
            AnimVal* from = MembershipCurvature(a, *p, k);
            const AnimVal* to = MembershipCurvature(b, *q, k);
            if (from && to)
                from->SetCurrentValue(from->Value() + (to->Value() - from->Value()) * t);
        }
    }
}

} // namespace

void SwitchLayer::SetCurFrame(int32_t frame)
{
    const int32_t documentFrame = OffsetFrame(frame, TotalTimingOffset());
    OwnFields().SetChannelsFrame(*this, documentFrame);
    // This sets the children's points from their channels again, so a morph done earlier would be
    // overwritten.
    BoneLayer::SetCurFrame(frame);
    if (fSwitchInterpolation && documentFrame > 0)
        Interpolate(documentFrame);
}

MeshLayer* SwitchLayer::LastVectorNamed(const QV_String& name) const
{
    // Searched from the back, so of two vector children with one name the later is taken, while
    // ChildShowing takes the first.
    for (auto child = fLayers.rbegin(); child != fLayers.rend(); ++child) {
        if ((*child)->LayerType() != LT_VECTOR || !((*child)->name == name))
            continue;
        if (auto* vector = dynamic_cast<MeshLayer*>(*child))
            return vector;
    }
    return nullptr;
}

void SwitchLayer::Interpolate(int32_t frame)
{
    QV_String before, after;
    float fraction = 0.0f;
    fSwitchKeys.GetValueParts(frame, before, after, fraction);
    MeshLayer* from = LastVectorNamed(before);
    MeshLayer* to = LastVectorNamed(after);
    // MorphTowards pairs points by index, so unequal point counts give no morph, and neither does
    // a name without a vector child.
    if (!from || !to || from == to || from->Mesh().GetNumPoints() != to->Mesh().GetNumPoints())
        return;
    MorphTowards(from->Mesh(), to->Mesh(), fraction);
}
