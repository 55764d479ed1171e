// The particle simulation: emission, motion, the order of the random draws, and frames that
// come out the same however, and on whichever thread, they are reached.
#include "lib_kavo/layers/particle/particlelayer.h"

#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/values/qv_crandom.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

::testing::AssertionResult SameParticles(const ParticleLayer& a, const ParticleLayer& b)
{
    // The slot counts must agree before b is indexed with a's range.
    if (a.CountParticleSlots() != b.CountParticleSlots())
        return ::testing::AssertionFailure() << "slots " << a.CountParticleSlots() << " and " << b.CountParticleSlots();
    for (int32_t i = 0; i < a.CountParticleSlots(); ++i) {
        const Particle& p = *a.ParticleAt(i);
        const Particle& q = *b.ParticleAt(i);
        // Values are compared exactly, with no tolerance, because equal draws and equal steps have
        // to give identical floats. Children are compared by their index, since each layer holds
        // child objects of its own and the pointers would differ.
        const bool same = p.index == q.index && p.active == q.active && p.age == q.age && p.time == q.time
            && p.pos.x == q.pos.x && p.pos.y == q.pos.y && p.pos.z == q.pos.z && p.vel.x == q.vel.x
            && p.vel.y == q.vel.y && p.startVel.x == q.startVel.x && p.inPreview == q.inPreview
            && a.LayerIndex(p.child) == b.LayerIndex(q.child);
        if (!same)
            return ::testing::AssertionFailure() << "slot " << i << " (index " << p.index << "/" << q.index
                                                 << ", age " << p.age << "/" << q.age << ", time " << p.time << "/"
                                                 << q.time << ") differs";
    }
    return ::testing::AssertionSuccess();
}

// A particle's number and its slot part ways once a source with depth has sorted the particles, so
// lookup by number needs a search. It returns null for an unknown number; the callers dereference
// the result at once and must pass a number in use.
const Particle* ByIndex(const ParticleLayer& layer, int32_t index)
{
    for (int32_t i = 0; i < layer.CountParticleSlots(); ++i) {
        if (layer.ParticleAt(i)->index == index)
            return layer.ParticleAt(i);
    }
    return nullptr;
}

// The draws the generator gives after a seed, in order.
struct Draws {
    explicit Draws(uint32_t seed) : random(seed) {}
    // Every call uses up one draw, so the order of calls in a test is itself part of what is
    // checked. A raw value of 32767 maps to 1.0, which makes the upper end inclusive.
    float Unit() { return static_cast<float>(random.Next()) / 32767.0f; }
    int32_t Next() { return random.Next(); }
    QV_CRandom random;
};

// A layer in a document at 24 frames per second, seeded, with children that count.
class ParticleSimulation : public ::testing::Test {
protected:
    // Children are added before the seed is set, because seeding sets the particles up again and
    // each then picks among the children present. Fields changed afterwards need another
    // SetRandomSeed or FinalizeSettings to take effect at frame 0.
    ParticleLayer* Layer(int32_t seed, int32_t children = 0)
    {
        auto* layer = new ParticleLayer;
        fDoc.AddLayer(layer);
        for (int32_t i = 0; i < children; ++i)
            layer->AddLayer(new KavoLayer);
        layer->SetRandomSeed(seed);
        return layer;
    }
    // Both ends are included. A new layer already stands at frame 0, so callers start from 1.
    static void Play(ParticleLayer* layer, int32_t from, int32_t to)
    {
        for (int32_t frame = from; frame <= to; ++frame)
            layer->SetCurFrame(frame);
    }

    // Shared by all layers a test makes; those of earlier cases stay in it.
    KavoDoc fDoc;
};

TEST_F(ParticleSimulation, AJumpForwardsGivesTheParticlesOfPlayingEveryFrame)
{
    struct Case {
        const char* name;
        bool randomStart, freeFloating, moving;
        int32_t lifetime;
    };
    const Case cases[] = {
        {"plain", false, false, false, 24},
        {"random start times", true, false, false, 24},
        {"random start, particles that never die", true, false, false, 0},
        {"free floating on a moving emitter", false, true, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleLayer* jumped = Layer(77, 3);
        ParticleLayer* played = Layer(77, 3);
        for (ParticleLayer* layer : {jumped, played}) {
            layer->fRandomStart = c.randomStart;
            layer->fFreeFloating = c.freeFloating;
            layer->fLifetime = c.lifetime;
            // Damping makes the speed depend on the number of steps taken, so a jump handled as
            // one long step would not match 20 single ones.
            layer->fDamping = 0.7f;
            if (c.moving) {
                for (int32_t frame = 0; frame <= 40; frame += 4)
                    layer->fTranslation.SetValue(frame, QV_Vector3(0.02f * frame, std::sin(0.3f * frame), 0.0f));
            }
            layer->FinalizeSettings();
        }
        // Two jumps, so the second starts from a state that was itself reached by jumping.
        jumped->SetCurFrame(10);
        jumped->SetCurFrame(30);
        Play(played, 1, 30);
        EXPECT_TRUE(SameParticles(*jumped, *played));
        int32_t active = 0;
        for (int32_t i = 0; i < played->CountParticleSlots(); ++i)
            active += played->ParticleAt(i)->active ? 1 : 0;
        // Two sets of idle particles would compare equal too, so something must be in flight.
        EXPECT_GT(active, 0);
    }
}

// Two layers with one seed must agree in everything, and a third with the next seed must differ in
// start place and speed.
TEST_F(ParticleSimulation, TheSeedAloneDecidesEveryEmission)
{
    ParticleLayer* first = Layer(1234, 2);
    ParticleLayer* same = Layer(1234, 2);
    ParticleLayer* other = Layer(1235, 2);
    for (ParticleLayer* layer : {first, same, other})
        Play(layer, 1, 40);
    EXPECT_TRUE(SameParticles(*first, *same));
    // Lifetime 24 and 40 frames: every particle has been emitted at least once since frame 0.
    // Particle number 0 seeds with 0 whatever the seed (number x seed x frame), as documents
    // made elsewhere have it.
    for (int32_t i = 0; i < first->CountParticleSlots(); ++i) {
        const Particle& mine = *first->ParticleAt(i);
        if (mine.index == 0)
            continue;
        // Matched by number, not by slot, because the number is what enters the particle's seed.
        const Particle& theirs = *ByIndex(*other, mine.index);
        EXPECT_NE(mine.startPos.x, theirs.startPos.x) << "particle " << mine.index;
        EXPECT_NE(mine.startVel.y, theirs.startVel.y) << "particle " << mine.index;
    }
}

TEST_F(ParticleSimulation, FrameZeroDrawsEachParticlesValuesInTheirOrder)
{
    struct Case {
        const char* name;
        bool randomStart;
        int32_t children;
    };
    const Case cases[] = {{"no start time, no child", false, 0}, {"start time and child", true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleLayer* layer = Layer(0, c.children);
        layer->fRandomStart = c.randomStart;
        layer->fSourceShape = QV_Vector3(0.4f, 0.2f, 0.6f);
        layer->fStartFull = false;
        // Seeding again after the fields are set gives the particles their frame-0 values from the
        // new shape and start options. The seed 0 given before is only a placeholder.
        layer->SetRandomSeed(913);
        for (int32_t k : {0, 1, 7, 99}) {
            SCOPED_TRACE("particle " + std::to_string(k));
            const Particle& particle = *ByIndex(*layer, k);
            // At frame 0 the number stands in for the frame: number x number x seed. Particle 7
            // seeds with 49 x 913 = 44737.
            Draws draws(static_cast<uint32_t>(k * k * 913));
            // The draw gives a radius of up to 0.5 in a unit circle, which the source shape then
            // stretches: with a width of 0.4, x stays within 0.2 of the centre.
            const float radius = draws.Unit() * 0.5f;
            const float angle = draws.Unit() * 6.2831855f;
            // The unit draw is spread over -1 to 1 and scaled by half the depth, here to at most
            // 0.3 either way.
            const float depth = (2.0f * draws.Unit() - 1.0f) * 0.6f * 0.5f;
            const float direction = (2.0f * draws.Unit() - 1.0f) * layer->fStartSpread + layer->fStartDir;
            const float speed = (2.0f * draws.Unit() - 1.0f) * layer->fVelocitySpread + layer->fVelocity;
            EXPECT_FLOAT_EQ(particle.startPos.x, radius * std::cos(angle) * 0.4f);
            EXPECT_FLOAT_EQ(particle.startPos.y, radius * std::sin(angle) * 0.2f);
            EXPECT_FLOAT_EQ(particle.startPos.z, depth);
            EXPECT_FLOAT_EQ(particle.startVel.x, std::cos(direction) * speed);
            EXPECT_FLOAT_EQ(particle.startVel.y, std::sin(direction) * speed);
            // With a lifetime of 24 the remainder runs from 0 to 23, so intervals run from 1 to 24
            // and are never zero.
            EXPECT_EQ(particle.interval, draws.Next() % 24 + 1);
            // The start time takes a draw only when random start is on. Without it the sequence
            // does not advance, so drawing a value and ignoring it would shift the child draw that
            // follows.
            EXPECT_EQ(particle.time, c.randomStart ? draws.Next() % 4096 : 0);
            if (c.children > 0) {
                EXPECT_EQ(particle.child, layer->Layer(draws.Next() % c.children));
            } else {
                EXPECT_EQ(particle.child, nullptr);
            }
        }
    }
}

// An emission draws in another order than frame 0: the start time comes first, then place and
// motion, then the child, and no interval is drawn.
TEST_F(ParticleSimulation, AnEmissionDrawsFromTheParticlesNumberTheSeedAndTheFrame)
{
    ParticleLayer* layer = Layer(0, 2);
    layer->fRandomStart = true;
    layer->fFreeFloating = false;
    layer->fStartFull = false;
    layer->SetRandomSeed(321);
    std::set<int32_t> checked;
    for (int32_t frame = 1; frame <= 30; ++frame) {
        layer->SetCurFrame(frame);
        for (int32_t i = 0; i < layer->CountParticleSlots(); ++i) {
            const Particle& particle = *layer->ParticleAt(i);
            // Age 1 marks a particle emitted in this very frame; older ones were drawn with
            // another frame's seed.
            if (!particle.active || particle.age != 1)
                continue;
            // Particle 7 emitted at frame 10 seeds with 7 x 321 x 10 = 22470.
            Draws draws(static_cast<uint32_t>(particle.index * 321 * frame));
            EXPECT_EQ(particle.time, draws.Next() % 4096);
            const float radius = draws.Unit() * 0.5f;
            const float angle = draws.Unit() * 6.2831855f;
            // The depth draw is used up here to keep the following draws in step, though its value
            // is not checked.
            draws.Unit();
            const float direction = (2.0f * draws.Unit() - 1.0f) * layer->fStartSpread + layer->fStartDir;
            const float speed = (2.0f * draws.Unit() - 1.0f) * layer->fVelocitySpread + layer->fVelocity;
            EXPECT_FLOAT_EQ(particle.startPos.x, radius * std::cos(angle) * 0.1f);
            EXPECT_FLOAT_EQ(particle.startVel.x, std::cos(direction) * speed);
            EXPECT_EQ(particle.child, layer->Layer(draws.Next() % 2));
            checked.insert(particle.index);
        }
    }
    // Half of the 100 particles must have been seen emitting, so the checks above cannot pass by
    // being skipped.
    EXPECT_GT(checked.size(), 50u);
}

// Particles that never die keep the start time they were given on becoming active, stepping
// forwards or back; those times must not depend on what the thread's generator held.
TEST_F(ParticleSimulation, StartTimesComeOutTheSameWhateverTheThreadsSequenceHeld)
{
    // A lifetime of 0 means a particle never dies, and emission switched off at frame 1 leaves all
    // of them idle. Callers finalize the settings themselves, because one of them adds its
    // activation key first.
    auto make = [this] {
        ParticleLayer* layer = Layer(55);
        layer->fRandomStart = true;
        layer->fLifetime = 0;
        layer->fStartFull = false;
        layer->fParticleActivation.SetValue(1, false);
        return layer;
    };
    // The first draw after seeding with number x 55 x frame. It depends on the frame of
    // activation, which is why the two halves of the test pass 4 and 19.
    auto startTime = [](const Particle& particle, int32_t frame) {
        return Draws(static_cast<uint32_t>(particle.index * 55 * frame)).Next() % 4096;
    };
    auto disturb = [](int32_t frame) {
        QV_Srand(static_cast<uint32_t>(frame * 7919));
        QV_Rand();
    };

    // Forwards: idle until the emission comes on at frame 4.
    ParticleLayer* quiet = make();
    ParticleLayer* disturbed = make();
    for (ParticleLayer* layer : {quiet, disturbed}) {
        layer->fParticleActivation.SetValue(4, true);
        layer->FinalizeSettings();
    }
    // The thread's generator is put into a different state before each of the two layers steps, so
    // a start time taken from it would make them differ.
    for (int32_t frame = 1; frame <= 25; ++frame) {
        QV_Srand(1);
        quiet->SetCurFrame(frame);
        disturb(frame);
        disturbed->SetCurFrame(frame);
        ASSERT_TRUE(SameParticles(*quiet, *disturbed)) << "frame " << frame;
    }
    for (int32_t i = 0; i < quiet->CountParticleSlots(); ++i) {
        const Particle& particle = *quiet->ParticleAt(i);
        // The frame of activation already counts as a step: age 2 at frame 4, then 21 more frames
        // to 25 give 23. The time likewise stands at start + 1 on frame 4 and reaches start + 22.
        EXPECT_EQ(particle.age, 23);
        EXPECT_EQ(particle.time, startTime(particle, 4) + 22);
    }

    // Backwards: the emission is switched on behind idle particles, which become active as the
    // frames are undone.
    quiet = make();
    disturbed = make();
    for (ParticleLayer* layer : {quiet, disturbed}) {
        layer->FinalizeSettings();
        Play(layer, 1, 20);
        // Set after playing and without finalizing, so the particles are still idle at frame 20
        // and meet the active channel only on the way back.
        layer->fParticleActivation.SetValue(10, true);
    }
    QV_Srand(3);
    quiet->SetCurFrame(15);
    disturb(15);
    disturbed->SetCurFrame(15);
    EXPECT_TRUE(SameParticles(*quiet, *disturbed));
    for (int32_t i = 0; i < quiet->CountParticleSlots(); ++i) {
        const Particle& particle = *quiet->ParticleAt(i);
        ASSERT_TRUE(particle.active);
        // Undoing also counts the frame of activation: age -1 drops to -2 within frame 19, and
        // four more frames to 15 give -6. The time goes from start - 1 to start - 5 in the same
        // way.
        EXPECT_EQ(particle.age, -6) << "active at frame 19 with age -1, then one less per frame";
        EXPECT_EQ(particle.time, startTime(particle, 19) - 5);
    }
}

TEST_F(ParticleSimulation, ASimulationOnAnotherThreadMatchesAndLeavesThisThreadsSequenceAlone)
{
    ParticleLayer* here = Layer(99, 2);
    here->fRandomStart = true;
    here->FinalizeSettings();
    Play(here, 1, 20);

    // Made here (making layers draws), simulated there.
    KavoDoc otherDoc;
    auto* there = new ParticleLayer;
    otherDoc.AddLayer(there);
    there->AddLayer(new KavoLayer);
    there->AddLayer(new KavoLayer);
    there->fRandomStart = true;

    // Records the first value after seed 42, then seeds again. If the worker touched this thread's
    // sequence, the next draw after the join would no longer be that value.
    QV_Srand(42);
    const int32_t expected = QV_Rand();
    QV_Srand(42);
    std::thread worker([there] {
        // Seeding is done on the worker as well, since it sets the particles up and so draws.
        there->SetRandomSeed(99);
        for (int32_t frame = 1; frame <= 20; ++frame)
            there->SetCurFrame(frame);
    });
    // The particles are read on this thread afterwards, so the worker has to be finished first.
    worker.join();
    EXPECT_EQ(QV_Rand(), expected);
    for (int32_t i = 0; i < here->CountParticleSlots(); ++i) {
        const Particle& mine = *here->ParticleAt(i);
        const Particle& theirs = *there->ParticleAt(i);
        EXPECT_EQ(mine.time, theirs.time);
        EXPECT_EQ(mine.pos.x, theirs.pos.x);
        EXPECT_EQ(here->LayerIndex(mine.child), there->LayerIndex(theirs.child));
    }
}

TEST_F(ParticleSimulation, WithoutRandomStartTheChildPlaysFromOneAtEmission)
{
    ParticleLayer* layer = Layer(8);
    layer->fLifetime = 10;
    layer->fStartFull = false;
    layer->FinalizeSettings();
    // Holds the latest emission frame by particle number, with -1 for a particle not yet emitted.
    std::vector<int32_t> emittedAt(static_cast<size_t>(layer->CountParticleSlots()), -1);
    int32_t seen = 0;
    for (int32_t frame = 1; frame <= 35; ++frame) {
        layer->SetCurFrame(frame);
        for (int32_t i = 0; i < layer->CountParticleSlots(); ++i) {
            const Particle& particle = *layer->ParticleAt(i);
            if (!particle.active)
                continue;
            // A reference into the vector, so the assignment below is kept for later frames.
            int32_t& emitted = emittedAt[static_cast<size_t>(particle.index)];
            if (particle.age == 1)
                emitted = frame;
            if (emitted < 0)
                continue;
            // A particle emitted at frame 5 is at time 1 there and at time 4 on frame 8. With a
            // lifetime of 10, later emissions start the count again.
            EXPECT_EQ(particle.time, frame - emitted + 1) << "particle " << particle.index << " frame " << frame;
            ++seen;
        }
    }
    EXPECT_GT(seen, 500);
}

TEST_F(ParticleSimulation, EvenlySpacedIntervalsAndTheReducedSet)
{
    struct Case {
        int32_t particles, lifetime;
        std::vector<int32_t> firstIntervals;
    };
    // Intervals step by lifetime / particles when there are fewer particles than frames: 24 / 12 =
    // 2 gives 1, 3, 5 up to 23. With more particles they run through 1 to 24 and wrap round. A
    // lifetime of zero or less gives 1 throughout, without a division or remainder by it.
    const Case cases[] = {
        {100, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 1, 2}},
        {12, 24, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23}},
        {5, 0, {1, 1, 1, 1, 1}},
        {5, -4, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.particles) + " particles, lifetime " + std::to_string(c.lifetime));
        ParticleLayer* layer = Layer(3);
        layer->fEvenlySpaced = true;
        layer->fLifetime = c.lifetime;
        layer->SetNumParticles(c.particles, 0);
        layer->FinalizeSettings();
        for (size_t i = 0; i < c.firstIntervals.size(); ++i)
            EXPECT_EQ(layer->ParticleAt(static_cast<int32_t>(i))->interval, c.firstIntervals[i]) << i;
    }

    // 100 particles, 20 in the reduced set: particle i trades its flag with particle 5i.
    ParticleLayer* layer = Layer(3);
    layer->fEvenlySpaced = true;
    layer->FinalizeSettings();
    std::vector<int32_t> reduced;
    for (int32_t i = 0; i < layer->CountParticleSlots(); ++i) {
        if (layer->ParticleAt(i)->inPreview)
            reduced.push_back(i);
    }
    // The flags start on 0 to 19. Trades 1 with 5, 2 with 10 and 3 with 15 swap two set flags and
    // change nothing; from 4 with 20 onwards each trade moves a set flag out, ending at 19 with
    // 95. That leaves 0 to 3 and sixteen multiples of 5, still 20 in all.
    const std::vector<int32_t> expected = {0, 1, 2, 3, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95};
    EXPECT_EQ(reduced, expected);
}

TEST_F(ParticleSimulation, ParticlesThatNeverDieFlyOnFromTheirFrameZeroValues)
{
    ParticleLayer* layer = Layer(17);
    layer->fLifetime = 0;
    layer->fStartFull = false;
    // Without acceleration the speed stays constant, so the final place can be computed directly.
    layer->fAccelRate = 0.0f;
    layer->FinalizeSettings();
    std::vector<QV_Vector3> start;
    for (int32_t i = 0; i < layer->CountParticleSlots(); ++i)
        start.push_back(layer->ParticleAt(i)->startPos);
    // Sixty steps at 24 frames per second are 60 / 24 = 2.5 seconds of flight.
    Play(layer, 1, 60);
    for (int32_t i = 0; i < layer->CountParticleSlots(); ++i) {
        const Particle& particle = *layer->ParticleAt(i);
        ASSERT_TRUE(particle.active);
        EXPECT_EQ(particle.age, 61) << "active from frame 1, one older every frame, never reset";
        EXPECT_EQ(particle.startPos.x, start[static_cast<size_t>(i)].x) << "never emitted again";
        // 60 moves at the frame-0 speed, a second of flight and a half.
        EXPECT_NEAR(particle.pos.x, particle.startPos.x + particle.startVel.x * 60.0f / 24.0f, 1e-3f);
        EXPECT_NEAR(particle.pos.y, particle.startPos.y + particle.startVel.y * 60.0f / 24.0f, 1e-3f);
    }
}

// A full start needs both the flag and active emission at frame 0; either one missing leaves every
// particle idle.
TEST_F(ParticleSimulation, StartFullSpreadsTheParticlesOverTheirLifetimesAtFrameZero)
{
    struct Case {
        const char* name;
        bool startFull, emitting;
        bool expectActive;
    };
    const Case cases[] = {
        {"start full", true, true, true},
        {"not full", false, true, false},
        {"emission off at frame 0", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleLayer* layer = Layer(21);
        layer->fStartFull = c.startFull;
        layer->fParticleActivation.SetValue(0, c.emitting);
        layer->FinalizeSettings();
        std::set<int32_t> ages;
        int32_t active = 0;
        for (int32_t i = 0; i < layer->CountParticleSlots(); ++i) {
            const Particle& particle = *layer->ParticleAt(i);
            if (!particle.active)
                continue;
            ++active;
            ages.insert(particle.age);
            EXPECT_GE(particle.age, 1);
            EXPECT_LE(particle.age, 24);
            // A particle started in advance has its child's time advanced along with its age, so
            // it looks as if it had been emitted before frame 0.
            EXPECT_EQ(particle.time, particle.age);
        }
        EXPECT_EQ(active > 0, c.expectActive);
        if (c.expectActive) {
            EXPECT_EQ(active, 100) << "every interval divides some frame up to the lifetime";
            // Many distinct ages show that the particles are spread out, not all begun at one
            // moment.
            EXPECT_GT(ages.size(), 10u);
        }
    }
}

// Two layers with the same seed differ only in whether they float, so subtracting their velocities
// leaves just what was inherited from the emitter.
TEST_F(ParticleSimulation, FreeFloatingParticlesInheritHalfTheEmittersMotion)
{
    ParticleLayer* floating = Layer(5);
    ParticleLayer* carried = Layer(5);
    for (ParticleLayer* layer : {floating, carried}) {
        layer->fStartFull = false;
        layer->fAccelRate = 0.0f;
        layer->fFreeFloating = layer == floating;
        layer->SetImmuneToCamera(true);
        // The emitter moves right 0.01 and is turned a quarter: in its own units it moves down.
        layer->fRotationZ.SetValue(0, 1.5707964f);
        for (int32_t frame = 0; frame <= 30; ++frame)
            layer->fTranslation.SetValue(frame, QV_Vector3(0.01f * frame, 0.0f, 0.0f));
        layer->FinalizeSettings();
    }
    int32_t compared = 0;
    for (int32_t frame = 1; frame <= 30; ++frame) {
        floating->SetCurFrame(frame);
        carried->SetCurFrame(frame);
        for (int32_t i = 0; i < floating->CountParticleSlots(); ++i) {
            const Particle& a = *floating->ParticleAt(i);
            const Particle& b = *carried->ParticleAt(i);
            if (!a.active || a.age != 1 || frame < 2)
                continue;
            // The start velocity holds the drawn motion alone; the inherited part shows up only in
            // vel.
            ASSERT_EQ(b.startVel.x, a.startVel.x) << "the same draws";
            // Half of 0.01 per frame at 24 frames per second, turned into the layer's units.
            EXPECT_NEAR(a.vel.x - b.vel.x, 0.0f, 1e-4f);
            // 0.5 x 0.01 x 24 = 0.12. Undoing the emitter's quarter turn takes the direction (1,
            // 0) to (0, -1), hence the minus sign on y and no change on x.
            EXPECT_NEAR(a.vel.y - b.vel.y, -0.12f, 1e-4f);
            ++compared;
        }
    }
    EXPECT_GT(compared, 20);
}

// One layer plays to frame 20 and steps back to 19, the other stops at 19. Comparing them shows
// what undoing one step restores.
TEST_F(ParticleSimulation, SteppingBackUndoesStepsButNotTheirDamping)
{
    for (float damping : {0.0f, 3.0f}) {
        SCOPED_TRACE("damping " + std::to_string(damping));
        ParticleLayer* back = Layer(64);
        ParticleLayer* ahead = Layer(64);
        for (ParticleLayer* layer : {back, ahead}) {
            layer->fDamping = damping;
            layer->FinalizeSettings();
        }
        Play(back, 1, 20);
        back->SetCurFrame(19);
        Play(ahead, 1, 19);
        int32_t compared = 0;
        for (int32_t i = 0; i < back->CountParticleSlots(); ++i) {
            const Particle& undone = *back->ParticleAt(i);
            const Particle& played = *ahead->ParticleAt(i);
            // A particle at age 24 has reached its lifetime, so the step to frame 20 may end or
            // restart it, and undoing that step does not bring the earlier flight back.
            if (!played.active || played.age >= 24)
                continue;
            EXPECT_EQ(undone.age, played.age);
            EXPECT_EQ(undone.time, played.time);
            if (damping == 0.0f) {
                EXPECT_NEAR(undone.pos.x, played.pos.x, 1e-5f);
                EXPECT_NEAR(undone.pos.y, played.pos.y, 1e-5f);
                EXPECT_NEAR(undone.vel.y, played.vel.y, 1e-5f);
            } else {
                // The step forwards took 3/24 of the speed away; going back gives none of it back.
                EXPECT_NEAR(undone.vel.x, played.vel.x * (1.0f - 3.0f / 24.0f), 1e-4f);
                EXPECT_NEAR(undone.vel.y, played.vel.y * (1.0f - 3.0f / 24.0f), 1e-4f);
            }
            ++compared;
        }
        EXPECT_GT(compared, 50);
    }
}

TEST_F(ParticleSimulation, GoingToFrameOneStartsOverFromFrameZero)
{
    ParticleLayer* wandered = Layer(31);
    ParticleLayer* fresh = Layer(31);
    Play(wandered, 1, 30);
    // Going back to frame 1 starts over and steps once from frame 0, so nothing of the 30 frames
    // played may remain.
    wandered->SetCurFrame(1);
    fresh->SetCurFrame(1);
    EXPECT_EQ(wandered->CurFrame(), 1);
    EXPECT_TRUE(SameParticles(*wandered, *fresh));

    // Frames behind the layer's start do nothing, except frame 0, which becomes the start.
    wandered->SetTimingOffset(-5);
    // The offset is added to the frame: 2 - 5 = -3 lies before the layer's start, so the layer
    // stays at frame 1.
    wandered->SetCurFrame(2);
    EXPECT_EQ(wandered->CurFrame(), 1) << "unchanged";
    wandered->SetCurFrame(0);
    EXPECT_EQ(wandered->CurFrame(), 0);
}

TEST_F(ParticleSimulation, ASourceWithDepthSortsTheParticlesFarthestFirst)
{
    for (float depth : {0.0f, 1.5f}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        ParticleLayer* layer = Layer(47);
        layer->fSourceShape = QV_Vector3(1.0f, 1.0f, depth);
        // Without the camera the layer's transform leaves positions as they are.
        layer->SetImmuneToCamera(true);
        layer->FinalizeSettings();
        Play(layer, 1, 12);
        const QV_Vector3 camera = fDoc.fCameraTrack.Value();
        bool reordered = false;
        // Larger than any distance here, so the first slot passes.
        float previous = 1e30f;
        for (int32_t i = 0; i < layer->CountParticleSlots(); ++i) {
            const Particle& particle = *layer->ParticleAt(i);
            reordered = reordered || particle.index != i;
            const QV_Vector3 towards = particle.pos - camera;
            // The squared distance orders the particles just as the distance would, without a
            // square root.
            const float key = towards.x * towards.x + towards.y * towards.y + towards.z * towards.z;
            if (depth > 0.0f) {
                EXPECT_LE(key, previous + 1e-5f) << "slot " << i;
            }
            previous = key;
        }
        // A flat source leaves every particle in the slot of its number. One with depth must have
        // moved at least one, or the order check would prove nothing about sorting.
        EXPECT_EQ(reordered, depth > 0.0f);
    }
}

TEST_F(ParticleSimulation, AZeroFrameRateOrAFramePastAnyAnimationLeavesTheParticlesSound)
{
    // A document without a frame rate keeps the last one: no particle is divided by zero.
    ParticleLayer* layer = Layer(6);
    // The layer keeps its rate of 24, so step lengths such as 1 / 24 stay finite and no position
    // or velocity turns into infinity or NaN.
    fDoc.SetFps(0.0f);
    Play(layer, 1, 10);
    EXPECT_FLOAT_EQ(layer->fFps, 24.0f);
    for (int32_t i = 0; i < layer->CountParticleSlots(); ++i) {
        EXPECT_TRUE(std::isfinite(layer->ParticleAt(i)->pos.x));
        EXPECT_TRUE(std::isfinite(layer->ParticleAt(i)->vel.y));
    }

    // A timing offset as large as a file can hold would otherwise play two billion frames.
    layer->SetTimingOffset(2000000000);
    // 3 + 2000000000 is refused as a whole: the layer does not play part of the way but keeps
    // frame 10 from the steps above.
    layer->SetCurFrame(3);
    EXPECT_EQ(layer->CurFrame(), 10) << "left where it was";
}

// With no slots there is nothing to simulate, yet the frame change still has to reach the layer
// itself and its children.
TEST_F(ParticleSimulation, NoParticlesMovesOnlyTheGroupPart)
{
    ParticleLayer* layer = Layer(2, 1);
    layer->SetNumParticles(0, 0);
    layer->FinalizeSettings();
    Play(layer, 1, 5);
    EXPECT_EQ(layer->CurFrame(), 5);
    EXPECT_EQ(layer->Layer(0)->CurFrame(), 5);
}

} // namespace
