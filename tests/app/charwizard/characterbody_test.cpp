// Whole bodies of the three families on posed wizard skeletons, and random line widths.
#include "app/charwizard/characterbody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/values/qv_crandom.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "app/charwizard/characteroutline.h"
#include "tests/app/charwizard/posedcharacter.h"
#include "tests/app/charwizard/presettable.h"

using namespace charwizard_test;

namespace {

// Checks the human, creature and mannequin body builders by posing a fixture character, building
// its body for a view, and comparing the resulting meshes with formulas worked out again here.
// Point positions are read in a bone's own frame, x along the bone and y across it, so the
// expected tables don't depend on how the skeleton is posed. The record and the bone layer belong
// to the fixture; the tests change the record before Pose, which comes before the build. The last
// tests cover degenerate sizes and the random line widths, whose draws are replayed from the same
// seed.
const float c45 = std::cos(0.7853982f);

// Compares red, green and blue at frame 0 and leaves alpha out, so a difference in opacity alone
// passes.
bool SameColor(const AnimColor& channel, const rgb_color& color)
{
    // The const_cast is there because GetValue is called on a channel that arrives as const; the
    // helper only reads from it.
    const rgb_color value = const_cast<AnimColor&>(channel).GetValue(0).AsColorStruct();
    return value.r == color.r && value.g == color.g && value.b == color.b;
}

// Turns the mesh point into the bone's frame before comparing, with a tolerance of 1e-5 on each
// axis. A missing point fails the test, but ASSERT_NE returns only from this helper, so the caller
// goes on to its next index.
void ExpectPoint(PosedCharacter& character, CharacterBone bone, CharacterPart part, int32_t index, float x, float y)
{
    const K_Point* point = character.Mesh(part).GetPoint(index);
    ASSERT_NE(point, nullptr) << "point " << index;
    const QV_Vector2 local = character.InBoneFrame(bone, point->fPos);
    EXPECT_NEAR(local.x, x, 1e-5f) << "point " << index;
    EXPECT_NEAR(local.y, y, 1e-5f) << "point " << index;
}

// The mesh points at the two ends of each edge of the shape.
std::set<int32_t> ShapePoints(const K_Mesh& mesh, const K_Shape& shape)
{
    // A set, since neighbouring edges share a point: a closed outline of 12 edges gives 24 ends
    // but 12 members.
    std::set<int32_t> points;
    for (int32_t e = 0; e < shape.GetNumEdges(); ++e) {
        int32_t c = 0, s = 0;
        shape.GetEdge(e, c, s);
        const K_Curve& curve = *mesh.GetCurve(c);
        points.insert(mesh.GetPointID(curve.PointAt(s)));
        // The modulo closes the curve: on a 12-point outline, segment 11 runs from point 11 back
        // to point 0 instead of reading past the end.
        points.insert(mesh.GetPointID(curve.PointAt((s + 1) % curve.GetNumPoints())));
    }
    return points;
}

// The curvature at the point's first place on a curve.
float CurvatureAt(const K_Mesh& mesh, int32_t point)
{
    // Curves are searched in order, so a point shared by two curves, such as an end of the
    // waistband, reports its curvature on the lower-numbered one. A point on no curve gives -1.
    for (int32_t c = 0; c < mesh.GetNumCurves(); ++c) {
        const K_Curve& curve = *mesh.GetCurve(c);
        for (int32_t p = 0; p < curve.GetNumPoints(); ++p) {
            if (mesh.GetPointID(curve.PointAt(p)) == point)
                return curve.GetCurvature(p, 0);
        }
    }
    return -1.0f;
}

int32_t CurvePoints(const K_Mesh& mesh, int32_t curve)
{
    // Returns 0 for a missing curve, so an ASSERT_EQ on the count fails with a message instead of
    // dereferencing null.
    return mesh.GetCurve(curve) ? mesh.GetCurve(curve)->GetNumPoints() : 0;
}

// The Man's sizes the pelvis and torso tables are written in.
struct ManSizes {
    // The fields are filled in order of dependence: hw needs hip and bh, hn needs hw and sy, bk
    // needs sd. The lengths come from the posed bones, so each test makes this after Pose.
    explicit ManSizes(PosedCharacter& man)
    {
        const CharacterParams& r = man.record;
        bh = 0.5f * r.BellyWidth.value;
        sh = 0.5f * r.ShoulderWidth.value + r.ArmWidth.value;
        hip = 0.5f * r.HipWidth.value + r.LegWidth.value;
        lp = man.Bone(CHAR_BONE_PELVIS).fLength;
        lt = man.Bone(CHAR_BONE_TORSO).fLength;
        lh = man.Bone(CHAR_BONE_HEAD).fLength;
        // The hips are never narrower than three quarters of the belly. For the Man that is
        // max(0.106, 0.75 * 0.107 = 0.08025), so the hip's 0.106 stands.
        hw = std::max(hip, 0.75f * bh);
        sy = 0.5f * r.ShoulderWidth.value * std::sin(1.0471976f);
        // Half way between the hip and the turned shoulder, but never inside the hip: when sy is
        // less than hw, the mean would be smaller than hw and hw is kept.
        hn = std::max(hw, 0.5f * (hw + sy));
        sd = 0.25f * r.ShoulderWidth.value + r.ArmWidth.value;
        bk = 0.5f * (1.175f * r.LegWidth.value + sd);
        // The belly's place in its range, plus a quarter, times the half width: 0.25 * bh at the
        // minimum and 1.25 * bh at the maximum. It needs a range whose ends differ, as their
        // difference is the divisor.
        bd = ((r.BellyWidth.value - r.BellyWidth.min) / (r.BellyWidth.max - r.BellyWidth.min) + 0.25f) * bh;
    }
    float bh, sh, hip, lp, lt, lh, hw, sy, hn;
    // The side views' shoulder depth, back and belly bulges.
    float sd, bk, bd;
};

} // namespace

TEST(HumanBodyTest, ThePelvisOfTheFrontBackAndTurnedViews)
{
    // These four views share one 12-point outline; the side view has its own test because its
    // pelvis has 10 points.
    for (int32_t view : {VIEW_FRONT, VIEW_BACK, VIEW_FRONT34, VIEW_BACK34}) {
        SCOPED_TRACE(kViewNames[view]);
        PosedCharacter man(view);
        man.Pose();
        BuildHumanBody(man.record, man.owner, view);
        const ManSizes s(man);
        EXPECT_NEAR(s.bh, 0.107f, 1e-6f);
        EXPECT_NEAR(s.hip, 0.106f, 1e-6f);
        EXPECT_NEAR(s.lp, 0.108342f, 1e-6f);
        ASSERT_EQ(CurvePoints(man.Mesh(CHAR_PART_PELVIS), 0), 12);
        // The bulge past the bone's end is capped by the torso's length, so a wide belly on a
        // short torso can't reach beyond the next bone.
        const float c = std::min(s.bh, s.lt);
        // The bulge below the hips is capped at half the pelvis length. For the Man the cap
        // decides: 0.5 * 0.108342 = 0.054171, the number checked for point 1 further down.
        const float rp = std::min(man.record.LegWidth.value, 0.5f * s.lp);
        const bool turned = view == VIEW_FRONT34 || view == VIEW_BACK34;
        // The turned body leans by its tilt, moving the hips' ends apart along the bone, and
        // shows its near side wider.
        const float e = 0.5f * man.record.HipWidth.value * std::cos(1.0471976f) * std::sin(0.17453294f);
        // The sign mirrors the lean between the two turned views. Point 0 sits at eps and point 2
        // at -eps, so one hip moves up the bone as the other moves down, and an unturned view has
        // both at 0.
        const float eps = !turned ? 0.0f : view == VIEW_FRONT34 ? e : -e;
        const float near = turned ? s.hn : s.bh;
        // The turned views round the near corner with hn on both axes, a circular arc; the others
        // use c along the bone and bh across it, which is an ellipse when the torso cap applies.
        const QV_Vector2 round = turned ? QV_Vector2(s.lp + c45 * s.hn, c45 * s.hn) : QV_Vector2(s.lp + c45 * c, c45 * s.bh);
        const float tip = turned ? s.lp + std::max(s.hn, c) : s.lp + c;
        // The outline starts at the hip on the negative side, goes round the bottom to the
        // positive hip, up to the waist, over the top and back down. Points 3 and 4 lie at 0.25
        // and 0.75 of the straight side from point 2 to point 5, and points 11 and 10 likewise
        // from 0 to 9. In Front, point 3 is x = 0.25 * 0.108342 = 0.0270855 and y = 0.106 + 0.25 *
        // 0.001 = 0.10625.
        const float table[12][2] = {{eps, -s.hw},
                                    {-rp, 0},
                                    {-eps, s.hw},
                                    {-eps + 0.25f * (s.lp + eps), s.hw + 0.25f * (near - s.hw)},
                                    {-eps + 0.75f * (s.lp + eps), s.hw + 0.75f * (near - s.hw)},
                                    {s.lp, near},
                                    {round.x, round.y},
                                    {tip, 0},
                                    {s.lp + c45 * c, -c45 * s.bh},
                                    {s.lp, -s.bh},
                                    {eps + 0.75f * (s.lp - eps), -(s.hw + 0.75f * (s.bh - s.hw))},
                                    {eps + 0.25f * (s.lp - eps), -(s.hw + 0.25f * (s.bh - s.hw))}};
        for (int32_t i = 0; i < 12; ++i)
            ExpectPoint(man, CHAR_BONE_PELVIS, CHAR_PART_PELVIS, i, table[i][0], table[i][1]);
        // Literal positions for three points, which don't pass through ManSizes, so an error made
        // alike in the builder and in the formulas above would still show here.
        if (!turned) {
            ExpectPoint(man, CHAR_BONE_PELVIS, CHAR_PART_PELVIS, 0, 0, -0.106f);
            ExpectPoint(man, CHAR_BONE_PELVIS, CHAR_PART_PELVIS, 1, -0.054171f, 0);
            ExpectPoint(man, CHAR_BONE_PELVIS, CHAR_PART_PELVIS, 5, 0.108342f, 0.107f);
        } else {
            // Makes sure the lean is large enough to matter: with eps near 0, the turned tables
            // would pass even if the builder ignored it.
            EXPECT_GT(std::fabs(eps), 1e-3f);
        }
    }
}

// The oval has a different radius in each direction, so it is checked per quadrant and not as a
// plain ellipse: bk forward along the bone and on the positive side, the pelvis length plus the
// leg width backward, and the belly's bd on the negative side.
TEST(HumanBodyTest, TheSidePelvisIsAnOvalOfTenPoints)
{
    PosedCharacter man(VIEW_SIDE);
    man.Pose();
    BuildHumanBody(man.record, man.owner, VIEW_SIDE);
    const CharacterParams& r = man.record;
    const ManSizes s(man);
    ASSERT_EQ(CurvePoints(man.Mesh(CHAR_PART_PELVIS), 0), 10);
    const float bk = s.bk, bd = s.bd;
    for (int32_t k = 0; k < 10; ++k) {
        // Ten steps of 0.62831855 make a full turn. At k = 5 the cosine is -1, so x = lp - (lp +
        // LegWidth) = -LegWidth, and the point lies below the bone's start.
        const double a = k * 0.62831855;
        const float u = static_cast<float>(std::cos(a)), v = static_cast<float>(std::sin(a));
        const float x = std::fabs(u) < 1e-6f ? 0 : u > 0 ? u * bk : u * (s.lp + r.LegWidth.value);
        // At k = 5 the sine is about -1e-7 instead of 0, because the step is rounded; the
        // threshold snaps it to exactly 0 so that neither radius is applied to rounding noise.
        const float y = std::fabs(v) < 1e-6f ? 0 : v > 0 ? v * bk : v * bd;
        ExpectPoint(man, CHAR_BONE_PELVIS, CHAR_PART_PELVIS, k, s.lp + x, y);
    }
}

// Runs each clothing pair in each view, with and without a belt layer. With no clothes the pelvis
// is one skin shape; with either garment it is split at a waistband into a shirt half and a
// trouser half, and the belt is drawn along that split.
TEST(HumanBodyTest, ClothingDecidesThePelvisShapesWaistbandAndBelt)
{
    const rgb_color shirtColor = {200, 10, 10, 255}, pantsColor = {10, 10, 200, 255};
    // Type 0 means the garment is not worn. The pairs cover neither, trousers alone, shirt alone
    // and both, and use types 1 and 2 of each, since the split must not depend on which type is
    // worn.
    const struct {
        int32_t shirt, pants;
    } clothes[] = {{0, 0}, {0, 1}, {2, 0}, {1, 2}, {2, 2}};
    for (int32_t view = VIEW_FRONT; view <= VIEW_BACK; ++view) {
        for (const auto& clothing : clothes) {
            for (bool belt : {true, false}) {
                SCOPED_TRACE(std::string(kViewNames[view]) + " shirt " + std::to_string(clothing.shirt) + " pants " +
                             std::to_string(clothing.pants) + (belt ? " belt" : " no belt layer"));
                PosedCharacter man(view);
                man.record.ShirtType = clothing.shirt;
                man.record.PantsType = clothing.pants;
                man.record.ShirtColor = shirtColor;
                man.record.PantsColor = pantsColor;
                man.Pose();
                // The belt layer is taken out between Pose and the build, so the builder meets a
                // null pointer. The fixture's belt mesh is still there to look at and must stay
                // empty.
                if (!belt)
                    man.record.fPartLayers[CHAR_PART_BELT] = nullptr;
                BuildHumanBody(man.record, man.owner, view);
                const K_Mesh& mesh = man.Mesh(CHAR_PART_PELVIS);
                const K_Mesh& beltMesh = man.Mesh(CHAR_PART_BELT);
                const bool side = view == VIEW_SIDE;
                const int32_t outline = side ? 10 : 12;
                // No clothes means no waistband, so the belt stays empty even when its layer is
                // present. The checks below all need the second curve, hence the continue.
                if (clothing.shirt == 0 && clothing.pants == 0) {
                    EXPECT_EQ(mesh.GetNumCurves(), 1);
                    ASSERT_EQ(mesh.GetNumShapes(), 1);
                    EXPECT_TRUE(SameColor(mesh.GetShape(0)->fMyStyle.fFillCol, man.record.SkinColor));
                    EXPECT_EQ(ShapePoints(mesh, *mesh.GetShape(0)).size(), static_cast<size_t>(outline));
                    EXPECT_EQ(beltMesh.GetNumPoints(), 0);
                    continue;
                }
                // The waistband is a straight curve between two outline points, adding none.
                EXPECT_EQ(mesh.GetNumPoints(), outline);
                ASSERT_EQ(mesh.GetNumCurves(), 2);
                ASSERT_EQ(CurvePoints(mesh, 1), 2);
                // The band starts at outline point 3 in every view. It ends at point 7 of the
                // 10-point side outline and at point 11 of the 12-point ones.
                const int32_t bandEnd = side ? 7 : 11;
                // Compared as a set, so the band may run in either direction; the belt's direction
                // is fixed further down, where its first point must be outline point 3.
                const std::set<int32_t> band = {mesh.GetPointID(mesh.GetCurve(1)->PointAt(0)),
                                                mesh.GetPointID(mesh.GetCurve(1)->PointAt(1))};
                EXPECT_EQ(band, (std::set<int32_t>{3, bandEnd}));
                ASSERT_EQ(mesh.GetNumShapes(), 2);
                // The shirt first, the trousers above it.
                const K_Shape& shirt = *mesh.GetShape(0);
                const K_Shape& pants = *mesh.GetShape(1);
                EXPECT_TRUE(SameColor(shirt.fMyStyle.fFillCol,
                                      clothing.shirt ? shirtColor : man.record.SkinColor));
                EXPECT_TRUE(SameColor(pants.fMyStyle.fFillCol,
                                      clothing.pants ? pantsColor : man.record.SkinColor));
                // Both halves include the two band ends, as the band is an edge of each. In the
                // side view 5 lower and 7 upper points make 12, which is the 10 outline points
                // with 3 and 7 counted twice.
                std::set<int32_t> lower = side ? std::set<int32_t>{3, 4, 5, 6, 7} : std::set<int32_t>{0, 1, 2, 3, 11};
                std::set<int32_t> upper;
                for (int32_t i = 0; i < outline; ++i) {
                    // Leaves out only the points strictly below the band, so that its ends stay in
                    // the upper set too.
                    const bool below = side ? (i >= 4 && i <= 6) : i <= 2;
                    if (!below)
                        upper.insert(i);
                }
                EXPECT_EQ(ShapePoints(mesh, pants), lower);
                EXPECT_EQ(ShapePoints(mesh, shirt), upper);
                EXPECT_TRUE(pants.fHasFill && pants.fFillAllowed && shirt.fHasFill && shirt.fFillAllowed);
                if (!belt) {
                    EXPECT_EQ(beltMesh.GetNumPoints(), 0);
                    continue;
                }
                ASSERT_EQ(beltMesh.GetNumCurves(), 1);
                const K_Curve& line = *beltMesh.GetCurve(0);
                ASSERT_EQ(line.GetNumPoints(), 2);
                EXPECT_FALSE(line.fClosed);
                // Exact comparisons, not near ones: the belt's ends must coincide with the
                // waistband's ends, and any separate calculation that rounds differently would
                // fail.
                EXPECT_EQ(line.PointAt(0)->fPos.x, mesh.GetPoint(3)->fPos.x);
                EXPECT_EQ(line.PointAt(0)->fPos.y, mesh.GetPoint(3)->fPos.y);
                EXPECT_EQ(line.PointAt(1)->fPos.x, mesh.GetPoint(bandEnd)->fPos.x);
                EXPECT_EQ(line.PointAt(1)->fPos.y, mesh.GetPoint(bandEnd)->fPos.y);
                ASSERT_EQ(beltMesh.GetNumShapes(), 1);
                const K_Shape& stroke = *beltMesh.GetShape(0);
                // The belt is an open line with a stroke and no fill, drawn in the character's own
                // line width and line colour.
                EXPECT_FALSE(stroke.fHasFill);
                EXPECT_TRUE(stroke.fHasOutline);
                EXPECT_FLOAT_EQ(stroke.fMyStyle.fLineWidth, man.record.fLineWidth);
                EXPECT_TRUE(SameColor(stroke.fMyStyle.fLineCol, man.record.LineColor));
            }
        }
    }
}

TEST(HumanBodyTest, TheTorsoOfEachView)
{
    {
        SCOPED_TRACE("Front and Back");
        for (int32_t view : {VIEW_FRONT, VIEW_BACK}) {
            PosedCharacter man(view);
            man.Pose();
            BuildHumanBody(man.record, man.owner, view);
            const ManSizes s(man);
            ASSERT_EQ(CurvePoints(man.Mesh(CHAR_PART_TORSO), 0), 12);
            // The torso's lower bulge reaches back over the pelvis and is capped by its length.
            // For the Man min(0.107, 0.108342) is 0.107, so the cap isn't reached and point 2 lies
            // at (-0.107, 0).
            const float cb = std::min(s.bh, s.lp);
            // The outline runs from the waist on the negative side, round the bulge below the
            // bone's start, up the positive side to the shoulder at point 7, over the neck at
            // point 8 and down again. The neck point rises a quarter of the torso plus a tenth of
            // the head above the bone's end.
            const float table[12][2] = {{0, -s.bh},
                                        {-c45 * cb, -c45 * s.bh},
                                        {-cb, 0},
                                        {-c45 * cb, c45 * s.bh},
                                        {0, s.bh},
                                        {0.25f * s.lt, s.bh + 0.25f * (s.sh - s.bh)},
                                        {0.75f * s.lt, s.bh + 0.75f * (s.sh - s.bh)},
                                        {s.lt, s.sh},
                                        {s.lt + 0.25f * s.lt + 0.1f * s.lh, 0},
                                        {s.lt, -s.sh},
                                        {0.75f * s.lt, -(s.bh + 0.75f * (s.sh - s.bh))},
                                        {0.25f * s.lt, -(s.bh + 0.25f * (s.sh - s.bh))}};
            for (int32_t i = 0; i < 12; ++i)
                ExpectPoint(man, CHAR_BONE_TORSO, CHAR_PART_TORSO, i, table[i][0], table[i][1]);
        }
    }
    for (int32_t view : {VIEW_FRONT34, VIEW_BACK34}) {
        SCOPED_TRACE(kViewNames[view]);
        PosedCharacter man(view);
        man.Pose();
        BuildHumanBody(man.record, man.owner, view);
        const ManSizes s(man);
        ASSERT_EQ(CurvePoints(man.Mesh(CHAR_PART_TORSO), 0), 12);
        const float arm = man.record.ArmWidth.value;
        // How far the turn shifts each shoulder along the bone; it is added for one shoulder and
        // subtracted for the other, and the signs swap between Front 3/4 and Back 3/4.
        const float ts = 0.5f * man.record.ShoulderWidth.value * std::cos(1.0471976f) * std::sin(0.17453294f);
        const bool front = view == VIEW_FRONT34;
        // The near shoulder stands further out than the far one.
        const float xn = front ? s.lt - ts + arm : s.lt + ts + arm;
        const float xf = front ? s.lt + ts + 0.75f * arm : s.lt - ts + 0.75f * arm;
        ExpectPoint(man, CHAR_BONE_TORSO, CHAR_PART_TORSO, 7, xn, s.sy);
        ExpectPoint(man, CHAR_BONE_TORSO, CHAR_PART_TORSO, 9, xf, -s.sy);
        ExpectPoint(man, CHAR_BONE_TORSO, CHAR_PART_TORSO, 4, 0, s.hn);
        // The turned bulge has a third limit, hn, besides the belly and the pelvis length that the
        // straight views use.
        ExpectPoint(man, CHAR_BONE_TORSO, CHAR_PART_TORSO, 2, -std::min(std::min(s.bh, s.lp), s.hn), 0);
        // Only one side aims at its shoulder point's real x; the other uses the bone's length. In
        // Front 3/4, point 6 is at 0.75 * xn and point 10 at 0.75 * lt. In Back 3/4 it is the
        // other way round, with 0.75 * lt and 0.75 * xf.
        const float nearX = front ? xn : s.lt, farX = front ? s.lt : xf;
        ExpectPoint(man, CHAR_BONE_TORSO, CHAR_PART_TORSO, 5, 0.25f * nearX, s.hn + 0.25f * (s.sy - s.hn));
        ExpectPoint(man, CHAR_BONE_TORSO, CHAR_PART_TORSO, 6, 0.75f * nearX, s.hn + 0.75f * (s.sy - s.hn));
        ExpectPoint(man, CHAR_BONE_TORSO, CHAR_PART_TORSO, 10, 0.75f * farX, -(s.bh + 0.75f * (s.sy - s.bh)));
        ExpectPoint(man, CHAR_BONE_TORSO, CHAR_PART_TORSO, 11, 0.25f * farX, -(s.bh + 0.25f * (s.sy - s.bh)));
    }
    {
        SCOPED_TRACE("Side");
        PosedCharacter man(VIEW_SIDE);
        man.Pose();
        BuildHumanBody(man.record, man.owner, VIEW_SIDE);
        const ManSizes s(man);
        ASSERT_EQ(CurvePoints(man.Mesh(CHAR_PART_TORSO), 0), 20);
        const float sd = s.sd, bk = s.bk, bd = s.bd;
        const float top = 1.25f * s.lt + 0.1f * s.lh, nw = s.lh * man.record.NeckWidth.value;
        // sin(acos(lt)) equals sqrt(1 - lt * lt), so a torso of 0.6 would give rc = sd / 0.8. It
        // holds only for a length below 1: at 1 the divisor vanishes, and above 1 acos has no
        // value.
        const float rc = sd / std::sin(std::acos(s.lt));
        for (int32_t k = 0; k < 20; ++k) {
            const float a = k * 0.31415927f;
            const float u = std::cos(a), v = std::sin(a);
            // The depth across the bone depends on the quadrant: bk on the positive side, bd on
            // the lower negative side, and on the upper negative side a smooth blend from bd to
            // rc. The weight 3u² - 2u³ is 0 at u = 0, 0.5 at u = 0.5 and 1 at u = 1, so the
            // outline has no step where the quadrants meet.
            float y = 0;
            if (v > 0)
                y = v * bk;
            else if (v < 0 && u < 0)
                y = v * bd;
            else if (v < 0)
                y = v * (bd + (rc - bd) * (3 * u * u - 2 * u * u * u));
            // The neck offset is the only change to the first point's neighbours.
            if (k > 0) {
                // The angle is folded so that both sides measure their distance from the first
                // point. The neck offset fades linearly with it and is gone from 2.0943952 on: k =
                // 1 gets 0.85 of nw, k = 19 gets -0.85, k = 6 gets 0.1 and k = 7 none.
                const float f = a < 3.1415927f ? a : 6.2831855f - a;
                const float w = a < 3.1415927f ? nw : -nw;
                y += w * (1 - std::min(std::max(f / 2.0943952f, 0.0f), 1.0f));
            }
            // Upward the oval reaches the neck height, downward only bk, so the outline is
            // stretched above the bone's start.
            const float x = u > 0 ? u * top : u < 0 ? u * bk : 0;
            ExpectPoint(man, CHAR_BONE_TORSO, CHAR_PART_TORSO, k, x, y);
        }
        // The first point gets no neck offset.
        ExpectPoint(man, CHAR_BONE_TORSO, CHAR_PART_TORSO, 0, top, 0);
    }
}

TEST(HumanBodyTest, TheTorsoWearsTheShirtOrTheSkin)
{
    // Types 1 and 2 must colour the torso alike; only type 0 shows the skin. The torso stays one
    // shape of all 12 points, since the waistband split belongs to the pelvis.
    for (int32_t shirt : {0, 1, 2}) {
        PosedCharacter man(VIEW_FRONT);
        man.record.ShirtType = shirt;
        man.record.ShirtColor = {1, 2, 3, 255};
        man.Pose();
        BuildHumanBody(man.record, man.owner, VIEW_FRONT);
        const K_Mesh& torso = man.Mesh(CHAR_PART_TORSO);
        ASSERT_EQ(torso.GetNumShapes(), 1);
        EXPECT_TRUE(SameColor(torso.GetShape(0)->fMyStyle.fFillCol,
                              shirt ? man.record.ShirtColor : man.record.SkinColor));
        EXPECT_EQ(ShapePoints(torso, *torso.GetShape(0)).size(), 12u);
    }
}

TEST(HumanBodyTest, EveryPartIsDrawnAndEachOverlayLiesAboveItsLimb)
{
    // The presets are passed as member function pointers, which the fixture applies to its record
    // before the test adds the clothes.
    for (auto preset : {&CharacterParams::SetPresetMan, &CharacterParams::SetPresetWoman,
                        &CharacterParams::SetPresetBoy, &CharacterParams::SetPresetGirl,
                        &CharacterParams::SetPresetBighead}) {
        for (int32_t view = VIEW_FRONT; view <= VIEW_BACK; ++view) {
            SCOPED_TRACE(kViewNames[view]);
            PosedCharacter character(view, preset);
            // Shirt type 1 and trouser type 2 are the choices under which the upper arm and the
            // shin each carry a second, cloth-coloured shape above the skin one.
            character.record.ShirtType = 1;
            character.record.PantsType = 2;
            character.Pose();
            BuildHumanBody(character.record, character.owner, view);
            for (int32_t part = 0; part < CHAR_PART_COUNT; ++part)
                EXPECT_GT(character.Mesh(static_cast<CharacterPart>(part)).GetNumShapes(), 0) << "part " << part;
            EXPECT_EQ(CurvePoints(character.Mesh(CHAR_PART_HEAD), 0), 8);
            // A short sleeve over the bare upper arm; a trouser leg over the bare shin.
            for (CharacterPart limb : {CHAR_PART_UPPER_ARM_L, CHAR_PART_SHIN_R}) {
                const K_Mesh& mesh = character.Mesh(limb);
                ASSERT_EQ(mesh.GetNumShapes(), 2);
                EXPECT_TRUE(SameColor(mesh.GetShape(0)->fMyStyle.fFillCol, character.record.SkinColor));
                const rgb_color cloth =
                    limb == CHAR_PART_UPPER_ARM_L ? character.record.ShirtColor : character.record.PantsColor;
                EXPECT_TRUE(SameColor(mesh.GetShape(1)->fMyStyle.fFillCol, cloth));
            }
        }
    }
}

TEST(HumanBodyTest, PartDocumentsLeaveTheirLayersEmpty)
{
    // The document is empty on purpose: that the pointers are set is enough for the builder to
    // leave these five layers without points, while the rest of the body is still drawn. It is
    // declared before the fixture so that it outlives the record pointing to it.
    KavoDoc parts;
    PosedCharacter man(VIEW_FRONT);
    man.record.HeadDoc = &parts;
    man.record.HandDoc = &parts;
    man.record.FeetDoc = &parts;
    man.Pose();
    BuildHumanBody(man.record, man.owner, VIEW_FRONT);
    for (CharacterPart part : {CHAR_PART_HEAD, CHAR_PART_HAND_L, CHAR_PART_HAND_R, CHAR_PART_FOOT_L, CHAR_PART_FOOT_R})
        EXPECT_EQ(man.Mesh(part).GetNumPoints(), 0) << part;
    EXPECT_GT(man.Mesh(CHAR_PART_TORSO).GetNumShapes(), 0);
}

TEST(CreatureBodyTest, OneTrunkForEveryViewInSkinAlone)
{
    std::vector<QV_Vector2> firstPelvis, firstTorso;
    for (int32_t view = VIEW_FRONT; view <= VIEW_BACK; ++view) {
        SCOPED_TRACE(kViewNames[view]);
        PosedCharacter creature(view, &CharacterParams::SetPresetCreature);
        // Clothes are set although a creature wears none: the build must ignore them, colouring
        // every shape in skin, and must leave both types in the record as they were.
        creature.record.ShirtType = 2;
        creature.record.PantsType = 1;
        creature.Pose();
        BuildCreatureBody(creature.record, creature.owner, view);
        EXPECT_EQ(creature.record.ShirtType, 2);
        EXPECT_EQ(creature.record.PantsType, 1);
        const K_Mesh& pelvis = creature.Mesh(CHAR_PART_PELVIS);
        const K_Mesh& torso = creature.Mesh(CHAR_PART_TORSO);
        ASSERT_EQ(CurvePoints(pelvis, 0), 10);
        ASSERT_EQ(CurvePoints(torso, 0), 8);
        EXPECT_EQ(creature.Mesh(CHAR_PART_HEAD).GetNumPoints(), 0);
        EXPECT_EQ(creature.Mesh(CHAR_PART_BELT).GetNumPoints(), 0);
        for (int32_t part = 0; part < CHAR_PART_COUNT; ++part) {
            const K_Mesh& mesh = creature.Mesh(static_cast<CharacterPart>(part));
            for (int32_t i = 0; i < mesh.GetNumShapes(); ++i)
                EXPECT_TRUE(SameColor(mesh.GetShape(i)->fMyStyle.fFillCol, creature.record.SkinColor))
                    << "part " << part;
        }
        EXPECT_EQ(creature.Mesh(CHAR_PART_UPPER_ARM_L).GetNumShapes(), 1);
        EXPECT_EQ(creature.Mesh(CHAR_PART_THIGH_R).GetNumShapes(), 1);

        const CharacterParams& r = creature.record;
        const float bh = 0.5f * r.BellyWidth.value, sh = 0.5f * r.ShoulderWidth.value + r.ArmWidth.value;
        const float hip = 0.5f * r.HipWidth.value + r.LegWidth.value;
        // One width serves the whole trunk, the larger of belly and shoulders, and the hips are at
        // least three quarters of it. The same tables are then checked in every view.
        const float bw = std::max(bh, sh), hc = std::max(hip, 0.75f * bw);
        const float lp = creature.Bone(CHAR_BONE_PELVIS).fLength, lt = creature.Bone(CHAR_BONE_TORSO).fLength;
        // The bulge below the hips is limited by half the hip width and by half the thigh, so it
        // can't reach past the middle of a short leg.
        const float rh = std::min(0.5f * r.HipWidth.value, 0.5f * creature.Bone(CHAR_BONE_THIGH_L).fLength);
        const float ct = std::min(bw, lt);
        const float pelvisTable[10][2] = {{0, -hc},          {-c45 * rh, -c45 * hc},   {-rh, 0},
                                          {-c45 * rh, c45 * hc}, {0, hc},              {lp, bw},
                                          {lp + c45 * ct, c45 * bw}, {lp + ct, 0},     {lp + c45 * ct, -c45 * bw},
                                          {lp, -bw}};
        for (int32_t i = 0; i < 10; ++i)
            ExpectPoint(creature, CHAR_BONE_PELVIS, CHAR_PART_PELVIS, i, pelvisTable[i][0], pelvisTable[i][1]);
        const float cp = std::min(bw, lp), rt = std::max(sh, bw);
        // Places the centre of the top bulge. On a long torso it is set back by its radius so that
        // the tip ends at the bone's end: with lt 0.5, head share 0.1 and rt 0.2, tx is 0.3 and
        // the tip 0.5. With lt 0.25 the centre stays at the head share, 0.1, and the tip lies at
        // 0.3, past the bone.
        const float tx = lt > r.fHeadShare + rt ? lt - rt : r.fHeadShare;
        const float torsoTable[8][2] = {{0, -bw}, {-c45 * cp, -c45 * bw}, {-cp, 0},
                                        {-c45 * cp, c45 * bw}, {0, bw}, {tx + c45 * rt, c45 * rt},
                                        {tx + rt, 0}, {tx + c45 * rt, -c45 * rt}};
        for (int32_t i = 0; i < 8; ++i)
            ExpectPoint(creature, CHAR_BONE_TORSO, CHAR_PART_TORSO, i, torsoTable[i][0], torsoTable[i][1]);
    }
}

namespace {

// A four-point circle: its points are the radius away from their middle.
void ExpectCircle(const K_Mesh& mesh, const K_Shape& shape, float radius)
{
    // Takes the centre as the mean of the four points, hence the 0.25 weight, so the circle is
    // checked wherever it sits. The count is asserted first, because that weight is right for four
    // points only.
    const std::set<int32_t> points = ShapePoints(mesh, shape);
    ASSERT_EQ(points.size(), 4u);
    QV_Vector2 centre(0, 0);
    for (int32_t i : points)
        centre = centre + mesh.GetPoint(i)->fPos * 0.25f;
    for (int32_t i : points) {
        EXPECT_NEAR((mesh.GetPoint(i)->fPos - centre).Mag(), radius, 1e-5f);
        EXPECT_NEAR(CurvatureAt(mesh, i), 0.391379f, 1e-6f);
    }
}

} // namespace

TEST(MannequinBodyTest, BandsWithABallAtEveryJoint)
{
    // The expected number of band and ball shapes in each layer. Quads come first, so the first
    // ball's shape index equals the quad count: 3 in the pelvis and 1 in a shin.
    const struct {
        CharacterPart part;
        int32_t quads, circles;
    } layers[] = {
        {CHAR_PART_PELVIS, 3, 2},     {CHAR_PART_TORSO, 3, 2},     {CHAR_PART_UPPER_ARM_L, 1, 2},
        {CHAR_PART_FOREARM_L, 1, 2},  {CHAR_PART_UPPER_ARM_R, 1, 2}, {CHAR_PART_FOREARM_R, 1, 2},
        {CHAR_PART_THIGH_L, 1, 2},    {CHAR_PART_SHIN_L, 1, 2},    {CHAR_PART_THIGH_R, 1, 2},
        {CHAR_PART_SHIN_R, 1, 2},     {CHAR_PART_HAND_L, 1, 1},    {CHAR_PART_HAND_R, 1, 1},
        {CHAR_PART_FOOT_L, 1, 1},     {CHAR_PART_FOOT_R, 1, 1},
    };
    for (int32_t view = VIEW_FRONT; view <= VIEW_BACK; ++view) {
        SCOPED_TRACE(kViewNames[view]);
        PosedCharacter mannequin(view, &CharacterParams::SetPresetMannequin);
        mannequin.Pose();
        BuildMannequinBody(mannequin.record, mannequin.owner, view);
        const CharacterParams& r = mannequin.record;
        for (const auto& layer : layers) {
            SCOPED_TRACE("part " + std::to_string(layer.part));
            const K_Mesh& mesh = mannequin.Mesh(layer.part);
            ASSERT_EQ(mesh.GetNumShapes(), layer.quads + layer.circles);
            for (int32_t i = 0; i < mesh.GetNumShapes(); ++i)
                EXPECT_TRUE(SameColor(mesh.GetShape(i)->fMyStyle.fFillCol, r.SkinColor));
            // The circles come after the quads, so they lie above them.
            for (int32_t i = layer.quads; i < mesh.GetNumShapes(); ++i)
                EXPECT_EQ(ShapePoints(mesh, *mesh.GetShape(i)).size(), 4u);
            // Hands and feet are recognised by their single ball. Their first shape is left out of
            // the near-zero curvature check that the other bands must pass.
            const bool handOrFoot = layer.circles == 1;
            if (!handOrFoot) {
                for (int32_t i : ShapePoints(mesh, *mesh.GetShape(0)))
                    EXPECT_NEAR(CurvatureAt(mesh, i), 0.001f, 1e-7f);
            }
        }
        const K_Mesh& pelvis = mannequin.Mesh(CHAR_PART_PELVIS);
        // Shapes 3 and 4 are the two balls after the three pelvis bands: a joint ball, limited to
        // 0.05 however thick the leg is, and a belly ball with no such limit.
        ExpectCircle(pelvis, *pelvis.GetShape(3), std::min(0.05f, r.fLegWidthTop));
        ExpectCircle(pelvis, *pelvis.GetShape(4), 0.5f * r.BellyWidth.value);
        const K_Mesh& torso = mannequin.Mesh(CHAR_PART_TORSO);
        ExpectCircle(torso, *torso.GetShape(4), std::min(0.05f, r.fArmWidthTop));
        const K_Mesh& shin = mannequin.Mesh(CHAR_PART_SHIN_L);
        // Shape 2 is the second ball of a shin, after one band and one ball; it takes the leg's
        // end width.
        ExpectCircle(shin, *shin.GetShape(2), r.fLegWidthEnd);
        const K_Mesh& hand = mannequin.Mesh(CHAR_PART_HAND_R);
        ExpectCircle(hand, *hand.GetShape(1), r.fArmWidthEnd);
        EXPECT_EQ(CurvePoints(mannequin.Mesh(CHAR_PART_HEAD), 0), 8);
        EXPECT_EQ(mannequin.Mesh(CHAR_PART_BELT).GetNumPoints(), 0);
    }
}

TEST(CharacterBodyTest, CraftedRangesGiveFinitePointsInEveryFamilyAndView)
{
    // Pairs each builder with presets of its family. The Man and Bighead presets share the human
    // builder, so both go through it with the same crafted values.
    const struct {
        void (CharacterParams::*preset)();
        void (*build)(const CharacterParams&, BoneLayer&, int32_t);
    } families[] = {
        {&CharacterParams::SetPresetMan, BuildHumanBody},
        {&CharacterParams::SetPresetBighead, BuildHumanBody},
        {&CharacterParams::SetPresetCreature, BuildCreatureBody},
        {&CharacterParams::SetPresetMannequin, BuildMannequinBody},
    };
    // Every range at 0, every range at -1, and heights that make the torso longer than the
    // whole character.
    const struct {
        const char* name;
        float ranges;
        bool longTorso;
    } records[] = {{"ranges at 0", 0.0f, false}, {"ranges at -1", -1.0f, false}, {"torso over 1", 0.1f, true}};
    for (const auto& crafted : records) {
        for (const auto& family : families) {
            for (int32_t view = VIEW_FRONT; view <= VIEW_BACK; ++view) {
                SCOPED_TRACE(std::string(kViewNames[view]) + " " + crafted.name);
                PosedCharacter character(view, family.preset);
                for (const RangeFixture& range : kRanges) {
                    // Setting value, min and max alike makes max - min zero, so a fraction such as
                    // the belly's place in its range would be 0 / 0 unless the builder handles it.
                    CharacterRange& field = character.record.*range.field;
                    field.value = field.min = field.max = crafted.ranges;
                }
                if (crafted.longTorso) {
                    // The heights add up to -1 + 3 - 0.5 = 1.5, so the torso alone is twice the
                    // total. A torso length over 1 is outside the domain of the acos used for the
                    // side torso. These values replace the 0.1 that the loop above has just set.
                    character.record.HeadHeight.value = -1.0f;
                    character.record.TorsoHeight.value = 3.0f;
                    character.record.LegLength.value = -0.5f;
                }
                character.Pose();
                family.build(character.record, character.owner, view);
                // Called on the torso layer itself, so random widths are also drawn from a line
                // width worked out of the crafted sizes, and those must be finite as well.
                RandomizeLineWidths(character.record, &character.Layer(CHAR_PART_TORSO));
                for (int32_t part = 0; part < CHAR_PART_COUNT; ++part) {
                    const K_Mesh& mesh = character.Mesh(static_cast<CharacterPart>(part));
                    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i) {
                        const K_Point& point = *mesh.GetPoint(i);
                        EXPECT_TRUE(std::isfinite(point.fPos.x) && std::isfinite(point.fPos.y))
                            << "part " << part << " point " << i;
                        EXPECT_TRUE(std::isfinite(point.fTempWidth)) << "part " << part << " point " << i;
                    }
                }
            }
        }
    }
}

namespace {

// A bone layer holding a switch that holds a vector layer, as the wizard's hands are built.
struct HandTree {
    // Nests the vector layer two levels below the owner and gives it a closed square of four
    // points, so a width pass that looked only at direct children would never reach it.
    HandTree()
    {
        auto* sw = new SwitchLayer();
        auto* hand = new MeshLayer();
        vector = hand;
        sw->AddLayer(hand);
        owner.AddLayer(sw);
        CharacterOutline outline(hand->Mesh());
        for (QV_Vector2 p : {QV_Vector2(0, 0), QV_Vector2(1, 0), QV_Vector2(1, 1), QV_Vector2(0, 1)})
            outline.Add(p);
        outline.Close();
    }

    BoneLayer owner;
    MeshLayer* vector;
};

} // namespace

TEST(RandomLineWidthsTest, EveryPointOfEveryNestedVectorLayerGetsOneDraw)
{
    HandTree tree;
    CharacterParams record;
    // With compensation off, the base width is fLineWidth itself and the layer's scale plays no
    // part.
    record.ScaleCompensation = false;
    record.fLineWidth = 0.004f;
    QV_Srand(77);
    RandomizeLineWidths(record, &tree.owner);
    // A second generator with the same seed replays the draws, so the test depends on their order:
    // one per point, in point order, with nothing drawn in between.
    QV_CRandom replica(77);
    const K_Mesh& mesh = tree.vector->Mesh();
    ASSERT_EQ(mesh.GetNumPoints(), 4);
    const float w = record.fLineWidth;
    for (int32_t i = 0; i < 4; ++i) {
        const K_Point& point = *mesh.GetPoint(i);
        // Maps a draw of 0 to 32767 onto 0.75 to 1.5 times the base width. With a base of 0.004,
        // draw 0 gives 0.003 and draw 32767 gives 0.006.
        const float expected = 0.75f * w + (replica.Next() / 32767.0f) * (1.5f * w - 0.75f * w);
        EXPECT_NEAR(point.fTempWidth, expected, 1e-9f);
        EXPECT_FLOAT_EQ(const_cast<AnimVal&>(point.fWidth).GetValue(0), point.fTempWidth);
        EXPECT_GE(point.fTempWidth, 0.75f * w);
        EXPECT_LE(point.fTempWidth, 1.5f * w);
    }
    // The next draw is the one after the last point's.
    EXPECT_EQ(QV_Rand(), replica.Next());
    // A null layer must be accepted without a crash; nothing is compared after it.
    RandomizeLineWidths(record, nullptr);
}

TEST(RandomLineWidthsTest, CompensationDividesByScaleAndTheLayersOwnScaling)
{
    // The factor is 1 over the layer's scale times the record's: 1 / (2 * 0.5) = 1 and 1 / 0.25 =
    // 4. A record scale of 0 counts as 1, while a layer scaled to 0 keeps the widths it had.
    const struct {
        const char* name;
        float layerScale;
        float recordScale;
        // The base width over fLineWidth; 0 when the widths are kept.
        float factor;
    } cases[] = {
        {"unscaled", 1.0f, 1.0f, 1.0f},
        {"layer at 2, record at 0.5", 2.0f, 0.5f, 1.0f},
        {"layer at 0.25", 0.25f, 1.0f, 4.0f},
        {"record scale of 0", 1.0f, 0.0f, 1.0f},
        {"layer scaled to 0", 0.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandTree tree;
        tree.vector->fScale.SetValue(0, QV_Vector3(c.layerScale, c.layerScale, c.layerScale));
        CharacterParams record;
        record.ScaleCompensation = true;
        record.Scale.value = c.recordScale;
        record.fLineWidth = 0.002f;
        K_Mesh& mesh = tree.vector->Mesh();
        // -1 marks a point as untouched, which tells widths that were kept from widths that were
        // drawn again.
        for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
            mesh.GetPoint(i)->fTempWidth = -1.0f;
        RandomizeLineWidths(record, &tree.owner);
        for (int32_t i = 0; i < mesh.GetNumPoints(); ++i) {
            const float width = mesh.GetPoint(i)->fTempWidth;
            if (c.factor == 0.0f) {
                EXPECT_EQ(width, -1.0f);
                continue;
            }
            const float w = c.factor * record.fLineWidth;
            // The draws aren't seeded here, so only the range is checked, with a slack of 0.01%
            // for rounding. For the layer at 0.25 the base is 4 * 0.002 = 0.008 and the widths lie
            // between 0.006 and 0.012.
            EXPECT_GE(width, 0.75f * w * 0.9999f);
            EXPECT_LE(width, 1.5f * w * 1.0001f);
        }
    }
}
