// A group whose skeleton carries its children.
#pragma once

#include "framework/core/values/rgb_color.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/group/grouplayer.h"

// Every frame change poses the skeleton from the bones' channels, then applies in a fixed
// order the angle constraints, the inverse-kinematics locks, the physics results and the
// bone-dynamics spring before the children move. The editing view shows the skeleton, the
// bones' regions of influence and their physics shapes for the bone tools.
//
// A bone's dynamics state advances only on single forward steps; it restarts at or before the
// document's start frame and when the bone's dynamics switch changes, and a jump of more frames
// leaves it as it was.
class BoneLayer : public GroupLayer {
public:
    // An empty skeleton in flexible binding; the editing view shows its bones.
    BoneLayer();
    // The skeleton goes first, then the group part with the children.
    ~BoneLayer() override;

    int32_t LayerType() const override;
    // The group's block with the skeleton after the ordering channel and without the physics
    // settings, which are still read; the layer's own physics switch always comes back off.
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // The kind's own field, after the group's (GroupLayer::OwnFields).
    static const KavoFieldTable<BoneLayer>& OwnFields();
    void SetCurFrame(int32_t frame) override;
    // Mode 2 draws the skeleton and its regions for the bone tools; every other mode draws
    // the children as the group does.
    void Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
              KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings) override;
    // Twelve bone entries lead; the group's channels follow, shifted by twelve.
    int32_t NumChannels() override;
    void GetChannelInfo(int32_t id, KavoLayerChannel& info) override;
    // Null for a sub-channel past the bones (or the selected bones).
    AnimChannel* Channel(int32_t id, int32_t sub, KavoDoc* doc) override;
    // Also forgets every bone's body and joint.
    void ResetPhysics() override;
    // A body for every bone wide enough, joined to its parent's body, and the bodies of the
    // vector children bound to those bones, held to them rigidly. A hidden layer, or one whose
    // physics option is off, builds nothing.
    void CreatePhysicsBodies(int32_t frame, Platform::PhysicsWorld* world, int32_t& groupCounter,
                             int32_t& boneGroup) override;

    // Owned by the layer.
    K_Skeleton* Skeleton() { return &fSkeleton; }
    // Every bone takes its channels' values at the document frame, within its angle limits;
    // then all matrices are rebuilt.
    void PoseSkeletonAtFrame(int32_t frame);
    // Whether some bone holds a physics body. Without a physics parent at the frame, or with the
    // layer's physics option off, the bones' body and joint references are forgotten first.
    bool HasPhysicsBones(int32_t frame);

    // The editing decorations, inside the layer's transform. Inactive drawing uses the
    // inactive colour throughout.
    void DrawSkeleton(XGraphics* graphics, KavoDoc* doc, bool active);
    void DrawBoneRegions(XGraphics* graphics, KavoDoc* doc, bool active);
    // The capsules once for every ancestor whose physics is on at the document's frame.
    void DrawBonePhysicsShapes(XGraphics* graphics, KavoDoc* doc, bool active);

    K_Skeleton fSkeleton;
    // The collision counter and bone-layer number the bones' shapes were made with.
    int32_t fPhysicsCounter = 0;
    int32_t fPhysicsBoneGroup = 0;

protected:
    bool ReadKindKeyword(QV_IoStream& stream, const char* word, bool& read, int32_t& site) override;
    // The skeleton record.
    void WriteKindValues(QV_IoStream& stream) override;
    // At frame 0 the editing tools may have posed the bones: back to their channels' values.
    void ResetBonesToChannels();
    // The overlay pass inside the layer's transform: the decorations when the layer is current,
    // else the path to the current layer with the skeleton after it. A given onlyChild is the one
    // child considered.
    void DrawOverlay(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
                     KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings,
                     KavoLayer* onlyChild = nullptr);

private:
    // Holds the bone's current angle within its limits around the value at its first key.
    static void ConstrainAngle(K_Bone& bone);
    // Step by step, as SetCurFrame runs them; frame is the document frame (local + offset).
    void PoseFromChannels(int32_t frame);
    // The nudge keyed at the frame pushes the root bones' bodies; the layer's motor drives them.
    void NudgeRootBodies(int32_t frame, int32_t localFrame);
    void ApplyLocks(int32_t frame);
    // Keys the angle of the bone and of each ancestor up to the first with more than one child.
    void KeyLockedAngles(int32_t index, int32_t frame);
    // Turns the bone back to its recorded direction after its parent was solved.
    void KeepGlobalAngle(K_Bone& bone, int32_t frame);
    void ReadPhysicsBack(int32_t localFrame);
    // The bodies' bones take their animated pose at the physics keyframe; the joints' motors
    // their speeds.
    void DriveBoneMotors(int32_t keyFrame);
    void StepDynamics(int32_t frame, int32_t previousFrame, int32_t localFrame);
    void BakePhysicsKeys(int32_t frame);
    // The body of one bone with its shapes, posed through the matrix into the group's space;
    // null when the bone is too thin or the world refuses it.
    Platform::PhysicsBody* CreateBoneBody(K_Bone& bone, const QV_Matrix& toGroup, Platform::PhysicsWorld& world);
    // The joints of the bones to their parents' bodies and the pins of their locked tips.
    void JoinBoneBodies(int32_t frame, const QV_Matrix& toGroup, Platform::PhysicsWorld& world);
    // The vector children bound to a bone with a body, held to it at the body's origin.
    void AttachBoundChildren(int32_t frame, Platform::PhysicsWorld& world, int32_t& groupCounter, int32_t& boneGroup);

    // Whether the skeleton drawing leaves the bone out: controlled bones, when the setting hides
    // them, from frame 1 on.
    bool HidesBone(K_Bone& bone) const;
    // The matrix the decorations are drawn with: the rest pose at frame 0 unless a bone tool is in
    // use (and, for the skeleton, the layer has no timing offset).
    static bool ShowsRestPose(KavoDoc* doc);
    // A filled capsule around the bone's axis, half-width radius, through the matrix.
    static void FillCapsule(XGraphics* graphics, const QV_Matrix& matrix, float length, float radius);
    // The capsule colour of a bone for active drawing.
    static rgb_color RegionColor(K_Bone& bone);
};
