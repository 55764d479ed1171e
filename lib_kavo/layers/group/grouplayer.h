// A layer that holds child layers, in stored order and in drawing order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/forward.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/channels/animbool.h"
#include "lib_kavo/channels/animstring.h"
#include "lib_kavo/layers/kavolayer.h"
#include "platform/physics/forward.h"

// Group masks.
enum {
    GROUP_MASK_NONE = 0,
    GROUP_MASK_SHOW_ALL = 1,
    GROUP_MASK_HIDE_ALL = 2
};

// Where a group kind's block reports a read failure: the source file named in the text and the
// site of each keyword (physicsFlag: "enable_physics" in its single-flag form).
struct GroupBlockSites {
    const char* sourceName;
    int32_t noWord;
    int32_t expanded;
    int32_t groupMask;
    int32_t depthSort;
    int32_t distanceSort;
    int32_t animatedOrder;
    int32_t layerOrdering;
    int32_t physicsFlag;
    int32_t physicsChannel;
    int32_t gravity;
    int32_t bakedPhysics;
    int32_t layerType;
};

// The sections of the group kinds' fields.
enum { GROUP_FIELDS_EXPANDED, GROUP_FIELDS_ORDERING, GROUP_FIELDS_PHYSICS };

// What the group's physics world reports back to the group; made and destroyed with the world.
// No report is acted on yet, so it carries none.
class GroupPhysicsListener {
public:
    virtual ~GroupPhysicsListener() = default;
};

// Every child's parent link is the group and its document the group's; a layer is a child of at
// most one group. The group keeps its children, passes frames, documents, media and exports on
// to them, orders them by depth or by its ordering channel, reads and writes its block with
// theirs and answers the physics switches; it draws them for the editing view and renders them
// one per render item, masked when it has a group mask; and it runs the physics simulation of
// its children when its switch is on.
//
// An ordering text lists child indexes, each followed by '|' ("2|0|1|"): field n names the child
// drawn at position n.
class GroupLayer : public KavoLayer {
public:
    GroupLayer();
    // Deletes the children, from the last to the first.
    ~GroupLayer() override;

    int32_t LayerType() const override;
    // The group's values, then a "layer_type" line and the block of every child. A child whose
    // block fails is deleted and reading stops; the children read before it stay.
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // The fields every group kind reads, after the generic ones (KavoLayer::Fields) and before
    // the children; which sections a kind writes is its own (WriteGroupValues, WriteKindValues).
    // Its channel entries come before the base's.
    static const KavoFieldTable<GroupLayer>& OwnFields();
    void RefreshMedia() override;
    // HTML5 (kind 3): the group's variable, made from its number in the document, and its
    // transform; then every child, in every kind, with the group as "currentGroup". A parent
    // name that is no plain variable name stands for "topGroup", so the code always runs.
    void ExportHTML5(QV_IoStream& stream, int32_t exportKind, QV_Message* values) override;
    // Also remembered for depth sorting, here and in every group below.
    void SetDocument(KavoDoc* doc) override;
    // Moves every child that is visible for editing at the frame to the same local frame (every
    // child, inside a particle layer).
    void SetCurFrame(int32_t frame) override;
    bool IsMyChild(const KavoLayer* layer) const override;
    // The children in drawing order, with the draw mode each must see: 1 for the current
    // layer, 3 after it; in mode 2 only the path to the current layer and the group's origin.
    // A masking group draws them under a mask level of its own.
    void Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
              KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings) override;
    int32_t CountRenderItems() override;
    // Item i is the child at depth i, composited by its blend mode; in a masking group it adds
    // to, subtracts from or is clipped by the group mask.
    void RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels, const QV_PixelBuffer& scratch,
                    int32_t item, RenderSettings* settings) override;
    int32_t AnimDuration() override;
    // The layer ordering and the physics switch lead; the base channels follow, shifted by two.
    int32_t NumChannels() override;
    void GetChannelInfo(int32_t id, KavoLayerChannel& info) override;
    AnimChannel* Channel(int32_t id, int32_t sub, KavoDoc* doc) override;
    // The group's own files, then every child's.
    void GatherMedia(const char* folder) override;

    // Appends the child, which the group owns from then on, and brings it to the group's local
    // frame; false for a null layer, one already in the group, or the group itself or one of its
    // ancestors (the tree would become a loop).
    virtual bool AddLayer(KavoLayer* layer, bool refresh = true);
    // Takes the child out (not deleted; its document link stays).
    virtual void RemoveLayer(KavoLayer* layer, bool refresh = true);
    // Inserts the child before the neighbour, or after it; a neighbour that is no child gives
    // index -1 (+1), and an index outside the list appends. Refuses what AddLayer refuses.
    virtual void InsertLayer(KavoLayer* layer, KavoLayer* neighbour, bool after, bool refresh = true);

    int32_t CountLayers() const { return static_cast<int32_t>(fLayers.size()); }
    // Child i in stored order; null with a message outside 0 to count-1.
    KavoLayer* Layer(int32_t i) const;
    // Entry i of the drawing order; null with a message outside the list.
    KavoLayer* LayerByDepth(int32_t i) const;
    // The first direct child of that exact name; null when none.
    KavoLayer* LayerByName(const char* name) const;
    // Index of a direct child, -1 for any other layer.
    int32_t LayerIndex(const KavoLayer* layer) const;

    // The layer is a child or lies, at any depth, under a group-type child.
    bool IsLayerValid(const KavoLayer* layer) const;
    // For every child in stored order the counter rises by one, the child is compared and a
    // group-type child's subtree is walked; the counter at the match, else -1.
    int32_t LayerAbsoluteID(const KavoLayer* layer, int32_t& counter) const;
    // The layer the same walk gives that number; null when none.
    KavoLayer* LayerByAbsoluteID(int32_t number, int32_t& counter) const;

    // The same walks over any list of layers, for the document's top level.
    static bool IsLayerValidIn(const std::vector<KavoLayer*>& layers, const KavoLayer* layer);
    static int32_t LayerAbsoluteIDIn(const std::vector<KavoLayer*>& layers, const KavoLayer* layer,
                                     int32_t& counter);
    static KavoLayer* LayerByAbsoluteIDIn(const std::vector<KavoLayer*>& layers, int32_t number,
                                          int32_t& counter);

    int32_t GetGroupMask() const { return fGroupMask; }
    // Hiding all on a group without a mask makes the first-drawn child the one that adds to it.
    void SetGroupMask(int32_t mask);
    bool IsLayerOrderingEnabled() const { return fLayerOrderingOn; }
    // Switching it off leaves the ordering channel one key.
    void EnableLayerOrdering(bool on);
    // The ordering channel decides the drawing order: on, no depth sorting, a plain group or
    // bone layer, and a key to read.
    bool IsLayerOrdered() const;
    AnimString& GetLayerOrdering() { return fLayerOrdering; }

    bool IsExpanded() const { return fExpanded; }
    void Expand(bool on) { fExpanded = on; }
    bool IsDepthSorted() const { return fDepthSort; }
    // Also sorts again.
    void SetDepthSorted(bool on);
    bool IsDistanceSorted() const { return fDistanceSort; }
    void SetDistanceSorted(bool on) { fDistanceSort = on; }
    // Rebuilds the drawing order from the stored order, then sorts it. A null document means
    // the one remembered.
    void FullDepthSort(KavoDoc* doc);
    // Orders the children farthest first when depth sorting is on; plain groups and bone layers
    // below sort their own children.
    void DepthSort(KavoDoc* doc);

    // For frames from 0 on, the switch at frame + total timing offset; for a negative frame,
    // whether any key turns physics on.
    bool IsPhysicsEnabled(int32_t frame);
    // The frame of the switch's last key at or before frame + the total timing offset (its first
    // key when there is none before), back in the group's own frames.
    int32_t MostRecentPhysicsKeyframe(int32_t frame);
    bool UsingBakedPhysics() const { return fUseBakedPhysics; }
    void UseBakedPhysics(bool on) { fUseBakedPhysics = on; }
    QV_Vector2 PhysicsGravity() const { return fGravity; }
    void SetPhysicsGravity(const QV_Vector2& gravity) { fGravity = gravity; }
    // Sets the switch at frame + the total timing offset, keying it only where the value
    // changes; when physics is then off at the current frame the world goes and the children
    // forget their bodies.
    void EnablePhysics(int32_t frame, bool on);
    bool MultiplePhysicsKeys() const { return fEnablePhysics.CountKeys() > 1; }
    // The world steps per frame of frameTime seconds: the step is halved until it is no longer
    // above 1/240 s; stepTime receives it.
    static int32_t PhysicsSubSteps(float frameTime, float& stepTime);

    // A hidden group builds nothing; a group without physics of its own gives its children a
    // collision category of their own.
    void CreatePhysicsBodies(int32_t frame, Platform::PhysicsWorld* world, int32_t& groupCounter,
                             int32_t& boneGroup) override;
    // The group's own references and those of every child, except plain groups that run a
    // world of their own.
    void ResetPhysics() override;

protected:
    // Reads the block up to "}" as every group kind does: the actions and children go first, a
    // kind's own keywords are offered to ReadKindKeyword, and once "}" is reached the ordering
    // flag follows the ordering channel (unless deriveOrdering is off).
    bool LoadGroupBlock(QV_IoStream& stream, const GroupBlockSites& sites, bool deriveOrdering = true);
    // Files before version 32 set the group mask without marking the bottom child as the mask.
    void ConvertOldGroupMask(QV_IoStream& stream);
    // The block with the header line given and the kind's own values after the ordering channel.
    void SaveGroupBlock(QV_IoStream& stream, const char* header);
    // Whether the word is a keyword of the kind's own; when its value fails, read comes back
    // false with the failure site.
    virtual bool ReadKindKeyword(QV_IoStream& stream, const char* word, bool& read, int32_t& site);
    // "expanded", the mask, the sorting flags and the ordering channel.
    virtual void WriteGroupValues(QV_IoStream& stream);
    // The plain group writes its physics settings here.
    virtual void WriteKindValues(QV_IoStream& stream);
    // Whether the editing view shows masking for this group under the drawing's view flags.
    bool MasksWhileEditing(int32_t viewFlags) const;
    // Every child of the drawing order that is visible for the mode, each seeing 1 when it is the
    // current layer and 3 after it (except in preview and onion-skin modes).
    void DrawChildrenInOrder(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
                             KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings);
    // One entry of that walk.
    void DrawDepthEntry(KavoLayer* child, KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch,
                        int32_t* drawMode, KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings);
    // All of child's items into pixels, the auxiliary context set aside when hideAux is set,
    // else placed like the main context; then EndRender when the child took its own image, or
    // straight alpha when the group lent it one. Each item is one of the child's: inside scope
    // when the child's image is tracked there, else lent this layer's pixels (LentItem). True
    // when every item vouched for its writes.
    bool DrawChildItems(KavoDoc* doc, XGraphics* graphics, KavoLayer* child, const QV_PixelBuffer& target,
                        const QV_PixelBuffer& pixels, QV_BaseImage* image, bool ownImage, bool hideAux,
                        const QV_Matrix& placement, const QV_PixelBuffer& scratch, RenderSettings* settings,
                        ChildImageScope* scope = nullptr);
    // The child's straight-alpha image onto the target by the child's blend mode, its top left
    // corner at offset.
    static void CompositeChildImage(KavoLayer* child, const QV_PixelBuffer& childPixels,
                                    const QV_PixelBuffer& target, int32_t offset);
    // The part of childPixels, tracked since child's items began, that the child drew onto
    // target by its blend mode at offset, finished first when the finish is owed; the tracked
    // box is emptied. True, with the rectangle of target written, when anything was drawn.
    static bool CompositeTrackedChild(DrawingState& drawing, KavoLayer* child, const QV_PixelBuffer& childPixels,
                                      const QV_PixelBuffer& target, int32_t offset, QV_Rect& written);
    // child drawn through its own image, which it took with pixels: its items tracked in the
    // image, the part it drew composited onto target by its blend mode and reported as this
    // layer's writes, and the image emptied and kept spare.
    void DrawChildThroughImage(KavoDoc* doc, XGraphics* graphics, KavoLayer* child, const QV_PixelBuffer& target,
                               QV_BaseImage& image, const QV_Matrix& placement, const QV_PixelBuffer& scratch,
                               RenderSettings* settings);
    // One level of group blocks read inside one another on this thread, held by every group
    // kind's Load while it reads, so that no mix of kinds nests deeper than the stack allows.
    class BlockNesting {
    public:
        BlockNesting();
        ~BlockNesting();
        BlockNesting(const BlockNesting&) = delete;
        BlockNesting& operator=(const BlockNesting&) = delete;
        // No further child block may be opened.
        static bool Full();
    };

private:
    // Whether the layer may become a child: not null, not already a child, and not this group
    // or an ancestor of it.
    bool CanTakeChild(const KavoLayer* layer) const;
    // Reads the keywords up to "}"; false at the first failure, with its text in the stream.
    bool ReadBlock(QV_IoStream& stream, const GroupBlockSites& sites);
    // Reads the child's type and block and adds it.
    bool ReadChild(QV_IoStream& stream, const GroupBlockSites& sites);
    // The group's part of the HTML5 code; the parent's variable name comes back.
    void WriteHtml5Group(QV_IoStream& stream, QV_Message& values, QV_String& parentName);
    // Deletes every child, last first, each taken out of the list before it goes.
    void DeleteChildren();
    // DepthSort, optionally leaving the groups below as they are.
    void SortChildren(KavoDoc* doc, bool sortBelow);
    // Renumbers every ordering key for a child that now stands at the index.
    void InsertIntoLayerOrdering(int32_t index);
    // The drawing order the ordering channel gives at the group's frame.
    void ApplyLayerOrdering();
    // Renders the child at depth index item; RenderItem frees the mask after the last.
    // True when the group can vouch for what the item wrote into target.
    bool RenderChild(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& target, const QV_PixelBuffer& scratch,
                     int32_t item, RenderSettings* settings);
    // Whether a child at depth index after item is masked and blends normally.
    bool MaskedNormalChildAfter(int32_t item) const;
    // The simulation part of a frame change, previousFrame being the current layer frame before
    // it; true when it has moved the children itself.
    bool StepPhysics(int32_t frame, int32_t previousFrame);
    // A new world with the children's bodies built at the local frame; false without a world.
    bool RestartPhysics(int32_t frame);
    // The world and its listener go, and the children forget the bodies they held in it.
    void DestroyPhysicsWorld();
    // A layer that changes groups leaves the world it was simulated in, which its old group may
    // destroy at any time; a group that runs its own world keeps it.
    static void ForgetPhysicsWorld(KavoLayer* layer);
    // Bodies of the children: plain groups with physics of their own are left to their world.
    void CreateChildBodies(int32_t frame, Platform::PhysicsWorld* world, int32_t& groupCounter, int32_t& boneGroup);

public:
    // Owned; index 0 is the bottom of the stack.
    std::vector<KavoLayer*> fLayers;
    bool fExpanded = false;
    int32_t fGroupMask = GROUP_MASK_NONE;
    bool fDepthSort = false;
    bool fDistanceSort = false;
    bool fLayerOrderingOn = false;
    AnimString fLayerOrdering;
    AnimBool fEnablePhysics;
    QV_Vector2 fGravity;
    bool fUseBakedPhysics = false;
    // The children in drawing order, first drawn first; not owned.
    std::vector<KavoLayer*> fDepthLayers;
    // The document remembered for depth sorting; not owned.
    KavoDoc* fSortDocument = nullptr;
    bool fLoading = false;
    // Owned; there only while physics runs. The listener goes with the world.
    std::unique_ptr<Platform::PhysicsWorld> fPhysicsWorld;
    std::unique_ptr<GroupPhysicsListener> fPhysicsListener;
    // The group mask while the group renders: one byte per pixel of the target, from the
    // first render item to the last.
    QV_BaseImage fMaskImage;
};
