// The outline protocol, shapes from selections, joint circles, segment bands and the head.
#include "app/charwizard/charactershapes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/charwizard/characteroutline.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "tests/app/charwizard/posedcharacter.h"

using namespace charwizard_test;

namespace {

// Compares an animated colour at frame 0 with a byte colour. The channel holds fractions, so a
// byte of 30 is expected as 30 / 255, about 0.1176.
void ExpectColor(AnimColor& channel, const rgb_color& expected)
{
    const QV_ColorVector color = channel.GetValue(0);
    EXPECT_FLOAT_EQ(color.r, expected.r / 255.0f);
    EXPECT_FLOAT_EQ(color.g, expected.g / 255.0f);
    EXPECT_FLOAT_EQ(color.b, expected.b / 255.0f);
    EXPECT_FLOAT_EQ(color.a, expected.a / 255.0f);
}

// Goes through the outline protocol itself: points are added in order and Close() finishes the
// curve. The square is left selected, which the shape tests rely on when they call
// MakeCharacterShape() straight afterwards.
void DrawSquare(K_Mesh& mesh, float size)
{
    CharacterOutline outline(mesh);
    outline.Add(QV_Vector2(0, 0));
    outline.Add(QV_Vector2(size, 0));
    outline.Add(QV_Vector2(size, size));
    outline.Add(QV_Vector2(0, size));
    outline.Close();
}

// One bone at the origin turned by the angle, its length 0.4.
struct TurnedBone {
    explicit TurnedBone(float degrees)
    {
        // The first bone of an empty skeleton has index 0, the index the tests pass on.
        K_Bone* bone = owner.Skeleton()->AddBone(0);
        bone->fLength = 0.4f;
        bone->fAnimPos.SetValue(0, QV_Vector2(0.1f, -0.2f));
        // The channel takes radians: 37 degrees become about 0.6458.
        bone->fAnimAngle.SetValue(0, static_cast<float>(degrees * 3.14159265358979323846 / 180.0));
        // The matrices are worked out after length, position and angle are set, since the tests
        // and the drawing functions place points through fRestMatrix.
        owner.Skeleton()->UpdateBoneMatrix(-1);
    }

    BoneLayer owner;
    MeshLayer layer;
    CharacterParams record;
};

} // namespace

TEST(CharacterOutlineTest, AnOutlineIsOneClosedSelectedCurveAfterWhatWasThere)
{
    MeshLayer layer;
    K_Mesh& mesh = layer.Mesh();
    DrawSquare(mesh, 1.0f);
    // A copy of the position, not a pointer to the point, so that it still holds the old value
    // after more points are added.
    const QV_Vector2 before = mesh.GetPoint(2)->fPos;

    CharacterOutline outline(mesh);
    // Five uneven positions, so a swapped or skipped point would show up in the comparison below.
    const QV_Vector2 positions[5] = {{5, 5}, {6, 5}, {7, 6}, {6, 7}, {5, 6}};
    for (const QV_Vector2& position : positions)
        outline.Add(position);
    outline.Close();

    ASSERT_EQ(mesh.GetNumCurves(), 2);
    ASSERT_EQ(mesh.GetNumPoints(), 4 + 5);
    // The square took the indices 0 to 3, so the new outline starts at 4.
    EXPECT_EQ(outline.FirstPoint(), 4);
    const K_Curve& curve = *mesh.GetCurve(1);
    EXPECT_TRUE(curve.fClosed);
    ASSERT_EQ(curve.GetNumPoints(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        const K_Point& point = *curve.PointAt(i);
        EXPECT_EQ(mesh.GetPointID(&point), 4 + i);
        EXPECT_EQ(point.fPos.x, positions[i].x);
        EXPECT_EQ(point.fPos.y, positions[i].y);
        EXPECT_TRUE(point.fSelected) << i;
        EXPECT_FLOAT_EQ(curve.GetCurvature(i, 0), 0.3f);
    }
    // The earlier square keeps its points where they were, no longer selected.
    EXPECT_TRUE(mesh.GetCurve(0)->fClosed);
    EXPECT_EQ(mesh.GetCurve(0)->GetNumPoints(), 4);
    EXPECT_EQ(mesh.GetPoint(2)->fPos.x, before.x);
    EXPECT_FALSE(mesh.GetPoint(2)->fSelected);
}

// The layer is built twice, with a colour of its own and with null, where the fill falls back to
// the record's skin colour. Line width and line colour come from the record both times.
TEST(CharacterShapeTest, AClosedSelectionBecomesOneShapeInTheCharactersStyle)
{
    CharacterParams record;
    record.fLineWidth = 0.004f;
    record.LineColor = {10, 20, 30, 255};
    const rgb_color shirt = {1, 2, 3, 255};
    // The cast is needed because a braced list must have one element type; a bare nullptr would
    // not match the pointer to shirt.
    for (const rgb_color* color : {&shirt, static_cast<const rgb_color*>(nullptr)}) {
        MeshLayer layer;
        DrawSquare(layer.Mesh(), 1.0f);
        MakeCharacterShape(record, true, layer.Mesh(), color);
        ASSERT_EQ(layer.Mesh().GetNumShapes(), 1);
        K_Shape& shape = *layer.Mesh().GetShape(0);
        EXPECT_EQ(shape.GetNumEdges(), 4);
        EXPECT_TRUE(shape.fHasFill);
        EXPECT_TRUE(shape.fHasOutline);
        EXPECT_TRUE(shape.fFillAllowed);
        EXPECT_EQ(shape.fMyStyle.fLineWidth, 0.004f);
        ExpectColor(shape.fMyStyle.fFillCol, color ? shirt : record.SkinColor);
        ExpectColor(shape.fMyStyle.fLineCol, record.LineColor);
        // The edges of a closed curve have no loose ends, so no flag may be set on them.
        for (uint8_t flags : shape.fEdgeFlags)
            EXPECT_EQ(flags, 0);
    }
}

TEST(CharacterShapeTest, AFillNeedsAnEnclosedAreaAndOpenSegmentsAreMarked)
{
    CharacterParams record;
    MeshLayer pair;
    // A lone point and one appended to it give an open line of two points, which encloses nothing
    // to fill.
    pair.Mesh().AddLonePoint(QV_Vector2(0, 0), 0);
    pair.Mesh().AppendPoint(QV_Vector2(1, 0), 0);
    pair.Mesh().SelectAll();
    // Asking for a fill here must leave the mesh without a shape, so the count after the next call
    // belongs to that call alone.
    MakeCharacterShape(record, true, pair.Mesh(), nullptr);
    EXPECT_EQ(pair.Mesh().GetNumShapes(), 0);

    // Without fill the same line makes a stroke whose edge touches the loose ends.
    MakeCharacterShape(record, false, pair.Mesh(), nullptr);
    ASSERT_EQ(pair.Mesh().GetNumShapes(), 1);
    K_Shape& line = *pair.Mesh().GetShape(0);
    EXPECT_FALSE(line.fHasFill);
    EXPECT_FALSE(line.fFillAllowed);
    ASSERT_EQ(line.GetNumEdges(), 1);
    EXPECT_EQ(line.fEdgeFlags[0], K_Shape::EDGE_LOOSE);

    MeshLayer nothing;
    DrawSquare(nothing.Mesh(), 1.0f);
    // The curve is still there, but shapes are made from the selection; with nothing selected
    // nothing is made, even without a fill.
    nothing.Mesh().SelectNone();
    MakeCharacterShape(record, false, nothing.Mesh(), nullptr);
    EXPECT_EQ(nothing.Mesh().GetNumShapes(), 0);
}

TEST(CharacterShapeTest, JointCirclesKeepTheirRadiusWhateverTheBonesTurn)
{
    for (float degrees : {0.0f, 37.0f, 90.0f}) {
        SCOPED_TRACE(degrees);
        TurnedBone bone(degrees);
        // The last two arguments are the radius and the place along the bone as a share of its
        // length.
        AddJointCircle(bone.record, bone.owner, 0, bone.layer, 0.05f, 0.5f);
        // Half of the bone's 0.4 is 0.2 along its own x axis, carried into the layer by the rest
        // matrix.
        const QV_Vector2 centre = Through(bone.owner.Skeleton()->GetBone(0)->fRestMatrix, QV_Vector2(0.2f, 0));
        K_Mesh& mesh = bone.layer.Mesh();
        ASSERT_EQ(mesh.GetNumPoints(), 4);
        for (int32_t i = 0; i < 4; ++i) {
            // The distance to the centre is measured in the layer, so a circle stretched or
            // shifted by the bone's turn would fail at 37 or 90 degrees.
            EXPECT_NEAR((mesh.GetPoint(i)->fPos - centre).Mag(), 0.05f, 1e-6f);
            EXPECT_FLOAT_EQ(mesh.GetCurve(0)->GetCurvature(i, 0), 0.391379f);
        }
        // The first point is straight above the centre in the layer, not along the bone.
        EXPECT_NEAR(mesh.GetPoint(0)->fPos.x, centre.x, 1e-6f);
        ASSERT_EQ(mesh.GetNumShapes(), 1);
        EXPECT_TRUE(mesh.GetShape(0)->fHasFill);
    }
    TurnedBone missing(0);
    // The skeleton has just bone 0, so index 3 names no bone and the call must draw nothing.
    AddJointCircle(missing.record, missing.owner, 3, missing.layer, 0.05f, 0.5f);
    EXPECT_EQ(missing.layer.Mesh().GetNumPoints(), 0);
}

// The bone is turned by 37 degrees, so that a quad built along the layer's axes instead of across
// the segment would miss the expected corners.
TEST(CharacterShapeTest, SegmentQuadsSpanBothHalfWidthsAcrossTheSegment)
{
    TurnedBone bone(37);
    // Each end is given as a bone, a share of its length and a half width. Both ends lie on bone
    // 0: 0.25 x 0.4 = 0.1 with half width 0.02, and 1.0 x 0.4 = 0.4 with 0.05. The last argument
    // is the curvature of the corners.
    AddSegmentQuad(bone.record, bone.owner, 0, 0.25f, 0.02f, 0, 1.0f, 0.05f, bone.layer, 0.1f);
    const QV_Matrix& rest = bone.owner.Skeleton()->GetBone(0)->fRestMatrix;
    const QV_Vector2 start = Through(rest, QV_Vector2(0.1f, 0)), end = Through(rest, QV_Vector2(0.4f, 0));
    const QV_Vector2 along = (end - start).Norm();
    K_Mesh& mesh = bone.layer.Mesh();
    ASSERT_EQ(mesh.GetNumPoints(), 4);
    const struct {
        // The corners run round the quad: start left, end left, end right, start right. A negative
        // offset lies to the right of the direction from start to end.
        QV_Vector2 base;
        float offset;
    } corners[] = {{start, 0.02f}, {end, 0.05f}, {end, -0.05f}, {start, -0.02f}};
    for (int32_t i = 0; i < 4; ++i) {
        const QV_Vector2 offset = mesh.GetPoint(i)->fPos - corners[i].base;
        // Straight across: along the left-hand normal of the segment.
        EXPECT_NEAR(offset.x, -along.y * corners[i].offset, 1e-6f) << i;
        EXPECT_NEAR(offset.y, along.x * corners[i].offset, 1e-6f) << i;
        EXPECT_FLOAT_EQ(mesh.GetCurve(0)->GetCurvature(i, 0), 0.1f);
    }
    ASSERT_EQ(mesh.GetNumShapes(), 1);
    EXPECT_TRUE(mesh.GetShape(0)->fFillAllowed);
}

TEST(CharacterShapeTest, ASegmentQuadBetweenOnePlaceIsNotDrawn)
{
    TurnedBone bone(0);
    // Both ends are the middle of the same bone, so the segment has no direction to lay its widths
    // across; no points may be left behind either.
    AddSegmentQuad(bone.record, bone.owner, 0, 0.5f, 0.02f, 0, 0.5f, 0.05f, bone.layer, 0.1f);
    EXPECT_EQ(bone.layer.Mesh().GetNumPoints(), 0);
    EXPECT_EQ(bone.layer.Mesh().GetNumShapes(), 0);
}

// Three different scales are used, so a scale applied to the wrong pair of points or to the
// heights would be noticed.
TEST(CharacterShapeTest, TheHeadTakesItsThreeScalesOnItsHorizontalOffsets)
{
    PosedCharacter man(VIEW_FRONT);
    man.record.TopHeadScale.value = 1.5f;
    man.record.MiddleHeadScale.value = 0.5f;
    man.record.BottomHeadScale.value = 2.0f;
    man.Pose();
    AddHeadOutline(man.record);
    // The outline is centred on the middle of the head bone and reaches half its length, so the
    // top and bottom points sit at the bone's two ends.
    const float r = 0.5f * man.Bone(CHAR_BONE_HEAD).fLength;
    const QV_Vector2 c = Through(man.Bone(CHAR_BONE_HEAD).fRestMatrix, QV_Vector2(r, 0));
    // The sine and cosine of 45 degrees, about 0.7071, for the four diagonal points.
    const float d = std::sqrt(0.5f);
    // Eight points, 45 degrees apart, from the top towards smaller x. Just the x offsets are
    // scaled: the upper diagonals by 1.5, the sides by 0.5, the lower diagonals by 2. The second
    // point is therefore 1.0607 r to the side but still 0.7071 r up, and the fourth 1.4142 r to
    // the side.
    const QV_Vector2 expected[8] = {
        {c.x, c.y + r},                 {c.x - d * r * 1.5f, c.y + d * r}, {c.x - r * 0.5f, c.y},
        {c.x - d * r * 2.0f, c.y - d * r}, {c.x, c.y - r},                 {c.x + d * r * 2.0f, c.y - d * r},
        {c.x + r * 0.5f, c.y},          {c.x + d * r * 1.5f, c.y + d * r},
    };
    K_Mesh& mesh = man.Mesh(CHAR_PART_HEAD);
    ASSERT_EQ(mesh.GetNumPoints(), 8);
    ASSERT_EQ(mesh.GetNumCurves(), 1);
    EXPECT_TRUE(mesh.GetCurve(0)->fClosed);
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(mesh.GetPoint(i)->fPos.x, expected[i].x, 1e-6f) << i;
        EXPECT_NEAR(mesh.GetPoint(i)->fPos.y, expected[i].y, 1e-6f) << i;
    }
    EXPECT_EQ(mesh.GetNumShapes(), 1);

    PosedCharacter drawnHead(VIEW_FRONT);
    KavoDoc head;
    // A head document takes the place of the drawn head. An empty one is enough, because what
    // counts is that the pointer is not null.
    drawnHead.record.HeadDoc = &head;
    drawnHead.Pose();
    AddHeadOutline(drawnHead.record);
    EXPECT_EQ(drawnHead.Mesh(CHAR_PART_HEAD).GetNumPoints(), 0);
}
