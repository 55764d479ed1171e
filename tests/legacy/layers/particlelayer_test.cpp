// The older particle layer: its lines, its limits, the particle array, the motion forward and
// backward, its own random sequence, the sort by depth, its children, and the current particle
// reader reading what it writes.
#include "legacy/layers/particlelayer.h"

#include "framework/core/values/qv_crandom.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "tests/legacy/channels/channel_fixtures.h"
#include "tests/legacy/layers/group_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using LegacyParticles = kavo_v4::ParticleLayer;

// Straight up at 2, pulled down at 4, from a point, without any spread: one particle every
// frame, each living a second.
const char* const kSteady = "seed 7\nstart_spread 0\nvelocity_spread 0\nsource_w 0\nsource_h 0\nstart_dir 1.5707964\n"
                            "velocity 2\naccel_angle 4.712389\naccel_rate 4\nevenly_spaced true\nstart_full false\n"
                            "particle_lifetime 24\n";

// Only lines closed by a newline are returned, so the text must end in one. With "\tseed "
// dropped, the text "a\n\tseed 7\nb\n" gives a and b.
std::vector<std::string> LinesWithout(const std::string& text, const std::string& dropped)
{
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', at)) {
        const std::string line = text.substr(at, end - at);
        if (line.rfind(dropped, 0) != 0)
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// Every particle's position, in array order.
std::vector<float> Positions(const LegacyParticles& layer)
{
    std::vector<float> positions;
    // Goes by fNumParticles and not by the array's size, because the array can hold more slots
    // than are in use.
    for (int32_t n = 0; n < layer.fNumParticles; ++n) {
        const LegacyParticles::Particle& particle = layer.fParticles[static_cast<size_t>(n)];
        positions.insert(positions.end(), {particle.pos[0], particle.pos[1], particle.pos[2]});
    }
    return positions;
}

// Counts the frame changes that run the simulation.
class CountingParticles : public LegacyParticles {
public:
    // Calls made while fLoading is set are passed on but not counted. The count relies on the base
    // layer calling SetCurFrame virtually.
    void SetCurFrame(int32_t frame) override
    {
        if (!fLoading)
            ++fSimulations;
        LegacyParticles::SetCurFrame(frame);
    }

    int32_t fSimulations = 0;
};

} // namespace

TEST(LegacyParticleLayer, WritesItsSettingsInOrderAfterTheBaseLines)
{
    LegacyParticles layer;
    ASSERT_TRUE(test::LoadLayer(layer, "name \"Snow\"\nseed 42\nnum_particles 10\npreview_particles 50\n"
                                       "source_h 0.5\nend_layer\n"));
    EXPECT_EQ(layer.LayerType(), 6);
    // A layer with the same name and nothing else supplies the lines of the base layer, so the
    // expected text below spells out only what the particle layer adds.
    LegacyParticles same;
    ASSERT_TRUE(test::LoadLayer(same, "name \"Snow\"\nend_layer\n"));
    const std::string base = test::WrittenValues(same);
    // The 50 preview particles asked for come back as 10, since they are held to num_particles.
    // source_h sets only the middle number of source_shape; the 0.1 and the 0 around it are
    // defaults.
    const std::string expected = "\t{\n" + base +
                                 "\texpanded false\n\tnum_particles 10\n\tpreview_particles 10\n"
                                 "\tparticle_lifetime 24\n\tseed 42\n\torient_particles true\n\tfree_floating true\n"
                                 "\tevenly_spaced false\n\trandom_start_time false\n\tsource_shape 0.1 0.5 0\n"
                                 "\tstart_dir 1.570796\n\tstart_spread 0.174533\n\tvelocity 2\n"
                                 "\tvelocity_spread 0.5\n\taccel_angle 4.712389\n\taccel_rate 4\n\tstart_full true\n"
                                 "\tparticle_activation [ keys 1 0 1 -1 -1 true ]\n\t}\n";
    EXPECT_EQ(test::WrittenLayer(layer), expected);
}

// Without a seed line the seed is the one the layer got when it was made. Two layers may differ in
// it, so it is checked against fSeed and taken out of both texts before the rest is compared.
TEST(LegacyParticleLayer, KeepsTheSeedItWasMadeWithWhenTheBlockHasNone)
{
    LegacyParticles first;
    ASSERT_TRUE(test::LoadLayer(first, "name \"Sparks\"\nend_layer\n"));
    LegacyParticles second;
    ASSERT_TRUE(test::LoadLayer(second, "name \"Sparks\"\nend_layer\n"));
    const std::string written = test::WrittenLayer(first);
    EXPECT_NE(written.find("\tseed " + std::to_string(first.fSeed) + "\n"), std::string::npos);
    EXPECT_EQ(LinesWithout(written, "\tseed "), LinesWithout(test::WrittenLayer(second), "\tseed "));
}

TEST(LegacyParticleLayer, RefusesCountsAndLifetimesPastTheCurrentLayersLimits)
{
    struct Case {
        const char* block;
        bool reads;
    };
    // Both limits are tried at the edge: 10000 particles and a lifetime of 3000 are read, 10001
    // and 3001 are refused. A negative count is refused while a negative lifetime is read. The
    // blocks have no end_layer line; the end of the text ends them too.
    const Case cases[] = {
        {"num_particles 10001\n", false},
        {"num_particles -1\n", false},
        {"num_particles 2147483647\n", false},
        {"particle_lifetime 3001\n", false},
        {"num_particles 10000\nparticle_lifetime 3000\nstart_full false\n", true},
        {"particle_lifetime -5\n", true},
        {"velocity fast\n", false},
    };
    for (const Case& c : cases) {
        LegacyParticles layer;
        EXPECT_EQ(test::LoadLayer(layer, c.block), c.reads) << c.block;
        // Checked after a refusal as well: the count must be tested before the array grows, or
        // 2147483647 would first ask for that many particles.
        EXPECT_LE(layer.fParticles.size(), static_cast<size_t>(LegacyParticles::kMostParticles)) << c.block;
    }
}

TEST(LegacyParticleLayer, GrowsItsArrayButNeverShrinksIt)
{
    LegacyParticles layer;
    EXPECT_EQ(layer.fParticles.size(), 100u);
    ASSERT_TRUE(test::LoadLayer(layer, "num_particles 200\n"));
    EXPECT_EQ(layer.fParticles.size(), 200u);
    // Loading the same layer again lowers the count to 50 and leaves 200 slots, so code that walks
    // the particles in use must stop at fNumParticles.
    ASSERT_TRUE(test::LoadLayer(layer, "num_particles 50\n"));
    EXPECT_EQ(layer.fParticles.size(), 200u);
    EXPECT_EQ(layer.fNumParticles, 50);

    LegacyParticles ageless;
    // The later particle_lifetime line replaces the 24 in kSteady. With a lifetime of 0 the spawn
    // interval still comes out as 1.
    ASSERT_TRUE(test::LoadLayer(ageless, std::string(kSteady) + "particle_lifetime 0\n"));
    for (const LegacyParticles::Particle& particle : ageless.fParticles)
        EXPECT_EQ(particle.spawnInterval, 1);
    // The age is 0 + 1 + 1 = 2 after frame 1, and the 99 further frames up to 100 make it 101.
    ageless.SetCurFrame(100);
    // Started at frame 1 (a started particle is one past its lifetime, then a frame older) and
    // never respawned.
    EXPECT_EQ(ageless.fParticles[0].age, 101);
}

TEST(LegacyParticleLayer, MovesParticlesForwardAndBackAlikeWithoutRandomness)
{
    LegacyParticles layer;
    ASSERT_TRUE(test::LoadLayer(layer, kSteady));
    layer.SetCurFrame(1);
    EXPECT_NEAR(layer.fParticles[0].pos[0], 0.0f, 1e-6);
    // A frame is 1/24 second: the position moves by 2 / 24 = 0.083333 first, and only then does
    // the pull take 4 / 24 off the velocity.
    EXPECT_NEAR(layer.fParticles[0].pos[1], 0.083333f, 1e-6);
    layer.SetCurFrame(2);
    EXPECT_NEAR(layer.fParticles[0].pos[0], 0.0f, 1e-6);
    // The velocity is now 2 - 0.166667 = 1.833333, which adds 1.833333 / 24 = 0.076389 to
    // 0.083333.
    EXPECT_NEAR(layer.fParticles[0].pos[1], 0.159722f, 1e-6);
    layer.SetCurFrame(10);
    // The steps backward from 10 to 5 must undo the steps forward. Adding and taking off floats
    // does not cancel exactly, so the positions are compared with straight within 1e-4, wider than
    // the 1e-6 above, while the ages must be equal.
    layer.SetCurFrame(5);
    LegacyParticles straight;
    ASSERT_TRUE(test::LoadLayer(straight, kSteady));
    straight.SetCurFrame(5);
    for (int32_t n : {0, 1, 3}) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(layer.fParticles[static_cast<size_t>(n)].pos[1], straight.fParticles[static_cast<size_t>(n)].pos[1], 1e-4);
        EXPECT_EQ(layer.fParticles[static_cast<size_t>(n)].age, straight.fParticles[static_cast<size_t>(n)].age);
    }
    // Back past a particle's start and through its spawn.
    layer.SetCurFrame(-30);
    EXPECT_EQ(layer.fCurFrame, -30);
}

TEST(LegacyParticleLayer, StepsNoFurtherThanTheLastFrame)
{
    LegacyParticles layer;
    ASSERT_TRUE(test::LoadLayer(layer, std::string(kSteady) + "num_particles 1\n"));
    layer.SetCurFrame(LegacyParticles::kLastFrame);
    const std::vector<float> last = Positions(layer);
    // The request is kept as the current frame, but the particles stay where kLastFrame left them.
    // Without that bound a walk frame by frame would take about two billion steps.
    layer.SetCurFrame(2147483647);
    EXPECT_EQ(layer.fCurFrame, 2147483647);
    EXPECT_EQ(Positions(layer), last);
    // The distance from 2147483647 down to here is -4294967294, which does not fit in an int32_t,
    // so the number of steps cannot be a plain difference of two frames in that type.
    layer.SetCurFrame(-2147483647);
    EXPECT_EQ(layer.fCurFrame, -2147483647);
}

TEST(LegacyParticleLayer, DrawsFromItsOwnSequenceWhateverElseDraws)
{
    const std::string block = "seed 12345\nnum_particles 30\nrandom_start_time true\nsource_d 0\n";
    LegacyParticles alone;
    ASSERT_TRUE(test::LoadLayer(alone, block));
    for (int32_t frame = 1; frame <= 10; ++frame)
        alone.SetCurFrame(frame);

    LegacyParticles interleaved;
    LegacyParticles other;
    ASSERT_TRUE(test::LoadLayer(interleaved, block));
    ASSERT_TRUE(test::LoadLayer(other, "seed 99\nnum_particles 30\n"));
    // The thread makes a layer of its own, so only a random sequence shared between layers could
    // carry an effect over to interleaved.
    std::thread elsewhere([] {
        LegacyParticles far;
        test::LoadLayer(far, "seed 3\n");
        for (int32_t frame = 1; frame <= 200; ++frame)
            far.SetCurFrame(frame);
    });
    for (int32_t frame = 1; frame <= 10; ++frame) {
        // Reseeds the common generator and draws from it between the steps. A layer drawing from
        // QV_Rand would then end up with other positions than alone.
        QV_Srand(static_cast<uint32_t>(frame));
        QV_Rand();
        other.SetCurFrame(frame * 3);
        interleaved.SetCurFrame(frame);
    }
    elsewhere.join();
    EXPECT_EQ(Positions(interleaved), Positions(alone));
    for (int32_t n = 0; n < 30; ++n)
        EXPECT_EQ(interleaved.fParticles[static_cast<size_t>(n)].time, alone.fParticles[static_cast<size_t>(n)].time);
}

TEST(LegacyParticleLayer, SortsParticlesByDepthOnlyWhenTheSourceHasDepth)
{
    LegacyParticles deep;
    ASSERT_TRUE(test::LoadLayer(deep, "seed 5\nsource_d 2\n"));
    deep.SetCurFrame(3);
    for (int32_t n = 1; n < deep.fNumParticles; ++n)
        EXPECT_LE(deep.fParticles[static_cast<size_t>(n - 1)].pos[2], deep.fParticles[static_cast<size_t>(n)].pos[2]);
    LegacyParticles flat;
    // This depth is above zero, so the particles still differ in depth, as the search for an
    // unsorted pair needs, yet it is too small to turn the sort on.
    ASSERT_TRUE(test::LoadLayer(flat, "seed 5\nsource_d 0.0000005\n"));
    flat.SetCurFrame(3);
    bool unsorted = false;
    for (int32_t n = 1; n < flat.fNumParticles; ++n)
        unsorted = unsorted || flat.fParticles[static_cast<size_t>(n - 1)].pos[2] > flat.fParticles[static_cast<size_t>(n)].pos[2];
    EXPECT_TRUE(unsorted);
}

TEST(LegacyParticleLayer, ShowsOnlyItsOwnChildren)
{
    LegacyParticles layer;
    ASSERT_TRUE(test::LoadLayer(layer, "seed 8\n" + test::MeshChild("flake") + test::MeshChild("star") +
                                           "end_layer\n"));
    ASSERT_EQ(layer.fNumLayers, 2);
    EXPECT_FALSE(layer.fLoading);
    bool both[2] = {false, false};
    for (const LegacyParticles::Particle& particle : layer.fParticles) {
        ASSERT_TRUE(particle.child == layer.fLayers[0].get() || particle.child == layer.fLayers[1].get());
        both[particle.child == layer.fLayers[1].get()] = true;
    }
    EXPECT_TRUE(both[0] && both[1]);
    // Keeps the pointer before the removal, which takes the child out of fLayers. RemoveLayer
    // hands the child back undeleted, so the unique_ptr frees it, and the particles must have let
    // go of it by then.
    kavo_v4::KavoLayer* star = layer.fLayers[1].get();
    layer.RemoveLayer(star);
    std::unique_ptr<kavo_v4::KavoLayer> removed(star);
    for (const LegacyParticles::Particle& particle : layer.fParticles)
        EXPECT_EQ(particle.child, layer.fLayers[0].get());
    // A refused child rebuilds the particles too.
    EXPECT_FALSE(layer.AddLayer(nullptr));
    EXPECT_EQ(layer.fCurFrame, 0);
}

TEST(LegacyParticleLayer, SimulatesOnceAfterItsChildrenAreAdded)
{
    CountingParticles layer;
    ASSERT_TRUE(test::LoadLayer(layer, test::MeshChild("a") + test::MeshChild("b") + test::MeshChild("c") +
                                           "end_layer\n"));
    EXPECT_EQ(layer.fNumLayers, 3);
    // The three children are added while fLoading is set, and the particles are then simulated
    // once for the whole block instead of once per child.
    EXPECT_EQ(layer.fSimulations, 1);
    auto child = std::make_unique<kavo_v4::KavoLayer>();
    ASSERT_TRUE(layer.AddLayer(child.get()));
    // The layer owns the child only after AddLayer has succeeded. If the assertion fails the test
    // returns, and the unique_ptr still deletes the child.
    child.release();
    EXPECT_EQ(layer.fSimulations, 2);
}

TEST(LegacyParticleLayer, IsReadByTheCurrentParticleLayer)
{
    LegacyParticles legacy;
    ASSERT_TRUE(test::LoadLayer(legacy, "name \"Rain\"\nnum_particles 300\npreview_particles 40\n"
                                        "particle_lifetime 48\nseed 77\nevenly_spaced true\nsource_w 2\n"
                                        "source_d 0.5\nvelocity 3\naccel_rate 1\nstart_full false\n"
                                        "particle_activation 2 0  0 3 true  30 3 false\n" +
                                            test::MeshChild("drop") + "end_layer\n"));
    const std::string written = test::WrittenLayer(legacy);
    ParticleLayer current;
    QV_MemStream stream;
    test::FillStream(stream, written, 11);
    ASSERT_TRUE(current.Load(stream)) << stream.ErrorText().Buffer() << "\n" << written;
    EXPECT_STREQ(current.name.Buffer(), "Rain");
    EXPECT_EQ(current.fNumParticles, 300);
    EXPECT_EQ(current.fPreviewParticles, 40);
    EXPECT_EQ(current.fLifetime, 48);
    EXPECT_EQ(current.fSeed, 77);
    EXPECT_TRUE(current.fEvenlySpaced);
    EXPECT_FLOAT_EQ(current.fSourceShape.x, 2.0f);
    // The block sets no source_h, so the default 0.1 must survive the trip through the text.
    EXPECT_FLOAT_EQ(current.fSourceShape.y, 0.1f);
    EXPECT_FLOAT_EQ(current.fSourceShape.z, 0.5f);
    EXPECT_FLOAT_EQ(current.fVelocity, 3.0f);
    EXPECT_FLOAT_EQ(current.fAccelRate, 1.0f);
    EXPECT_FALSE(current.fStartFull);
    const std::string legacyKeys = test::WrittenText([&legacy](QV_IoStream& s) { legacy.fActivation.Save(s); });
    const std::string currentKeys =
        test::WrittenText([&current](QV_IoStream& s) { current.fParticleActivation.Save(s, false); });
    EXPECT_EQ(test::Words(currentKeys), test::Words(legacyKeys));
    ASSERT_EQ(current.CountLayers(), 1);
    EXPECT_STREQ(current.Layer(0)->name.Buffer(), "drop");
}
