// The vector layer's rigid body: its triangles, their filters, when no body is made, its
// starting velocity and its pivot.
#include "lib_kavo/layers/vector/meshlayer.h"

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "platform/physics/physicsbody.h"
#include "platform/physics/physicsrevolutejoint.h"
#include "platform/physics/physicsworld.h"
#include "tests/lib_kavo/vector_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Platform;

namespace {

// Checks the rigid body that CreatePhysicsBodies leaves in the layer's physicsBody. The fixture
// puts a vector layer into a group with physics enabled, and a test changes the layer's options,
// keys or parent before it calls Build. The world measures 5 units to one layer unit, so the
// square's centre at (2, 1) puts the body at (10, 5). Tests that build several times destroy the
// body in the world before the next build.
float Area(const PhysicsPolygonDef& def)
{
    const PhysicsVec2* v = def.vertices;
    return 0.5f * ((v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y));
}

// A physics group holding one vector layer with a filled unit square centred at (2, 1).
class MeshLayerPhysicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        group = new GroupLayer;
        group->fEnablePhysics.SetValue(0, true);
        doc.AddLayer(group);
        layer = new MeshLayer;
        group->AddLayer(layer);
        shape = test::ShapeOver(layer->fMesh, test::Square(layer->fMesh, 1.5f, 0.5f, 1.0f), true);
    }

    // The defaults stand for a plain layer: frame 1, collision group 0 and no bone group. The
    // result is null when the layer gets no body, which several tests expect.
    PhysicsBody* Build(int32_t frame = 1, int32_t groupCounter = 0, int32_t boneGroup = 0)
    {
        layer->CreatePhysicsBodies(frame, &world, groupCounter, boneGroup);
        return layer->physicsBody;
    }

    KavoDoc doc;
    PhysicsWorld world{PhysicsVec2{0.0f, 0.0f}, true};
    GroupLayer* group;
    MeshLayer* layer;
    K_Shape* shape;
};

} // namespace

TEST_F(MeshLayerPhysicsTest, AStraightFilledSquareBecomesTwoCounterClockwiseTrianglesOfOneBody)
{
    PhysicsBody* body = Build();
    ASSERT_NE(body, nullptr);
    // Five times the square's centre, not the layer's origin, which stays at 0.
    EXPECT_NEAR(body->GetPosition().x, 10.0f, 1e-5f);
    EXPECT_NEAR(body->GetPosition().y, 5.0f, 1e-5f);
    EXPECT_EQ(body->GetUserData(), static_cast<KavoLayer*>(layer));
    ASSERT_EQ(body->CountShapes(), 2);
    float area = 0.0f;
    for (int32_t i = 0; i < 2; ++i) {
        PhysicsPolygonDef def;
        ASSERT_TRUE(body->GetPolygon(i, def));
        ASSERT_EQ(def.vertexCount, 3);
        // The area is signed, so a value above zero also proves the counter-clockwise order.
        EXPECT_GT(Area(def), 0.0f);
        area += Area(def);
        for (int32_t k = 0; k < 3; ++k) {
            // The sides are 5 world units long, so each corner lies 2.5 from the body's origin in
            // both directions.
            EXPECT_NEAR(std::fabs(def.vertices[k].x), 2.5f, 1e-4f) << "corners about the body's origin";
            EXPECT_NEAR(std::fabs(def.vertices[k].y), 2.5f, 1e-4f);
        }
        EXPECT_EQ(def.density, 1.0f);
        EXPECT_FLOAT_EQ(def.friction, 0.3f);
        EXPECT_FLOAT_EQ(def.restitution, 0.5f);
        EXPECT_EQ(def.filter.categoryBits, 1);
        EXPECT_EQ(def.filter.maskBits, 1);
    }
    // Both triangles together cover the whole 5 x 5 square.
    EXPECT_NEAR(area, 25.0f, 1e-3f);
    EXPECT_FALSE(body->IsStatic());
}

TEST_F(MeshLayerPhysicsTest, CurvedSegmentsAreSampledByTheirLengthWithinTwoToTen)
{
    struct Case {
        float side;
        int32_t triangles;
    };
    // Large curved sides give 10 samples each, tiny ones 2: a convex outline of n samples is
    // cut into n - 2 triangles.
    for (const Case& c : {Case{2.0f, 38}, Case{0.05f, 6}}) {
        // Removes the fixture's own square, which would add two triangles to the count.
        layer->fMesh.Empty();
        test::ShapeOver(layer->fMesh,
                        test::MakeCurve(layer->fMesh, {{0, 0}, {c.side, 0}, {c.side, c.side}, {0, c.side}}, true),
                        true);
        PhysicsBody* body = Build();
        ASSERT_NE(body, nullptr);
        // Four sides of 10 samples make 40 points and 38 triangles; four sides of 2 make 8 points
        // and 6 triangles.
        EXPECT_EQ(body->CountShapes(), c.triangles) << "side " << c.side;
        world.DestroyBody(body);
    }
}

TEST_F(MeshLayerPhysicsTest, CollisionFiltersByGroupAndForStaticBodies)
{
    struct Case {
        int32_t group;
        bool isStatic;
        uint16_t category;
        uint16_t mask;
    };
    const Case cases[] = {
        {0, false, 0x0001, 0x0001},
        {3, false, 0x0008, 0x0009},
        {15, false, 0x8000, 0x8001},
        // Groups 16 to 31 take the categories round again instead of a category of 0 that would
        // fall through every static body.
        {20, false, 0x0010, 0x0011},
        {31, false, 0x8000, 0x8001},
        {20, true, 0x0001, 0xFFFF},
    };
    for (const Case& c : cases) {
        layer->physicsOptions.fStaticBody = c.isStatic;
        PhysicsBody* body = Build(1, c.group);
        ASSERT_NE(body, nullptr);
        PhysicsPolygonDef def;
        ASSERT_TRUE(body->GetPolygon(0, def));
        // The category is one bit at the group number modulo 16, and the mask adds bit 0 to it.
        // Group 20 gives bit 4, so 0x0010 and 0x0011. A static body ignores the group and takes
        // category 1 with a full mask.
        EXPECT_EQ(def.filter.categoryBits, c.category) << "group " << c.group;
        EXPECT_EQ(def.filter.maskBits, c.mask) << "group " << c.group;
        EXPECT_EQ(body->IsStatic(), c.isStatic);
        if (c.isStatic) {
            EXPECT_EQ(def.density, 0.0f) << "a static body keeps the shape defaults";
        }
        world.DestroyBody(body);
    }
}

TEST_F(MeshLayerPhysicsTest, HiddenLayersAndLayersWithoutPhysicsMakeNoBody)
{
    layer->SetVisible(false);
    EXPECT_EQ(Build(), nullptr);
    layer->SetVisible(true);
    group->SetVisible(false);
    EXPECT_EQ(Build(), nullptr) << "a hidden parent";
    group->SetVisible(true);
    layer->physicsOptions.fPhysicsEnabled = false;
    EXPECT_EQ(Build(), nullptr);
    layer->physicsOptions.fPhysicsEnabled = true;
    EXPECT_NE(Build(), nullptr);
    // The three refused builds before must have left nothing behind in the world.
    EXPECT_EQ(world.GetBodyCount(), 2) << "the ground and this one";
}

TEST_F(MeshLayerPhysicsTest, TheStartingVelocityComesFromTheSettingElseFromTheLayersLastMotion)
{
    doc.SetFps(24.0f);
    layer->fTranslation.SetValue(1, QV_Vector3(0.0f, 0.0f, 0.0f));
    layer->fTranslation.SetValue(2, QV_Vector3(0.1f, 0.0f, 0.0f));
    // The keys at frames 1 and 2 are the last motion before frame 3: 0.1 layer units, or 0.5 world
    // units, in one frame. At 24 frames a second that makes 12.
    PhysicsBody* moving = Build(3);
    ASSERT_NE(moving, nullptr);
    EXPECT_NEAR(moving->GetPosition().x, 10.5f, 1e-4f);
    EXPECT_NEAR(moving->GetLinearVelocity().x, 0.5f * 24.0f, 1e-3f);
    EXPECT_NEAR(moving->GetLinearVelocity().y, 0.0f, 1e-4f);
    world.DestroyBody(moving);

    // A velocity in the options replaces the one from the keys altogether: x is 0 although the
    // layer still moves. It is scaled like positions, so -2 becomes -10.
    layer->physicsOptions.fInitialVelocity = QV_Vector2(0.0f, -2.0f);
    PhysicsBody* thrown = Build(3);
    EXPECT_NEAR(thrown->GetLinearVelocity().x, 0.0f, 1e-6f);
    EXPECT_NEAR(thrown->GetLinearVelocity().y, -10.0f, 1e-6f);
}

TEST_F(MeshLayerPhysicsTest, APivotPinsTheBodyAtTheOriginWithItsMotor)
{
    layer->physicsOptions.fPivotOnOrigin = true;
    layer->physicsOptions.fEnableMotor = true;
    layer->physicsOptions.fMotorSpeed.SetValue(0, 2.5f);
    layer->physicsOptions.fMotorTorque = 40.0f;
    PhysicsBody* body = Build();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(layer->physicsJoint, nullptr);
    EXPECT_TRUE(layer->physicsJoint->IsMotorEnabled());
    EXPECT_FLOAT_EQ(layer->physicsJoint->GetMotorSpeed(), 2.5f);
    // Only the motor was asked for, so the joint must leave the body free to turn all the way.
    EXPECT_FALSE(layer->physicsJoint->IsLimitEnabled());
}

TEST_F(MeshLayerPhysicsTest, ALayerOnOneBoneTakesTheBonesGroupIndex)
{
    BoneLayer* bones = new BoneLayer;
    bones->fSkeleton.AddBone(0);
    group->AddLayer(bones);
    // Taken out of the group first, so that the layer has one parent when the bone layer receives
    // it.
    group->RemoveLayer(layer);
    bones->AddLayer(layer);
    layer->parentBone = 0;
    PhysicsBody* body = Build(1, 0, 7);
    ASSERT_NE(body, nullptr);
    PhysicsPolygonDef def;
    ASSERT_TRUE(body->GetPolygon(0, def));
    // The bone group number becomes the filter's group index with its sign turned round.
    EXPECT_EQ(def.filter.groupIndex, -7);
}

TEST_F(MeshLayerPhysicsTest, SliversAndSpecksAreNoTriangles)
{
    PhysicsBody* body = Build();
    ASSERT_NE(body, nullptr);
    int32_t before = body->CountShapes();
    // Feeds corners in as the tessellator does, one for each call, and the third completes a
    // triangle. The body of the fixture's square has to exist already, as the shapes are added to
    // it.
    auto triangle = [this](QV_Vector2 a, QV_Vector2 b, QV_Vector2 c) {
        // Corners in layer units about the body at (10, 5).
        for (QV_Vector2 v : {a, b, c})
            MeshLayer::TessVertexToPhysicsShape(layer, 2.0f + v.x, 1.0f + v.y, 0.0f);
    };
    // Three points almost on one line, which leaves next to no area.
    triangle({0, 0}, {1, 0}, {2, 0.0000001f});
    // A triangle with a side of 0.005 layer units, only 0.025 in the world, though its other side
    // is 2.5 long.
    triangle({0, 0}, {0.005f, 0}, {0, 0.5f});
    EXPECT_EQ(body->CountShapes(), before);
    // The signed area is negative here, so the corners have to be swapped before the shape is
    // made.
    triangle({0, 0}, {0, 1}, {1, 0});
    EXPECT_EQ(body->CountShapes(), before + 1) << "a clockwise triangle is turned round";
}
