// MeshLayer: the rigid body a vector layer becomes in its group's physics world, and the
// tessellator's collectors that turn triangles into physics shapes and 3D faces.
//
// The filled shapes are cut into triangles (odd winding), each a polygon shape of one body that
// stands at 5 x the middle of the points. Physics units are layer units times 5.
#include "lib_kavo/layers/vector/meshlayer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/mesh3d/k_face3d.h"
#include "lib_kavo/mesh3d/k_mesh3d.h"
#include "lib_kavo/layers/vector/tessellatorglue.h"
#include "platform/physics/physicsbody.h"
#include "platform/physics/physicsworld.h"
#include "platform/tessellator.h"

namespace {

constexpr float kPhysicsScale = 5.0f;
// Below this curvature at both ends a segment is straight and sampled once.
constexpr float kStraight = 0.001001f;
// Curve length covered by one sample; from a length of 0.5 upwards the limit of ten samples
// applies.
constexpr float kSampleSpacing = 0.05f;
constexpr int32_t kFewestSamples = 2;
constexpr int32_t kMostSamples = 10;
constexpr int32_t kReadyVertices = 512;
// Squared and in physics units: an edge must be longer than about 0.032, or 0.0063 layer units.
constexpr float kShortestEdgeSquared = 0.001f;
// Cosine between two edges; beyond it they are within about a quarter of a degree of one line.
constexpr float kMostAlignedEdges = 0.99999f;
// Collision categories are 16 bits wide, so groups take them round by 16; a shift by 16 to 31
// would leave a category of 0 that collides with nothing, not even the static bodies.
constexpr int32_t kCategoryBits = 16;

// The ancestors' own matrices at the frame, up to the group whose physics runs, composed after
// the matrix (and after the second one when given).
void ComposeAncestors(KavoLayer& layer, int32_t frame, QV_Matrix& matrix, QV_Matrix* second)
{
    for (KavoLayer* ancestor = layer.Parent(); ancestor; ancestor = ancestor->Parent()) {
        auto* group = dynamic_cast<GroupLayer*>(ancestor);
        // The body lives in the space of this group, so the group's own matrix and those above it
        // stay out.
        if (group && group->IsPhysicsEnabled(frame))
            break;
        QV_Matrix own;
        ancestor->GetLayerTransform(frame, own, layer.Document());
        // Multiplied into a copy, because the ancestor's own matrix is needed again for the second
        // product.
        QV_Matrix composed = own;
        composed.Multiply(matrix);
        matrix = composed;
        if (second) {
            composed = own;
            composed.Multiply(*second);
            *second = composed;
        }
    }
}

// Counts the samples from the start of a run up to, but not including, its end, which the next
// run's first sample supplies. That is why one is enough for a straight segment.
int32_t SampleCount(const MeshOutlineRun& run)
{
    K_Curve* curve = run.curve;
    AnimVal* start = curve->GetCurvature(run.segment);
    AnimVal* end = curve->GetCurvature(run.segment + 1);
    if (start && end && start->Value() < kStraight && end->Value() < kStraight)
        return 1;
    const float samples = curve->SegmentLength(run.segment) / kSampleSpacing;
    // Points read from a damaged file can make the length no number at all.
    if (!(samples >= 0.0f))
        return kFewestSamples;
    // Capped before the cast, since converting a float beyond the int32_t range is undefined. A
    // length of 0.32 gives 6 samples, 0.03 is raised to 2 and 1.2 is cut to 10.
    const int32_t n = static_cast<int32_t>(std::min(samples, 1e6f));
    return std::clamp(n, kFewestSamples, kMostSamples);
}

// The origin is already in physics units, so it is subtracted after scaling: x = 2 with an origin
// of 7.5 gives 2.5.
QV_Vector3 Corner(const QV_Vector3& v, const QV_Vector2& origin)
{
    return QV_Vector3(v.x * kPhysicsScale - origin.x, v.y * kPhysicsScale - origin.y, v.z * kPhysicsScale);
}

float SquaredLength(float x, float y)
{
    return x * x + y * y;
}

// Too thin or too small to take part in collisions.
bool IsDegenerate(const QV_Vector3& a, const QV_Vector3& b, const QV_Vector3& c)
{
    float abx = b.x - a.x, aby = b.y - a.y;
    float bcx = c.x - b.x, bcy = c.y - b.y;
    float cax = a.x - c.x, cay = a.y - c.y;
    if (SquaredLength(abx, aby) <= kShortestEdgeSquared || SquaredLength(bcx, bcy) <= kShortestEdgeSquared
        || SquaredLength(cax, cay) <= kShortestEdgeSquared)
        return true;
    // Both lengths are above zero here, thanks to the edge test before, so the divisions below
    // hold.
    float ab = std::sqrt(SquaredLength(abx, aby));
    float bc = std::sqrt(SquaredLength(bcx, bcy));
    float dot = (abx / ab) * (bcx / bc) + (aby / ab) * (bcy / bc);
    // The absolute value catches both flat cases: b lying between a and c (near 1) and the path
    // folding back at b (near -1).
    return std::fabs(dot) >= kMostAlignedEdges;
}

} // namespace

// The middle of the transformed points' bounding box, not their average: x values 0, 1 and 4 give
// 2. Points of unfilled shapes count too.
QV_Vector2 MeshLayer::PointsCenter(const QV_Matrix& matrix) const
{
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (int32_t i = 0; i < fMesh.GetNumPoints(); ++i) {
        const QV_Vector2& pos = fMesh.GetPoint(i)->fPos;
        QV_Vector3 v(pos.x, pos.y, 0.0f);
        matrix.TransformPoint(v);
        minX = std::min(minX, v.x);
        minY = std::min(minY, v.y);
        maxX = std::max(maxX, v.x);
        maxY = std::max(maxY, v.y);
    }
    // Without points the limits still hold their starting extremes, which must not reach the
    // caller.
    if (fMesh.GetNumPoints() == 0)
        return QV_Vector2();
    return QV_Vector2((minX + maxX) / 2.0f, (minY + maxY) / 2.0f);
}

void MeshLayer::CreatePhysicsBodies(int32_t frame, Platform::PhysicsWorld* world, int32_t& groupCounter,
                                    int32_t& boneGroup)
{
    // These are reset before the checks below, so a layer that gets no body does not keep pointers
    // from an earlier run.
    fCollisionGroup = groupCounter;
    lastRespawnFrame = 0;
    physicsBody = nullptr;
    physicsJoint = nullptr;
    if (!world || !visible || (parent && !parent->IsVisibleWithAncestors()) || !physicsOptions.fPhysicsEnabled)
        return;

    // The body starts from the pose one frame before the given one; frames 0 and 1 both start from
    // frame 0.
    int32_t p = std::max(frame - 1, 0);
    fPhysicsGroupIndex = parentBone >= 0 && parent && parent->IsBoneType() ? boneGroup : 0;
    // The channels are keyed in the layer's shifted time, whereas the matrices below take p
    // itself.
    int32_t keyFrame = OffsetFrame(p, TotalTimingOffset());
    fTranslation.SetValue(keyFrame, fTranslation.GetValue(keyFrame));
    fRotationZ.SetValue(keyFrame, fRotationZ.GetValue(keyFrame));

    // physicsLayerMatrix takes layer points into the physics group's space, while physicsMatrix
    // collects the ancestors alone. The first must be complete before the centre is taken and the
    // shapes are tessellated, as both go through it.
    GetLayerTransform(p, physicsLayerMatrix, document);
    physicsMatrix.Identity();
    ComposeAncestors(*this, p, physicsLayerMatrix, &physicsMatrix);
    QV_Vector2 center = PointsCenter(physicsLayerMatrix);
    physicsSpawnPos = QV_Vector2(center.x * kPhysicsScale, center.y * kPhysicsScale);

    Platform::PhysicsBodyDef def;
    def.position = {physicsSpawnPos.x, physicsSpawnPos.y};
    // The layer's rotation is already in the transformed corners, so the body itself starts
    // unturned.
    def.angle = 0.0f;
    def.allowSleep = true;
    def.isSleeping = parent && parent->IsBoneType() ? parent->physicsOptions.fSleeping : physicsOptions.fSleeping;
    // Stored as the base class pointer, so code reading it back must take it as a KavoLayer*.
    def.userData = static_cast<KavoLayer*>(this);
    physicsBody = world->CreateBody(def);
    if (!physicsBody)
        return;

    if (physicsOptions.fPivotOnOrigin) {
        // The anchor is scaled but, unlike the triangle corners, not made relative to the spawn
        // position.
        QV_Vector3 anchor(origin.x, origin.y, 0.0f);
        physicsLayerMatrix.TransformPoint(anchor);
        Platform::PhysicsRevoluteJointDef joint;
        joint.Initialize(world->GetGroundBody(), physicsBody,
                         {anchor.x * kPhysicsScale, anchor.y * kPhysicsScale});
        joint.enableMotor = physicsOptions.fEnableMotor;
        joint.motorSpeed = physicsOptions.fMotorSpeed.Value();
        joint.maxMotorTorque = physicsOptions.fMotorTorque;
        physicsJoint = world->CreateJoint(joint);
    }

    Platform::Tessellator tessellator(TessVertexDataCallback, TessCombineCallback);
    for (int32_t s = fMesh.GetNumShapes() - 1; s >= 0; --s) {
        K_Shape* shape = fMesh.GetShape(s);
        if (shape->fHasFill)
            TessellateShapeForPhysics(shape, tessellator);
    }
    // Has to follow the tessellation, because the mass comes from the shapes it created.
    if (!physicsOptions.fStaticBody)
        physicsBody->SetMassFromShapes();

    QV_Vector2 velocity = physicsOptions.fInitialVelocity;
    // A given initial velocity wins. Otherwise the body carries on with the animation's movement:
    // a centre that moved 0.1 layer units in the last frame at 24 fps gives 0.1 * 5 * 24 = 12. At
    // frame 0 there is no earlier pose, so no velocity is set.
    if (std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y) > 1e-6f) {
        physicsBody->SetLinearVelocity({velocity.x * kPhysicsScale, velocity.y * kPhysicsScale});
    } else if (p > 0 && document) {
        QV_Matrix before;
        GetLayerTransform(p - 1, before, document);
        ComposeAncestors(*this, p - 1, before, nullptr);
        // The mesh points are the same in both calls, so the difference shows the movement of the
        // matrices only.
        QV_Vector2 earlier = PointsCenter(before);
        float fps = document->Fps();
        physicsBody->SetLinearVelocity({(physicsSpawnPos.x - earlier.x * kPhysicsScale) * fps,
                                        (physicsSpawnPos.y - earlier.y * kPhysicsScale) * fps});
    }
}

// The samples of every run stay in one buffer until the polygon ends, as the tessellator keeps
// pointers into it. A shape with a sample that is not finite is left out whole.
void MeshLayer::TessellateShapeForPhysics(K_Shape* shape, Platform::Tessellator& tessellator)
{
    // Works in two passes: all samples are computed and checked first, then handed to the
    // tessellator in the same order. physicsLayerMatrix must be set beforehand.
    std::vector<MeshOutlineRun> runs;
    CollectShapeOutline(runs, shape, true);
    if (runs.empty() || !tessellator.IsReady())
        return;
    std::vector<int32_t> counts;
    size_t total = 0;
    for (const MeshOutlineRun& run : runs) {
        counts.push_back(SampleCount(run));
        total += static_cast<size_t>(counts.back());
    }
    // Sized for all samples at once, since growing the vector later would move coordinates the
    // tessellator points to.
    std::vector<double> coords(3 * std::max(total + 8, static_cast<size_t>(kReadyVertices)));
    size_t at = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        float t0 = 0.0f, t1 = 0.0f;
        runs[r].curve->GetSegmentRange(runs[r].segment, t0, t1);
        for (int32_t k = 0; k < counts[r]; ++k) {
            // The step never reaches the far end. With a range of 0.2 to 0.4 and four samples, a
            // forward run gives 0.2, 0.25, 0.3, 0.35 and a reversed one 0.4, 0.35, 0.3, 0.25.
            float step = static_cast<float>(k) * (t1 - t0) / static_cast<float>(counts[r]);
            QV_Vector2 sample = runs[r].curve->GetPercentLocation(runs[r].reversed ? t1 - step : t0 + step, true);
            QV_Vector3 v(sample.x, sample.y, 0.0f);
            physicsLayerMatrix.TransformPoint(v);
            // Leaving here is harmless to the tessellator's state, because no polygon has been
            // begun yet.
            if (!std::isfinite(v.x) || !std::isfinite(v.y))
                return;
            coords[3 * at] = v.x;
            coords[3 * at + 1] = v.y;
            coords[3 * at + 2] = 0.0;
            ++at;
        }
    }
    // The corner buffer is shared with the 3D collector, so a leftover corner would shift every
    // triangle that follows.
    fTriCornerCount = 0;
    tessellator.BeginPolygon(this);
    at = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        // The first run of a collected outline starts a contour, so one is open before the first
        // vertex is added.
        if (runs[r].startsContour) {
            if (r > 0)
                tessellator.EndContour();
            tessellator.BeginContour();
        }
        for (int32_t k = 0; k < counts[r]; ++k, ++at)
            tessellator.AddVertex(&coords[3 * at], &coords[3 * at]);
    }
    tessellator.EndContour();
    tessellator.EndPolygon();
    fTriCornerCount = 0;
}

// Gathers corners one call at a time; each third call completes a triangle and adds it to the
// layer's body.
void MeshLayer::TessVertexToPhysicsShape(MeshLayer* layer, float x, float y, float z)
{
    if (!layer || !layer->physicsBody)
        return;
    layer->fTriCorners[layer->fTriCornerCount++] = QV_Vector3(x, y, z);
    if (layer->fTriCornerCount < 3)
        return;
    // Cleared before the degenerate test, so a dropped triangle does not leave its corners to the
    // next one.
    layer->fTriCornerCount = 0;
    QV_Vector3 a = Corner(layer->fTriCorners[0], layer->physicsSpawnPos);
    QV_Vector3 b = Corner(layer->fTriCorners[1], layer->physicsSpawnPos);
    QV_Vector3 c = Corner(layer->fTriCorners[2], layer->physicsSpawnPos);
    if (IsDegenerate(a, b, c))
        return;
    // Positive means counterclockwise with y up: (0,0), (1,0), (0,1) gives 1 and stays. Swapping
    // the outer corners turns a clockwise triangle round.
    if (!((a.y - b.y) * (c.x - b.x) - (c.y - b.y) * (a.x - b.x) > 0.0f))
        std::swap(a, c);
    const KavoPhysicsOptions& options = layer->physicsOptions;
    Platform::PhysicsPolygonDef def;
    def.vertexCount = 3;
    def.vertices[0] = {a.x, a.y};
    def.vertices[1] = {b.x, b.y};
    def.vertices[2] = {c.x, c.y};
    if (!options.fStaticBody) {
        def.density = options.fDensity;
        def.friction = options.fFriction;
        def.restitution = options.fRestitution;
    }
    def.isSensor = options.fForceObject;
    if (options.fStaticBody) {
        def.filter.categoryBits = 1;
        def.filter.maskBits = 0xFFFF;
    } else {
        // In C++ the remainder keeps the sign, hence the second step: -3 becomes 13, and 19
        // becomes 3.
        int32_t group = ((layer->fCollisionGroup % kCategoryBits) + kCategoryBits) % kCategoryBits;
        def.filter.categoryBits = static_cast<uint16_t>(1u << group);
        // A moving body's mask holds its own group and the static bodies' bit: group 3 has
        // category 0x0008 and mask 0x0009.
        def.filter.maskBits = static_cast<uint16_t>(def.filter.categoryBits | 1u);
    }
    // Bone group 2 is stored as -2, while 0, meaning no bone group, stays 0.
    def.filter.groupIndex = static_cast<int16_t>(-layer->fPhysicsGroupIndex);
    layer->physicsBody->CreateShape(def);
}

// Collects corners like the physics version, but adds the triangle to the mesh being built, so
// fBuildMesh must be set first.
void MeshLayer::TessVertexTo3DFace(MeshLayer* layer, float x, float y, float z)
{
    if (!layer || !layer->fBuildMesh)
        return;
    layer->fTriCorners[layer->fTriCornerCount++] = QV_Vector3(x, y, z);
    if (layer->fTriCornerCount < 3)
        return;
    layer->fTriCornerCount = 0;
    K_Mesh3D* mesh = layer->fBuildMesh;
    int32_t front[3];
    for (int32_t k = 0; k < 3; ++k)
        front[k] = mesh->AddUniquePoint(layer->fTriCorners[k]);
    // Outside extrude mode the triangle becomes a single face, in the corner order it arrived in.
    if (layer->f3DMode != VECTOR3D_EXTRUDE) {
        mesh->AddFace(front[0], front[1], front[2]);
        return;
    }
    // The front cap at +z, then the back cap through the mirrored corners.
    auto appendFace = [mesh, layer](const int32_t* corners, int32_t normal) {
        // The face is handed over to the mesh by pointer and not deleted here.
        K_Face3D* face = new K_Face3D;
        face->numP = 3;
        for (int32_t k = 0; k < 3; ++k) {
            face->SetPointIndex(k, corners[k]);
            face->SetNormalIndex(k, normal);
        }
        face->matID = layer->fBuildMaterial;
        mesh->AppendFace(face);
    };
    appendFace(front, 0);
    int32_t back[3];
    for (int32_t k = 0; k < 3; ++k) {
        // The counter was reset, but the three corners are still in the buffer; z = 0.25 becomes
        // -0.25.
        QV_Vector3 mirrored = layer->fTriCorners[k];
        mirrored.z = -mirrored.z;
        back[k] = mesh->AddUniquePoint(mirrored);
    }
    appendFace(back, 1);
}
