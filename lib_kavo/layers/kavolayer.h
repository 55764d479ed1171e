// The base of every layer in a document's layer tree.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "framework/core/forward.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/graphics/forward.h"
#include "framework/graphics/filters/imageblendmodes.h"
#include "framework/graphics/imagefiles/qv_cachedimage.h"
#include "lib_kavo/channels/animbool.h"
#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/channels/animvec2.h"
#include "lib_kavo/channels/animvec3.h"
#include "lib_kavo/forward.h"
#include "lib_kavo/layers/kavophysicsoptions.h"
#include "platform/physics/forward.h"

// Layer type numbers.
enum {
    LT_UNKNOWN = 0,
    LT_VECTOR = 1,
    LT_IMAGE = 2,
    LT_GROUP = 3,
    LT_BONE = 4,
    LT_SWITCH = 5,
    LT_PARTICLE = 6,
    LT_NOTE = 7,
    LT_3D = 8,
    LT_AUDIO = 9,
    LT_PATCH = 10
};

// Masking modes; the base only stores the mode, the group applies it.
enum {
    MM_MASKED = 0,
    MM_NOTMASKED = 1,
    MM_ADD_MASK = 2,
    MM_SUB_MASK = 3,
    MM_ADD_MASK_INVIS = 4,
    MM_SUB_MASK_INVIS = 5,
    MM_CLEAR_ADD_MASK = 6,
    MM_CLEAR_ADD_MASK_INVIS = 7
};

// Everything a layer has whatever its kind: name, transform and effect channels, physics
// settings, actions, timing offset, layer script, flags, and the links to its document and
// parent. Every channel keeps a key at frame 0 with its default.
//
// Frames: the document hands a layer a document frame; the layer adds its total timing offset
// (its own and its ancestors', 0 while an action is edited) and keeps the result in curFrame.
//
// Physics units are layer units times 5.
class KavoLayer {
public:
    KavoLayer();
    virtual ~KavoLayer();
    KavoLayer(const KavoLayer&) = delete;
    KavoLayer& operator=(const KavoLayer&) = delete;

    // Virtual operations, in the order every kind keeps.
    virtual int32_t LayerType() const;
    // Reads the layer's block: "{", keywords up to "}". The base knows the generic keywords
    // only; every kind repeats the loop with its own keywords first. False at the first
    // failure, with the text in the stream and every value read so far kept.
    virtual bool Load(QV_IoStream& stream);
    // The block writer of each kind; the base writes nothing.
    virtual void Save(QV_IoStream& stream);
    // Copies the file at path into the sub-folder (a localised key) of the folder and makes path
    // the relative "sub/name"; the name comes from the document's gathering table when the layer
    // has a document, so files of one name from different folders do not overwrite each other.
    // A file that cannot be copied (missing, no regular file) keeps its path. Every kind gathers
    // its files through this.
    void GatherFileInto(const char* folder, const char* subKey, QV_Path& path);
    // Kinds with outside media reload it; the base has none.
    virtual void RefreshMedia();
    // Copies the layer's files into sub-folders of the folder and points the layer at the
    // copies by relative paths written with '/'; kinds with more media add theirs.
    virtual void GatherMedia(const char* folder);
    // Scene export: kind 1 Wavefront OBJ, 2 POV-Ray, 3 HTML5 drawing code; the values are shared
    // by all layers of one export. The base writes nothing.
    virtual void ExportHTML5(QV_IoStream& stream, int32_t exportKind, QV_Message* values);
    // Not owned; a group passes it on to its children.
    virtual void SetDocument(KavoDoc* doc);
    virtual const char* Name() const;
    // Moves every channel to frame + TotalTimingOffset, which becomes curFrame.
    virtual void SetCurFrame(int32_t frame);
    // SetCurFrame at the document's frame, only when the layer is not there yet.
    virtual void SyncCurFrame(KavoDoc* doc);
    // Whether the layer lies somewhere below this one; only group kinds have children.
    virtual bool IsMyChild(const KavoLayer* layer) const;
    // Renumbers parentBone after bone boneID of the parent bone layer is deleted.
    virtual void DeleteParentBone(int32_t boneID);
    // Editing-view drawing, also the render manager's editor-drawing (mode 4) and SWF (mode 5)
    // passes. The first integer of drawMode is the draw mode and that of editState the editing
    // state (0 normal); a group hands both on to its children unchanged. settings is null in
    // the editing view. The base draws nothing.
    virtual void Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
                      KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings);
    // The render-item protocol, driven by the render manager: BeginRender before item 0, then
    // RenderItem for each item, then EndRender only when BeginRender asked for the layer image.
    virtual int32_t CountRenderItems();
    // BeginRender and EndRender that write into the scratch buffer forget the drawing's
    // DrawingState::fScratchBounds, so that no shape pass trusts an old box.
    //
    // Brings the layer to its frame, draws its motion-blur ghosts into the target, and tells
    // whether its items draw into layerImage (which it then sizes to the context's target)
    // instead of straight into the target: only when some layer effect, opacity, blend mode or
    // output needs the layer on its own.
    virtual bool BeginRender(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& target,
                             const QV_PixelBuffer& scratch, QV_BaseImage* layerImage, RenderSettings* settings);
    // Draws one item into pixels: the layer image when the layer composites, else the target.
    // The base draws nothing.
    virtual void RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels,
                            const QV_PixelBuffer& scratch, int32_t item, RenderSettings* settings);
    // Applies the layer effects to the layer image, in a fixed order, before the manager
    // combines it with the frame; the image comes out with straight colour.
    virtual void EndRender(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& target,
                           QV_BaseImage* layerImage, const QV_PixelBuffer& scratch, RenderSettings* settings);
    // The blur that the document's depth of field adds at the layer's distance from the camera,
    // in frame heights; 0 for layers other than vector, image and 3D ones and for immune ones.
    float DepthOfFieldBlur(KavoDoc* doc);
    // The factor k by which effect lengths (fractions of the document height) are scaled:
    // the context's height over the document's, times the render scale, or with scale
    // compensation the context's scale at the layer's origin.
    float EffectScale(KavoDoc* doc, XGraphics* graphics);
    // Whether the document's global layer style applies: bone layers, and layers that are no
    // group kind and have no bone layer above.
    bool TakesGlobalLayerStyle(const RenderSettings* settings) const;

    // The last key frame of any channel, less the total timing offset.
    virtual int32_t AnimDuration();
    // The length of the layer's own media; -1 for none.
    virtual int32_t LayerDuration();
    // Drawn without any 3D effect.
    virtual bool IsFlat();
    virtual int32_t NumChannels();
    virtual void GetChannelInfo(int32_t id, KavoLayerChannel& info);
    // The channel of an entry's sub-channel; camera entries need the document. Null otherwise.
    virtual AnimChannel* Channel(int32_t id, int32_t sub, KavoDoc* doc);
    // Vector and bone layers build bodies in the world, groups recurse; the base has none. The
    // group counter holds the collision group of the enclosing group, the bone group the number
    // a bone layer gives the layers bound to its bones.
    virtual void CreatePhysicsBodies(int32_t frame, Platform::PhysicsWorld* world, int32_t& groupCounter,
                                     int32_t& boneGroup);
    // Forgets the body and the joint (the group's world owns them).
    virtual void ResetPhysics();

    // The one table of the generic block's fields: the block's reader and writer, the frame
    // lists and the channel lookup of the base's entries all go through it.
    static const KavoFieldTable<KavoLayer>& Fields();
    // The values every layer's block starts with, at the stream's indentation. Each kind's Save
    // writes "{", raises the indentation, calls this, then writes its own section and "}".
    void WriteGenericValues(QV_IoStream& stream);
    // Reads the values of one generic keyword just read. False for a keyword it does not know
    // or a value it cannot read, with the failure text stored in the stream.
    bool ReadGenericValues(QV_IoStream& stream, const char* keyword);
    // Reads a layer block "{ ... }" to its closing brace: each keyword goes to own first (null:
    // none), then to the generic values. A keyword neither knows is reported and ends the
    // reading, unless unknownEndsBlock is false; a stream without a further word fails at
    // noWordSite of sourceName.
    bool ReadLayerBlock(QV_IoStream& stream, const char* sourceName, int32_t noWordSite,
                        const std::function<OwnKeyword(KavoBlockReader&)>& own, bool unknownEndsBlock = true);

    // A new layer of the kind the type number names; 1 and every unknown number give a vector
    // layer. The caller owns it.
    static KavoLayer* CreateLayerOfType(int32_t type);
    // Types 3 to 6: group, bone, switch and particle layers.
    static bool IsGroupType(int32_t type) { return type >= LT_GROUP && type <= LT_PARTICLE; }
    bool IsGroupType() const { return IsGroupType(LayerType()); }
    // Types 4 and 5.
    bool IsBoneType() const;
    // Audio layers, and image layers whose movie brought sound.
    bool IsAudioType() const;

    // Every double quote is dropped, so the name can always be written between quotes.
    void SetName(const char* text);

    bool SecondarySelection() const { return secondarySelection; }
    void SetSecondarySelection(bool on) { secondarySelection = on; }
    // Bit value 2 of qualityFlags.
    void ShowConstructionCurves(bool on);
    int32_t CurFrame() const { return curFrame; }
    bool HasAnimatedLayerEffects() const { return animatedLayerEffects; }
    // Turning the flag off collapses every effect channel to its value at curFrame.
    void SetAnimatedLayerEffects(bool on);
    QV_Vector2 Origin() const { return origin; }
    void SetOrigin(const QV_Vector2& point) { origin = point; }
    KavoLayer* Parent() const { return parent; }
    // A parent, as a document, owns the layer from then on, also one that a script made.
    void SetParent(KavoLayer* layer);
    KavoDoc* Document() const { return document; }
    int32_t LayerParentBone() const { return parentBone; }
    void SetLayerParentBone(int32_t bone) { parentBone = bone; }
    bool IsVisible() const { return visible; }
    void SetVisible(bool on) { visible = on; }
    bool IsRenderOnly() const { return renderOnly; }
    void SetRenderOnly(bool on) { renderOnly = on; }
    bool IsEditOnly() const { return editOnly; }
    void SetEditOnly(bool on) { editOnly = on; }
    bool HasScaleCompensation() const { return scaleCompensation; }
    void SetScaleCompensation(bool on) { scaleCompensation = on; }
    bool DoesRotateToFollow() const { return rotateToFollow; }
    void SetRotateToFollow(bool on) { rotateToFollow = on; }
    bool DoesFaceCamera() const { return faceCamera; }
    void SetFaceCamera(bool on) { faceCamera = on; }
    int32_t MaskingMode() const { return masking; }
    void SetMaskingMode(int32_t mode) { masking = mode; }
    bool MaskExpansion() const { return maskExpansion; }
    void SetMaskExpansion(bool on) { maskExpansion = on; }
    int32_t BlendingMode() const { return blendMode; }
    void SetBlendingMode(int32_t mode) { blendMode = mode; }
    bool IsImmuneToCamera() const { return cameraImmune; }
    void SetImmuneToCamera(bool on) { cameraImmune = on; }
    bool IsImmuneToDof() const { return dofImmune; }
    void SetImmuneToDof(bool on) { dofImmune = on; }
    const QV_Path& HsvImage() const { return hsvImage; }
    // Also frees the cached picture, so the new one is loaded.
    void SetHsvImage(const char* path);
    // 0 while an action is being edited.
    int32_t TimingOffset() const;
    // Keeps the layer at the same document frame with the new offset; ignored while an action
    // is being edited.
    void SetTimingOffset(int32_t offset);
    // The layer's and all its ancestors' offsets; 0 while an action is being edited.
    int32_t TotalTimingOffset() const;
    const QV_Path& LayerScript() const { return layerScript; }
    // Stores the path and forgets the loaded script, so it is loaded again.
    void SetLayerScript(const char* path);
    bool IsLocked() const { return locked; }
    void SetLocked(bool on) { locked = on; }
    QV_Message& Metadata() { return metadata; }
    KavoPhysicsOptions& PhysicsOptions() { return physicsOptions; }

    // Steps from the previous frame first when stepFirst is set and the layer is past frame 0.
    void UpdateCurFrame(bool stepFirst);

    // The nearest switch layer above, or null.
    SwitchLayer* AncestorSwitchLayer() const;
    // Walking up, the layer whose parent is a switch layer (this one included); null when no
    // ancestor is a switch.
    KavoLayer* AncestorSwitchChild() const;
    // The nearest particle layer above, or null.
    KavoLayer* AncestorParticleLayer() const;
    bool IsVisibleWithAncestors() const;
    // Whether the layer shows its editing overlay under the view flags (bits as in
    // KavoGlobals::QualityFlags); a drawing passes its own, the others mean the preference.
    bool IsSelectedForEditing(int32_t viewFlags) const;
    bool IsSelectedForEditing() const;
    // Whether the layer is shown: rendering tests editOnly, editing renderOnly; a frame below 0
    // means the document's. With ignoreSwitch, switch layers above are followed strictly by
    // their keys; without, the selected layer and its surroundings stay visible.
    bool IsVisibleAtFrame(KavoDoc* doc, bool rendering, bool ignoreSwitch, int32_t frame);

    // The group layer that runs the physics this layer takes part in at the frame, or null.
    GroupLayer* PhysicsParent(int32_t frame);
    // A group: its own switch at the frame. Any other layer: it takes part and some ancestor
    // group runs physics at the frame.
    bool IsPhysicsInEffect(int32_t frame);

    // The layer's own matrix at a document frame; the camera enters only with a document, at
    // the top level and without camera immunity. A moving physics body's place is also stored
    // as keys at the layer frame.
    void GetLayerTransform(int32_t frame, QV_Matrix& matrix, KavoDoc* doc);
    // Parent's full transform, extraMatrix, then the own one.
    void GetFullTransform(int32_t frame, QV_Matrix& matrix, KavoDoc* doc);
    // The ancestors' own transforms, outermost first; extraMatrix does not enter.
    void GetParentTransform(int32_t frame, QV_Matrix& matrix, KavoDoc* doc);
    // Only what the bone of a parent bone or switch layer adds; identity when none applies.
    void GetParentBoneTransform(int32_t frame, QV_Matrix& matrix, KavoDoc* doc);
    // Keys translation and rotations at the frame so that the layer stands 1.7321 in front of
    // the camera (or the outside view) and faces it.
    void AlignWithCamera(int32_t frame, KavoDoc* doc);

    // Brings followLayer and followCurve up to date from the document and the stored numbers;
    // the followed layer, or null.
    KavoLayer* GetFollowingLayer();
    // The same update; the followed curve, or null.
    K_Curve* GetFollowingCurve();
    // Starts following the curve of the layer (null and null stop). Refused for the layer
    // itself, a layer that follows this one and a layer inside this group.
    void SetFollowingCurve(KavoLayer* layer, K_Curve* curve, float percent, bool bending);

    bool HasPose(const char* name) const;
    // The name's index in actions, -1 when absent.
    int32_t GetPoseID(const char* name) const;
    // Makes the action current for editing in every channel (and every child's); a null or
    // empty name returns to the main timeline. An unknown name is added only with create.
    void ActivatePose(const char* name, bool create);
    // Puts the action into the main timeline at frame + the total timing offset, as mode-6 keys
    // naming it or as a copy of its keys; never the action being edited. Always 0.
    int32_t InsertPose(const char* name, int32_t frame, bool asReference);
    // Nothing, here or in the children, when the list lacks the old name.
    void RenamePose(const char* oldName, const char* newName);
    // Also removes same-named actions from the channels and children when the list lacks it.
    void DeletePose(const char* name);
    // The last key frame of any action of that name here or below; 0 for none.
    int32_t PoseDuration(const char* name);
    // Blends the one-frame actions named into keys at frame + the total timing offset, each by
    // its weight; an empty name stands for a channel's own value at frame 0. Additive blending
    // adds each pose's difference from the value at frame 0.
    void BlendPoses(int32_t frame, bool additive, int32_t count, const char* const* names, const float* weights);
    // The width a negative line-width key stands for while poses blend; the vector layer finds
    // the shape's, the base gives the width of new styles.
    virtual float PoseLineWidth(AnimChannel* channel);
    // Frees the action names, leaves the edited action and zeroes the action keys.
    void ClearPoses();
    int32_t CountActions() const;
    // "" with a range message outside the list.
    const char* ActionName(int32_t index) const;
    const char* CurrentAction() const { return currentAction.Buffer(); }
    int32_t CountPoses() const { return CountActions(); }
    const char* PoseName(int32_t index) const { return ActionName(index); }
    const char* CurrentPose() const { return CurrentAction(); }
    // Every channel keeps one key, after the total timing offset; with recurse, children too.
    void ClearAnimation(bool recurse);
    // Every channel not tied to a selection is reset at curFrame; with recurse, children too.
    void ResetAnimation(bool recurse);

    // Runs the layer script's function for the present frame (see KavoLayerScriptHost), only in
    // a document whose scripts the user allowed and only from a regular file.
    void RunLayerScript();
    // The process-wide lock that serialises layer scripts: the script mutex itself, so a layer
    // script on a render thread and a tool handler never share the interpreter's stack.
    // Recursive, because a script that sets a frame runs layer scripts again on the same thread.
    static std::recursive_mutex& LayerScriptMutex();
    // 1, 2, 3, ... across every thread.
    static uint64_t NextScriptNumber();

    // Unique in the process and never reused, unlike the address, which a new layer may take
    // over once this one is deleted: whoever keeps a layer loosely (undo states, patch targets,
    // followed layers) keeps the serial beside the pointer.
    uint64_t Serial() const { return fSerial; }
    // Whether the layer that had that serial still lives at the address. The layer's memory is
    // not read, so any pointer may be asked about, from any thread.
    static bool IsLive(const KavoLayer* layer, uint64_t serial);

    // Fields, as the layer kinds, the document and the script bindings use them.
    AnimVec3 fTranslation;
    AnimVec3 fScale;
    AnimVal fRotationX;
    AnimVal fRotationY;
    AnimVal fRotationZ;
    AnimBool fFlipH;
    AnimBool fFlipV;
    AnimVec3 fShear;
    AnimVal fFollowing;
    AnimVec2 fPhysicsNudge;
    AnimBool fVisibility;
    AnimVal fBlur;
    AnimVal fAlpha;
    // Not visible to scripts.
    AnimVal ambientOcclusion;
    AnimBool fLayerShadow;
    AnimVal fShadowAngle;
    AnimVal fShadowOffset;
    AnimVal fShadowBlur;
    AnimVal fShadowExpansion;
    AnimColor fShadowColor;
    AnimVal fShadowNoiseAmp;
    AnimVal fShadowNoiseScale;
    AnimBool fLayerShading;
    AnimVal fShadingAngle;
    AnimVal fShadingOffset;
    AnimVal fShadingBlur;
    AnimVal fShadingContraction;
    AnimColor fShadingColor;
    AnimVal fShadingNoiseAmp;
    AnimVal fShadingNoiseScale;
    AnimBool fPerspectiveShadow;
    AnimVal fPerspectiveBlur;
    AnimVal fPerspectiveScale;
    AnimVal fPerspectiveShear;
    AnimColor fPerspectiveColor;
    AnimBool fMotionBlur;
    AnimVal fMotionBlurFrames;
    AnimVal fMotionBlurSkip;
    AnimVal fMotionBlurAlphaStart;
    AnimVal fMotionBlurAlphaEnd;
    AnimVal fMotionBlurRadius;
    AnimBool fLayerOutline;
    AnimVal fOutlineWidth;
    AnimColor fOutlineColor;
    // Between the parent's transform and the layer's own; the particle layer sets it.
    QV_Matrix extraMatrix;
    // The action being edited; empty on the main timeline.
    QV_String currentAction;
    // QV_String pointers, owned: freed by ClearPoses.
    QV_ArrayList actions;
    // One key code per action, parallel to actions.
    int32_t actionKeys[128];
    QV_String name;
    int32_t qualityFlags;
    bool animatedLayerEffects;
    // Pivot of rotation and scale, in layer coordinates.
    QV_Vector2 origin;
    // A bone of the parent bone layer, -1 none, -2 flexible binding.
    int32_t parentBone;
    bool visible;
    bool renderOnly;
    bool editOnly;
    bool scaleCompensation;
    bool rotateToFollow;
    bool faceCamera;
    int32_t masking;
    bool maskExpansion;
    int32_t blendMode;
    bool cameraImmune;
    bool dofImmune;
    QV_Path hsvImage;
    int32_t timingOffset;
    // Absolute number of the followed layer and its curve; -1 none.
    int32_t followLayerID;
    int32_t followCurveID;
    bool followBending;
    // From the C library's generator at construction; stored so random effects stay the same.
    int32_t randomNum;
    bool locked;
    KavoPhysicsOptions physicsOptions;
    QV_Path layerScript;
    bool scriptLoaded;
    // "LS_" and scriptNumber, the global the script's function is bound to.
    QV_String scriptGlobalName;
    // Unique in the process, taken at the layer's first binding; 0 before.
    uint64_t scriptNumber = 0;
    QV_Message metadata;
    // Not owned.
    KavoDoc* document;
    bool secondarySelection;
    int32_t curFrame;
    // A group kind, null at top level; not owned.
    KavoLayer* parent;
    bool inMotionBlurPass;
    bool inPerspectiveShadowPass;
    QV_CachedImage hsvImageCache;
    // Resolved from followLayerID and followCurveID; not owned. The link holds only while the
    // layer at that address still has the serial.
    KavoLayer* followLayer;
    uint64_t followLayerSerial = 0;
    K_Curve* followCurve;
    // Made by the group's physics world, which owns them.
    Platform::PhysicsBody* physicsBody;
    Platform::PhysicsRevoluteJoint* physicsJoint;
    // In physics units.
    QV_Vector2 physicsSpawnPos;
    QV_Matrix physicsLayerMatrix;
    QV_Matrix physicsMatrix;
    int32_t lastRespawnFrame;

    // frame + offset, held inside the 32-bit range (frames and offsets come from files).
    static int32_t OffsetFrame(int32_t frame, int64_t offset);
    // The frame the layer was given: curFrame less the total timing offset.
    int32_t LocalFrame() const { return OffsetFrame(curFrame, -static_cast<int64_t>(TotalTimingOffset())); }

private:
    const uint64_t fSerial;

    // The earlier frames drawn faded into the target before the layer itself.
    void DrawMotionBlurGhosts(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& target,
                              const QV_PixelBuffer& scratch, QV_BaseImage* layerImage, RenderSettings& settings);
    // One ghost at layer frame ghostFrame, blurred by radius pixels and faded to opacity.
    void DrawMotionBlurGhost(KavoDoc* doc, XGraphics& pass, const QV_PixelBuffer& target,
                             const QV_PixelBuffer& scratch, QV_BaseImage* layerImage, RenderSettings& settings,
                             int32_t ghostFrame, uint8_t opacity, int32_t radius);
    // Draws the layer flattened onto the ground in its own image and puts that behind the
    // layer's pixels; widens rect (valid when hasRect) by what it covered.
    void DrawPerspectiveShadow(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& buffer,
                               const QV_PixelBuffer& scratch, RenderSettings& settings, QV_Rect& rect, bool& hasRect);
    // Loads the HSV picture once, from a regular file only; whether it is loaded.
    bool LoadHsvImage();
    // Applies the physics nudge and motor of the frame, and respawns the body when due.
    void UpdatePhysicsBody(int32_t frame);
    // Moves the translation onto the followed curve at the layer frame, and turns rz along it
    // with rotateToFollow; nothing without a document or a curve to follow.
    void FollowPath(int32_t frame, int32_t layerFrame, KavoDoc* doc, QV_Vector3& translation, float& rz);
    // The bone of the parent bone layer, at the layer's place for the flexible binding.
    void MultiplyParentBone(int32_t frame, KavoDoc* doc, const QV_Vector3& translation, QV_Matrix& matrix);
    // The body's motion since it was made; the translation and rz come back frozen at the most
    // recent physics keyframe.
    void MultiplyPhysicsBody(int32_t frame, QV_Vector3& translation, float& rz, QV_Matrix& matrix);
};
