// Limb outlines with their garments, hands and feet.
//
// A limb outline is 14 points: the origin cap (points 0 to 4), the +y side at 25 % and 75 %
// (5, 6), the tip cap (7 to 11) and the -y side at 75 % and 25 % (12, 13). A garment overlay
// reuses points 0 to 5 and 13 by their absolute indices, so the limb comes first in its layer.
#include "app/charwizard/characterlimbs.h"

#include <cmath>

#include "app/charwizard/characteroutline.h"
#include "app/charwizard/characterparams.h"
#include "app/charwizard/charactershapes.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

// How far each side stands out, at the origin and at 25 % and 75 % of the length.
struct SideFactors {
    // Plain multipliers on the local half width, so 1 leaves a side where the straight taper puts
    // it. The initialisers in FactorsOf are positional and depend on this field order.
    float originMinus, originPlus, plus25, plus75, minus25, minus75;
};

SideFactors FactorsOf(float muscle, bool flip)
{
    SideFactors factors = {1.0f, 1.0f, muscle, muscle, muscle, muscle};
    if (muscle > 1.0f) {
        const float extra = muscle - 1.0f;
        factors = {1.0f, 1.0f + 0.75f * extra, muscle, 1.0f + 0.25f * extra, 1.0f + 0.5f * extra, 1.0f};
    }
    // Mirrors the bulge onto the -y side. The right-hand side is complete before the assignment,
    // so it still reads the unflipped values. With a muscle of 1 or less this changes nothing, as
    // both sides are equal.
    if (flip)
        factors = {factors.originPlus, 1.0f, factors.minus25, factors.minus75, muscle, factors.plus75};
    return factors;
}

enum LimbKind { LIMB_UPPER_ARM, LIMB_FOREARM, LIMB_THIGH, LIMB_SHIN, LIMB_OTHER };

// Takes an index into the skeleton, not a CharacterBone, and so compares it with the record's
// index table.
LimbKind KindOf(const CharacterParams& record, int32_t bone)
{
    const int32_t* index = record.fBoneIndex;
    if (bone == index[CHAR_BONE_UPPER_ARM_L] || bone == index[CHAR_BONE_UPPER_ARM_R])
        return LIMB_UPPER_ARM;
    if (bone == index[CHAR_BONE_FOREARM_L] || bone == index[CHAR_BONE_FOREARM_R])
        return LIMB_FOREARM;
    if (bone == index[CHAR_BONE_THIGH_L] || bone == index[CHAR_BONE_THIGH_R])
        return LIMB_THIGH;
    if (bone == index[CHAR_BONE_SHIN_L] || bone == index[CHAR_BONE_SHIN_R])
        return LIMB_SHIN;
    return LIMB_OTHER;
}

// What a limb wears: its own colour and an overlay over its first part (a fraction of its
// length), whose cuff has its own curvature.
struct Garment {
    // While false, the outline's points stay in the layer but get no shape here.
    bool drawn = false;
    rgb_color limb;
    bool overlay = false;
    rgb_color cover;
    // A fraction of LimbFrame::reach, not of the bone's length.
    float reach = 0.5f;
    float cuffCurvature = 0.3f;
};

// Type 0 leaves the whole limb in skin colour. Type 1 puts an overlay on the upper arm or thigh
// only. Type 2 colours the upper arm or thigh entirely as cloth and puts the overlay on the
// forearm or shin.
Garment GarmentOf(const CharacterParams& record, LimbKind kind)
{
    // A creature wears nothing, whatever clothing the record keeps for other characters.
    const bool creature = record.CharacterType == CHAR_CREATURE;
    const int32_t shirt = creature ? 0 : record.ShirtType;
    const int32_t pants = creature ? 0 : record.PantsType;
    const bool slender = record.CharacterType == CHAR_WOMAN || record.CharacterType == CHAR_GIRL;
    const bool arm = kind == LIMB_UPPER_ARM || kind == LIMB_FOREARM;
    const int32_t type = arm ? shirt : pants;
    const rgb_color& cloth = arm ? record.ShirtColor : record.PantsColor;
    Garment garment;
    garment.limb = record.SkinColor;
    garment.cover = cloth;
    // Any type outside 0 to 2 suppresses the limb's shape altogether, skin included, as does a
    // bone that is neither arm nor leg.
    garment.drawn = kind != LIMB_OTHER && type >= 0 && type <= 2;
    if (!garment.drawn)
        return garment;
    const bool upper = kind == LIMB_UPPER_ARM || kind == LIMB_THIGH;
    if (upper && type == 2)
        garment.limb = cloth;
    garment.overlay = upper ? type == 1 : type == 2;
    switch (kind) {
    case LIMB_UPPER_ARM:
        break;
    case LIMB_FOREARM:
        garment.reach = slender ? 0.5f : 0.95f;
        garment.cuffCurvature = 0.15050001f;
        break;
    case LIMB_THIGH:
        garment.reach = 0.75f;
        garment.cuffCurvature = 0.07575001f;
        break;
    // Only the shin gets here, since LIMB_OTHER has already returned as not drawn.
    default:
        garment.reach = slender ? 0.5f : 1.0f;
        garment.cuffCurvature = 0.07575001f;
        break;
    }
    return garment;
}

// Holds a reference to the skeleton's bone, so it must not outlive the call that builds it.
struct LimbFrame {
    const K_Bone& bone;
    float widthOrigin, widthTip;
    // The length the sides run along: short of the tip by its width for a short tip.
    float reach;
    SideFactors factors;

    // Linear taper from origin to tip, measured from the bone's axis: widths 0.2 and 0.1 give
    // 0.175 at 25 % and 0.125 at 75 %.
    float HalfWidthAt(float fraction) const { return widthOrigin + fraction * (widthTip - widthOrigin); }
};

// The sleeve or trouser leg: the limb's origin cap and first +y point, a cuff widened by a
// quarter at the garment's reach, and the limb's -y point at 25 %.
void AddOverlay(const CharacterParams& record, K_Mesh& mesh, const LimbFrame& limb, const Garment& garment)
{
    // All seven positions are fetched before the first point is added, so a missing one leaves the
    // mesh without a partial overlay.
    QV_Vector2 kept[7];
    const int32_t keptPoints[7] = {0, 1, 2, 3, 4, 5, 13};
    for (int32_t i = 0; i < 7; ++i) {
        const K_Point* point = mesh.GetPoint(keptPoints[i]);
        if (!point)
            return;
        kept[i] = point->fPos;
    }
    // For a forearm of length 1 with a tip width of 0.1, the limb's reach is 0.9, and a garment
    // reach of 0.95 puts the cuff at 0.855.
    const float x = garment.reach * limb.reach;
    const float half = 1.25f * limb.HalfWidthAt(garment.reach);
    CharacterOutline outline(mesh);
    for (int32_t i = 0; i < 6; ++i)
        outline.Add(kept[i]);
    outline.Add(BonePoint(limb.bone, x, half * limb.factors.plus25));
    outline.Add(BonePoint(limb.bone, x, -half * limb.factors.minus75));
    outline.Add(kept[6]);
    outline.Close();
    // The cuff corners are the seventh and eighth points added, after the six kept ones, so their
    // offsets must follow any change to the order above.
    for (int32_t cuff = outline.FirstPoint() + 6; cuff <= outline.FirstPoint() + 7; ++cuff) {
        if (K_Point* point = mesh.GetPoint(cuff))
            point->SetCurvature(garment.cuffCurvature, 0);
    }
    mesh.SelectConnected();
    MakeCharacterShape(record, true, mesh, &garment.cover);
}

// Runs from the -y side round the origin to the +y side, out to the tip and back along the -y
// side. AddOverlay picks points by number, so neither the order nor the count may change alone.
void AddLimbPoints(CharacterOutline& outline, const LimbFrame& limb, bool shortTip)
{
    const float c45 = std::cos(0.7853982f);
    const float w0 = limb.widthOrigin, w1 = limb.widthTip, length = limb.bone.fLength, x = limb.reach;
    const SideFactors& f = limb.factors;
    auto add = [&](float along, float across) { outline.Add(BonePoint(limb.bone, along, across)); };
    add(0.0f, -w0 * f.originMinus);
    // The cap is a half circle of radius w0 about the bone's origin; its diagonal points lie at 45
    // degrees.
    add(-c45 * w0, -c45 * w0);
    add(-w0, 0.0f);
    add(-c45 * w0, c45 * w0);
    add(0.0f, w0 * f.originPlus);
    // The quarter points are fractions of the limb's reach, so with a short tip they move back
    // from the bone's end too.
    add(0.25f * x, limb.HalfWidthAt(0.25f) * f.plus25);
    add(0.75f * x, limb.HalfWidthAt(0.75f) * f.plus75);
    // A short tip starts its curve before the bone's end and overshoots less: with length 1 and w1
    // 0.1 the sides end at 0.9 and the tip at 1.05, against 1.0 and 1.1 for the round cap.
    if (shortTip) {
        add(length - w1, w1);
        add(length, c45 * w1);
        add(length + 0.5f * w1, 0.0f);
        add(length, -c45 * w1);
        add(length - w1, -w1);
    } else {
        add(length, w1);
        add(length + c45 * w1, c45 * w1);
        add(length + w1, 0.0f);
        add(length + c45 * w1, -c45 * w1);
        add(length, -w1);
    }
    add(0.75f * x, -limb.HalfWidthAt(0.75f) * f.minus75);
    add(0.25f * x, -limb.HalfWidthAt(0.25f) * f.minus25);
}

// Scales the distance from the anchor: below 1 pulls the point closer, above 1 pushes it away. An
// anchor at 1 and a point at 5 with factor 0.75 give 4. If either point is missing, nothing moves.
void MovePoint(K_Mesh& mesh, int32_t moved, int32_t anchor, float factor)
{
    K_Point* point = mesh.GetPoint(moved);
    const K_Point* fixed = mesh.GetPoint(anchor);
    if (!point || !fixed)
        return;
    point->SetPos(fixed->fPos + (point->fPos - fixed->fPos) * factor, 0);
}

// Inserted into the hand's curve on the segment, the point joins the edges of the hand's shape.
void InsertHandPoint(K_Mesh& mesh, const QV_Vector2& position, int32_t segment)
{
    // The count shows whether a point was really added; otherwise the curvature would land on an
    // older point, the last in the mesh.
    const int32_t before = mesh.GetNumPoints();
    mesh.AddPoint(position, 0, segment, 0);
    if (mesh.GetNumPoints() > before)
        mesh.GetPoint(mesh.GetNumPoints() - 1)->SetCurvature(0.1f, 0);
}

// A point in the middle of the hand's side and, beyond it, the thumb's tip.
void AddThumb(const CharacterParams& record, K_Mesh& mesh, int32_t side, int32_t thumbSegment)
{
    K_Curve* curve = mesh.GetCurve(0);
    if (!curve)
        return;
    // MovePoint has just shifted a corner, so lengths the curve measured before must not feed the
    // percentages below.
    curve->InvalidateLength();
    // Middle and tangent are both taken before the first insertion, which splits this segment and
    // renumbers those after it.
    const QV_Vector2 middle = curve->PointOnSegment(side, 0.5f, true);
    float start = 0.0f, end = 0.0f;
    curve->GetSegmentRange(side, start, end);
    QV_Vector2 outwards = curve->GetPercentTangent(0.5f * (start + end), true);
    // A quarter turn from the direction of travel points away from the hand on either side: side 0
    // runs towards the tip and turns to +y, side 2 runs back and turns to -y.
    outwards.Rotate(1.5707964f);
    outwards.NormMe();
    InsertHandPoint(mesh, middle, side);
    InsertHandPoint(mesh, middle + outwards * (0.2f * record.HandLength.value), thumbSegment);
}

// Parts without a layer in the record are skipped, so a view may leave limbs out.
void AddLimb(const CharacterParams& record, BoneLayer& owner, CharacterBone bone, float widthOrigin, float widthTip,
             float muscle, bool shortTip, bool flip)
{
    if (MeshLayer* layer = record.fPartLayers[PartOfBone(bone)])
        AddLimbOutline(record, owner, *layer, record.fBoneIndex[bone], widthOrigin, widthTip, muscle, shortTip, flip);
}

} // namespace

// Expects an empty layer, since the overlay addresses the limb's points from 0, and an owner with
// a skeleton. The bone is a skeleton index; an unknown one leaves the layer untouched.
void AddLimbOutline(const CharacterParams& record, BoneLayer& owner, MeshLayer& layer, int32_t bone, float widthOrigin,
                    float widthTip, float muscle, bool shortTip, bool flip)
{
    const K_Bone* limbBone = owner.Skeleton()->GetBone(bone);
    if (!limbBone)
        return;
    const LimbFrame limb = {*limbBone, widthOrigin, widthTip,
                            shortTip ? limbBone->fLength - widthTip : limbBone->fLength, FactorsOf(muscle, flip)};
    K_Mesh& mesh = layer.Mesh();
    CharacterOutline outline(mesh);
    AddLimbPoints(outline, limb, shortTip);
    outline.Close();
    mesh.SelectAll();
    const Garment garment = GarmentOf(record, KindOf(record, bone));
    if (!garment.drawn)
        return;
    MakeCharacterShape(record, true, mesh, &garment.limb);
    if (garment.overlay)
        AddOverlay(record, mesh, limb, garment);
}

// Draws nothing when the record has a HandDoc. Otherwise a quad along the bone is reshaped corner
// by corner, which needs the layer to be empty beforehand, as points and curve are addressed from
// 0.
void AddCharacterHand(const CharacterParams& record, BoneLayer& owner, CharacterBone hand, int32_t view)
{
    MeshLayer* layer = record.fPartLayers[PartOfBone(hand)];
    if (record.HandDoc || !layer)
        return;
    const int32_t bone = record.fBoneIndex[hand];
    AddSegmentQuad(record, owner, bone, 0.0f, 0.5f * record.fArmWidthEnd, bone, 1.0f, 0.3f * record.HandLength.value,
                   *layer, 0.1f);
    // The corners run p0 (origin, +y), p1 (tip, +y), p2 (tip, -y), p3 (origin, -y); the thumb
    // sits on the side that faces the viewer.
    K_Mesh& mesh = layer->Mesh();
    const bool thumbOnMinusSide =
        (hand == CHAR_BONE_HAND_L && view == VIEW_FRONT) || (hand == CHAR_BONE_HAND_R && view == VIEW_BACK);
    if (thumbOnMinusSide) {
        // The side opposite the thumb is shortened to three quarters. After the middle point
        // splits side 2, its half nearer the origin is segment 3; for side 0 below that half stays
        // segment 0. Either way the thumb's tip goes between the origin corner and the middle
        // point.
        MovePoint(mesh, 1, 0, 0.75f);
        AddThumb(record, mesh, 2, 3);
    } else {
        MovePoint(mesh, 2, 3, 0.75f);
        AddThumb(record, mesh, 0, 0);
    }
}

void AddCharacterFoot(const CharacterParams& record, BoneLayer& owner, CharacterBone foot, int32_t view)
{
    MeshLayer* layer = record.fPartLayers[PartOfBone(foot)];
    if (record.FeetDoc || !layer)
        return;
    const int32_t bone = record.fBoneIndex[foot];
    // The side view keeps this plain quad, as no corner moves are chosen for it below.
    const float toes = view == VIEW_SIDE ? 0.75f * record.fLegWidthEnd : 0.3f * record.FootLength.value;
    AddSegmentQuad(record, owner, bone, 0.0f, 0.5f * record.fLegWidthEnd, bone, 1.0f, toes, *layer, 0.1f);
    struct CornerMove {
        int32_t moved, anchor;
        float factor;
    };
    const bool left = foot == CHAR_BONE_FOOT_L;
    // Seen from the front or back, one side is cut to two thirds: the -y side for the left foot,
    // the +y side for the right.
    const CornerMove across[] = {left ? CornerMove{2, 3, 0.666667f} : CornerMove{1, 0, 0.666667f}};
    // The moves build on each other, so their order counts. With p0 (0, 1), p1 (3, 1), p2 (3, -1)
    // and p3 (0, -1), p1 goes to (3, 0.33), then to (3.45, 0.23), and p2 last to (2, -1). Moving
    // p2 first would change the anchor of p1.
    const CornerMove front34[] = {{1, 2, 0.666667f}, {1, 0, 1.15f}, {2, 3, 0.666667f}};
    // The same moves mirrored across the bone, with p1 and p2 exchanged and p0 and p3 likewise.
    const CornerMove back34[] = {{2, 1, 0.666667f}, {2, 3, 1.15f}, {1, 0, 0.666667f}};
    const CornerMove* moves = nullptr;
    int32_t count = 0;
    if (view == VIEW_FRONT || view == VIEW_BACK) {
        moves = across;
        count = 1;
    } else if (view == VIEW_FRONT34) {
        moves = front34;
        count = 3;
    } else if (view == VIEW_BACK34) {
        moves = back34;
        count = 3;
    }
    for (int32_t i = 0; i < count; ++i)
        MovePoint(layer->Mesh(), moves[i].moved, moves[i].anchor, moves[i].factor);
}

// Needs the record's widths, bone indices and part layers set for this view's skeleton.
// Neighbouring limbs share the middle width, so they match at elbow and knee.
void AddCharacterLimbs(const CharacterParams& record, BoneLayer& owner, int32_t view)
{
    const float arms = record.ArmMuscles.value, legs = record.LegMuscles.value;
    const bool front = view == VIEW_FRONT, back = view == VIEW_BACK;
    // Arms bulge on the -y side only for the left arm in front and the right arm in back view.
    AddLimb(record, owner, CHAR_BONE_UPPER_ARM_L, record.fArmWidthTop, record.fArmWidthMid, arms, false, front);
    AddLimb(record, owner, CHAR_BONE_FOREARM_L, record.fArmWidthMid, record.fArmWidthEnd, arms, true, front);
    AddCharacterHand(record, owner, CHAR_BONE_HAND_L, view);
    AddLimb(record, owner, CHAR_BONE_UPPER_ARM_R, record.fArmWidthTop, record.fArmWidthMid, arms, false, back);
    AddLimb(record, owner, CHAR_BONE_FOREARM_R, record.fArmWidthMid, record.fArmWidthEnd, arms, true, back);
    AddCharacterHand(record, owner, CHAR_BONE_HAND_R, view);
    // Legs flip differently from arms: front and back views flip just one leg, left and right
    // respectively, while the turned views flip both, so both bulge to the same side.
    AddLimb(record, owner, CHAR_BONE_THIGH_L, record.fLegWidthTop, record.fLegWidthMid, legs, false, !back);
    AddLimb(record, owner, CHAR_BONE_SHIN_L, record.fLegWidthMid, record.fLegWidthEnd, legs, true, !back);
    AddCharacterFoot(record, owner, CHAR_BONE_FOOT_L, view);
    AddLimb(record, owner, CHAR_BONE_THIGH_R, record.fLegWidthTop, record.fLegWidthMid, legs, false, !front);
    AddLimb(record, owner, CHAR_BONE_SHIN_R, record.fLegWidthMid, record.fLegWidthEnd, legs, true, !front);
    AddCharacterFoot(record, owner, CHAR_BONE_FOOT_R, view);
}
