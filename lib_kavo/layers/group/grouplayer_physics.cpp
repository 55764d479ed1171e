// GroupLayer: the physics switch and the world a group runs for its children.
//
// Design note: the world lives from a restart until physics is off at the current frame or
// baked keys are played. A restart happens when the previous local frame was 0, lies before the
// most recent physics keyframe, when time goes back, or when there is no world; the simulation
// then runs again from that keyframe, otherwise it goes on from the frame after the previous
// one. Every simulated frame steps the world first and then moves the children to it.
//
// Choices of our own: gravity goes into the world as it is (the default (0, -10) acts like the
// engine's usual units, so it is not scaled by 5 as positions are), bodies at rest fall asleep,
// and the listener reports nothing. Collision counters start at 1, so a group's direct children
// do not share category 1 with the static bodies; bone-layer numbers start at 1, as group
// index 0 means "no group" to the engine.
#include "lib_kavo/layers/group/grouplayer.h"

#include <algorithm>
#include <cmath>

#include "lib_kavo/document/kavodoc.h"
#include "platform/physics/physicsworld.h"

namespace {

constexpr float kLongestSubStep = 0.004166667f;
constexpr int32_t kStepIterations = 10;
constexpr float kDefaultFps = 24.0f;
// A rate of a few frames per hour from a broken file must not halve the step without end.
constexpr int32_t kMostSubSteps = 1 << 16;
constexpr int32_t kFirstCollisionCounter = 1;
constexpr int32_t kFirstBoneGroup = 1;

bool RunsOwnWorld(const KavoLayer* layer)
{
    if (layer->LayerType() != LT_GROUP)
        return false;
    // Any layer may be handed to a group, so its type number alone does not make it one.
    auto* group = dynamic_cast<const GroupLayer*>(layer);
    return group && group->fPhysicsWorld != nullptr;
}

} // namespace

int32_t GroupLayer::PhysicsSubSteps(float frameTime, float& stepTime)
{
    int32_t count = 1;
    stepTime = frameTime;
    while (stepTime > kLongestSubStep && count < kMostSubSteps) {
        stepTime *= 0.5f;
        count *= 2;
    }
    return count;
}

void GroupLayer::EnablePhysics(int32_t frame, bool on)
{
    const int32_t keyFrame = OffsetFrame(frame, TotalTimingOffset());
    fEnablePhysics.SetValue(keyFrame, on);
    const int32_t id = fEnablePhysics.GetClosestKeyID(keyFrame);
    const bool keyHere = id != fEnablePhysics.GetClosestKeyID(OffsetFrame(keyFrame, -1));
    if (keyHere && id > 0
        && fEnablePhysics.GetValue(fEnablePhysics.GetKeyWhen(id - 1)) == fEnablePhysics.GetValue(keyFrame))
        fEnablePhysics.DeleteKey(keyFrame);
    fEnablePhysics.SetCurFrame(curFrame);
    if (!fEnablePhysics.GetValue(curFrame)) {
        DestroyPhysicsWorld();
        ResetPhysics();
    }
}

void GroupLayer::ResetPhysics()
{
    KavoLayer::ResetPhysics();
    for (KavoLayer* child : fLayers) {
        if (!RunsOwnWorld(child))
            child->ResetPhysics();
    }
}

void GroupLayer::CreatePhysicsBodies(int32_t frame, Platform::PhysicsWorld* world, int32_t& groupCounter,
                                     int32_t& boneGroup)
{
    if (!IsVisibleWithAncestors())
        return;
    if (!IsPhysicsEnabled(frame))
        ++groupCounter;
    CreateChildBodies(frame, world, groupCounter, boneGroup);
}

void GroupLayer::CreateChildBodies(int32_t frame, Platform::PhysicsWorld* world, int32_t& groupCounter,
                                   int32_t& boneGroup)
{
    for (KavoLayer* child : fLayers) {
        if (child->LayerType() == LT_GROUP) {
            if (!static_cast<GroupLayer*>(child)->IsPhysicsEnabled(frame))
                child->CreatePhysicsBodies(frame, world, groupCounter, boneGroup);
            continue;
        }
        // What one child counts up stays with it and its own children.
        int32_t counter = groupCounter;
        child->CreatePhysicsBodies(frame, world, counter, boneGroup);
    }
}

void GroupLayer::DestroyPhysicsWorld()
{
    if (!fPhysicsWorld && !fPhysicsListener)
        return;
    // The children's references would point into the freed world, and a nudge at their next
    // frame would touch it.
    ResetPhysics();
    fPhysicsListener.reset();
    fPhysicsWorld.reset();
}

void GroupLayer::ForgetPhysicsWorld(KavoLayer* layer)
{
    if (!RunsOwnWorld(layer))
        layer->ResetPhysics();
}

bool GroupLayer::RestartPhysics(int32_t frame)
{
    DestroyPhysicsWorld();
    ResetPhysics();
    if (!std::isfinite(fGravity.x) || !std::isfinite(fGravity.y))
        return false;
    fPhysicsWorld = std::make_unique<Platform::PhysicsWorld>(Platform::PhysicsVec2{fGravity.x, fGravity.y}, true);
    fPhysicsListener = std::make_unique<GroupPhysicsListener>();
    int32_t groupCounter = kFirstCollisionCounter;
    int32_t boneGroup = kFirstBoneGroup;
    CreateChildBodies(frame, fPhysicsWorld.get(), groupCounter, boneGroup);
    return true;
}

bool GroupLayer::StepPhysics(int32_t frame, int32_t previousFrame)
{
    if (!fEnablePhysics.GetValue(curFrame) || fUseBakedPhysics) {
        DestroyPhysicsWorld();
        return false;
    }
    if (frame <= 0 || curFrame == previousFrame)
        return false;

    const int64_t offset = TotalTimingOffset();
    const int64_t previousLocal = static_cast<int64_t>(previousFrame) - offset;
    const int32_t keyLocal = MostRecentPhysicsKeyframe(frame);
    const bool restart = previousLocal == 0 || previousLocal < keyLocal || frame < previousLocal || !fPhysicsWorld;
    // A key before frame 0 would only add frames that show nothing; before the first key the
    // switch takes that key's value, and the run starts here.
    const int32_t restartFrame = std::min(std::max(keyLocal, 0), frame);
    int64_t first = previousLocal + 1;
    if (restart) {
        if (!RestartPhysics(restartFrame))
            return false;
        first = restartFrame;
    }

    float fps = document ? document->Fps() : kDefaultFps;
    if (!std::isfinite(fps) || fps <= 0.0f)
        fps = kDefaultFps;
    float stepTime = 0.0f;
    const int32_t subSteps = PhysicsSubSteps(1.0f / fps, stepTime);
    for (int64_t at = first; at <= frame; ++at) {
        for (int32_t s = 0; s < subSteps && fPhysicsWorld; ++s)
            fPhysicsWorld->Step(stepTime, kStepIterations);
        const int32_t local = static_cast<int32_t>(at);
        for (KavoLayer* child : fLayers) {
            if (child->IsVisibleAtFrame(document, false, false, -1))
                child->SetCurFrame(local);
        }
    }
    return true;
}
