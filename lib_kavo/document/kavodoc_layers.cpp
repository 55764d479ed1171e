// KavoDoc: the top-level layers, their drawing order, lookups over the whole tree, selection and collections.
#include "lib_kavo/document/kavodoc.h"

#include <algorithm>

#include "framework/core/application/rangeerror.h"
#include "framework/core/values/qv_matrix.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

// Calls visit with every layer of the list and below, each before its children.
template <typename Visitor>
void ForEachLayer(const std::vector<KavoLayer*>& layers, Visitor& visit)
{
    for (KavoLayer* layer : layers) {
        visit(layer);
        // Children are read only after the visitor has seen the group. The loops hold iterators
        // into these lists, so a visitor must not add or remove layers in them.
        if (layer->IsGroupType()) {
            if (auto* group = dynamic_cast<GroupLayer*>(layer))
                ForEachLayer(group->fLayers, visit);
        }
    }
}

// The list to walk: the group's children, or the top level without a group.
const std::vector<KavoLayer*>& StartOf(const std::vector<KavoLayer*>& top, KavoLayer* group)
{
    // The caller gets a reference, so the empty list has to outlive the call. A layer that is not
    // a group therefore walks nothing, instead of falling back to the whole document.
    static const std::vector<KavoLayer*> none;
    if (!group)
        return top;
    auto* asGroup = group->IsGroupType() ? dynamic_cast<GroupLayer*>(group) : nullptr;
    return asGroup ? asGroup->fLayers : none;
}

} // namespace

KavoLayer* KavoDoc::Layer(int32_t index) const
{
    if (index < 0 || index >= CountLayers())
        return RangeError("KavoDoc:Layer", nullptr);
    return fLayers[index];
}

KavoLayer* KavoDoc::LayerByDepth(int32_t index) const
{
    // This index counts in drawing order, so once layers are sorted the same number can mean
    // another layer than in Layer().
    if (index < 0 || index >= static_cast<int32_t>(fLayersByDepth.size()))
        return RangeError("KavoDoc:LayerByDepth", nullptr);
    return fLayersByDepth[index];
}

KavoLayer* KavoDoc::LayerByName(const char* name) const
{
    // Only the top level is searched. The first of several equal names wins, and a null name finds
    // a layer whose name is empty.
    for (KavoLayer* layer : fLayers) {
        if (layer->name == (name ? name : ""))
            return layer;
    }
    return nullptr;
}

bool KavoDoc::IsLayerValid(const KavoLayer* layer) const
{
    return GroupLayer::IsLayerValidIn(fLayers, layer);
}

int32_t KavoDoc::LayerID(const KavoLayer* layer) const
{
    auto found = std::find(fLayers.begin(), fLayers.end(), layer);
    // A layer inside a group gives -1 just as an unknown one does; InsertLayer builds on that
    // value.
    return found == fLayers.end() ? -1 : static_cast<int32_t>(found - fLayers.begin());
}

int32_t KavoDoc::LayerAbsoluteID(const KavoLayer* layer) const
{
    int32_t counter = -1;
    return GroupLayer::LayerAbsoluteIDIn(fLayers, layer, counter);
}

KavoLayer* KavoDoc::LayerByAbsoluteID(int32_t number) const
{
    int32_t counter = -1;
    return GroupLayer::LayerByAbsoluteIDIn(fLayers, number, counter);
}

bool KavoDoc::AddLayer(KavoLayer* layer)
{
    // Every walk over the tree asks each layer its type.
    if (!layer)
        return false;
    layer->SetDocument(this);
    fLayers.push_back(layer);
    RebuildLayerList();
    layer->SetCurFrame(fCurFrame);
    return true;
}

void KavoDoc::InsertLayer(KavoLayer* neighbour, KavoLayer* layer, bool after, bool rebuild)
{
    if (!layer)
        return;
    layer->SetDocument(this);
    // With three layers, inserting after the last gives 3 and goes to the end. A neighbour missing
    // from the top level counts as -1: "after" gives 0, the front of a non-empty list, and
    // "before" gives -1, the end.
    int32_t index = LayerID(neighbour) + (after ? 1 : 0);
    if (index < 0 || index >= CountLayers())
        fLayers.push_back(layer);
    else
        fLayers.insert(fLayers.begin() + index, layer);
    // Without the rebuild the new layer is missing from fLayersByDepth, so the caller has to run
    // RebuildLayerList once its insertions are done.
    if (rebuild)
        RebuildLayerList();
}

void KavoDoc::RebuildLayerList()
{
    // Starting again from the document order lets layers of equal depth fall back to it, and makes
    // it the drawing order when depth sorting is off.
    fLayersByDepth = fLayers;
    DepthSort();
}

void KavoDoc::FullDepthSort(KavoLayer* group)
{
    if (!group)
        RebuildLayerList();
    else if (auto* asGroup = dynamic_cast<GroupLayer*>(group))
        asGroup->FullDepthSort(this);
    // The recursion passes each group in turn, so nested groups are sorted at every level; only
    // the first call, with null, rebuilds the top level.
    for (KavoLayer* layer : StartOf(fLayers, group)) {
        if (layer->IsGroupType())
            FullDepthSort(layer);
    }
}

void KavoDoc::DepthSort()
{
    // Groups keep drawing orders of their own, sorted whether or not the top level is.
    for (KavoLayer* layer : fLayersByDepth) {
        int32_t type = layer->LayerType();
        if (type == LT_GROUP || type == LT_BONE) {
            if (auto* group = dynamic_cast<GroupLayer*>(layer))
                group->DepthSort(this);
        }
    }
    if (!fDepthSort)
        return;
    // Each depth goes through the layer's full transform, so none is taken unless it is used.
    QV_Vector3 eye;
    QV_Vector3 direction;
    GetEyeAndDirection(eye, direction);
    std::vector<float> depth(fLayersByDepth.size());
    for (size_t i = 0; i < fLayersByDepth.size(); ++i)
        depth[i] = DepthOf(fLayersByDepth[i], fCurFrame, eye, direction, fDistanceSort);
    // Insertion sort, farthest first, over the layers the camera moves; camera-immune layers
    // keep their places and the others move past them. Depths within 1e-6 keep their order.
    auto immune = [this](size_t i) { return fLayersByDepth[i]->cameraImmune; };
    // Depths 5, 9, 7 become 9, 5, 7 and then 9, 7, 5. With an immune layer in the middle, 2,
    // immune, 8 becomes 8, immune, 2.
    for (size_t start = 1; start < fLayersByDepth.size(); ++start) {
        if (immune(start))
            continue;
        size_t f = start;
        while (f > 0) {
            size_t i = f;
            do {
                --i;
            } while (i > 0 && immune(i));
            // The search backwards also stops at index 0, which may itself be immune, so the test
            // is repeated before swapping.
            if (immune(i) || !(depth[i] + 0.000001f < depth[f]))
                break;
            std::swap(fLayersByDepth[i], fLayersByDepth[f]);
            // The depths run parallel to the layers, so both must be swapped together or later
            // comparisons would use another layer's depth.
            std::swap(depth[i], depth[f]);
            f = i;
        }
    }
}

float KavoDoc::DepthOf(KavoLayer* layer, int32_t frame, const QV_Vector3& eye, const QV_Vector3& direction,
                       bool distance)
{
    QV_Matrix matrix;
    layer->GetFullTransform(frame, matrix, nullptr);
    QV_Vector3 point(layer->origin.x, layer->origin.y, 0.0f);
    matrix.TransformPoint(point);
    QV_Vector3 toPoint = point - eye;
    // For a point 3 across and 4 ahead of the eye, distance gives 5, while a unit view direction
    // gives 4. The second is negative for points behind the eye.
    return distance ? toPoint.Mag() : direction.Dot(toPoint);
}

void KavoDoc::SetSelLayer(KavoLayer* layer)
{
    if (!layer)
        return;
    // Poses are reset only when the action changes or nothing was selected. The old layer is
    // handled first, while fSelLayer still points to it.
    if (!fSelLayer || !(fSelLayer->currentAction == layer->currentAction)) {
        if (fSelLayer) {
            fSelLayer->ActivatePose(nullptr, true);
            fSelLayer->SetCurFrame(fCurFrame);
        }
        layer->ActivatePose(nullptr, true);
        layer->SetCurFrame(fCurFrame);
    }
    fSelLayer = layer;
    layer->visible = true;
}

void KavoDoc::ClearSecondarySelection(KavoLayer* group)
{
    // Only the flags are cleared; fSelectedLayers keeps its entries until CountSelectedLayers runs
    // without a group.
    auto clear = [](KavoLayer* layer) { layer->secondarySelection = false; };
    ForEachLayer(StartOf(fLayers, group), clear);
}

int32_t KavoDoc::CountSelectedLayers(KavoLayer* group)
{
    // A group's layers join the list gathered before, for callers that walk groups in turn.
    if (!group)
        fSelectedLayers.clear();
    auto collect = [this](KavoLayer* layer) {
        if (layer->secondarySelection)
            fSelectedLayers.push_back(layer);
    };
    ForEachLayer(StartOf(fLayers, group), collect);
    // The list may still be growing across several groups, so no count is given for a partial
    // walk.
    if (group)
        return -1;
    int32_t count = static_cast<int32_t>(fSelectedLayers.size());
    if (count >= 2)
        return count;
    // Fewer than two flagged layers means the selection is fSelLayer alone, even if the one
    // flagged layer is a different one.
    return fSelLayer ? 1 : 0;
}

KavoLayer* KavoDoc::GetSelectedLayer(int32_t index) const
{
    int32_t count = static_cast<int32_t>(fSelectedLayers.size());
    // This matches CountSelectedLayers: below two entries the index is ignored. The list is as old
    // as the last count, so count again after changing flags.
    if (count < 2)
        return fSelLayer;
    return index >= 0 && index < count ? fSelectedLayers[index] : nullptr;
}

void KavoDoc::CountAudioLayers(QV_ArrayList& list)
{
    // Earlier entries are dropped, not added to. The list receives pointers to layers the document
    // still holds, groups before their children.
    list.fCount = 0;
    auto collect = [&list](KavoLayer* layer) {
        if (layer->IsAudioType())
            list.Add(layer);
    };
    ForEachLayer(fLayers, collect);
}

void KavoDoc::CollectMovieLayers(QV_ArrayList& list)
{
    list.fCount = 0;
    auto collect = [&list](KavoLayer* layer) {
        if (layer->LayerType() != LT_IMAGE)
            return;
        auto* image = dynamic_cast<ImageLayer*>(layer);
        if (image && image->IsMovieLayer())
            list.Add(layer);
    };
    ForEachLayer(fLayers, collect);
}

void KavoDoc::Collect3DLayers(QV_ArrayList& list)
{
    list.fCount = 0;
    auto collect = [&list](KavoLayer* layer) {
        int32_t type = layer->LayerType();
        auto* vector = type == LT_VECTOR ? dynamic_cast<MeshLayer*>(layer) : nullptr;
        // A vector layer counts as soon as it has a 3D mode, so callers get both kinds in one
        // list.
        if (type == LT_3D || (vector && vector->f3DMode != VECTOR3D_NONE))
            list.Add(layer);
    };
    ForEachLayer(fLayers, collect);
}

bool KavoDoc::HasActivePhysics(int32_t frame)
{
    bool active = false;
    auto test = [frame, &active](KavoLayer* layer) {
        auto* group = layer->IsGroupType() ? dynamic_cast<GroupLayer*>(layer) : nullptr;
        // The walk cannot stop early, so once one group has matched, testing active spares the
        // remaining groups the physics queries. Groups using baked physics do not count.
        if (group && !active && !group->UsingBakedPhysics() && group->IsPhysicsEnabled(frame))
            active = true;
    };
    ForEachLayer(fLayers, test);
    return active;
}

void KavoDoc::UseBakedPhysics(bool on)
{
    auto set = [on](KavoLayer* layer) {
        // Groups at every depth get the same setting, replacing whatever each had; other layers
        // are passed over.
        if (auto* group = layer->IsGroupType() ? dynamic_cast<GroupLayer*>(layer) : nullptr)
            group->UseBakedPhysics(on);
    };
    ForEachLayer(fLayers, set);
}
