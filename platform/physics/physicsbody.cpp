// PhysicsBody over the engine's body. The engine checks what it cannot take with assertions
// that end the whole program, so shapes are checked here first, by the engine's own rules.
#include "platform/physics/physicsbody.h"

#include <cmath>

#include <box2d/box2d.h>

namespace Platform {

namespace {

bool IsFinite(PhysicsVec2 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

b2Vec2 ToEngine(PhysicsVec2 v)
{
    return b2Vec2(v.x, v.y);
}

PhysicsVec2 FromEngine(const b2Vec2& v)
{
    return {v.x, v.y};
}

bool IsShapeDefFinite(const PhysicsShapeDef& def)
{
    return std::isfinite(def.density) && std::isfinite(def.friction) && std::isfinite(def.restitution) &&
           def.density >= 0.0f;
}

// The engine's polygon set-up, step by step: merge points closer than half the linear slop,
// wrap the rest in a convex hull, and demand a hull of 3 corners with an area above epsilon.
// Fills the hull's corners in the engine's order.
bool ConvexHull(const PhysicsPolygonDef& def, b2Vec2* hull, int32_t& hullCount)
{
    int32_t count = def.vertexCount;
    if (count < 3 || count > b2_maxPolygonVertices)
        return false;
    b2Vec2 points[b2_maxPolygonVertices];
    int32_t n = 0;
    const float weld = 0.5f * b2_linearSlop;
    for (int32_t i = 0; i < count; ++i) {
        if (!IsFinite(def.vertices[i]))
            return false;
        b2Vec2 v = ToEngine(def.vertices[i]);
        bool unique = true;
        for (int32_t j = 0; j < n && unique; ++j)
            unique = b2DistanceSquared(v, points[j]) >= weld * weld;
        if (unique)
            points[n++] = v;
    }
    if (n < 3)
        return false;

    int32_t first = 0;
    float x0 = points[0].x;
    for (int32_t i = 1; i < n; ++i) {
        float x = points[i].x;
        if (x > x0 || (x == x0 && points[i].y < points[first].y)) {
            first = i;
            x0 = x;
        }
    }
    int32_t corners[b2_maxPolygonVertices];
    int32_t m = 0;
    int32_t current = first;
    for (;;) {
        if (m >= b2_maxPolygonVertices)
            return false;
        corners[m] = current;
        int32_t next = 0;
        for (int32_t j = 1; j < n; ++j) {
            if (next == current) {
                next = j;
                continue;
            }
            b2Vec2 r = points[next] - points[corners[m]];
            b2Vec2 v = points[j] - points[corners[m]];
            float c = b2Cross(r, v);
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared()))
                next = j;
        }
        ++m;
        current = next;
        if (next == first)
            break;
    }
    if (m < 3)
        return false;
    for (int32_t i = 0; i < m; ++i)
        hull[i] = points[corners[i]];
    hullCount = m;
    return true;
}

// The area as the engine works it out for the centroid and the mass: a fan about the first corner.
float HullArea(const b2Vec2* hull, int32_t count)
{
    float area = 0.0f;
    b2Vec2 s = hull[0];
    for (int32_t i = 0; i < count; ++i) {
        b2Vec2 p1 = hull[0] - s;
        b2Vec2 p2 = hull[i] - s;
        b2Vec2 p3 = i + 1 < count ? hull[i + 1] - s : hull[0] - s;
        area += 0.5f * b2Cross(p2 - p1, p3 - p1);
    }
    return area;
}

b2FixtureDef FixtureDef(const PhysicsShapeDef& def, const b2Shape* shape)
{
    // Made without density and given it afterwards, so the body's mass changes only when
    // SetMassFromShapes asks for it.
    b2FixtureDef fixture;
    fixture.shape = shape;
    fixture.density = 0.0f;
    fixture.friction = def.friction;
    fixture.restitution = def.restitution;
    fixture.isSensor = def.isSensor;
    fixture.filter.categoryBits = def.filter.categoryBits;
    fixture.filter.maskBits = def.filter.maskBits;
    fixture.filter.groupIndex = def.filter.groupIndex;
    return fixture;
}

// The engine works a dynamic body's inertia about its centre out as the inertia about the body's
// origin less mass times the squared distance, in single precision, and aborts when that is not
// above 0. For a small shape far from the origin the difference drowns in rounding. Worked out
// here the same way, leaving out one fixture that is about to go; such a body is kept from
// turning instead, as it has next to no inertia of its own.
void GuardRotation(b2Body* body, const b2Fixture* leaving)
{
    if (body->IsFixedRotation())
        return;
    float mass = 0.0f;
    b2Vec2 center(0.0f, 0.0f);
    float inertia = 0.0f;
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        if (f == leaving || f->GetDensity() == 0.0f)
            continue;
        b2MassData data;
        f->GetMassData(&data);
        mass += data.mass;
        center += data.mass * data.center;
        inertia += data.I;
    }
    if (mass > 0.0f)
        center *= 1.0f / mass;
    if (inertia > 0.0f && !(inertia - mass * b2Dot(center, center) > 1e-6f * inertia))
        body->SetFixedRotation(true);
}

} // namespace

PhysicsShape* PhysicsBody::CreateShape(const PhysicsPolygonDef& def)
{
    b2Vec2 hull[b2_maxPolygonVertices];
    int32_t hullCount = 0;
    if (!IsShapeDefFinite(def) || !ConvexHull(def, hull, hullCount) || !(HullArea(hull, hullCount) > b2_epsilon))
        return nullptr;
    b2PolygonShape polygon;
    polygon.Set(hull, hullCount);
    b2FixtureDef fixture = FixtureDef(def, &polygon);
    b2Fixture* made = fBody->CreateFixture(&fixture);
    made->SetDensity(def.density);
    return reinterpret_cast<PhysicsShape*>(made);
}

PhysicsShape* PhysicsBody::CreateShape(const PhysicsCircleDef& def)
{
    if (!IsShapeDefFinite(def) || !std::isfinite(def.radius) || def.radius < 0.0f || !IsFinite(def.localPosition))
        return nullptr;
    // The engine's mass computation cannot take a dense shape of next to no area.
    if (def.density > 0.0f && !(b2_pi * def.radius * def.radius > b2_epsilon))
        return nullptr;
    b2CircleShape circle;
    circle.m_radius = def.radius;
    circle.m_p = ToEngine(def.localPosition);
    b2FixtureDef fixture = FixtureDef(def, &circle);
    b2Fixture* made = fBody->CreateFixture(&fixture);
    made->SetDensity(def.density);
    return reinterpret_cast<PhysicsShape*>(made);
}

void PhysicsBody::DestroyShape(PhysicsShape* shape)
{
    if (!shape)
        return;
    b2Fixture* target = reinterpret_cast<b2Fixture*>(shape);
    for (b2Fixture* f = fBody->GetFixtureList(); f; f = f->GetNext()) {
        if (f == target) {
            if (fBody->GetType() == b2_dynamicBody)
                GuardRotation(fBody, f);
            fBody->DestroyFixture(f);
            return;
        }
    }
}

void PhysicsBody::SetMassFromShapes()
{
    bool dense = false;
    for (const b2Fixture* f = fBody->GetFixtureList(); f && !dense; f = f->GetNext())
        dense = f->GetDensity() > 0.0f;
    if (!dense) {
        fBody->SetType(b2_staticBody);
        return;
    }
    // Checked as the dynamic body it is about to become; both calls below work its mass out.
    GuardRotation(fBody, nullptr);
    fBody->SetType(b2_dynamicBody);
    fBody->ResetMassData();
}

int32_t PhysicsBody::CountShapes() const
{
    int32_t count = 0;
    for (const b2Fixture* f = fBody->GetFixtureList(); f; f = f->GetNext())
        ++count;
    return count;
}

// The engine lists the newest fixture first.
bool PhysicsBody::GetPolygon(int32_t index, PhysicsPolygonDef& def) const
{
    int32_t fromNewest = CountShapes() - 1 - index;
    if (index < 0 || fromNewest < 0)
        return false;
    const b2Fixture* f = fBody->GetFixtureList();
    for (; fromNewest > 0; --fromNewest)
        f = f->GetNext();
    if (f->GetType() != b2Shape::e_polygon)
        return false;
    const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(f->GetShape());
    def.vertexCount = polygon->m_count;
    for (int32_t i = 0; i < polygon->m_count; ++i)
        def.vertices[i] = FromEngine(polygon->m_vertices[i]);
    def.density = f->GetDensity();
    def.friction = f->GetFriction();
    def.restitution = f->GetRestitution();
    def.isSensor = f->IsSensor();
    const b2Filter& filter = f->GetFilterData();
    def.filter.categoryBits = filter.categoryBits;
    def.filter.maskBits = filter.maskBits;
    def.filter.groupIndex = filter.groupIndex;
    return true;
}

PhysicsVec2 PhysicsBody::GetPosition() const
{
    return FromEngine(fBody->GetPosition());
}

float PhysicsBody::GetAngle() const
{
    return fBody->GetAngle();
}

PhysicsVec2 PhysicsBody::GetWorldCenter() const
{
    return FromEngine(fBody->GetWorldCenter());
}

float PhysicsBody::GetMass() const
{
    return fBody->GetMass();
}

bool PhysicsBody::SetXForm(PhysicsVec2 position, float angle)
{
    if (!IsFinite(position) || !std::isfinite(angle))
        return false;
    fBody->SetTransform(ToEngine(position), angle);
    return true;
}

void PhysicsBody::SetLinearVelocity(PhysicsVec2 velocity)
{
    if (IsFinite(velocity))
        fBody->SetLinearVelocity(ToEngine(velocity));
}

PhysicsVec2 PhysicsBody::GetLinearVelocity() const
{
    return FromEngine(fBody->GetLinearVelocity());
}

void PhysicsBody::SetAngularVelocity(float omega)
{
    if (std::isfinite(omega))
        fBody->SetAngularVelocity(omega);
}

float PhysicsBody::GetAngularVelocity() const
{
    return fBody->GetAngularVelocity();
}

void PhysicsBody::ApplyImpulse(PhysicsVec2 impulse, PhysicsVec2 point)
{
    if (IsFinite(impulse) && IsFinite(point))
        fBody->ApplyLinearImpulse(ToEngine(impulse), ToEngine(point), true);
}

void PhysicsBody::ApplyForce(PhysicsVec2 force, PhysicsVec2 point)
{
    if (IsFinite(force) && IsFinite(point))
        fBody->ApplyForce(ToEngine(force), ToEngine(point), true);
}

bool PhysicsBody::IsStatic() const
{
    return fBody->GetType() == b2_staticBody;
}

bool PhysicsBody::IsSleeping() const
{
    return !fBody->IsAwake();
}

void PhysicsBody::WakeUp()
{
    fBody->SetAwake(true);
}

void PhysicsBody::PutToSleep()
{
    fBody->SetAwake(false);
}

} // namespace Platform
