// The builder's steps: views, their children in drawing order, part-document copies placed on
// their bones, joint patches and the character's colours and line widths on copied layers.
#include "app/charwizard/characterbuilder.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "app/charwizard/characterbody.h"
#include "app/charwizard/characterparams.h"
#include "app/charwizard/characterskeleton.h"
#include "app/charwizard/walkcycle.h"
#include "framework/core/application/printscripterror.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/core/text/localize.h"
#include "framework/core/values/qv_crandom.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/patch/patchlayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

// Layers are copied in the current document format.
constexpr int32_t kCopyVersion = 32;
// BuildCharacter passes this name to ActivatePose to put the walk into an action of its own, or
// null to put it on the main timeline.
constexpr const char* kWalkAction = "Walk";

// The VIEW_ constants index this table directly and begin at 1, so the empty first entry just
// fills slot 0.
const char* const kViewNames[6] = {"",
                                   "/CharacterWizard/Front=Front",
                                   "/CharacterWizard/Front34=Front 3/4",
                                   "/CharacterWizard/Side=Side",
                                   "/CharacterWizard/Back34=Back 3/4",
                                   "/CharacterWizard/Back=Back"};

// In CharacterPart order.
const char* const kPartNames[CHAR_PART_COUNT] = {
    "/CharacterWizard/Pelvis=Pelvis",       "/CharacterWizard/Torso=Torso",
    "/CharacterWizard/Head=Head",           "/CharacterWizard/Belt=Belt",
    "/CharacterWizard/UpperArmL=Upper Arm L", "/CharacterWizard/ForearmL=Forearm L",
    "/CharacterWizard/HandL=Hand L",        "/CharacterWizard/UpperArmR=Upper Arm R",
    "/CharacterWizard/ForearmR=Forearm R",  "/CharacterWizard/HandR=Hand R",
    "/CharacterWizard/ThighL=Thigh L",      "/CharacterWizard/ShinL=Shin L",
    "/CharacterWizard/FootL=Foot L",        "/CharacterWizard/ThighR=Thigh R",
    "/CharacterWizard/ShinR=Shin R",        "/CharacterWizard/FootR=Foot R",
};

// The bone each body-part layer follows; the belt follows the pelvis.
CharacterBone BoneOfPart(CharacterPart part)
{
    // The part list is the bone list with the belt put in after the head. Parts before the belt
    // have the bone's number, those after it are one higher: the left upper arm is part 4 and bone
    // 3.
    if (part == CHAR_PART_BELT)
        return CHAR_BONE_PELVIS;
    return static_cast<CharacterBone>(part < CHAR_PART_BELT ? part : part - 1);
}

// Candidate names of the part documents' layers, first found wins; per view, index 1 to 5.
struct Candidates {
    Candidates(std::initializer_list<const char*> list)
    {
        // Names past the fourth are dropped. The array has one slot more and starts out as nulls,
        // so Copy finds its end even when four names are given.
        int32_t i = 0;
        for (const char* name : list) {
            if (i < kMost)
                names[i++] = name;
        }
    }

    static constexpr int32_t kMost = 4;
    // Null after the last.
    const char* names[kMost + 1] = {};
};

Candidates LimbCandidates(bool left, int32_t view)
{
    // The names run from the best match to ever looser ones. For the turned front view, a document
    // that holds nothing but "Left Front" misses twice and matches on the third name. The plain
    // front and back views have no substitute, so the part is left out when its drawing is
    // missing.
    switch (view) {
    case VIEW_FRONT:
        return left ? Candidates{"Left Front"} : Candidates{"Right Front"};
    case VIEW_BACK:
        return left ? Candidates{"Left Back"} : Candidates{"Right Back"};
    case VIEW_SIDE:
        return left ? Candidates{"Left Side", "Left Front"} : Candidates{"Right Side", "Right Front"};
    case VIEW_FRONT34:
        return left ? Candidates{"Left Front 3/4", "Left Side", "Left Front"}
                    : Candidates{"Right Front 3/4", "Right Side", "Right Front"};
    default:
        return left ? Candidates{"Left Back 3/4", "Left Side", "Left Front"}
                    : Candidates{"Right Back 3/4", "Right Side", "Right Front"};
    }
}

Candidates HeadCandidates(int32_t view)
{
    switch (view) {
    case VIEW_FRONT:
        return {"Front", "Side"};
    case VIEW_BACK:
        return {"Back", "Front", "Side"};
    case VIEW_SIDE:
        return {"Side", "Front"};
    case VIEW_FRONT34:
        return {"Front 3/4", "Side", "Front"};
    default:
        return {"Back 3/4", "Side", "Front"};
    }
}

Candidates HairCandidates(int32_t view)
{
    // Hair has no substitutes: a head document without hair drawn for this view simply gives none.
    switch (view) {
    case VIEW_FRONT:
        return {"Hair Front"};
    case VIEW_BACK:
        return {"Hair Back"};
    case VIEW_SIDE:
        return {"Hair Side"};
    case VIEW_FRONT34:
        return {"Hair Front 3/4"};
    default:
        return {"Hair Back 3/4"};
    }
}

enum FacePart { FACE_MOUTH, FACE_EYE_L, FACE_NOSE, FACE_EYE_R, FACE_PROP };

Candidates FaceCandidates(FacePart part, int32_t view)
{
    // Eyes use the limbs' names, apart from the turned back view, which also tries the straight
    // back drawing before the side one.
    if (part == FACE_EYE_L || part == FACE_EYE_R) {
        const bool left = part == FACE_EYE_L;
        if (view == VIEW_BACK34)
            return left ? Candidates{"Left Back 3/4", "Left Back", "Left Side", "Left Front"}
                        : Candidates{"Right Back 3/4", "Right Back", "Right Side", "Right Front"};
        return LimbCandidates(left, view);
    }
    // From behind, a mouth or nose appears only if the document has a drawing named "Back", while
    // a head prop may fall back to its front drawing, since a hat is seen from behind as well.
    switch (view) {
    case VIEW_FRONT:
        return {"Front"};
    case VIEW_BACK:
        return part == FACE_PROP ? Candidates{"Back", "Front"} : Candidates{"Back"};
    case VIEW_SIDE:
        return {"Side", "Front"};
    case VIEW_FRONT34:
        return {"Front 3/4", "Side", "Front"};
    default:
        return part == FACE_MOUTH ? Candidates{"Back 3/4", "Back", "Side", "Front"}
                                  : Candidates{"Back 3/4", "Side", "Front"};
    }
}

// x runs along the bone, so 0 gives its origin and fLength its tip. BuildCharacter updates the
// bone matrices before any layer is placed by this.
QV_Vector3 RestPoint(const K_Bone& bone, float x)
{
    QV_Vector3 point(x, 0.0f, 0.0f);
    bone.fRestMatrix.TransformPoint(point);
    return point;
}

// How long the layer's transform makes a unit length at frame 0; 0 for a layer shrunk to
// nothing.
float UnitLength(KavoLayer& layer, KavoDoc* document)
{
    QV_Matrix transform;
    layer.GetFullTransform(0, transform, document);
    const float unit = static_cast<float>(1.0 / std::sqrt(2.0));
    QV_Vector3 reach(unit, unit, 0.0f), origin(0.0f, 0.0f, 0.0f);
    transform.TransformPoint(reach);
    transform.TransformPoint(origin);
    const float length = (reach - origin).Mag();
    return std::isfinite(length) ? length : 0.0f;
}

// A divisor of 0 (a document of no height, a layer shrunk to nothing) leaves the width as it is.
float DividedWidth(float width, float divisor)
{
    // The second check catches a divisor so small that the quotient overflows to infinity; the
    // width then stays as it was, as with 0.
    const float result = divisor != 0.0f ? width / divisor : width;
    return std::isfinite(result) ? result : width;
}

bool SameRgb(const rgb_color& a, const rgb_color& b)
{
    // Alpha is ignored, so a half-transparent marker colour is still recognised and replaced.
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// One view's children, built in the order they are appended to its bone layer.
class ViewBuilder {
public:
    ViewBuilder(CharacterParams& record, BoneLayer& owner, int32_t view)
        : fRecord(record), fOwner(owner), fView(view), fCreature(record.CharacterType == CHAR_CREATURE)
    {
        // The record still holds the layers of the view built before, so they are cleared first.
        // The pointers set from here on outlive this builder: the body functions draw through them
        // after it is gone.
        for (MeshLayer*& layer : fRecord.fPartLayers)
            layer = nullptr;
    }

    // The body-part vector layer, made on first use so that a patch can show a part that is
    // appended after it.
    MeshLayer* BodyLayer(CharacterPart part)
    {
        // The new layer is owned by fBody until Body hands it over, while the record and fShown
        // keep plain pointers to it. After the handover fBody is empty again, so call Body once
        // per part; Patch looks in fShown first and so doesn't make a second layer.
        if (!fBody[part]) {
            auto* layer = new MeshLayer();
            layer->SetScaleCompensation(fRecord.ScaleCompensation);
            layer->SetLayerParentBone(Index(BoneOfPart(part)));
            layer->SetName(Localize(kPartNames[part]));
            fBody[part].reset(layer);
            fRecord.fPartLayers[part] = layer;
            fShown[part] = layer;
        }
        return fRecord.fPartLayers[part];
    }

    void Body(CharacterPart part)
    {
        // Releasing the pointer passes ownership to the bone layer. A part that Patch made early
        // must still come through here, or it would be deleted with the builder while the patch
        // kept pointing to it.
        BodyLayer(part);
        Append(fBody[part].release());
    }

    void Belt()
    {
        if (!fCreature && (fRecord.PantsType != 0 || fRecord.ShirtType != 0))
            Body(CHAR_PART_BELT);
    }

    void Hand(CharacterBone hand)
    {
        const CharacterPart part = PartOfBone(hand);
        // A hand from a document is copied, turned and placed on the bone, and the record gets no
        // part layer for it. Without a bone or a matching drawing the view has no hand.
        if (fRecord.HandDoc) {
            const K_Bone* bone = fRecord.fBones[hand];
            if (!bone)
                return;
            const QV_Vector3 origin = RestPoint(*bone, 0.0f), tip = RestPoint(*bone, bone->fLength);
            KavoLayer* copy = Copy(fRecord.HandDoc, LimbCandidates(hand == CHAR_BONE_HAND_L, fView));
            if (!copy)
                return;
            // A hand drawn pointing down turns with the hand bone.
            copy->fRotationZ.SetValue(0, copy->fRotationZ.GetValue(0) + std::atan2(-(tip.x - origin.x), tip.y - origin.y));
            Place(copy, origin, 0.5f * fRecord.HandLength.value, Index(hand), part, fOwner);
            return;
        }
        // The generic hand is a vector layer inside a switch layer. The record points to the
        // vector layer, which is drawn into later, while fShown points to the switch that sits in
        // the bone layer. The vector layer needs its name before SetValue, because the switch
        // picks its child by name.
        auto* mesh = new MeshLayer();
        mesh->SetName(Localize(kPartNames[part]));
        mesh->SetScaleCompensation(fRecord.ScaleCompensation);
        auto* holder = new SwitchLayer();
        holder->SetName(Localize(kPartNames[part]));
        holder->SetLayerParentBone(Index(hand));
        holder->AddLayer(mesh);
        holder->SetValue(0, mesh->Name());
        fRecord.fPartLayers[part] = mesh;
        fShown[part] = holder;
        Append(holder);
    }

    void Foot(CharacterBone foot)
    {
        const CharacterPart part = PartOfBone(foot);
        if (!fRecord.FeetDoc) {
            Body(part);
            return;
        }
        // A missing bone is treated like a missing drawing, so the code below may follow the bone
        // pointer once a copy exists.
        const K_Bone* bone = fRecord.fBones[foot];
        KavoLayer* copy = bone ? Copy(fRecord.FeetDoc, LimbCandidates(foot == CHAR_BONE_FOOT_L, fView)) : nullptr;
        if (!copy)
            return;
        Place(copy, RestPoint(*bone, 0.0f), 0.5f * fRecord.FootLength.value, Index(foot), part, fOwner);
        // Here the record gets the copied foot itself as its part layer; copied hands and heads
        // are not entered there. Code that draws into part layers must therefore check FeetDoc
        // first, as the mannequin does, or it would add to the copied drawing.
        if (fView == VIEW_BACK && copy->LayerType() == LT_VECTOR)
            fRecord.fPartLayers[part] = static_cast<MeshLayer*>(copy);
    }

    // The joint patch of the bone showing the part's layer, at the joint's usual size.
    void Patch(CharacterBone bone, CharacterPart target) { Patch(bone, target, JointSize(bone)); }

    void Patch(CharacterBone bone, CharacterPart target, float size)
    {
        // A target that isn't there yet is made now and appended later by Body. Hands, feet and
        // the head are excluded, because they may come from a document; the patch is then added
        // without a target.
        KavoLayer* shown = fShown[target];
        if (!shown && target != CHAR_PART_HAND_L && target != CHAR_PART_HAND_R && target != CHAR_PART_FOOT_L &&
            target != CHAR_PART_FOOT_R && target != CHAR_PART_HEAD)
            shown = BodyLayer(target);
        AddJointPatch(fOwner, shown, Index(bone), size);
    }

    // The Back view keeps an ankle patch only over a foot drawn as a vector layer.
    void AnklePatch(CharacterBone foot)
    {
        // Foot must have run before this, because it fills fShown. A foot without a matching
        // drawing, or one copied as a group, gets no patch.
        const KavoLayer* shown = fShown[PartOfBone(foot)];
        if (shown && shown->LayerType() == LT_VECTOR)
            Patch(foot, PartOfBone(foot));
    }

    float WaistSize() const
    {
        // A creature's patch must cover its broad trunk, so it takes the largest of the shoulder
        // half-width and the two trunk bones' lengths: shoulders of 0.2, a pelvis of 0.15 and a
        // torso of 0.4 give 0.4.
        if (!fCreature)
            return 0.25f;
        const float shoulders = 0.5f * fRecord.ShoulderWidth.value + fRecord.ArmWidth.value;
        return std::fmax(shoulders, std::fmax(Length(CHAR_BONE_PELVIS), Length(CHAR_BONE_TORSO)));
    }

    // The head group with its head, hair and face parts; in the Front view the group goes
    // into the bone layer before its face parts are added.
    void HeadGroup()
    {
        auto* group = new GroupLayer();
        group->SetName(Localize("/CharacterWizard/Head=Head"));
        group->SetScaleCompensation(fRecord.ScaleCompensation);
        // The smart pointer holds the group until it is appended. The raw pointer stays usable
        // after that, because the bone layer then owns the group.
        std::unique_ptr<GroupLayer> pending(group);
        // Children are drawn in the order they are added. Seen from the front or side the head
        // comes first and the face lies over it; from behind the face comes first and the head
        // covers it.
        const bool headFirst = fView == VIEW_FRONT || fView == VIEW_FRONT34 || fView == VIEW_SIDE;
        // A creature's face hangs on the torso, because BuildCharacter removes its head bone at
        // the end. With a head share of 0.2 and a torso of 0.4 the group is moved up by 0.1.
        if (fCreature) {
            group->SetLayerParentBone(Index(CHAR_BONE_TORSO));
            group->fTranslation.SetValue(0, QV_Vector3(0.0f, fRecord.fHeadShare - 0.25f * Length(CHAR_BONE_TORSO), 0.0f));
        } else {
            group->SetLayerParentBone(Index(CHAR_BONE_HEAD));
        }
        if (headFirst)
            Head(*group);
        if (fView == VIEW_FRONT)
            Append(pending.release());
        const bool face = !fCreature || (fView != VIEW_BACK && fView != VIEW_BACK34);
        if (face) {
            FaceCopy(*group, FACE_MOUTH);
            // The side view shows a single eye, the right one, so the left is skipped there.
            if (fView != VIEW_SIDE)
                FaceCopy(*group, FACE_EYE_L);
            FaceCopy(*group, FACE_NOSE);
            FaceCopy(*group, FACE_EYE_R);
        }
        if (!headFirst)
            Head(*group);
        // Hair comes after head and face and so lies over both. The bone index -1 gives it no bone
        // of its own; it moves with the group. The prop follows last, on top of the hair.
        if (!fCreature && fRecord.HeadDoc) {
            if (KavoLayer* hair = Copy(fRecord.HeadDoc, HairCandidates(fView)))
                PlaceNamed(hair, HeadAnchor(), 0.5f * fRecord.fHeadShare, -1, "/CharacterWizard/Hair=Hair", *group);
        }
        FaceCopy(*group, FACE_PROP);
        // In the Front view the group was already appended and the pointer is empty, so this check
        // keeps it from being added twice.
        if (pending)
            Append(pending.release());
    }

private:
    int32_t Index(CharacterBone bone) const { return fRecord.fBoneIndex[bone]; }
    float Length(CharacterBone bone) const { return fRecord.fBones[bone] ? fRecord.fBones[bone]->fLength : 0.0f; }

    float JointSize(CharacterBone bone) const
    {
        // The patch is half as wide again as the limb at that joint, so it covers the seam on both
        // sides: an arm width of 0.08 gives 0.12. The hand and foot use the width at the limb's
        // end; a bone not listed here gets the waist size.
        switch (bone) {
        case CHAR_BONE_UPPER_ARM_L:
        case CHAR_BONE_UPPER_ARM_R:
            return 1.5f * fRecord.fArmWidthTop;
        case CHAR_BONE_FOREARM_L:
        case CHAR_BONE_FOREARM_R:
            return 1.5f * fRecord.fArmWidthMid;
        case CHAR_BONE_HAND_L:
        case CHAR_BONE_HAND_R:
            return 1.5f * fRecord.fArmWidthEnd;
        case CHAR_BONE_THIGH_L:
        case CHAR_BONE_THIGH_R:
            return 1.5f * fRecord.fLegWidthTop;
        case CHAR_BONE_SHIN_L:
        case CHAR_BONE_SHIN_R:
            return 1.5f * fRecord.fLegWidthMid;
        case CHAR_BONE_FOOT_L:
        case CHAR_BONE_FOOT_R:
            return 1.5f * fRecord.fLegWidthEnd;
        default:
            return WaistSize();
        }
    }

    void Append(KavoLayer* layer) { fOwner.InsertLayer(layer, nullptr, false, true); }

    KavoLayer* Copy(KavoDoc* document, const Candidates& names) const
    {
        // A drawing that is found but can't be copied counts as missing, and the next name is
        // tried. The caller owns the result.
        for (int32_t i = 0; names.names[i]; ++i) {
            if (KavoLayer* copy = ExtractPartLayer(fRecord, document, names.names[i]))
                return copy;
        }
        return nullptr;
    }

    // The copy's origin lands on the anchor, its scale is multiplied by the factor; a limb
    // follows its bone.
    void PlaceNamed(KavoLayer* copy, const QV_Vector3& anchor, float factor, int32_t bone, const char* name,
                    GroupLayer& parent)
    {
        // The copy scales about its own origin, so moving that origin onto the anchor keeps it
        // there at any size. An anchor at (0.3, 0.5) and an origin at (0.1, 0.2) give a
        // translation of (0.2, 0.3). The factor multiplies the drawing's own scale: 2 times 0.5 is
        // 1.
        const QV_Vector2 origin = copy->Origin();
        copy->fTranslation.Clear(0);
        copy->fTranslation.SetValue(0, QV_Vector3(anchor.x - origin.x, anchor.y - origin.y, anchor.z));
        copy->fScale.SetValue(0, copy->fScale.GetValue(0) * factor);
        if (bone >= 0)
            copy->SetLayerParentBone(bone);
        copy->SetName(Localize(name));
        parent.InsertLayer(copy, nullptr, false, true);
        // Styling comes last because it may measure the copy's full transform for the line widths,
        // and that depends on the scale and the parent set above.
        ApplyCharacterStyle(fRecord, copy, false);
    }

    void Place(KavoLayer* copy, const QV_Vector3& anchor, float factor, int32_t bone, CharacterPart part,
               GroupLayer& parent)
    {
        // Recording the copy here lets later patches show it in place of a vector layer made by
        // BodyLayer.
        fShown[part] = copy;
        PlaceNamed(copy, anchor, factor, bone, kPartNames[part], parent);
    }

    QV_Vector3 HeadAnchor() const
    {
        const K_Bone* head = fRecord.fBones[CHAR_BONE_HEAD];
        return head ? RestPoint(*head, 0.0f) : QV_Vector3(0.0f, 0.0f, 0.0f);
    }

    void Head(GroupLayer& group)
    {
        if (fCreature)
            return;
        // Without a head document an empty vector layer is added and entered in the record, to be
        // filled when the body is drawn. With one, the copy goes into fShown alone and the
        // record's head layer stays null.
        if (!fRecord.HeadDoc) {
            auto* head = new MeshLayer();
            head->SetName(Localize(kPartNames[CHAR_PART_HEAD]));
            head->SetScaleCompensation(fRecord.ScaleCompensation);
            fRecord.fPartLayers[CHAR_PART_HEAD] = head;
            fShown[CHAR_PART_HEAD] = head;
            group.InsertLayer(head, nullptr, false, true);
            return;
        }
        if (KavoLayer* copy = Copy(fRecord.HeadDoc, HeadCandidates(fView)))
            Place(copy, HeadAnchor(), 0.5f * fRecord.fHeadShare, -1, CHAR_PART_HEAD, group);
    }

    void FaceCopy(GroupLayer& group, FacePart part)
    {
        // The rows must stay in the order of FacePart, which indexes them. They hold pointers to
        // members, so one routine serves all five parts; both eyes share their document, size and
        // height and differ in name, candidates and offset.
        static const struct {
            KavoDoc* CharacterParams::*document;
            CharacterRange CharacterParams::*size;
            CharacterRange CharacterParams::*height;
            const char* name;
        } kFace[] = {
            {&CharacterParams::MouthDoc, &CharacterParams::MouthSize, &CharacterParams::MouthHeight,
             "/CharacterWizard/Mouth=Mouth"},
            {&CharacterParams::EyesDoc, &CharacterParams::EyeSize, &CharacterParams::EyeHeight,
             "/CharacterWizard/EyeL=Eye L"},
            {&CharacterParams::NoseDoc, &CharacterParams::NoseSize, &CharacterParams::NoseHeight,
             "/CharacterWizard/Nose=Nose"},
            {&CharacterParams::EyesDoc, &CharacterParams::EyeSize, &CharacterParams::EyeHeight,
             "/CharacterWizard/EyeR=Eye R"},
            {&CharacterParams::HeadPropDoc, &CharacterParams::HeadPropSize, &CharacterParams::HeadPropHeight,
             "/CharacterWizard/HeadProp=Head Prop"},
        };
        KavoDoc* document = fRecord.*kFace[part].document;
        if (!document)
            return;
        const CharacterBone boneOfFace = fCreature ? CHAR_BONE_TORSO : CHAR_BONE_HEAD;
        const K_Bone* bone = fRecord.fBones[boneOfFace];
        if (!bone)
            return;
        // Half the creature's width at its widest, from shoulders with arms or from the belly,
        // stands in for the missing head's size.
        const float creatureReach = std::fmax(0.5f * fRecord.ShoulderWidth.value + fRecord.ArmWidth.value,
                                              0.5f * fRecord.BellyWidth.value);
        float height = fCreature ? Length(CHAR_BONE_TORSO) + fRecord.fHeadShare : Length(CHAR_BONE_HEAD);
        float factor = (fRecord.*kFace[part].size).value * (fCreature ? fRecord.fTorsoShare : fRecord.fHeadShare);
        if (fCreature && part == FACE_PROP) {
            // The creature's prop sits at the top of the body and grows with it. A torso of 0.4, a
            // body half-width of 0.3 and a head share of 0.2 give a reach of 0.5. The group's own
            // upward shift is subtracted from the height, so HeadGroup must set that shift before
            // any prop is placed.
            const float reach = std::fmax(Length(CHAR_BONE_TORSO), creatureReach + fRecord.fHeadShare);
            height = reach - group.fTranslation.GetValue(0).y;
            factor = reach * fRecord.HeadPropSize.value;
        }
        const QV_Vector3 p0 = RestPoint(*bone, 0.0f), p1 = RestPoint(*bone, height);
        // The height setting is a fraction of the way from the bone's origin to the far point:
        // with y from 1.0 to 1.4, a setting of 0.25 gives 1.1. The prop skips the facial
        // correction added further down.
        const float along = (fRecord.*kFace[part].height).value;
        QV_Vector3 anchor(p0.x + (p1.x - p0.x) * along, p0.y + (p1.y - p0.y) * along, p0.z + (p1.z - p0.z) * along);
        const float width = fCreature ? 1.5f * creatureReach : Length(CHAR_BONE_HEAD);
        const QV_Vector2 offset = FaceOffset(part, width, height);
        anchor.x += offset.x;
        anchor.y += offset.y;
        if (part != FACE_PROP)
            anchor.y += fRecord.FacialVerticalCorrection.value * height;
        KavoLayer* copy = Copy(document, FaceCandidates(part, fView));
        if (copy)
            PlaceNamed(copy, anchor, factor, -1, kFace[part].name, group);
    }

    // W is the head's width measure, H its height.
    QV_Vector2 FaceOffset(FacePart part, float W, float H) const
    {
        // The side view pushes the features towards the face's edge, the turned views less than
        // half as far, and in the straight views mouth and nose stay centred.
        // FacialHorizontalCorrection therefore has no effect in the Front and Back views.
        const float ES = fRecord.EyeSpacing.value, FH = fRecord.FacialHorizontalCorrection.value;
        const bool turned = fView == VIEW_FRONT34 || fView == VIEW_BACK34;
        const float tilt = fView == VIEW_FRONT34 ? 1.0f : -1.0f;
        switch (part) {
        case FACE_MOUTH:
            if (fView == VIEW_SIDE)
                return {0.4f * W + FH * W, 0.0f};
            return turned ? QV_Vector2(0.19f * W + 0.475f * FH * W, 0.0f) : QV_Vector2(0.0f, 0.0f);
        case FACE_NOSE:
            if (fView == VIEW_SIDE)
                return {0.45f * W + FH * W, 0.0f};
            return turned ? QV_Vector2(0.19f * W + 0.475f * FH * W, 0.0f) : QV_Vector2(0.0f, 0.0f);
        case FACE_EYE_L:
            // In the turned views both eyes sit half the spacing to either side of a shared
            // centre, one slightly raised and the other lowered. With W and H of 0.2, a spacing of
            // 0.3 and no correction, the left eye is at 0.034 + 0.03 = 0.064 and the right at
            // 0.004, shifted by 0.0018 up and down; the turned back view reverses the tilt.
            if (turned)
                return {0.17f * W + 0.5f * ES * W + 0.475f * FH * W, tilt * 0.03f * ES * H};
            // Seen from behind left and right change places, so the sign flips with the Back view;
            // the right eye mirrors this.
            return {(fView == VIEW_BACK ? -0.5f : 0.5f) * ES * H, 0.0f};
        case FACE_EYE_R:
            if (fView == VIEW_SIDE)
                return {0.475f * W + FH * W - 0.5f * ES * W, 0.0f};
            if (turned)
                return {0.17f * W - 0.5f * ES * W + 0.475f * FH * W, -tilt * 0.03f * ES * H};
            return {(fView == VIEW_BACK ? 0.5f : -0.5f) * ES * H, 0.0f};
        default:
            return {0.0f, 0.0f};
        }
    }

    CharacterParams& fRecord;
    BoneLayer& fOwner;
    int32_t fView;
    bool fCreature;
    // Body-part layers made but not yet appended.
    std::unique_ptr<MeshLayer> fBody[CHAR_PART_COUNT];
    // The layer that shows each part: its vector layer, the part copy or the generic hand.
    KavoLayer* fShown[CHAR_PART_COUNT] = {};
};

} // namespace

void BuildFrontLayers(CharacterParams& record, BoneLayer& owner)
{
    // The trunk comes first, then legs, belt, head and arms, so the arms lie over everything else.
    // A joint patch shows the neighbouring part nearer the trunk and is added after the part that
    // would otherwise cover the joint.
    ViewBuilder b(record, owner, VIEW_FRONT);
    b.Body(CHAR_PART_PELVIS);
    b.Body(CHAR_PART_TORSO);
    b.Patch(CHAR_BONE_TORSO, CHAR_PART_PELVIS);
    for (CharacterBone thigh : {CHAR_BONE_THIGH_L, CHAR_BONE_THIGH_R}) {
        // Adding 1 and 2 counts on the bone enum listing thigh, shin and foot in a row, and the
        // arms likewise.
        const auto shin = static_cast<CharacterBone>(thigh + 1), foot = static_cast<CharacterBone>(thigh + 2);
        b.Body(PartOfBone(thigh));
        b.Patch(thigh, CHAR_PART_PELVIS);
        b.Body(PartOfBone(shin));
        b.Patch(shin, PartOfBone(thigh));
        b.Foot(foot);
        b.Patch(foot, PartOfBone(shin));
    }
    b.Belt();
    b.HeadGroup();
    for (CharacterBone upper : {CHAR_BONE_UPPER_ARM_L, CHAR_BONE_UPPER_ARM_R}) {
        const auto forearm = static_cast<CharacterBone>(upper + 1), hand = static_cast<CharacterBone>(upper + 2);
        b.Body(PartOfBone(upper));
        b.Patch(upper, CHAR_PART_TORSO);
        b.Body(PartOfBone(forearm));
        b.Patch(forearm, PartOfBone(upper));
        b.Hand(hand);
        b.Patch(hand, PartOfBone(forearm));
    }
}

void BuildBackLayers(CharacterParams& record, BoneLayer& owner)
{
    ViewBuilder b(record, owner, VIEW_BACK);
    // From behind the order is turned round: arms and head come first, the trunk later and so over
    // them. In each arm the upper arm follows the forearm, so the elbow patch shows the forearm
    // again on top of the upper arm.
    for (CharacterBone upper : {CHAR_BONE_UPPER_ARM_R, CHAR_BONE_UPPER_ARM_L}) {
        const auto forearm = static_cast<CharacterBone>(upper + 1), hand = static_cast<CharacterBone>(upper + 2);
        b.Body(PartOfBone(forearm));
        b.Hand(hand);
        b.Patch(hand, PartOfBone(forearm));
        b.Body(PartOfBone(upper));
        b.Patch(forearm, PartOfBone(forearm));
    }
    b.HeadGroup();
    for (CharacterBone thigh : {CHAR_BONE_THIGH_R, CHAR_BONE_THIGH_L}) {
        const auto shin = static_cast<CharacterBone>(thigh + 1), foot = static_cast<CharacterBone>(thigh + 2);
        // The foot goes below the shin, and the ankle patch then brings the foot back over the
        // joint; it must follow both.
        b.Foot(foot);
        b.Body(PartOfBone(shin));
        b.AnklePatch(foot);
        b.Body(PartOfBone(thigh));
        b.Patch(shin, PartOfBone(shin));
    }
    b.Body(CHAR_PART_PELVIS);
    b.Body(CHAR_PART_TORSO);
    // A creature's waist patch goes under the thigh patches. For the other types it goes over
    // them, and the belt comes after it so that the patch doesn't hide the belt.
    const bool creature = record.CharacterType == CHAR_CREATURE;
    if (creature)
        b.Patch(CHAR_BONE_TORSO, CHAR_PART_PELVIS);
    b.Patch(CHAR_BONE_THIGH_R, CHAR_PART_THIGH_R);
    b.Patch(CHAR_BONE_THIGH_L, CHAR_PART_THIGH_L);
    if (!creature) {
        b.Patch(CHAR_BONE_TORSO, CHAR_PART_PELVIS);
        b.Belt();
    }
    // The shoulder patches come last, because the upper arms were added before the torso that now
    // covers them.
    b.Patch(CHAR_BONE_UPPER_ARM_R, CHAR_PART_UPPER_ARM_R);
    b.Patch(CHAR_BONE_UPPER_ARM_L, CHAR_PART_UPPER_ARM_L);
}

void BuildTurnedLayers(CharacterParams& record, BoneLayer& owner, int32_t view)
{
    ViewBuilder b(record, owner, view);
    const bool side = view == VIEW_SIDE;
    const bool creature = record.CharacterType == CHAR_CREATURE;
    // The left limbs are on the far side, so they come before the trunk, and the right ones after
    // the trunk and head.
    b.Body(CHAR_PART_UPPER_ARM_L);
    // The torso is not appended until further down. Patch makes its layer now so that it can be
    // the target, and the Body call for the torso appends that same layer.
    if (side)
        b.Patch(CHAR_BONE_UPPER_ARM_L, CHAR_PART_TORSO);
    b.Body(CHAR_PART_FOREARM_L);
    b.Patch(CHAR_BONE_FOREARM_L, CHAR_PART_UPPER_ARM_L);
    b.Hand(CHAR_BONE_HAND_L);
    b.Patch(CHAR_BONE_HAND_L, CHAR_PART_FOREARM_L);
    b.Body(CHAR_PART_THIGH_L);
    if (side)
        b.Patch(CHAR_BONE_THIGH_L, CHAR_PART_PELVIS);
    b.Body(CHAR_PART_SHIN_L);
    b.Patch(CHAR_BONE_SHIN_L, CHAR_PART_THIGH_L);
    b.Foot(CHAR_BONE_FOOT_L);
    b.Patch(CHAR_BONE_FOOT_L, CHAR_PART_SHIN_L);
    b.Body(CHAR_PART_PELVIS);
    b.Body(CHAR_PART_TORSO);
    if (creature)
        b.Patch(CHAR_BONE_TORSO, CHAR_PART_PELVIS, b.WaistSize());
    // In the turned views the far thigh and upper arm are shown again over the trunk, so these
    // patches have to follow the pelvis and torso.
    if (!side) {
        b.Patch(CHAR_BONE_THIGH_L, CHAR_PART_THIGH_L);
        b.Patch(CHAR_BONE_TORSO, CHAR_PART_PELVIS, 0.25f);
        b.Patch(CHAR_BONE_UPPER_ARM_L, CHAR_PART_UPPER_ARM_L);
    } else if (!creature) {
        b.Patch(CHAR_BONE_TORSO, CHAR_PART_PELVIS, 0.25f);
    }
    b.HeadGroup();
    b.Body(CHAR_PART_THIGH_R);
    b.Patch(CHAR_BONE_THIGH_R, CHAR_PART_PELVIS);
    // The belt waits for the near thigh and its patch, which would otherwise be drawn over it.
    b.Belt();
    b.Body(CHAR_PART_SHIN_R);
    b.Patch(CHAR_BONE_SHIN_R, CHAR_PART_THIGH_R);
    b.Foot(CHAR_BONE_FOOT_R);
    b.Patch(CHAR_BONE_FOOT_R, CHAR_PART_SHIN_R);
    b.Body(CHAR_PART_UPPER_ARM_R);
    b.Patch(CHAR_BONE_UPPER_ARM_R, CHAR_PART_TORSO);
    b.Body(CHAR_PART_FOREARM_R);
    b.Patch(CHAR_BONE_FOREARM_R, CHAR_PART_UPPER_ARM_R);
    b.Hand(CHAR_BONE_HAND_R);
    b.Patch(CHAR_BONE_HAND_R, CHAR_PART_FOREARM_R);
}

KavoLayer* ExtractPartLayer(const CharacterParams& record, KavoDoc* partDocument, const char* name)
{
    if (!partDocument || !name)
        return nullptr;
    // The search covers the document's top-level layers and takes the first match. Spaces around a
    // layer's name don't count, but upper and lower case do.
    KavoLayer* found = nullptr;
    for (int32_t i = 0; i < partDocument->CountLayers() && !found; ++i) {
        KavoLayer* layer = partDocument->Layer(i);
        if (!layer)
            continue;
        QV_String trimmed(layer->Name());
        trimmed.TrimLeft();
        trimmed.TrimRight();
        if (std::strcmp(trimmed.Buffer(), name) == 0)
            found = layer;
    }
    if (!found)
        return nullptr;
    // The layer is saved to memory and loaded into a new one of the same type, which copies its
    // content and leaves the part document as it was. The stream needs to know the writing
    // document while saving; it is cleared right after.
    QV_MemStream stream;
    if (stream.Open(0) != 0)
        return nullptr;
    stream.SetVersion(kCopyVersion);
    KavoDoc::SetWritingDocument(stream, partDocument);
    found->Save(stream);
    KavoDoc::SetWritingDocument(stream, nullptr);
    stream.Rewind();
    // The smart pointer frees the half-loaded layer if loading fails. On success the copy gets the
    // character's document in place of the part document, and the caller must delete it or insert
    // it.
    std::unique_ptr<KavoLayer> copy(KavoLayer::CreateLayerOfType(found->LayerType()));
    if (stream.HasWriteError() || !copy->Load(stream))
        return nullptr;
    copy->SetDocument(record.fDoc);
    return copy.release();
}

void ApplyCharacterStyle(const CharacterParams& record, KavoLayer* layer, bool keepLineWidths)
{
    if (!layer)
        return;
    layer->SetScaleCompensation(record.ScaleCompensation);
    // A group has no shapes or points of its own to style, so its children are visited; layers
    // that are neither groups nor vector layers get the scale compensation setting and nothing
    // more.
    if (layer->IsGroupType()) {
        GroupLayer& group = static_cast<GroupLayer&>(*layer);
        for (int32_t i = 0; i < group.CountLayers(); ++i)
            ApplyCharacterStyle(record, group.Layer(i), keepLineWidths);
        return;
    }
    if (layer->LayerType() != LT_VECTOR)
        return;
    // The width is given in pixels and becomes a share of the document's height: 4 at a height of
    // 720 is about 0.0056. With scale compensation, a character scale of 2 and a layer scale of
    // 0.5 cancel out and leave that value.
    float width = record.LineWidth;
    if (record.fDoc)
        width = DividedWidth(width, static_cast<float>(record.fDoc->Height()));
    if (record.ScaleCompensation)
        width = DividedWidth(DividedWidth(width, record.Scale.value), UnitLength(*layer, record.fDoc));
    K_Mesh& mesh = static_cast<MeshLayer&>(*layer).Mesh();
    const rgb_color skinMarker = {255, 255, 0, 255}, hairMarker = {0, 255, 255, 255}, black = {0, 0, 0, 255};
    for (int32_t i = 0; i < mesh.GetNumShapes(); ++i) {
        K_Shape& shape = *mesh.GetShape(i);
        K_Style& style = shape.fMyStyle;
        // The fill is read once before any change, so a skin colour that happens to equal the hair
        // marker isn't replaced a second time. Other fills stay as drawn, and so do lines that
        // aren't black.
        const rgb_color fill = style.fFillCol.GetValue(0).AsColorStruct();
        if (SameRgb(fill, skinMarker))
            style.fFillCol.SetValue(0, record.SkinColor);
        else if (SameRgb(fill, hairMarker))
            style.fFillCol.SetValue(0, record.HairColor);
        if (SameRgb(style.fLineCol.GetValue(0).AsColorStruct(), black))
            style.fLineCol.SetValue(0, record.LineColor);
        if (!keepLineWidths)
            style.fLineWidth = width;
        shape.SetFrame(0);
    }
    if (keepLineWidths)
        return;
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i) {
        K_Point& point = *mesh.GetPoint(i);
        // Points drawn with no width keep it, so lines that taper to nothing still do so after
        // styling.
        if (point.fWidth.GetValue(0) < 0.000001f)
            continue;
        // Without random widths a point gets -1 and no width of its own; with them it gets between
        // 0.75 and 1.5 times the computed width.
        float value = -1.0f;
        if (record.RandomizeLineWidth) {
            const float random = static_cast<float>(QV_Rand()) / static_cast<float>(QV_RAND_MAX);
            value = 0.75f * width + (1.5f * width - 0.75f * width) * random;
            point.fTempWidth = value;
        }
        point.fWidth.SetValue(0, value);
    }
}

void AddJointPatch(BoneLayer& owner, KavoLayer* target, int32_t bone, float size)
{
    const K_Bone* joint = owner.Skeleton()->GetBone(bone);
    auto* patch = new PatchLayer();
    // A patch takes a vector layer as its target; for a copied group, a switch or a missing layer
    // the target stays unset, but the patch is still added.
    if (target && target->LayerType() == LT_VECTOR)
        patch->SetTargetLayer(target);
    // A patch at scale 1 stands for a size of 0.1, so a size of 0.12 gives a scale of 1.2.
    const float scale = size / 0.1f;
    patch->fScale.SetValue(0, QV_Vector3(scale, scale, scale));
    if (joint) {
        const QV_Vector3 origin = RestPoint(*joint, 0.0f);
        patch->fTranslation.SetValue(0, QV_Vector3(origin.x, origin.y, 0.0f));
    }
    patch->SetLayerParentBone(bone);
    owner.InsertLayer(patch, nullptr, false, true);
}

KavoLayer* BuildCharacter(CharacterParams& record, KavoDoc* document, bool returnToMainTimeline, int32_t view,
                          bool makeWalk, bool walkOnMainTimeline, bool useSwitch)
{
    record.ApplyLimits();
    if (record.HeadDoc) {
        KavoDoc* CharacterParams::*const overridden[3] = {&CharacterParams::MouthDoc, &CharacterParams::NoseDoc,
                                                          &CharacterParams::EyesDoc};
        const char* const names[3] = {"Mouth", "Nose", "Eyes"};
        // A head document that brings its own mouth, nose or eyes replaces the separate choice.
        // The copy is made just to see whether the layer exists and can be loaded, then deleted.
        // The record's pointer is cleared for good, so the caller's choice is gone after the
        // build.
        for (int32_t i = 0; i < 3; ++i) {
            if (KavoLayer* own = ExtractPartLayer(record, record.HeadDoc, names[i])) {
                delete own;
                record.*overridden[i] = nullptr;
            }
        }
    }
    const char* walkAction = walkOnMainTimeline ? nullptr : kWalkAction;
    // The sizes are worked out after the limits are applied and before the holder is made, whose
    // origin uses fLegShare.
    record.SetBuildSizes(document);

    SwitchLayer* holder = nullptr;
    KavoLayer* result = nullptr;
    if (useSwitch || view == VIEW_ALL) {
        holder = new SwitchLayer();
        holder->SetName(record.Name.Buffer());
        holder->Expand(true);
        holder->SetOrigin(QV_Vector2(0.0f, -record.fLegShare));
        holder->ActivatePose(walkAction, true);
        holder->ActivatePose(nullptr, true);
        result = holder;
    }
    // The views are added from back to front, whatever order the constants have. A single
    // requested view skips the other four.
    for (int32_t built : {VIEW_BACK, VIEW_BACK34, VIEW_SIDE, VIEW_FRONT34, VIEW_FRONT}) {
        if (view != VIEW_ALL && view != built)
            continue;
        auto* bones = new BoneLayer();
        // Either the holder owns the view's bone layer, or the bone layer itself is the result.
        if (holder)
            holder->InsertLayer(bones, nullptr, true, true);
        else
            result = bones;
        bones->SetName(Localize(kViewNames[built]));
        // This order matters: the skeleton fills the record's bones, PoseView sets them for the
        // view, and the matrices are updated before the layers below are placed by them. The
        // record describes one view at a time.
        BuildCharacterSkeleton(record, *bones->Skeleton());
        PoseView(record, built);
        bones->Skeleton()->UpdateBoneMatrix(-1);
        if (makeWalk) {
            bones->ActivatePose(walkAction, true);
            BuildWalkCycle(built, record);
            if (returnToMainTimeline)
                bones->ActivatePose(nullptr, true);
        }
        // The layers are made and ordered first, and the body functions then draw into them
        // through the record, so a part can be drawn in any order without changing what lies on
        // top.
        if (built == VIEW_BACK)
            BuildBackLayers(record, *bones);
        else if (built == VIEW_FRONT)
            BuildFrontLayers(record, *bones);
        else
            BuildTurnedLayers(record, *bones, built);
        if (record.CharacterType == CHAR_CREATURE)
            BuildCreatureBody(record, *bones, built);
        else if (record.CharacterType == CHAR_MANNEQUIN)
            BuildMannequinBody(record, *bones, built);
        else
            BuildHumanBody(record, *bones, built);
        // The head bone had to last until here, since the creature's body and face are built with
        // it in the skeleton. The pointer is cleared because the bone it named is gone.
        if (record.CharacterType == CHAR_CREATURE) {
            bones->Skeleton()->DeleteBone(record.fBoneIndex[CHAR_BONE_HEAD], false);
            record.fBones[CHAR_BONE_HEAD] = nullptr;
        }
        // Random widths come after the drawing, so that the generated outlines get them too.
        if (record.RandomizeLineWidth)
            RandomizeLineWidths(record, bones);
        // With all views built, the switch starts on the turned front view; with a single view it
        // is set to that one below.
        if (holder && built == VIEW_FRONT34)
            holder->SetValue(0, bones->Name());
    }
    // A view that matches none of the five, with no switch asked for, builds nothing.
    if (!result)
        return nullptr;
    // The scale goes on the outermost layer once, so every view in a switch gets the same size.
    result->fScale.SetValue(0, QV_Vector3(record.Scale.value, record.Scale.value, record.Scale.value));
    if (holder && view != VIEW_ALL) {
        if (KavoLayer* first = holder->Layer(0))
            holder->SetValue(0, first->Name());
    }
    if (!holder && view >= VIEW_FRONT && view <= VIEW_BACK) {
        QV_String name(record.Name);
        name.Append(" - ");
        name.Append(Localize(kViewNames[view]));
        result->SetName(name.Buffer());
    }

    // Without a document the result is returned uninserted and belongs to the caller.
    KavoLayer* current = document ? document->fSelLayer : nullptr;
    if (!document)
        return result;
    result->SetDocument(document);
    // The character goes next to the selected layer: into its group if it has one, otherwise into
    // the document itself. The selection serves as the position there only if the document knows
    // it; if not, null is passed.
    GroupLayer* group = current && current->Parent() && current->Parent()->IsGroupType()
                            ? static_cast<GroupLayer*>(current->Parent())
                            : nullptr;
    if (group)
        group->InsertLayer(result, current, true, true);
    else
        document->InsertLayer(document->LayerID(current) >= 0 ? current : nullptr, result, true, false);
    document->RebuildLayerList();
    return result;
}
