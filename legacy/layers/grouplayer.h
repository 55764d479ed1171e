// kavo_v4::GroupLayer: the group layer of older documents and the base of the other group kinds:
// its children, their drawing order by depth, its block with the children's blocks inside, and
// the current group block it writes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "legacy/layers/kavolayer.h"

namespace kavo_v4 {

// A layer of the kind the type number names: 1 vector, 2 image, 3 group, 4 bone, 5 switch,
// 6 particle; a plain layer for any other number.
std::unique_ptr<KavoLayer> CreateLayerOfType(int32_t type);

// The group owns its children, in the order read; the drawing order holds the same children,
// sorted by depth. A group holds at most 128 children, of which AddLayer takes 127.
class GroupLayer : public KavoLayer {
public:
    static constexpr int32_t kMaxChildren = 128;

    GroupLayer();
    ~GroupLayer() override;

    void SetDocument(LegacyDocument* document) override;
    int32_t LayerType() const override;
    void Save(QV_IoStream& stream) override;
    bool Load(QV_IoStream& stream) override;
    void SetCurFrame(int32_t frame) override;
    int32_t AnimDuration() const override;
    // Searches the whole subtree.
    bool IsMyChild(const KavoLayer* layer) const override;

    // The group owns the layer when the answer is true; false for a null layer or a group that
    // holds 127 children already.
    virtual bool AddLayer(KavoLayer* layer);
    // Hands the child back to the caller, who owns it from then on; nothing for another layer.
    virtual void RemoveLayer(KavoLayer* layer);
    // Next to a child, after it or before it. False, with the layer still the caller's, when the
    // group is full or the neighbour is no child.
    virtual bool InsertLayer(KavoLayer* layer, KavoLayer* neighbour, bool after);

    void RefreshDrawingOrder();
    // Without a camera the eye stands at (0, 0, 1.7321) and looks down -z. With depth sort on,
    // the farthest child comes first; children of equal depth keep their order. Groups and bone
    // layers among the children sort their own.
    void DepthSort();

    bool fExpanded;
    int32_t fNumLayers;
    std::unique_ptr<KavoLayer> fLayers[kMaxChildren];
    KavoLayer* fDrawingOrder[kMaxChildren];
    bool fMask;
    bool fInvisibleMask;
    bool fReversedMask;
    bool fDepthSort;
    bool fDistanceSort;

protected:
    // The block of a group kind: children deleted first, "layer" blocks, own for the kind's
    // keywords, every other word to the base. Blocks nested deeper than 256 groups fail, so a
    // hostile file cannot exhaust the stack.
    bool ReadGroupBlock(QV_IoStream& stream, const std::function<OwnKeyword(KavoBlockReader&)>& own);
    // "expanded", the mask flags and the sort flags.
    OwnKeyword ReadGroupFlag(KavoBlockReader& word, QV_IoStream& stream);
    // "expanded" to "distance_sort", the first child's masking set by the mask.
    void WriteGroupValues(QV_IoStream& stream);
    void WriteChildren(QV_IoStream& stream);
    int32_t ChildrenDuration() const;
    void SetChildrenFrame(int32_t frame);

private:
    bool ReadChild(QV_IoStream& stream);
    void DeleteChildren();

    // Set while the block reads: the drawing order is sorted once the outermost group has read.
    bool fLoading;
};

} // namespace kavo_v4
