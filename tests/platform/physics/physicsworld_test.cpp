// The physics adapter: bodies fall, rest, turn and collide by their filters, and whatever the
// engine underneath would abort on is refused first.
#include "platform/physics/physicsworld.h"

#include <cmath>
#include <limits>

#include "platform/physics/physicsbody.h"
#include "platform/physics/physicsrevolutejoint.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Builds a square body with sides of twice `half`. Its mass comes from the shape's area times
// density, so the shape has to be attached before SetMassFromShapes; a density of 0 leaves the
// body without mass and therefore static, which is how the tests make their ground.
PhysicsBody* AddBox(PhysicsWorld& world, PhysicsVec2 at, float half, float density,
                    PhysicsFilter filter = PhysicsFilter())
{
    PhysicsBodyDef def;
    def.position = at;
    PhysicsBody* body = world.CreateBody(def);
    PhysicsPolygonDef box;
    box.SetAsBox(half, half);
    box.density = density;
    box.friction = 0.6f;
    box.filter = filter;
    EXPECT_NE(body->CreateShape(box), nullptr);
    body->SetMassFromShapes();
    return body;
}

// The argument counts steps of 1/24 second, not seconds: 24 steps simulate one second.
void StepSeconds(PhysicsWorld& world, int steps)
{
    for (int i = 0; i < steps; ++i)
        world.Step(1.0f / 24.0f, 10);
}

} // namespace

TEST(PhysicsWorldTest, ABoxFallsOntoAStaticBoxAndRestsThere)
{
    PhysicsWorld world({0.0f, -10.0f}, true);
    PhysicsBody* ground = AddBox(world, {0.0f, 0.0f}, 2.0f, 0.0f);
    PhysicsBody* box = AddBox(world, {0.0f, 6.0f}, 0.5f, 1.0f);
    EXPECT_TRUE(ground->IsStatic());
    EXPECT_FALSE(box->IsStatic());
    // A side of 1 and a density of 1 give a mass of 1.
    EXPECT_NEAR(box->GetMass(), 1.0f, 1e-4f);

    // Half a second of free fall covers a little over 1.25 units, taking the box from 6 to below 5
    // but not yet to its rest height of 2.5.
    StepSeconds(world, 12);
    EXPECT_LT(box->GetPosition().y, 5.0f) << "the box falls";
    StepSeconds(world, 240);
    // Resting on the ground's top face at y = 2, the box's centre sits half a unit above it.
    EXPECT_NEAR(box->GetPosition().y, 2.5f, 0.05f);
    EXPECT_NEAR(box->GetLinearVelocity().y, 0.0f, 0.01f);
    EXPECT_TRUE(box->IsSleeping());
    EXPECT_EQ(ground->GetPosition().y, 0.0f);
}

TEST(PhysicsWorldTest, FilterDataDecideWhatCollides)
{
    struct Case {
        const char* what;
        PhysicsFilter ground;
        PhysicsFilter box;
        bool collides;
    };
    // The filter values are category, mask and group, in that order. With group 0 both masks must
    // admit the other side's category: in the second case the box's mask 0x0001 lacks the ground's
    // 0x0002, so one side's refusal is enough. A shared nonzero group overrides the masks, as the
    // last case shows with both masks at 0.
    const Case cases[] = {
        {"defaults collide", {}, {}, true},
        {"the box's mask leaves out the ground's category", {0x0002, 0xFFFF, 0}, {0x0001, 0x0001, 0}, false},
        {"the ground's mask leaves out the box's category", {0x0002, 0x0002, 0}, {0x0001, 0xFFFF, 0}, false},
        {"a shared negative group never collides", {0x0001, 0xFFFF, -3}, {0x0001, 0xFFFF, -3}, false},
        {"a shared positive group always collides", {0x0002, 0x0000, 4}, {0x0001, 0x0000, 4}, true},
    };
    for (const Case& c : cases) {
        PhysicsWorld world({0.0f, -10.0f}, true);
        AddBox(world, {0.0f, 0.0f}, 2.0f, 0.0f, c.ground);
        PhysicsBody* box = AddBox(world, {0.0f, 4.0f}, 0.5f, 1.0f, c.box);
        // Three seconds are ample either way: the box settles at 2.5 on the ground's top face, or
        // falls some 45 units and ends far below -5.
        StepSeconds(world, 72);
        if (c.collides)
            EXPECT_NEAR(box->GetPosition().y, 2.5f, 0.05f) << c.what;
        else
            EXPECT_LT(box->GetPosition().y, -5.0f) << c.what;
    }
}

TEST(PhysicsWorldTest, ASensorReportsButNeverHolds)
{
    PhysicsWorld world({0.0f, -10.0f}, true);
    PhysicsBodyDef def;
    // This body gets no SetMassFromShapes call, so it has no mass and stays put while the other
    // falls through it.
    PhysicsBody* ground = world.CreateBody(def);
    PhysicsPolygonDef box;
    box.SetAsBox(2.0f, 2.0f);
    box.isSensor = true;
    ASSERT_NE(ground->CreateShape(box), nullptr);
    PhysicsBody* falling = AddBox(world, {0.0f, 4.0f}, 0.5f, 1.0f);
    StepSeconds(world, 72);
    EXPECT_LT(falling->GetPosition().y, -5.0f);
}

TEST(PhysicsWorldTest, AMotorTurnsAPinnedBodyAndALimitStopsIt)
{
    PhysicsWorld world({0.0f, 0.0f}, false);
    PhysicsBody* wheel = AddBox(world, {1.0f, 1.0f}, 0.5f, 1.0f);
    PhysicsRevoluteJointDef def;
    // The anchor is the wheel's own centre, so the motor turns it on the spot. Gravity is zero in
    // this world, which leaves the motor as the sole source of movement.
    def.Initialize(world.GetGroundBody(), wheel, {1.0f, 1.0f});
    def.enableMotor = true;
    def.motorSpeed = 3.14159f;
    def.maxMotorTorque = 10000.0f;
    PhysicsRevoluteJoint* joint = world.CreateJoint(def);
    ASSERT_NE(joint, nullptr);

    StepSeconds(world, 24);
    EXPECT_NEAR(joint->GetJointSpeed(), 3.14159f, 0.01f);
    EXPECT_NEAR(wheel->GetAngle(), 3.14159f, 0.2f) << "about half a turn in one second";
    EXPECT_NEAR(wheel->GetPosition().x, 1.0f, 0.01f) << "the pin holds it in place";
    EXPECT_NEAR(wheel->GetPosition().y, 1.0f, 0.01f);

    joint->SetMotorSpeed(-6.0f);
    // Half a second at -6 radians per second takes back about 3 of the 3.14 radians turned so far.
    // The angle is then near 0.14, inside the limits set next.
    StepSeconds(world, 12);
    EXPECT_NEAR(joint->GetJointSpeed(), -6.0f, 0.01f);

    joint->SetLimits(-0.5f, 0.5f);
    joint->EnableLimit(true);
    // The motor still runs at -6, so it drives the joint down to the lower limit and keeps
    // pressing against it for the rest of the two seconds.
    StepSeconds(world, 48);
    EXPECT_NEAR(joint->GetJointAngle(), -0.5f, 0.05f);
}

TEST(PhysicsWorldTest, ImpulsesVelocitiesAndSleepActOnTheBody)
{
    PhysicsWorld world({0.0f, 0.0f}, true);
    PhysicsBody* box = AddBox(world, {0.0f, 0.0f}, 0.5f, 2.0f);
    ASSERT_NEAR(box->GetMass(), 2.0f, 1e-4f);
    box->PutToSleep();
    EXPECT_TRUE(box->IsSleeping());
    box->ApplyImpulse({4.0f, 0.0f}, box->GetWorldCenter());
    EXPECT_FALSE(box->IsSleeping()) << "an impulse wakes the body";
    // An impulse of 4 on a mass of 2 changes the speed by 2.
    EXPECT_NEAR(box->GetLinearVelocity().x, 2.0f, 1e-5f);
    EXPECT_NEAR(box->GetAngularVelocity(), 0.0f, 1e-6f) << "at the centre of mass nothing turns";

    box->SetAngularVelocity(1.5f);
    box->PutToSleep();
    // Putting the body to sleep clears both velocities, including the spin of 1.5 set just before.
    EXPECT_EQ(box->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(box->GetAngularVelocity(), 0.0f);

    EXPECT_TRUE(box->SetXForm({3.0f, -2.0f}, 0.25f));
    EXPECT_EQ(box->GetPosition().x, 3.0f);
    EXPECT_EQ(box->GetAngle(), 0.25f);
    // The body was put to sleep above, so it is woken before it gets a new velocity. One second at
    // speed 1 then moves it from y = -2 to -1.
    box->WakeUp();
    box->SetLinearVelocity({0.0f, 1.0f});
    StepSeconds(world, 24);
    EXPECT_NEAR(box->GetPosition().y, -1.0f, 0.01f);
}

TEST(PhysicsWorldTest, ShapesTheEngineWouldAbortOnAreRefused)
{
    PhysicsWorld world({0.0f, -10.0f}, true);
    PhysicsBody* body = world.CreateBody(PhysicsBodyDef());
    ASSERT_NE(body, nullptr);

    // The point lists refer to arrays that live as long as the `refused` table, because its braces
    // initialise the members directly. A Case copied out of the table would not keep its points
    // alive.
    struct Case {
        const char* what;
        std::initializer_list<PhysicsVec2> points;
        float density;
    };
    // Each entry has one defect. The sliver has density 0, so it must be refused for its shape and
    // not for a failed mass computation.
    const Case refused[] = {
        {"two points", {{0, 0}, {1, 0}}, 1.0f},
        {"nine points", {{0, 0}, {1, 0}, {2, 1}, {2, 2}, {1, 3}, {0, 3}, {-1, 2}, {-1, 1}, {-0.5f, 0.2f}}, 1.0f},
        {"points that merge below the weld distance", {{0, 0}, {0.001f, 0}, {0.0015f, 0.001f}}, 1.0f},
        {"all on one line", {{0, 0}, {1, 1}, {2, 2}}, 1.0f},
        {"a sliver of no area", {{0, 0}, {1, 0}, {0.5f, 0.0000001f}}, 0.0f},
        {"a point that is not a number", {{0, 0}, {1, 0}, {kNaN, 1}}, 1.0f},
        {"a point at infinity", {{0, 0}, {kInf, 0}, {0, 1}}, 1.0f},
    };
    for (const Case& c : refused) {
        PhysicsPolygonDef polygon;
        polygon.density = c.density;
        for (PhysicsVec2 p : c.points)
            polygon.vertices[polygon.vertexCount++ % PHYSICS_MAX_POLYGON_VERTICES] = p;
        EXPECT_EQ(body->CreateShape(polygon), nullptr) << c.what;
    }

    // Boxes are polygons: one scaled flat or to nothing merges into a line or a point.
    PhysicsPolygonDef flat;
    flat.SetAsBox(1.0f, 0.00001f);
    EXPECT_EQ(body->CreateShape(flat), nullptr);
    PhysicsPolygonDef zero;
    zero.SetAsBox(0.0f, 0.0f);
    zero.density = 1.0f;
    EXPECT_EQ(body->CreateShape(zero), nullptr);

    // A dot of a circle is harmless until it has density: the mass computation needs an area.
    PhysicsCircleDef circle;
    circle.radius = 0.0001f;
    circle.localPosition = {1.0f, 0.0f};
    // This dot is accepted and stays on the body. Its density is 0, so it adds nothing to the mass
    // checked at the end.
    EXPECT_NE(body->CreateShape(circle), nullptr);
    circle.density = 1.0f;
    EXPECT_EQ(body->CreateShape(circle), nullptr);
    // From here one field at a time is made invalid and the others are put back to good values, so
    // each refusal has a single cause.
    circle.density = 0.0f;
    circle.localPosition = {0.0f, 0.0f};
    circle.radius = kNaN;
    EXPECT_EQ(body->CreateShape(circle), nullptr);
    circle.radius = 1.0f;
    circle.localPosition = {kInf, 0.0f};
    EXPECT_EQ(body->CreateShape(circle), nullptr);
    circle.localPosition = {0.0f, 0.0f};
    circle.density = kNaN;
    EXPECT_EQ(body->CreateShape(circle), nullptr);

    // What the engine takes still works on the same body.
    PhysicsPolygonDef triangle;
    triangle.vertexCount = 3;
    triangle.vertices[0] = {0, 0};
    triangle.vertices[1] = {1, 0};
    triangle.vertices[2] = {0, 1};
    triangle.density = 1.0f;
    EXPECT_NE(body->CreateShape(triangle), nullptr);
    // The circle now has radius 1, its centre at the origin and density 1, all valid again.
    circle.density = 1.0f;
    EXPECT_NE(body->CreateShape(circle), nullptr);
    body->SetMassFromShapes();
    EXPECT_FALSE(body->IsStatic());
    // The triangle contributes an area of 0.5 and the circle pi, both at density 1. A refused
    // shape that had been attached after all would show up in this sum or in the steps that
    // follow.
    EXPECT_NEAR(body->GetMass(), 0.5f + 3.14159265f, 1e-3f);
    StepSeconds(world, 4);
}

TEST(PhysicsWorldTest, BodiesAndJointsThatCannotBeMadeAreRefused)
{
    PhysicsWorld world({0.0f, -10.0f}, true);
    EXPECT_EQ(world.GetBodyCount(), 1) << "the ground body";
    PhysicsBodyDef def;
    def.position = {kNaN, 0.0f};
    EXPECT_EQ(world.CreateBody(def), nullptr);
    def.position = {0.0f, kInf};
    EXPECT_EQ(world.CreateBody(def), nullptr);
    def.position = {0.0f, 0.0f};
    def.angle = kNaN;
    EXPECT_EQ(world.CreateBody(def), nullptr);
    // Three refused definitions must not have left a half-made body in the count.
    EXPECT_EQ(world.GetBodyCount(), 1);

    def.angle = 0.0f;
    PhysicsBody* body = world.CreateBody(def);
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->SetXForm({kNaN, 0.0f}, 0.0f));
    EXPECT_FALSE(body->SetXForm({0.0f, 0.0f}, kInf));
    // A refused SetXForm leaves the earlier position in place.
    EXPECT_EQ(body->GetPosition().x, 0.0f);

    PhysicsRevoluteJointDef joint;
    joint.Initialize(body, body, {0.0f, 0.0f});
    EXPECT_EQ(world.CreateJoint(joint), nullptr) << "a body pinned to itself";
    joint.Initialize(world.GetGroundBody(), body, {0.0f, 0.0f});
    joint.enableLimit = true;
    joint.lowerAngle = 1.0f;
    joint.upperAngle = -1.0f;
    EXPECT_EQ(world.CreateJoint(joint), nullptr) << "limits the wrong way round";
    // Lower and upper limit are now both -1. Equal limits are valid, as the successful CreateJoint
    // further down shows, so the anchor is what causes this refusal.
    joint.lowerAngle = -1.0f;
    joint.localAnchor1 = {kNaN, 0.0f};
    EXPECT_EQ(world.CreateJoint(joint), nullptr);

    // Destroying a body takes its joints along; the world frees the rest at the end.
    joint.localAnchor1 = {0.0f, 0.0f};
    ASSERT_NE(world.CreateJoint(joint), nullptr);
    // `body` and the joint attached to it are gone after this call, so neither may be used again.
    world.DestroyBody(body);
    EXPECT_EQ(world.GetBodyCount(), 1);
    world.DestroyBody(world.GetGroundBody());
    EXPECT_EQ(world.GetBodyCount(), 1) << "the ground body stays";
    PhysicsBody* kept = AddBox(world, {0.0f, 5.0f}, 0.5f, 1.0f);
    PhysicsRevoluteJointDef pin;
    pin.Initialize(world.GetGroundBody(), kept, {0.0f, 5.0f});
    // The body and its pin are left in place on purpose, so that the world's destructor has a
    // joint between two live bodies to clean up.
    EXPECT_NE(world.CreateJoint(pin), nullptr);
}

TEST(PhysicsWorldTest, ASmallShapeFarFromItsBodyKeepsTheProgramAliveAndFalls)
{
    // The engine aborts on such a body (its inertia about the centre rounds to 0 or below).
    PhysicsWorld world({0.0f, -10.0f}, true);
    PhysicsBody* body = world.CreateBody(PhysicsBodyDef());
    PhysicsPolygonDef far;
    // The legs are 0.1 long, so the area is 0.005 and so is the mass. Its inertia about the body's
    // origin is near 10000, where neighbouring floats lie about 0.001 apart, while the inertia
    // about its own centre is only about 0.000006. Subtracting the one from the other cannot
    // resolve that.
    far.vertexCount = 3;
    far.vertices[0] = {1000.0f, 1000.0f};
    far.vertices[1] = {1000.1f, 1000.0f};
    far.vertices[2] = {1000.0f, 1000.1f};
    far.density = 1.0f;
    ASSERT_NE(body->CreateShape(far), nullptr);
    EXPECT_EQ(body->GetMass(), 0.0f) << "no mass until asked for";
    body->SetMassFromShapes();
    EXPECT_FALSE(body->IsStatic());
    EXPECT_NEAR(body->GetMass(), 0.005f, 1e-4f);
    StepSeconds(world, 24);
    // The centre starts near y = 1000.03 and falls about 5 units in one second. The angle must
    // stay exactly 0, as this body does not turn.
    EXPECT_LT(body->GetWorldCenter().y, 1000.0f);
    EXPECT_EQ(body->GetAngle(), 0.0f);

    // Two such shapes balance about the origin; taking one away leaves the other far off.
    PhysicsBody* pair = world.CreateBody(PhysicsBodyDef());
    PhysicsPolygonDef mirrored = far;
    for (int32_t i = 0; i < 3; ++i)
        mirrored.vertices[i] = {-far.vertices[i].x, -far.vertices[i].y};
    PhysicsShape* one = pair->CreateShape(far);
    ASSERT_NE(pair->CreateShape(mirrored), nullptr);
    pair->SetMassFromShapes();
    pair->DestroyShape(one);
    // The mass has to be computed again after a shape is removed. The centre jumps from the origin
    // to the remaining triangle, which brings back the difficult case on a body that had a mass
    // before.
    pair->SetMassFromShapes();
    EXPECT_NEAR(pair->GetMass(), 0.005f, 1e-4f);
    StepSeconds(world, 2);

    // A body near its shapes still turns.
    PhysicsBody* near = AddBox(world, {0.0f, 0.0f}, 0.5f, 1.0f);
    near->SetAngularVelocity(1.0f);
    StepSeconds(world, 1);
    // One step at 1 radian per second gives about 0.04, so turning is not disabled for bodies in
    // general.
    EXPECT_GT(near->GetAngle(), 0.0f);
}
