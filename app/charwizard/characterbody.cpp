// Pelvis and torso outlines per family and view, the order the body parts are drawn in, and
// random line widths.
//
// A pelvis or torso outline is the first content of its layer: the garments and the belt pick
// its points by their absolute indices.
#include "app/charwizard/characterbody.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "app/charwizard/characterlimbs.h"
#include "app/charwizard/characteroutline.h"
#include "app/charwizard/characterparams.h"
#include "app/charwizard/charactershapes.h"
#include "framework/core/values/qv_crandom.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

// The cosine of 45 degrees is also its sine, so this one factor gives both coordinates of the
// diagonal points that round off the outlines.
const float kC45 = std::cos(0.7853982f);
// The turned views show the body turned by 60 degrees and tilted by 10.
const float kSin60 = std::sin(1.0471976f);
const float kCos60 = std::cos(1.0471976f);
const float kSin10 = std::sin(0.17453294f);

using Points = std::vector<QV_Vector2>;

// A bone the skeleton lacks counts as length 0, so the size formulas still get a number and no
// null pointer is followed.
float LengthOf(const CharacterParams& record, CharacterBone bone)
{
    return record.fBones[bone] ? record.fBones[bone]->fLength : 0.0f;
}

// The sizes the pelvis and the torso are drawn from.
struct TrunkSizes {
    // The record holds full widths, while the outlines spread to both sides of the bone, so belly,
    // shoulder and hip widths are halved and one whole limb width is added outside. With HipWidth
    // 0.2, LegWidth 0.08 and BellyWidth 0.6, hips is 0.18 and belly 0.3; three quarters of the
    // belly is 0.225, so hipHalf becomes 0.225 and a big belly widens narrow hips.
    explicit TrunkSizes(const CharacterParams& record)
        : belly(0.5f * record.BellyWidth.value),
          shoulders(0.5f * record.ShoulderWidth.value + record.ArmWidth.value),
          hips(0.5f * record.HipWidth.value + record.LegWidth.value),
          pelvis(LengthOf(record, CHAR_BONE_PELVIS)),
          torso(LengthOf(record, CHAR_BONE_TORSO)),
          head(LengthOf(record, CHAR_BONE_HEAD)),
          hipHalf(std::max(hips, 0.75f * belly)),
          // How far the near shoulder stands out when the body is turned.
          turnedShoulder(0.5f * record.ShoulderWidth.value * kSin60),
          turnedHip(std::max(hipHalf, 0.5f * (hipHalf + turnedShoulder)))
    {
        // The side view's belly bulges by how big the belly is within its range.
        const float legDepth = record.LegWidth.value + 0.5f * 0.35f * record.LegWidth.value;
        sideShoulder = 0.25f * record.ShoulderWidth.value + record.ArmWidth.value;
        back = 0.5f * (legDepth + sideShoulder);
        // The belly's half-width is scaled by its place in the range plus a quarter: a fraction of
        // 0 leaves a quarter of it, a fraction of 1 gives 1.25 times it, so the front keeps some
        // depth even for the thinnest belly.
        front = (RangeFraction(record.BellyWidth) + 0.25f) * belly;
    }

    // Members are initialised in the order they are declared here, whatever the constructor's list
    // says. hipHalf reads belly and hips, and turnedHip reads hipHalf and turnedShoulder, so those
    // must stay declared before the values made from them.
    float belly, shoulders, hips;
    float pelvis, torso, head;
    float hipHalf, turnedShoulder, turnedHip;
    float sideShoulder = 0.0f, back = 0.0f, front = 0.0f;
};

// A closed outline through the points of the bone's frame.
void AddBoneOutline(K_Mesh& mesh, const K_Bone& bone, const Points& points)
{
    // Points are added in list order, so on an empty mesh the position in the list becomes the
    // point's index. DressPelvis names pelvis points by number; adding or reordering points in
    // HumanPelvis needs the same change there.
    CharacterOutline outline(mesh);
    for (const QV_Vector2& point : points)
        outline.Add(BonePoint(bone, point.x, point.y));
    outline.Close();
}

void SelectPoints(K_Mesh& mesh, std::initializer_list<int32_t> indices, bool selected)
{
    // This changes the selection of the listed points and leaves the others as they were, so the
    // caller sets a base with SelectAll or SelectNone first. An index without a point is skipped.
    for (int32_t index : indices) {
        if (K_Point* point = mesh.GetPoint(index))
            point->fSelected = selected;
    }
}

rgb_color ShirtColorOf(const CharacterParams& record)
{
    // Type 0 means no garment, and the area then takes the skin colour. This lets DressPelvis
    // always make two shapes when just one of shirt and trousers is worn.
    return record.ShirtType != 0 ? record.ShirtColor : record.SkinColor;
}

rgb_color PantsColorOf(const CharacterParams& record)
{
    return record.PantsType != 0 ? record.PantsColor : record.SkinColor;
}

Points HumanPelvis(const CharacterParams& record, const TrunkSizes& s, int32_t view)
{
    const float hw = s.hipHalf, bh = s.belly, lp = s.pelvis;
    // The rounding below the pelvis is capped at half the bone's length, and the cap that reaches
    // into the torso at the torso's length, so wide limbs or a big belly can't push the curve far
    // past a short bone. With LegWidth 0.1 and a pelvis of 0.12, rp is 0.06.
    const float rp = std::min(record.LegWidth.value, 0.5f * lp);
    const float c = std::min(bh, s.torso);
    if (view == VIEW_SIDE) {
        Points points;
        // Ten points, 36 degrees apart, go round the pelvis tip, and each half-axis has its own
        // radius: towards the torso and the back it is s.back, towards the belly s.front, and
        // downwards the bone's length plus a leg width. With a length of 0.2 and LegWidth 0.1,
        // point 5 lies at 0.2 - 0.3 = -0.1, a leg width below the bone's origin. Points 3 and 7
        // have mirrored angles and so the same height, which makes them the ends of the waistband.
        for (int32_t k = 0; k < 10; ++k) {
            QV_Vector2 turn(1.0f, 0.0f);
            turn.Rotate(k * 0.62831855f);
            const float x = turn.x > 0.0f ? turn.x * s.back : turn.x < 0.0f ? turn.x * (lp + record.LegWidth.value) : 0.0f;
            const float y = turn.y > 0.0f ? turn.y * s.back : turn.y < 0.0f ? turn.y * s.front : 0.0f;
            points.emplace_back(lp + x, y);
        }
        return points;
    }
    if (view == VIEW_FRONT34 || view == VIEW_BACK34) {
        // Turning and tilting the body moves one hip up along the bone and the other down by the
        // same amount; the back view swaps the signs. For a HipWidth of 0.2 this is 0.1 * 0.5 *
        // 0.174, about 0.0087.
        const float e = 0.5f * record.HipWidth.value * kCos60 * kSin10;
        const float eps = view == VIEW_FRONT34 ? e : -e;
        const float hn = s.turnedHip;
        return {{eps, -hw},
                {-rp, 0.0f},
                {-eps, hw},
                {-eps + 0.25f * (lp + eps), hw + 0.25f * (hn - hw)},
                {-eps + 0.75f * (lp + eps), hw + 0.75f * (hn - hw)},
                {lp, hn},
                {lp + kC45 * hn, kC45 * hn},
                {lp + std::max(hn, c), 0.0f},
                {lp + kC45 * c, -kC45 * bh},
                {lp, -bh},
                {eps + 0.75f * (lp - eps), -(hw + 0.75f * (bh - hw))},
                {eps + 0.25f * (lp - eps), -(hw + 0.25f * (bh - hw))}};
    }
    // Points 0 and 2 are the hips, 5 and 9 the waist. Those at 0.25 and 0.75 lie on the straight
    // line between hip and waist: with hw 0.2 and bh 0.12, point 3 is at 0.18 and point 4 at 0.14.
    // Points 3 and 11 are level with each other and carry the waistband, so the turned outline
    // above keeps the same numbering.
    return {{0.0f, -hw},
            {-rp, 0.0f},
            {0.0f, hw},
            {0.25f * lp, hw + 0.25f * (bh - hw)},
            {0.75f * lp, hw + 0.75f * (bh - hw)},
            {lp, bh},
            {lp + kC45 * c, kC45 * bh},
            {lp + c, 0.0f},
            {lp + kC45 * c, -kC45 * bh},
            {lp, -bh},
            {0.75f * lp, -(hw + 0.75f * (bh - hw))},
            {0.25f * lp, -(hw + 0.25f * (bh - hw))}};
}

// The radius the side torso's chest curves to. A torso of a length whose arc cosine has no
// sine (1 or more, only from a crafted preset) takes the shoulder depth itself.
float ChestRadius(const TrunkSizes& s)
{
    // The sine of the arc cosine is the square root of 1 - torso². A torso of 0.6 gives 0.8, so a
    // shoulder depth of 0.08 becomes a radius of 0.1. A torso of 1 divides by zero and a longer
    // one gives NaN; the finite check catches both.
    const float sine = std::sin(std::acos(s.torso));
    const float radius = s.sideShoulder / sine;
    return std::isfinite(radius) ? radius : s.sideShoulder;
}

// The twelve points of the front, back and turned torsos: the -y side starts at the belly's
// half-width, the +y side at its own (wider when turned), both rising to the shoulders.
struct TorsoSides {
    // HumanTorso fills these by position and they are all floats, so a swapped pair would still
    // compile. Keep the order here in step with both calls of TorsoOutline.
    float back, front, bottom, round, shoulder, nearX, farX, nearSideX, farSideX, neckX;
};

Points TorsoOutline(const TorsoSides& t)
{
    const float bh = t.back, hn = t.front, sy = t.shoulder;
    return {{0.0f, -bh},
            {-kC45 * t.round, -kC45 * bh},
            {-t.bottom, 0.0f},
            {-kC45 * t.round, kC45 * hn},
            {0.0f, hn},
            {0.25f * t.nearSideX, hn + 0.25f * (sy - hn)},
            {0.75f * t.nearSideX, hn + 0.75f * (sy - hn)},
            {t.nearX, sy},
            {t.neckX, 0.0f},
            {t.farX, -sy},
            {0.75f * t.farSideX, -(bh + 0.75f * (sy - bh))},
            {0.25f * t.farSideX, -(bh + 0.25f * (sy - bh))}};
}

Points HumanTorso(const CharacterParams& record, const TrunkSizes& s, int32_t view)
{
    const float bh = s.belly, sh = s.shoulders, lt = s.torso;
    // The torso's lower cap reaches into the pelvis by the belly's half-width but no further than
    // the pelvis is long. The neck point stands above the torso's tip by nk: with a torso of 0.4
    // and a head of 0.2 that is 0.1 + 0.02, so it lies at 0.52 and overlaps the head bone's start.
    const float cb = std::min(bh, s.pelvis);
    const float nk = 0.25f * lt + 0.1f * s.head;
    if (view == VIEW_SIDE) {
        const float top = 1.25f * lt + 0.1f * s.head;
        const float neck = s.head * record.NeckWidth.value;
        const float chest = ChestRadius(s);
        Points points;
        // Twenty points, 18 degrees apart, start at the top; u runs along the bone and v across
        // it, positive towards the back.
        for (int32_t k = 0; k < 20; ++k) {
            const float a = k * 0.31415927f;
            const float u = std::cos(a), v = std::sin(a);
            float y = 0.0f;
            // The back and the lower front are plain ellipse quarters. In the upper front the
            // radius blends smoothly from the belly at u = 0 to the chest at u = 1: at u = 0.5 the
            // weight is 0.75 - 0.25 = 0.5, halfway between the two. The blend has no slope at
            // either end, so the front shows no kink where the quarters meet.
            if (v > 0.0f)
                y = v * s.back;
            else if (v < 0.0f && u < 0.0f)
                y = v * s.front;
            else if (v < 0.0f)
                y = v * (s.front + (chest - s.front) * (3.0f * u * u - 2.0f * u * u * u));
            // The neck widens the top of the back and of the front towards the head.
            if (a > 0.0001f) {
                // The angle f is measured from the top on either side, so back and front widen
                // alike. The full neck width fades to nothing at 120 degrees: at 36 degrees t is
                // 0.3 and 0.7 of the width is added. The point at angle 0 is left out and stays on
                // the bone's axis.
                const bool upper = a < 3.1415927f;
                const float f = upper ? a : 6.2831855f - a;
                const float w = upper ? neck : -neck;
                const float t = std::min(std::max(f / 2.0943952f, 0.0f), 1.0f);
                y += w * (1.0f - t);
            }
            const float x = u > 0.0f ? u * top : u < 0.0f ? u * s.back : 0.0f;
            points.emplace_back(x, y);
        }
        return points;
    }
    if (view == VIEW_FRONT34 || view == VIEW_BACK34) {
        const float sy = s.turnedShoulder, hn = s.turnedHip;
        const float ts = 0.5f * record.ShoulderWidth.value * kCos60 * kSin10;
        const float arm = record.ArmWidth.value;
        const bool front = view == VIEW_FRONT34;
        // The two shoulders move along the bone in opposite directions by ts, and the back view
        // swaps them, as HumanPelvis does with the hips. A ShoulderWidth of 0.4 gives a ts of
        // about 0.017. The near shoulder is raised by the whole arm width, the far one by three
        // quarters of it.
        const float xn = front ? lt - ts + arm : lt + ts + arm;
        const float xf = front ? lt + ts + 0.75f * arm : lt - ts + 0.75f * arm;
        return TorsoOutline({bh, hn, std::min(cb, hn), cb, sy, xn, xf, front ? xn : lt, front ? lt : xf, lt + nk});
    }
    return TorsoOutline({bh, bh, cb, cb, sh, lt, lt, lt, lt, lt + nk});
}

// Bare skin, or a shirt above a waistband and trousers below it, and the belt along the band.
void DressPelvis(const CharacterParams& record, K_Mesh& mesh, int32_t view)
{
    if (record.PantsType == 0 && record.ShirtType == 0) {
        mesh.SelectAll();
        MakeCharacterShape(record, true, mesh, &record.SkinColor);
        return;
    }
    // The side outline has ten points and the others twelve, so the point level with point 3 on
    // the opposite edge is 7 in the side view and 11 elsewhere.
    const bool side = view == VIEW_SIDE;
    const int32_t bandEnd = side ? 7 : 11;
    // A two-point curve welded between the band's ends.
    {
        CharacterOutline band(mesh);
        band.Add(QV_Vector2(0.0f, 0.0f));
        band.Add(QV_Vector2(0.0f, 0.0f));
        const int32_t start = band.FirstPoint();
        // The check makes sure both band points were really added. The last point is welded first,
        // so the index in start still holds for the second weld, which is tried only when the
        // first succeeded.
        if (mesh.GetNumPoints() == start + 2 && mesh.WeldPoints(start + 1, 3, 0))
            mesh.WeldPoints(start, bandEnd, 0);
    }
    const rgb_color shirt = ShirtColorOf(record), pants = PantsColorOf(record);
    // The shirt shape takes everything but the points below the band, and the trousers shape takes
    // those points plus the two band ends. Both ends belong to both shapes, so the colours meet
    // along the band without a gap. Change the two index lists together.
    mesh.SelectAll();
    if (side)
        SelectPoints(mesh, {4, 5, 6}, false);
    else
        SelectPoints(mesh, {0, 1, 2}, false);
    MakeCharacterShape(record, true, mesh, &shirt);
    mesh.SelectNone();
    if (side)
        SelectPoints(mesh, {3, 4, 5, 6, 7}, true);
    else
        SelectPoints(mesh, {0, 1, 2, 3, 11}, true);
    MakeCharacterShape(record, true, mesh, &pants);

    // The belt lies in a layer of its own, so it copies the positions of the band's ends and
    // shares no points with the pelvis. Without a belt layer the garments above are still made.
    MeshLayer* belt = record.fPartLayers[CHAR_PART_BELT];
    const K_Point* from = mesh.GetPoint(3);
    const K_Point* to = mesh.GetPoint(bandEnd);
    if (!belt || !from || !to)
        return;
    K_Mesh& line = belt->Mesh();
    CharacterOutline outline(line);
    outline.Add(from->fPos);
    outline.Add(to->fPos);
    line.SelectAll();
    MakeCharacterShape(record, false, line, nullptr);
}

void DrawTrunkPart(const CharacterParams& record, CharacterPart part, CharacterBone bone, const Points& points,
                   const rgb_color& color)
{
    MeshLayer* layer = record.fPartLayers[part];
    const K_Bone* frame = record.fBones[bone];
    if (!layer || !frame)
        return;
    K_Mesh& mesh = layer->Mesh();
    AddBoneOutline(mesh, *frame, points);
    mesh.SelectConnected();
    MakeCharacterShape(record, true, mesh, &color);
}

Points CreaturePelvis(const CharacterParams& record, const TrunkSizes& s)
{
    // A creature's trunk is as wide as the wider of belly and shoulders, and its hips are at least
    // three quarters of that. With a belly of 0.1, shoulders of 0.2 and hips of 0.12, bw is 0.2
    // and hc is 0.15. The bulge below is limited by half the thigh's length.
    const float bw = std::max(s.belly, s.shoulders);
    const float hc = std::max(s.hips, 0.75f * bw);
    const float ct = std::min(bw, s.torso);
    const float rh = std::min(0.5f * record.HipWidth.value, 0.5f * LengthOf(record, CHAR_BONE_THIGH_L));
    const float lp = s.pelvis;
    return {{0.0f, -hc},
            {-kC45 * rh, -kC45 * hc},
            {-rh, 0.0f},
            {-kC45 * rh, kC45 * hc},
            {0.0f, hc},
            {lp, bw},
            {lp + kC45 * ct, kC45 * bw},
            {lp + ct, 0.0f},
            {lp + kC45 * ct, -kC45 * bw},
            {lp, -bw}};
}

// The creature's torso rounds off at its shoulders, or where its head begins when that is
// higher.
Points CreatureTorso(const CharacterParams& record, const TrunkSizes& s)
{
    const float bw = std::max(s.belly, s.shoulders);
    const float cp = std::min(bw, s.pelvis);
    const float rt = std::max(s.shoulders, bw);
    // The round end normally stops exactly at the bone's tip: a torso of 0.5 with a head share and
    // radius of 0.2 gives tx 0.3 and a top at 0.5. With a torso of 0.35 the curve starts at the
    // head share instead and its top is at 0.4, beyond the bone.
    const float tx = s.torso > record.fHeadShare + rt ? s.torso - rt : record.fHeadShare;
    return {{0.0f, -bw},
            {-kC45 * cp, -kC45 * bw},
            {-cp, 0.0f},
            {-kC45 * cp, kC45 * bw},
            {0.0f, bw},
            {tx + kC45 * rt, kC45 * rt},
            {tx + rt, 0.0f},
            {tx + kC45 * rt, -kC45 * rt}};
}

// A quad or a circle of the mannequin, in the layer of a body part.
struct MannequinDrawer {
    const CharacterParams& record;
    BoneLayer& owner;

    int32_t Index(CharacterBone bone) const { return record.fBoneIndex[bone]; }

    void Quad(CharacterPart part, CharacterBone a, float fa, float wa, CharacterBone b, float fb, float wb) const
    {
        if (MeshLayer* layer = record.fPartLayers[part])
            AddSegmentQuad(record, owner, Index(a), fa, wa, Index(b), fb, wb, *layer, 0.001f);
    }

    void Circle(CharacterPart part, CharacterBone bone, float fraction, float radius) const
    {
        if (MeshLayer* layer = record.fPartLayers[part])
            AddJointCircle(record, owner, Index(bone), *layer, radius, fraction);
    }

    // A segment from its origin to its tip, with a ball at each end.
    void Segment(CharacterBone bone, float widthOrigin, float widthTip) const
    {
        // Quad takes half of the value that Circle gets at the same joint; the trunk calls in
        // BuildMannequinBody keep that ratio too.
        const CharacterPart part = PartOfBone(bone);
        Quad(part, bone, 0.0f, 0.5f * widthOrigin, bone, 1.0f, 0.5f * widthTip);
        Circle(part, bone, 0.0f, widthOrigin);
        Circle(part, bone, 1.0f, widthTip);
    }

    // Two segments and, unless a part document gives it, the hand or foot with a ball at its
    // joint.
    void Limb(CharacterBone upper, float top, float middle, float end, bool drawEnd,
              void (*addEnd)(const CharacterParams&, BoneLayer&, CharacterBone, int32_t), int32_t view) const
    {
        // This counts on the bone enum listing upper segment, lower segment and hand or foot one
        // after the other, so pass an upper arm or a thigh.
        const CharacterBone lower = static_cast<CharacterBone>(upper + 1);
        const CharacterBone tip = static_cast<CharacterBone>(upper + 2);
        Segment(upper, top, middle);
        Segment(lower, middle, end);
        if (!drawEnd)
            return;
        addEnd(record, owner, tip, view);
        Circle(PartOfBone(tip), tip, 0.0f, end);
    }
};

} // namespace

void BuildHumanBody(const CharacterParams& record, BoneLayer& owner, int32_t view)
{
    const TrunkSizes sizes(record);
    MeshLayer* pelvis = record.fPartLayers[CHAR_PART_PELVIS];
    if (pelvis && record.fBones[CHAR_BONE_PELVIS]) {
        // DressPelvis must follow the outline directly and on a mesh that was empty before,
        // because it finds the points by their numbers.
        K_Mesh& mesh = pelvis->Mesh();
        AddBoneOutline(mesh, *record.fBones[CHAR_BONE_PELVIS], HumanPelvis(record, sizes, view));
        DressPelvis(record, mesh, view);
    }
    DrawTrunkPart(record, CHAR_PART_TORSO, CHAR_BONE_TORSO, HumanTorso(record, sizes, view), ShirtColorOf(record));
    AddHeadOutline(record);
    AddCharacterLimbs(record, owner, view);
}

void BuildCreatureBody(const CharacterParams& record, BoneLayer& owner, int32_t view)
{
    const TrunkSizes sizes(record);
    DrawTrunkPart(record, CHAR_PART_PELVIS, CHAR_BONE_PELVIS, CreaturePelvis(record, sizes), record.SkinColor);
    DrawTrunkPart(record, CHAR_PART_TORSO, CHAR_BONE_TORSO, CreatureTorso(record, sizes), record.SkinColor);
    AddCharacterLimbs(record, owner, view);
}

void BuildMannequinBody(const CharacterParams& record, BoneLayer& owner, int32_t view)
{
    const MannequinDrawer draw{record, owner};
    // The joints at the hip and neck ends are capped at 0.05: a leg width of 0.08 gives 0.05, a
    // width of 0.03 stays 0.03.
    const float lw0 = record.fLegWidthTop, aw0 = record.fArmWidthTop;
    const float legJoint = std::min(0.05f, lw0), armJoint = std::min(0.05f, aw0);
    const float belly = 0.5f * record.BellyWidth.value;
    const float waist = 0.25f * record.BellyWidth.value;

    draw.Quad(CHAR_PART_PELVIS, CHAR_BONE_PELVIS, 0.0f, 0.5f * legJoint, CHAR_BONE_PELVIS, 1.0f, waist);
    draw.Quad(CHAR_PART_PELVIS, CHAR_BONE_PELVIS, 0.0f, 0.5f * legJoint, CHAR_BONE_THIGH_L, 0.0f, 0.5f * lw0);
    draw.Quad(CHAR_PART_PELVIS, CHAR_BONE_PELVIS, 0.0f, 0.5f * legJoint, CHAR_BONE_THIGH_R, 0.0f, 0.5f * lw0);
    draw.Circle(CHAR_PART_PELVIS, CHAR_BONE_PELVIS, 0.0f, legJoint);
    draw.Circle(CHAR_PART_PELVIS, CHAR_BONE_PELVIS, 1.0f, belly);

    // The torso band starts at the same half-width at which the pelvis band ends, so the two meet
    // without a step.
    draw.Quad(CHAR_PART_TORSO, CHAR_BONE_TORSO, 0.0f, waist, CHAR_BONE_TORSO, 1.0f, 0.5f * armJoint);
    draw.Quad(CHAR_PART_TORSO, CHAR_BONE_TORSO, 1.0f, 0.5f * armJoint, CHAR_BONE_UPPER_ARM_L, 0.0f, 0.5f * aw0);
    draw.Quad(CHAR_PART_TORSO, CHAR_BONE_TORSO, 1.0f, 0.5f * armJoint, CHAR_BONE_UPPER_ARM_R, 0.0f, 0.5f * aw0);
    draw.Circle(CHAR_PART_TORSO, CHAR_BONE_TORSO, 0.0f, belly);
    draw.Circle(CHAR_PART_TORSO, CHAR_BONE_TORSO, 1.0f, armJoint);

    AddHeadOutline(record);

    for (CharacterBone upper : {CHAR_BONE_UPPER_ARM_L, CHAR_BONE_UPPER_ARM_R})
        draw.Limb(upper, aw0, record.fArmWidthMid, record.fArmWidthEnd, record.HandDoc == nullptr, AddCharacterHand,
                  view);
    for (CharacterBone thigh : {CHAR_BONE_THIGH_L, CHAR_BONE_THIGH_R})
        draw.Limb(thigh, lw0, record.fLegWidthMid, record.fLegWidthEnd, record.FeetDoc == nullptr, AddCharacterFoot,
                  view);
}

void RandomizeLineWidths(const CharacterParams& record, KavoLayer* layer)
{
    if (!layer)
        return;
    if (layer->IsGroupType()) {
        GroupLayer& group = static_cast<GroupLayer&>(*layer);
        for (int32_t i = 0; i < group.CountLayers(); ++i)
            RandomizeLineWidths(record, group.Layer(i));
        return;
    }
    if (layer->LayerType() != LT_VECTOR)
        return;
    float width = record.fLineWidth;
    if (record.ScaleCompensation) {
        // The line width is divided by the character's scale first; a scale of 0 is left out of
        // the division.
        if (record.Scale.value != 0.0f)
            width /= record.Scale.value;
        QV_Matrix transform;
        // The probe vector has length 1, and subtracting the moved origin removes the translation,
        // so what remains is the layer's scale. A layer that doubles its content gets half the
        // width, which looks the same once drawn.
        layer->GetFullTransform(0, transform, record.fDoc);
        const float unit = static_cast<float>(1.0 / std::sqrt(2.0));
        QV_Vector3 reach(unit, unit, 0.0f), origin(0.0f, 0.0f, 0.0f);
        transform.TransformPoint(reach);
        transform.TransformPoint(origin);
        const float scale = (reach - origin).Mag();
        // A layer shrunk to nothing shows no lines to keep constant.
        if (!(scale > 0.0f) || !std::isfinite(width / scale))
            return;
        width /= scale;
    }
    K_Mesh& mesh = static_cast<MeshLayer&>(*layer).Mesh();
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i) {
        K_Point& point = *mesh.GetPoint(i);
        const float random = static_cast<float>(QV_Rand()) / static_cast<float>(QV_RAND_MAX);
        // A random value of 0 gives 0.75 times the width and 1 gives 1.5 times it, so 0.01 spreads
        // over 0.0075 to 0.015.
        const float value = 0.75f * width + random * (1.5f * width - 0.75f * width);
        point.fTempWidth = value;
        point.fWidth.SetValue(0, value);
    }
}
