// ScriptInterface: construction, the cached counts, the grid and the keys of selected points.
#include "scripting/kavo/scriptinterface.h"

#include <cmath>

#include "framework/core/streams/directoryiterator.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/valuenoise.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

// Both the type code and the C++ type must agree; a null layer, another kind or a failed cast
// gives null.
MeshLayer* AsVectorLayer(KavoLayer* layer)
{
    return layer && layer->LayerType() == LT_VECTOR ? dynamic_cast<MeshLayer*>(layer) : nullptr;
}

K_Skeleton* SkeletonOf(KavoLayer* layer)
{
    auto* bones = layer && layer->IsBoneType() ? dynamic_cast<BoneLayer*>(layer) : nullptr;
    return bones ? bones->Skeleton() : nullptr;
}

// Halves away from zero.
float SnapCoordinate(float value, float grid)
{
    // With a grid of 0.25, 0.3 becomes 1.2 steps and snaps to 0.25, while -0.375 is -1.5 steps and
    // snaps to -0.5.
    return grid * std::round(value / grid);
}

} // namespace

// Frame and layer are copied from the document at this moment. fFrame is declared before
// fLayerFrame, so it is already set when fLayerFrame starts from it.
ScriptInterface::ScriptInterface(KavoDoc* document, KavoView* view)
    : fFrame(document ? document->fCurFrame : 0)
    , fLayerFrame(fFrame)
    , fDoc(document)
    , fLayer(document ? document->fSelLayer : nullptr)
    , fView(view)
    , fGridOn(KavoGlobals::GridOn && KavoGlobals::GridSnapping)
    , fGridSize(0.0f)
    , fListing(nullptr)
    , fLayerScript(false)
{
    // With a layer, its total timing offset turns the document frame into the layer's own; without
    // one the two stay equal.
    if (fLayer)
        fLayerFrame = KavoLayer::OffsetFrame(fFrame, fLayer->TotalTimingOffset());
    // A document less than 2 pixels high would halve to nothing and divide by zero.
    int32_t halfHeight = document ? document->fHeight / 2 : 1;
    if (halfHeight < 1)
        halfHeight = 1;
    // The grid is set in pixels and one document unit is half the height: a grid of 24 in a
    // document 480 high gives 24 / 240 = 0.1.
    fGridSize = static_cast<float>(KavoGlobals::GridSize) / static_cast<float>(halfHeight);
    // Zero is a real count, so "not counted yet" has to be negative.
    for (int32_t& count : fCounts)
        count = -1;
}

ScriptInterface::~ScriptInterface()
{
    delete fListing;
}

void ScriptInterface::ServeLayerScript(KavoLayer* layer)
{
    fLayerScript = true;
    // A layer outside the tree (one still being read or copied) is no layer the script may hold.
    fLayer = OwnsLayer(layer) ? layer : nullptr;
    // The constructor worked this out for the selected layer, so it is worked out again for the
    // script's layer.
    fLayerFrame = fLayer ? KavoLayer::OffsetFrame(fFrame, fLayer->TotalTimingOffset()) : fFrame;
}

K_Mesh* ScriptInterface::Mesh() const
{
    // Looked up on each call, so it follows a change of fLayer, which the cached counts do not.
    MeshLayer* layer = AsVectorLayer(fLayer);
    return layer ? &layer->Mesh() : nullptr;
}

K_Skeleton* ScriptInterface::Skeleton() const
{
    return SkeletonOf(fLayer);
}

K_Skeleton* ScriptInterface::ParentSkeleton() const
{
    // Only the direct parent is asked: a bone layer further up, with a plain group in between,
    // gives null.
    return fLayer ? SkeletonOf(fLayer->Parent()) : nullptr;
}

void ScriptInterface::SnapToGrid(QV_Vector2& v) const
{
    // No grid to snap to; dividing by it would give NaN.
    if (!(std::fabs(fGridSize) > 0.0f) || !std::isfinite(fGridSize))
        return;
    // A NaN grid fails the comparison above and an infinite one the second test. A negative grid
    // passes and snaps as its positive twin does, since the sign cancels out.
    v.x = SnapCoordinate(v.x, fGridSize);
    v.y = SnapCoordinate(v.y, fGridSize);
}

void ScriptInterface::AddPointKeyframe(int32_t frame)
{
    MeshLayer* layer = AsVectorLayer(fLayer);
    // A script that set document to nil keys nothing, as the other members that need it.
    if (!layer || !fDoc)
        return;
    // The key goes in at the layer's own frame, while the layer's transform and the final
    // SetCurFrame take the document frame as given.
    const int32_t keyFrame = KavoLayer::OffsetFrame(frame, layer->TotalTimingOffset());
    // At frame 0 or below no skeleton is used, so the places are stored as they stand.
    K_Skeleton* skeleton = frame > 0 ? ParentSkeleton() : nullptr;
    // Brings the bone matrices up to date before the loop reads them.
    if (skeleton)
        skeleton->UpdateBoneMatrix(-1);
    QV_Matrix matrix;
    layer->GetLayerTransform(frame, matrix, nullptr);
    // The layer's transform is the same for all points, so it is inverted once, in a copy because
    // Invert works in place.
    QV_Matrix inverse = matrix;
    inverse.Invert();
    // Points bound to bones are keyed where the bones' pull brings them to the place shown.
    const bool unbend = skeleton && layer->LayerParentBone() == -1;
    K_Mesh& mesh = layer->Mesh();
    // Stays false when no point is selected, and the layer is then not stepped at the end.
    bool keyed = false;
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i) {
        K_Point* point = mesh.GetPoint(i);
        if (!point || !point->fSelected)
            continue;
        QV_Vector2 position = point->fPos;
        // A bone index naming an empty slot (or no slot) pulls the point nowhere.
        K_Bone* bone = unbend && point->fParent >= 0 ? skeleton->GetBone(point->fParent) : nullptr;
        if (bone) {
            // A copy again, as the bone's own matrix must stay as it is. If the bone shifts its
            // points by 2 and the layer transform is identity, a point shown at x = 5 is keyed at
            // 3, and the pull brings it back to 5.
            QV_Matrix boneInverse = bone->fPtMatrix;
            boneInverse.Invert();
            position = MeshLayer::MovedThroughLayer(matrix, boneInverse, inverse, position);
        } else if (unbend && point->fParent == -2) {
            // The pull on such a point depends on where it lies at frame 0, so that place, carried
            // through the layer's transform, selects the matrix, not the place shown now. Points
            // with other negative parents are keyed unchanged.
            QV_Vector2 rest = point->fAnimPos.GetValue(0);
            matrix.Transform(rest);
            QV_Matrix flexibleInverse;
            skeleton->FlexiPointMatrix(flexibleInverse, rest.x, rest.y);
            flexibleInverse.Invert();
            position = MeshLayer::MovedThroughLayer(matrix, flexibleInverse, inverse, position);
        }
        point->fAnimPos.SetValue(keyFrame, position);
        keyed = true;
    }
    if (skeleton)
        skeleton->UpdateBoneMatrix(-1);
    if (keyed) {
        // Stepping the layer waits until every point is keyed, because the loop reads the shown
        // places from fPos. The layer goes to frame 0 first and ends at the frame asked for.
        layer->SetCurFrame(0);
        if (frame != 0)
            layer->SetCurFrame(frame);
    }
}

void ScriptInterface::UpdateBonePointSelection()
{
    K_Mesh* mesh = Mesh();
    K_Skeleton* skeleton = ParentSkeleton();
    if (!mesh || !skeleton)
        return;
    const int32_t bone = skeleton->SelectedBoneID();
    // Without this exit, a bone number of -1 would match points whose fParent is -1 and select
    // them.
    if (bone < 0) {
        mesh->SelectNone();
        return;
    }
    for (int32_t i = 0; i < mesh->GetNumPoints(); ++i) {
        K_Point* point = mesh->GetPoint(i);
        // Set both ways, so points of other bones lose their selection. A selected-point count
        // cached earlier is not reset; ask for a recount after this.
        if (point)
            point->fSelected = point->fParent == bone;
    }
}

int32_t ScriptInterface::Cached(CountSlot slot, bool recount, int32_t (ScriptInterface::*count)() const)
{
    // A stored 0 is kept like any other count. The plain counts never ask for a recount: with 4
    // points at the first call, a fifth added by the script still leaves the answer at 4.
    if (recount || fCounts[slot] < 0)
        fCounts[slot] = (this->*count)();
    return fCounts[slot];
}

int32_t ScriptInterface::CountPoints()
{
    // Slot and counting method must belong together, here and in the calls below; a wrong pair
    // would store one count under another's name.
    return Cached(COUNT_POINTS, false, &ScriptInterface::CountMeshPoints);
}

int32_t ScriptInterface::CountSelectedPoints(bool recount)
{
    return Cached(COUNT_SELECTED_POINTS, recount, &ScriptInterface::CountMeshSelectedPoints);
}

int32_t ScriptInterface::CountCurves()
{
    return Cached(COUNT_CURVES, false, &ScriptInterface::CountMeshCurves);
}

int32_t ScriptInterface::CountSelectedCurves(bool recount)
{
    return Cached(COUNT_SELECTED_CURVES, recount, &ScriptInterface::CountMeshSelectedCurves);
}

int32_t ScriptInterface::CountEdges()
{
    return Cached(COUNT_EDGES, false, &ScriptInterface::CountMeshEdges);
}

int32_t ScriptInterface::CountSelectedEdges(bool recount)
{
    return Cached(COUNT_SELECTED_EDGES, recount, &ScriptInterface::CountMeshSelectedEdges);
}

int32_t ScriptInterface::CountShapes()
{
    return Cached(COUNT_SHAPES, false, &ScriptInterface::CountMeshShapes);
}

int32_t ScriptInterface::CountSelectedShapes(bool recount)
{
    return Cached(COUNT_SELECTED_SHAPES, recount, &ScriptInterface::CountMeshSelectedShapes);
}

int32_t ScriptInterface::CountBones()
{
    // Counts the current layer's own skeleton, so a vector layer inside a bone layer gives 0.
    return Cached(COUNT_BONES, false, &ScriptInterface::CountSkeletonBones);
}

int32_t ScriptInterface::CountSelectedBones(bool recount)
{
    return Cached(COUNT_SELECTED_BONES, recount, &ScriptInterface::CountSkeletonSelectedBones);
}

int32_t ScriptInterface::CountMeshPoints() const
{
    const K_Mesh* mesh = Mesh();
    return mesh ? mesh->GetNumPoints() : 0;
}

int32_t ScriptInterface::CountMeshSelectedPoints() const
{
    const K_Mesh* mesh = Mesh();
    int32_t count = 0;
    // The mesh is tested in the loop condition, so without a vector layer the loop never starts
    // and the count is 0. The loops below do the same.
    for (int32_t i = 0; mesh && i < mesh->GetNumPoints(); ++i) {
        const K_Point* point = mesh->GetPoint(i);
        count += point && point->fSelected ? 1 : 0;
    }
    return count;
}

int32_t ScriptInterface::CountMeshCurves() const
{
    const K_Mesh* mesh = Mesh();
    return mesh ? mesh->GetNumCurves() : 0;
}

int32_t ScriptInterface::CountMeshSelectedCurves() const
{
    const K_Mesh* mesh = Mesh();
    int32_t count = 0;
    for (int32_t i = 0; mesh && i < mesh->GetNumCurves(); ++i) {
        const K_Curve* curve = mesh->GetCurve(i);
        count += curve && curve->IsSelected() ? 1 : 0;
    }
    return count;
}

int32_t ScriptInterface::CountMeshEdges() const
{
    const K_Mesh* mesh = Mesh();
    int32_t count = 0;
    for (int32_t i = 0; mesh && i < mesh->GetNumCurves(); ++i) {
        const K_Curve* curve = mesh->GetCurve(i);
        // Curves of 4 and 3 segments give 7; one without segments adds nothing.
        if (curve && curve->GetNumSegments() > 0)
            count += curve->GetNumSegments();
    }
    return count;
}

int32_t ScriptInterface::CountMeshSelectedEdges() const
{
    const K_Mesh* mesh = Mesh();
    int32_t count = 0;
    for (int32_t i = 0; mesh && i < mesh->GetNumCurves(); ++i) {
        const K_Curve* curve = mesh->GetCurve(i);
        // Each segment is counted by the curve's own answer, not by the selection of its points
        // here.
        for (int32_t segment = 0; curve && segment < curve->GetNumSegments(); ++segment)
            count += curve->IsSegmentSelected(segment) ? 1 : 0;
    }
    return count;
}

int32_t ScriptInterface::CountMeshShapes() const
{
    const K_Mesh* mesh = Mesh();
    return mesh ? mesh->GetNumShapes() : 0;
}

int32_t ScriptInterface::CountMeshSelectedShapes() const
{
    const K_Mesh* mesh = Mesh();
    int32_t count = 0;
    for (int32_t i = 0; mesh && i < mesh->GetNumShapes(); ++i) {
        const K_Shape* shape = mesh->GetShape(i);
        count += shape && shape->fSelected ? 1 : 0;
    }
    return count;
}

int32_t ScriptInterface::CountSkeletonBones() const
{
    const K_Skeleton* skeleton = Skeleton();
    return skeleton ? skeleton->GetNumBones() : 0;
}

int32_t ScriptInterface::CountSkeletonSelectedBones() const
{
    const K_Skeleton* skeleton = Skeleton();
    int32_t count = 0;
    for (int32_t i = 0; skeleton && i < skeleton->GetNumBones(); ++i) {
        const K_Bone* bone = skeleton->GetBone(i);
        count += bone && bone->fSelected ? 1 : 0;
    }
    return count;
}

QV_Vector3 ScriptInterface::NoiseVector(const QV_Vector3& point, float amplitude, float scale)
{
    return ValueNoiseVector(point.x, point.y, point.z, amplitude, scale);
}

void ScriptInterface::BeginFileListing(const char* folder)
{
    // A listing still running is dropped first, so at most one iterator is held. A null folder is
    // passed on as an empty path.
    delete fListing;
    fListing = new DirectoryIterator(folder ? folder : "");
}

const char* ScriptInterface::GetNextFile()
{
    // One text is shared by all interfaces, so a call on one object also replaces the name another
    // returned.
    static QV_String name;
    const char* next = fListing ? fListing->Next() : nullptr;
    if (!next) {
        // Clearing the pointer makes later calls give null again and keeps the destructor from
        // deleting the iterator twice.
        delete fListing;
        fListing = nullptr;
        return nullptr;
    }
    // The name is copied out of the iterator, so it outlives a listing that is replaced or deleted
    // before the next call.
    name.Set(next);
    return name.Buffer();
}
