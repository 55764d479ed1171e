// The older layer's animation length, its own transform checked on points, its full transform
// through its parents, and the plain layer's operations.
#include "legacy/layers/kavolayer.h"
#include "legacy/layers/meshlayer.h"

#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_vector3.h"
#include "tests/legacy/layers/layer_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using LegacyLayer = kavo_v4::KavoLayer;

// Applies the layer's own transform at the frame, without its parents. The point is passed by
// value, so TransformPoint changes the copy and the caller's table entry stays as it was.
QV_Vector3 Carried(const LegacyLayer& layer, int32_t frame, QV_Vector3 point)
{
    QV_Matrix matrix;
    layer.GetLayerTransform(frame, matrix);
    matrix.TransformPoint(point);
    return point;
}

// A group as far as its children see it: a parent of some kind number.
class StandInParent : public LegacyLayer {
public:
    // The number is fixed for the object's life and is what LayerType reports, which lets a test
    // set up a parent without building a real group.
    explicit StandInParent(int32_t type) : fType(type) {}
    int32_t LayerType() const override { return fType; }

private:
    int32_t fType;
};

// Compares the 16 elements one by one with an absolute tolerance of 1e-5, and goes on after a
// mismatch so that the full pattern of differences is printed.
void ExpectSameMatrix(const QV_Matrix& actual, const QV_Matrix& expected)
{
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5) << "element " << i;
}

} // namespace

// Some channels do not lengthen the animation. The flips keyed at 50 and 60 leave the alpha's 10
// standing, and a key at 90 in the fifth channel of shadow or shading is ignored, while the
// shading colour's key at 3 counts. A channel whose one key is at frame -5 gives 0, not a negative
// length.
TEST(LegacyLayer, LastsUntilTheLatestKeyOfTheChannelsThatAnimateIt)
{
    struct DurationCase {
        const char* block;
        int32_t duration;
    };
    const DurationCase cases[] = {
        {"", 0},
        {"translation 2 0  0 1 0 0  30 1 1 1", 30},
        {"alpha 2 0  0 1 255  10 1 0\nflip_h 2 0  0 3 false  50 3 true\nflip_v 1 0  60 3 true", 10},
        {"layer_shadow 1 0 0 1 true  1 0 0 1 1  1 0 0 1 0.1  1 0 0 1 0.2  1 0  90 1 0.5  1 0 0 1 0 0 0 0", 0},
        {"layer_shading 1 0 0 1 true  1 0 0 1 1  1 0 0 1 0.1  1 0 0 1 0.2  1 0  90 1 0.5  1 0 3 1 0 0 0 0", 3},
        {"motion_blur 1 0 0 1 true  1 0 0 1 2  1 0 0 1 1  1 0 0 1 9  1 0 44 1 9  1 0 0 1 0.1", 44},
        {"depth 0 0\nrotation 1 0  -5 1 1", 0},
        {"visibility 1 0  12 3 false\nperspective 1 0  7 1 0 0\nshear 1 0  8 1 0 0", 12},
    };
    for (const DurationCase& c : cases) {
        LegacyLayer layer;
        ASSERT_TRUE(test::LoadLayer(layer, c.block)) << c.block;
        EXPECT_EQ(layer.AnimDuration(), c.duration) << c.block;
    }
}

// The expected points can be worked out by hand. With the origin at 1 0, the point 2 0 lies one
// unit to its right, and a quarter turn puts it one unit above, at 1 1. A mirror about the same
// origin takes x 3 to 1 - (3 - 1) = -1.
TEST(LegacyLayer, CarriesPointsThroughItsOwnTransform)
{
    struct TransformCase {
        const char* what;
        const char* block;
        int32_t frame;
        QV_Vector3 point;
        QV_Vector3 expected;
    };
    // In the last case the layer stands at 0 0 at frame 5 and at 1 0 at frame 6. The turn is a
    // quarter clockwise, which points the layer's y axis along the motion and so takes 1 0 to 0
    // -1. In the flip case, frame 2 lies before the key that switches the flip on, so the point
    // stays put.
    const TransformCase cases[] = {
        {"turns about its origin", "origin 1 0\nrotation 1 0  0 1 1.5707963", 0, {2, 0, 0}, {1, 1, 0}},
        {"moves by translation and depth", "translation 1 0  0 1 1 2\ndepth 1 0  0 1 3", 0, {0, 0, 0}, {1, 2, 3}},
        {"scales z by the mean", "scale 1 0  0 1 2 4", 0, {1, 1, 1}, {2, 4, 3}},
        {"shears x by y", "shear 1 0  0 1 0.5 0", 0, {0, 2, 0}, {1, 2, 0}},
        {"shears y by x", "shear 1 0  0 1 0 0.5", 0, {2, 0, 0}, {2, 1, 0}},
        {"mirrors horizontally about the origin", "origin 1 0\nflip_h 1 0  0 3 true", 0, {3, 2, 0}, {-1, 2, 0}},
        {"mirrors vertically about the origin", "origin 0 1\nflip_v 1 0  0 3 true", 0, {2, 3, 0}, {2, -1, 0}},
        {"perspective x turns about y", "perspective 1 0  0 1 1.5707963 0", 0, {1, 0, 0}, {0, 0, -1}},
        {"perspective y turns about x", "perspective 1 0  0 1 0 1.5707963", 0, {0, 1, 0}, {0, 0, 1}},
        {"flips only where the channel is on", "flip_h 2 0  0 3 false  4 3 true", 2, {3, 0, 0}, {3, 0, 0}},
        {"rotate to follow turns toward the next frame's place",
         "rotate_to_follow true\ntranslation 2 0  5 3 0 0  6 3 1 0", 5, {1, 0, 0}, {0, -1, 0}},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.what);
        LegacyLayer layer;
        ASSERT_TRUE(test::LoadLayer(layer, c.block));
        const QV_Vector3 carried = Carried(layer, c.frame, c.point);
        EXPECT_NEAR(carried.x, c.expected.x, 1e-5);
        EXPECT_NEAR(carried.y, c.expected.y, 1e-5);
        EXPECT_NEAR(carried.z, c.expected.z, 1e-5);
    }
}

// The turn is the arctangent of the sideways distance over 1.7321 minus the depth of 0.5. Alone,
// the sideways distance is 0.5 + 0.25 = 0.75, a turn of about -31 degrees. Under the parent it is
// 1.0 + 0.25 = 1.25, about -45 degrees, and the layer's own origin of 0.5 drops out.
TEST(LegacyLayer, FacesTheCameraFromWhereItsParentsPutIt)
{
    // Without a parent the turn counts the origin; under a parent it counts where the parent
    // put the layer, here one unit to the right.
    const char* block = "face_camera true\norigin 0.5 0\ntranslation 1 0  0 1 0.25 0\ndepth 1 0  0 1 0.5";
    LegacyLayer alone;
    ASSERT_TRUE(test::LoadLayer(alone, block));
    StandInParent parent(3);
    ASSERT_TRUE(test::LoadLayer(parent, "translation 1 0  0 1 1 0"));
    LegacyLayer child;
    ASSERT_TRUE(test::LoadLayer(child, block));
    // The child keeps the address of a local object, so the parent is declared first and outlives
    // it.
    child.fParent = &parent;

    struct FacingCase {
        const LegacyLayer* layer;
        double turn;
    };
    const FacingCase cases[] = {
        {&alone, std::atan2(-(0.5 + 0.25), 1.7321 - 0.5)},
        {&child, std::atan2(-(1.0 + 0.25), 1.7321 - 0.5)},
    };
    for (const FacingCase& c : cases) {
        QV_Matrix expected;
        // The translation comes first and the turn second. The origin does not appear in the
        // matrix; it has its effect through the angle alone.
        expected.Translate(0.25f, 0.0f, 0.5f);
        expected.Rotate(1, c.turn);
        QV_Matrix actual;
        c.layer->GetLayerTransform(0, actual);
        ExpectSameMatrix(actual, expected);
    }
}

// The matrices are multiplied from the outermost layer inwards. The order matters because the
// layers turn as well as move, and swapping two factors would move the child to another place.
TEST(LegacyLayer, FullTransformIsTheParentsTimesItsOwn)
{
    StandInParent grandparent(3);
    ASSERT_TRUE(test::LoadLayer(grandparent, "scale 1 0  0 1 2 2\nrotation 1 0  0 1 0.5"));
    StandInParent parent(3);
    ASSERT_TRUE(test::LoadLayer(parent, "translation 2 0  0 0 1 0  10 0 3 4\norigin 1 1\nrotation 1 0  0 1 0.25"));
    parent.fParent = &grandparent;
    LegacyLayer child;
    ASSERT_TRUE(test::LoadLayer(child, "translation 1 0  0 1 0 5\nshear 1 0  0 1 0.2 0"));
    child.fParent = &parent;

    // The parent's translation has keys at 0 and 10, so frame 5 checks that the same frame is
    // passed up the chain and evaluated between keys there too.
    for (int32_t frame : {0, 5, 10}) {
        SCOPED_TRACE(frame);
        QV_Matrix expected;
        grandparent.GetLayerTransform(frame, expected);
        QV_Matrix own;
        parent.GetLayerTransform(frame, own);
        expected.Multiply(own);
        child.GetLayerTransform(frame, own);
        expected.Multiply(own);
        QV_Matrix actual;
        // The matrix starts out dirty on purpose: GetFullTransform must replace what it is given,
        // not multiply onto it.
        actual.Translate(9.0f, 9.0f, 9.0f);
        child.GetFullTransform(frame, actual);
        ExpectSameMatrix(actual, expected);
    }
    // The same check for a layer without a parent, whose full transform must equal its own,
    // whatever scale the matrix held before.
    QV_Matrix top;
    top.Scale(5.0f, 5.0f, 5.0f);
    grandparent.GetFullTransform(0, top);
    QV_Matrix own;
    grandparent.GetLayerTransform(0, own);
    ExpectSameMatrix(top, own);
}

TEST(LegacyLayer, AsAPlainLayerWritesTheBlockOfAnEmptyVectorLayer)
{
    LegacyLayer layer;
    EXPECT_EQ(layer.LayerType(), 0);
    // The current reader makes a vector layer of type 0, so the block must be one it reads.
    layer.fName = "Odd";
    // Both layers get the same name, so the two saved blocks can be compared as whole texts, mesh
    // part included.
    kavo_v4::MeshLayer empty;
    empty.fName = "Odd";
    EXPECT_EQ(test::WrittenText([&layer](QV_IoStream& stream) { layer.Save(stream); }),
              test::WrittenText([&empty](QV_IoStream& stream) { empty.Save(stream); }));
    EXPECT_FALSE(layer.IsMyChild(&layer));
    layer.SetCurFrame(12);
    EXPECT_EQ(layer.fCurFrame, 12);
    layer.SetDocument(nullptr);
    EXPECT_EQ(layer.fDocument, nullptr);

    // Without a bone layer above it, a deleted bone leaves the parent bone alone.
    StandInParent group(3);
    layer.fParent = &group;
    layer.fParentBone = 2;
    layer.DeleteParentBone(0);
    EXPECT_EQ(layer.fParentBone, 2);
}
