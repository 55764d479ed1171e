// Limb outlines, their garments, hands and feet, on posed wizard skeletons.
#include "app/charwizard/characterlimbs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/core/application/printscripterror.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "tests/app/charwizard/posedcharacter.h"

using namespace charwizard_test;

namespace {

// Compares all four channels, alpha included, of the colour the channel holds at frame 0. The test
// is exact, so a colour that differs by one step in one channel fails.
bool SameColor(AnimColor& channel, const rgb_color& color)
{
    const rgb_color value = channel.GetValue(0).AsColorStruct();
    return value.r == color.r && value.g == color.g && value.b == color.b && value.a == color.a;
}

// The limb's point in its bone's frame.
QV_Vector2 LimbPoint(PosedCharacter& character, CharacterBone bone, int32_t index)
{
    // The index counts the points of the whole part mesh, not positions along a curve. The two
    // agree for a limb because its outline is the first thing added to the mesh, which puts its
    // points at 0 to 13.
    K_Mesh& mesh = character.Mesh(PartOfBone(bone));
    return character.InBoneFrame(bone, mesh.GetPoint(index)->fPos);
}

// Draws one limb straight through AddLimbOutline, so a test can pick widths, muscle, tip and flip
// itself instead of taking those AddCharacterLimbs would choose for the view. The character is
// posed before each call, and the outline lands in the layer of the part the bone belongs to.
void DrawLimb(PosedCharacter& character, CharacterBone bone, float w0, float w1, float muscle, bool shortTip,
              bool flip)
{
    AddLimbOutline(character.record, character.owner, character.Layer(PartOfBone(bone)), character.Index(bone), w0,
                   w1, muscle, shortTip, flip);
}

} // namespace

TEST(LimbOutlineTest, TheMuscleFactorShapesBothSides)
{
    const float w0 = 0.05f, w1 = 0.03f;
    // With a factor of 2 the two sides differ, and flipping swaps their values: the +y point at 25
    // % goes from 2 to 1.5 while the -y one goes from 1.5 to 2. With 0.8 the four side points
    // shrink alike, the two points at the origin keep their width, and the flip changes nothing.
    const struct {
        float muscle;
        bool flip;
        // Origin -y, origin +y, +y at 25 %, +y at 75 %, -y at 25 %, -y at 75 %.
        float factors[6];
    } cases[] = {
        {1.0f, false, {1, 1, 1, 1, 1, 1}},
        {1.0f, true, {1, 1, 1, 1, 1, 1}},
        {2.0f, false, {1, 1.75f, 2, 1.25f, 1.5f, 1}},
        {2.0f, true, {1.75f, 1, 1.5f, 1, 2, 1.25f}},
        {0.8f, false, {1, 1, 0.8f, 0.8f, 0.8f, 0.8f}},
        {0.8f, true, {1, 1, 0.8f, 0.8f, 0.8f, 0.8f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.muscle) + (c.flip ? " flipped" : ""));
        PosedCharacter man(VIEW_FRONT);
        man.Pose();
        DrawLimb(man, CHAR_BONE_UPPER_ARM_L, w0, w1, c.muscle, false, c.flip);
        K_Mesh& mesh = man.Mesh(CHAR_PART_UPPER_ARM_L);
        ASSERT_EQ(mesh.GetCurve(0)->GetNumPoints(), 14);
        // These are the tapered half widths before any muscle: 0.045 at 25 % and 0.035 at 75 %.
        // With a factor of 2 and no flip, point 5 is then expected at y = 0.09 and point 13 at y =
        // -0.0675.
        const float at25 = w0 + 0.25f * (w1 - w0), at75 = w0 + 0.75f * (w1 - w0);
        // The rows stand in the same order as the factors of a case, since one index walks both
        // arrays. The sign of the half width tells the side, so a point on the wrong side of the
        // bone fails too.
        const struct {
            int32_t point;
            float halfWidth;
        } sides[6] = {{0, -w0}, {4, w0}, {5, at25}, {6, at75}, {13, -at25}, {12, -at75}};
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_NEAR(LimbPoint(man, CHAR_BONE_UPPER_ARM_L, sides[i].point).y, sides[i].halfWidth * c.factors[i],
                        1e-6f)
                << "point " << sides[i].point;
        // The curvature is the same at all 14 points, whatever the muscle factor or the flip.
        for (int32_t i = 0; i < 14; ++i)
            EXPECT_FLOAT_EQ(mesh.GetCurve(0)->GetCurvature(i, 0), 0.3f);
    }
}

// Muscle is 1 here, so the widths stay plain and only the positions along the bone can change
// between the two runs.
TEST(LimbOutlineTest, AShortTipEndsOneTipWidthEarly)
{
    const float w0 = 0.05f, w1 = 0.03f;
    for (bool shortTip : {false, true}) {
        PosedCharacter man(VIEW_FRONT);
        man.Pose();
        DrawLimb(man, CHAR_BONE_FOREARM_L, w0, w1, 1.0f, shortTip, false);
        const float length = man.Bone(CHAR_BONE_FOREARM_L).fLength;
        // Points 5 and 6 are placed as fractions of the sides, not of the bone. With w1 = 0.03 a
        // short tip moves the end of the sides back by 0.03, the 75 % point by 0.0225 and the 25 %
        // point by 0.0075.
        const float sides = shortTip ? length - w1 : length;
        EXPECT_NEAR(LimbPoint(man, CHAR_BONE_FOREARM_L, 5).x, 0.25f * sides, 1e-6f);
        EXPECT_NEAR(LimbPoint(man, CHAR_BONE_FOREARM_L, 6).x, 0.75f * sides, 1e-6f);
        EXPECT_NEAR(LimbPoint(man, CHAR_BONE_FOREARM_L, 7).x, sides, 1e-6f);
        EXPECT_NEAR(LimbPoint(man, CHAR_BONE_FOREARM_L, 7).y, w1, 1e-6f);
        // The tip moves back by only half of w1 while the sides move back by all of it. The
        // rounded end therefore grows from 0.03 to 0.045 long with these widths.
        EXPECT_NEAR(LimbPoint(man, CHAR_BONE_FOREARM_L, 9).x, length + (shortTip ? 0.5f : 1.0f) * w1, 1e-6f);
        // The start of the limb reaches w0 behind the bone's origin in both runs, so a short tip
        // leaves that end alone.
        EXPECT_NEAR(LimbPoint(man, CHAR_BONE_FOREARM_L, 2).x, -w0, 1e-6f);
    }
}

namespace {

// Names which of the record's three colours a limb is expected to have; ColorOf turns it into the
// colour itself.
enum Cloth { SKIN, SHIRT, PANTS };

// One row of expectations for a single limb. The preset is a pointer to a member function that the
// character is built with, and the shirt and pants types are then written over whatever the preset
// chose.
struct GarmentCase {
    const char* name;
    void (CharacterParams::*preset)();
    int32_t shirt, pants;
    CharacterBone bone;
    // Whether the limb gets a shape at all, its colour, and the overlay with its reach and cuff.
    bool drawn;
    // The fill of the limb's own shape, which can be SKIN even where a garment covers part of it,
    // because the garment is then a second shape on top.
    Cloth limb;
    bool overlay;
    // Reach is the fraction of the bone's length at which the overlay ends, and cuff is the
    // curvature of its two end points. Both are read only for rows with an overlay, so the others
    // leave them at 0.
    float reach, cuff;
};

const GarmentCase kGarments[] = {
    {"short sleeve", &CharacterParams::SetPresetMan, 1, 2, CHAR_BONE_UPPER_ARM_L, true, SKIN, true, 0.5f, 0.3f},
    {"short sleeve, forearm", &CharacterParams::SetPresetMan, 1, 2, CHAR_BONE_FOREARM_R, true, SKIN, false, 0, 0},
    {"long sleeve", &CharacterParams::SetPresetMan, 2, 2, CHAR_BONE_UPPER_ARM_R, true, SHIRT, false, 0, 0},
    {"long sleeve, forearm", &CharacterParams::SetPresetMan, 2, 2, CHAR_BONE_FOREARM_L, true, SKIN, true, 0.95f,
     0.15050001f},
    {"woman's long sleeve", &CharacterParams::SetPresetWoman, 2, 2, CHAR_BONE_FOREARM_L, true, SKIN, true, 0.5f,
     0.15050001f},
    {"bare arm", &CharacterParams::SetPresetMan, 0, 2, CHAR_BONE_UPPER_ARM_L, true, SKIN, false, 0, 0},
    {"bare forearm", &CharacterParams::SetPresetMan, 0, 2, CHAR_BONE_FOREARM_L, true, SKIN, false, 0, 0},
    {"shorts", &CharacterParams::SetPresetMan, 1, 1, CHAR_BONE_THIGH_L, true, SKIN, true, 0.75f, 0.07575001f},
    {"shorts, shin", &CharacterParams::SetPresetMan, 1, 1, CHAR_BONE_SHIN_R, true, SKIN, false, 0, 0},
    {"trousers", &CharacterParams::SetPresetMan, 1, 2, CHAR_BONE_THIGH_R, true, PANTS, false, 0, 0},
    {"trousers, shin", &CharacterParams::SetPresetMan, 1, 2, CHAR_BONE_SHIN_L, true, SKIN, true, 1.0f, 0.07575001f},
    {"girl's trousers, shin", &CharacterParams::SetPresetGirl, 1, 2, CHAR_BONE_SHIN_L, true, SKIN, true, 0.5f,
     0.07575001f},
    {"bare leg", &CharacterParams::SetPresetMan, 1, 0, CHAR_BONE_THIGH_L, true, SKIN, false, 0, 0},
    {"unknown shirt", &CharacterParams::SetPresetMan, 3, 2, CHAR_BONE_UPPER_ARM_L, false, SKIN, false, 0, 0},
    {"unknown pants", &CharacterParams::SetPresetMan, 1, -1, CHAR_BONE_SHIN_L, false, SKIN, false, 0, 0},
    {"creature in clothes", &CharacterParams::SetPresetCreature, 2, 1, CHAR_BONE_FOREARM_L, true, SKIN, false, 0, 0},
    {"creature in shorts", &CharacterParams::SetPresetCreature, 2, 1, CHAR_BONE_THIGH_L, true, SKIN, false, 0, 0},
};

// Returns a reference into the record, so it is valid only as long as the record. Anything but
// SHIRT or PANTS gives the skin colour.
const rgb_color& ColorOf(const CharacterParams& record, Cloth cloth)
{
    return cloth == SHIRT ? record.ShirtColor : cloth == PANTS ? record.PantsColor : record.SkinColor;
}

} // namespace

TEST(LimbOutlineTest, ClothingDecidesTheLimbsColourAndItsOverlay)
{
    for (const GarmentCase& c : kGarments) {
        SCOPED_TRACE(c.name);
        PosedCharacter character(VIEW_FRONT, c.preset);
        character.record.ShirtType = c.shirt;
        character.record.PantsType = c.pants;
        // Shirt and pants get colours unlike each other, so a limb filled from the wrong garment
        // cannot pass.
        character.record.ShirtColor = {200, 10, 10, 255};
        character.record.PantsColor = {10, 10, 200, 255};
        character.Pose();
        // Relies on the arm bones coming before the leg bones in the enumeration, with the right
        // hand as the last of the arms.
        const bool arm = c.bone <= CHAR_BONE_HAND_R;
        // Every bone gets the top and middle widths here, even forearms and shins, which
        // AddCharacterLimbs draws with the middle and end widths. That does no harm, as the
        // expected cuff is worked out from the same w0 and w1.
        const float w0 = arm ? character.record.fArmWidthTop : character.record.fLegWidthTop;
        const float w1 = arm ? character.record.fArmWidthMid : character.record.fLegWidthMid;
        DrawLimb(character, c.bone, w0, w1, 1.0f, false, false);
        // A build writes only working fields: the creature's record keeps its clothing.
        EXPECT_EQ(character.record.ShirtType, c.shirt);
        EXPECT_EQ(character.record.PantsType, c.pants);

        K_Mesh& mesh = character.Mesh(PartOfBone(c.bone));
        // No shape for an unknown garment type, two for a limb with an overlay, one otherwise. The
        // count is asserted because the lines below index the shapes directly.
        ASSERT_EQ(mesh.GetNumShapes(), !c.drawn ? 0 : c.overlay ? 2 : 1);
        if (!c.drawn)
            continue;
        EXPECT_TRUE(SameColor(mesh.GetShape(0)->fMyStyle.fFillCol, ColorOf(character.record, c.limb)));
        if (!c.overlay) {
            EXPECT_EQ(mesh.GetNumPoints(), 14);
            continue;
        }
        // The overlay lies above the limb: the limb's first points, a cuff and its -y point at 25 %.
        const rgb_color& cover = arm ? character.record.ShirtColor : character.record.PantsColor;
        EXPECT_TRUE(SameColor(mesh.GetShape(1)->fMyStyle.fFillCol, cover));
        ASSERT_EQ(mesh.GetNumCurves(), 2);
        const K_Curve& overlay = *mesh.GetCurve(1);
        ASSERT_EQ(overlay.GetNumPoints(), 9);
        // Each pair is a position on the overlay curve and the mesh point it must coincide with.
        // Seven of the nine positions are copies, compared exactly; the remaining two, 6 and 7,
        // are the cuff.
        const int32_t copied[7][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {8, 13}};
        for (const auto& pair : copied) {
            EXPECT_EQ(overlay.PointAt(pair[0])->fPos.x, mesh.GetPoint(pair[1])->fPos.x) << pair[0];
            EXPECT_EQ(overlay.PointAt(pair[0])->fPos.y, mesh.GetPoint(pair[1])->fPos.y) << pair[0];
        }
        const float length = character.Bone(c.bone).fLength;
        // The cuff stands a quarter wider than the limb at its reach. With half widths of 0.05 and
        // 0.03 and a reach of 0.5, the limb is 0.04 there and the cuff 0.05. The absolute value
        // lets one check serve both sides.
        for (int32_t cuff : {6, 7}) {
            EXPECT_FLOAT_EQ(overlay.GetCurvature(cuff, 0), c.cuff);
            const QV_Vector2 at = character.InBoneFrame(c.bone, overlay.PointAt(cuff)->fPos);
            EXPECT_NEAR(at.x, c.reach * length, 1e-6f);
            EXPECT_NEAR(std::fabs(at.y), 1.25f * (w0 + c.reach * (w1 - w0)), 1e-6f);
        }
        // The last copied point before the cuff keeps the limb's curvature instead of taking the
        // cuff's.
        EXPECT_FLOAT_EQ(overlay.GetCurvature(5, 0), 0.3f);
    }
}

namespace {

// Gives the expected place of a hand or foot corner: a point at a fraction of the bone's length,
// moved sideways by halfWidth. The sideways direction is the bone's direction after the rest
// matrix, turned a quarter and normalised, so halfWidth is not scaled by the matrix. A negative
// halfWidth gives the opposite side.
QV_Vector2 Corner(PosedCharacter& character, CharacterBone bone, float fraction, float halfWidth)
{
    K_Bone& b = character.Bone(bone);
    const QV_Vector2 at = Through(b.fRestMatrix, QV_Vector2(fraction * b.fLength, 0));
    const QV_Vector2 tip = Through(b.fRestMatrix, QV_Vector2(b.fLength, 0));
    const QV_Vector2 base = Through(b.fRestMatrix, QV_Vector2(0, 0));
    QV_Vector2 across = tip - base;
    across.Rotate(1.5707964f);
    across.NormMe();
    return at + across * halfWidth;
}

// Compares both coordinates with a small tolerance, since the expected point is computed along
// another path than the drawn one. The label tells which corner failed.
void ExpectAt(const QV_Vector2& actual, const QV_Vector2& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6f) << what;
}

} // namespace

TEST(CharacterHandTest, TheThumbSitsOnTheSideTheViewShows)
{
    // Only the left hand in Front and the right hand in Back have the thumb on the minus side; the
    // other four cases put it on the plus side.
    const struct {
        int32_t view;
        CharacterBone hand;
        bool thumbOnMinusSide;
    } cases[] = {
        {VIEW_FRONT, CHAR_BONE_HAND_L, true},   {VIEW_BACK, CHAR_BONE_HAND_R, true},
        {VIEW_FRONT, CHAR_BONE_HAND_R, false},  {VIEW_BACK, CHAR_BONE_HAND_L, false},
        {VIEW_SIDE, CHAR_BONE_HAND_L, false},   {VIEW_FRONT34, CHAR_BONE_HAND_R, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(kViewNames[c.view]) + (c.hand == CHAR_BONE_HAND_L ? " left" : " right"));
        PosedCharacter man(c.view);
        man.Pose();
        AddCharacterHand(man.record, man.owner, c.hand, c.view);
        K_Mesh& mesh = man.Mesh(PartOfBone(c.hand));
        // Four corners come first as points 0 to 3, then the thumb as points 4 and 5.
        ASSERT_EQ(mesh.GetNumPoints(), 6);
        ASSERT_EQ(mesh.GetNumShapes(), 1);
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_TRUE(mesh.GetShape(0)->ContainsPoint(i)) << i;

        const float wrist = 0.5f * man.record.fArmWidthEnd, fingers = 0.3f * man.record.HandLength.value;
        // The corners run around the hand: plus side of the wrist, plus side of the fingers, minus
        // side of the fingers, minus side of the wrist. Plus is the side Corner gives for a
        // positive half width.
        const QV_Vector2 p0 = Corner(man, c.hand, 0, wrist), p1 = Corner(man, c.hand, 1, fingers);
        const QV_Vector2 p2 = Corner(man, c.hand, 1, -fingers), p3 = Corner(man, c.hand, 0, -wrist);
        const K_Curve& curve = *mesh.GetCurve(0);
        // Point ids follow creation and the curve has its own sequence, so the ids are collected
        // along the curve to show between which corners the thumb was inserted.
        std::vector<int32_t> order;
        for (int32_t i = 0; i < curve.GetNumPoints(); ++i)
            order.push_back(mesh.GetPointID(curve.PointAt(i)));
        if (c.thumbOnMinusSide) {
            // The finger corner opposite the thumb is pulled back to three quarters of its edge,
            // measured from the wrist. The corner on the thumb's side stays, and the thumb sits
            // between it and the wrist.
            ExpectAt(mesh.GetPoint(1)->fPos, p0 + (p1 - p0) * 0.75f, "shortened corner");
            ExpectAt(mesh.GetPoint(2)->fPos, p2, "kept corner");
            EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 4, 5, 3}));
        } else {
            ExpectAt(mesh.GetPoint(2)->fPos, p3 + (p2 - p3) * 0.75f, "shortened corner");
            ExpectAt(mesh.GetPoint(1)->fPos, p1, "kept corner");
            EXPECT_EQ(order, (std::vector<int32_t>{0, 5, 4, 1, 2, 3}));
        }
        // The corners and both thumb points.
        for (int32_t position = 0; position < 6; ++position)
            EXPECT_FLOAT_EQ(curve.GetCurvature(position, 0), 0.1f) << position;
        // The thumb stands out of the hand by a fifth of its length.
        const QV_Vector2 out = mesh.GetPoint(5)->fPos - mesh.GetPoint(4)->fPos;
        EXPECT_NEAR(out.Mag(), 0.2f * man.record.HandLength.value, 1e-5f);
    }
}

TEST(CharacterFootTest, FeetAreWedgesTurnedToTheView)
{
    // Scales the distance of one corner from another: {1, 0, 0.666667} leaves corner 1 at two
    // thirds of its distance from corner 0. A factor above 1 pushes the corner further away.
    struct Move {
        int moved, anchor;
        float factor;
    };
    const struct {
        int32_t view;
        CharacterBone foot;
        std::vector<Move> moves;
    } cases[] = {
        {VIEW_SIDE, CHAR_BONE_FOOT_L, {}},
        {VIEW_FRONT, CHAR_BONE_FOOT_L, {{2, 3, 0.666667f}}},
        {VIEW_FRONT, CHAR_BONE_FOOT_R, {{1, 0, 0.666667f}}},
        {VIEW_BACK, CHAR_BONE_FOOT_L, {{2, 3, 0.666667f}}},
        {VIEW_FRONT34, CHAR_BONE_FOOT_L, {{1, 2, 0.666667f}, {1, 0, 1.15f}, {2, 3, 0.666667f}}},
        {VIEW_FRONT34, CHAR_BONE_FOOT_R, {{1, 2, 0.666667f}, {1, 0, 1.15f}, {2, 3, 0.666667f}}},
        {VIEW_BACK34, CHAR_BONE_FOOT_R, {{2, 1, 0.666667f}, {2, 3, 1.15f}, {1, 0, 0.666667f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(kViewNames[c.view]) + (c.foot == CHAR_BONE_FOOT_L ? " left" : " right"));
        PosedCharacter man(c.view);
        man.Pose();
        AddCharacterFoot(man.record, man.owner, c.foot, c.view);
        const float heel = 0.5f * man.record.fLegWidthEnd;
        // In the side view the toe width follows the leg's end width; in the other views it
        // follows the foot's length.
        const float toes = c.view == VIEW_SIDE ? 0.75f * man.record.fLegWidthEnd : 0.3f * man.record.FootLength.value;
        QV_Vector2 corners[4] = {Corner(man, c.foot, 0, heel), Corner(man, c.foot, 1, toes),
                                 Corner(man, c.foot, 1, -toes), Corner(man, c.foot, 0, -heel)};
        // The moves build on each other, so their order counts. For Front34 with half widths of
        // 0.1 at the heel and 0.3 at the toes, corner 1 first goes from 0.3 to 0.1 across, then
        // out to 1.15 of the length. Stretching first would end at another point.
        for (const Move& move : c.moves)
            corners[move.moved] = corners[move.anchor] + (corners[move.moved] - corners[move.anchor]) * move.factor;
        K_Mesh& mesh = man.Mesh(PartOfBone(c.foot));
        ASSERT_EQ(mesh.GetNumPoints(), 4);
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(mesh.GetPoint(i)->fPos.x, corners[i].x, 2e-6f) << i;
            EXPECT_NEAR(mesh.GetPoint(i)->fPos.y, corners[i].y, 2e-6f) << i;
            EXPECT_FLOAT_EQ(mesh.GetCurve(0)->GetCurvature(i, 0), 0.1f);
        }
        EXPECT_EQ(mesh.GetNumShapes(), 1);
    }
}

TEST(CharacterLimbsTest, EachLimbTakesItsWidthsTipAndFlipFromTheView)
{
    // The upper segments run from the top width to the middle one and have a full tip; the lower
    // segments run from the middle width to the end one and have a short tip. In Front the left
    // limbs are flipped and in Back the right ones, while in the turned views both legs are
    // flipped and no arm is.
    const struct {
        CharacterBone bone;
        bool arm, fromTop, shortTip;
        // Flipped in Front, Back and the turned views.
        bool flipFront, flipBack, flipTurned;
    } limbs[] = {
        {CHAR_BONE_UPPER_ARM_L, true, true, false, true, false, false},
        {CHAR_BONE_FOREARM_L, true, false, true, true, false, false},
        {CHAR_BONE_UPPER_ARM_R, true, true, false, false, true, false},
        {CHAR_BONE_FOREARM_R, true, false, true, false, true, false},
        {CHAR_BONE_THIGH_L, false, true, false, true, false, true},
        {CHAR_BONE_SHIN_L, false, false, true, true, false, true},
        {CHAR_BONE_THIGH_R, false, true, false, false, true, true},
        {CHAR_BONE_SHIN_R, false, false, true, false, true, true},
    };
    for (int32_t view : {VIEW_FRONT, VIEW_BACK, VIEW_SIDE}) {
        SCOPED_TRACE(kViewNames[view]);
        PosedCharacter man(view);
        // Both factors are above 1, because at 1 the two sides are equally wide and a wrong flip
        // would go unseen. They differ from each other so that an arm drawn with the leg's factor
        // fails.
        man.record.ArmMuscles.value = 2.0f;
        man.record.LegMuscles.value = 1.5f;
        man.Pose();
        AddCharacterLimbs(man.record, man.owner, view);
        const CharacterParams& r = man.record;
        for (const auto& limb : limbs) {
            SCOPED_TRACE(limb.bone);
            const float widths[3] = {limb.arm ? r.fArmWidthTop : r.fLegWidthTop,
                                     limb.arm ? r.fArmWidthMid : r.fLegWidthMid,
                                     limb.arm ? r.fArmWidthEnd : r.fLegWidthEnd};
            const float w0 = limb.fromTop ? widths[0] : widths[1], w1 = limb.fromTop ? widths[1] : widths[2];
            const float muscle = limb.arm ? 2.0f : 1.5f;
            const float length = man.Bone(limb.bone).fLength;
            EXPECT_NEAR(LimbPoint(man, limb.bone, 2).x, -w0, 1e-6f);
            EXPECT_NEAR(LimbPoint(man, limb.bone, 9).x, length + (limb.shortTip ? 0.5f : 1.0f) * w1, 1e-6f);
            const bool flip = view == VIEW_FRONT ? limb.flipFront : view == VIEW_BACK ? limb.flipBack : limb.flipTurned;
            // The muscle bulges at 25 % on the +y side, or the -y side when flipped.
            const float bulge = (w0 + 0.25f * (w1 - w0)) * muscle;
            // Points 5 and 13 are the 25 % points on the +y and -y sides. Only the bulging side
            // gets the full factor, so looking at the expected one also checks the flip.
            EXPECT_NEAR(std::fabs(LimbPoint(man, limb.bone, flip ? 13 : 5).y), bulge, 1e-6f);
        }
        for (CharacterBone hand : {CHAR_BONE_HAND_L, CHAR_BONE_HAND_R})
            EXPECT_EQ(man.Mesh(PartOfBone(hand)).GetNumPoints(), 6);
        for (CharacterBone foot : {CHAR_BONE_FOOT_L, CHAR_BONE_FOOT_R})
            EXPECT_EQ(man.Mesh(PartOfBone(foot)).GetNumPoints(), 4);
    }
}

TEST(CharacterLimbsTest, PartDocumentsReplaceTheDrawnHandsAndFeet)
{
    PosedCharacter man(VIEW_FRONT);
    // Both documents are empty. Having them set on the record is enough to keep the hands and feet
    // from being drawn, while the limbs are still built.
    KavoDoc hands, feet;
    man.record.HandDoc = &hands;
    man.record.FeetDoc = &feet;
    man.Pose();
    AddCharacterLimbs(man.record, man.owner, VIEW_FRONT);
    for (CharacterPart part : {CHAR_PART_HAND_L, CHAR_PART_HAND_R, CHAR_PART_FOOT_L, CHAR_PART_FOOT_R})
        EXPECT_EQ(man.Mesh(part).GetNumPoints(), 0) << part;
    EXPECT_EQ(man.Mesh(CHAR_PART_THIGH_R).GetNumPoints(), 14);

    // A builder leaves the layers of copied parts out altogether.
    PosedCharacter without(VIEW_SIDE);
    without.Pose();
    // A null layer must be passed over without stopping the build: the left hand has none here,
    // and the right hand still gets its six points.
    without.record.fPartLayers[CHAR_PART_HAND_L] = nullptr;
    without.record.fPartLayers[CHAR_PART_FOOT_R] = nullptr;
    AddCharacterLimbs(without.record, without.owner, VIEW_SIDE);
    EXPECT_EQ(without.Mesh(CHAR_PART_HAND_R).GetNumPoints(), 6);
}

TEST(CharacterLimbsTest, AHandWithNoLengthIsReportedAndSkipped)
{
    PosedCharacter man(VIEW_FRONT);
    man.record.HandLength.value = 0.0f;
    man.Pose();
    // Drops whatever was recorded up to the posing, so the errors collected below come from
    // AddCharacterLimbs alone.
    ClearRecordedScriptErrors();
    AddCharacterLimbs(man.record, man.owner, VIEW_FRONT);
    std::vector<std::string> errors;
    for (int i = 0; i < RecordedScriptErrorCount(); ++i)
        errors.push_back(RecordedScriptError(i).Buffer());
    // The texts are already copied into strings, so the shared record can be emptied and no later
    // test sees these errors.
    ClearRecordedScriptErrors();
    // Searches the list instead of comparing it whole, so further errors and repeats of this one
    // are allowed.
    EXPECT_NE(std::find(errors.begin(), errors.end(), "K_Mesh:Point - out of range"), errors.end());
    for (CharacterPart hand : {CHAR_PART_HAND_L, CHAR_PART_HAND_R})
        EXPECT_EQ(man.Mesh(hand).GetNumPoints(), 0);
    // The build goes on with the legs and feet, and nothing holds a point that is no number.
    EXPECT_EQ(man.Mesh(CHAR_PART_FOOT_R).GetNumPoints(), 4);
    // Goes through the meshes of all parts, not just the hands, so a bad value that spread to a
    // neighbouring part is caught. The check rejects infinities as well as NaN.
    for (int32_t part = 0; part < CHAR_PART_COUNT; ++part) {
        K_Mesh& mesh = man.Mesh(static_cast<CharacterPart>(part));
        for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
            ASSERT_TRUE(std::isfinite(mesh.GetPoint(i)->fPos.x) && std::isfinite(mesh.GetPoint(i)->fPos.y));
    }
}
