// The particle block: its values in order, reading it back, the failure texts, the counts no
// document holds, and damaged blocks.
#include "lib_kavo/layers/particle/particlelayer.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/streams/qv_memstream.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/layer_fixtures.h"
#include "tests/lib_kavo/record_corruptions.h"

namespace {

using test::ReadError;

// Settings away from the defaults, and two children.
std::unique_ptr<ParticleLayer> Sparks()
{
    auto layer = std::make_unique<ParticleLayer>();
    layer->SetName("sparks");
    layer->fExpanded = true;
    // The first number is the particle count, written as num_particles 40, and the second the
    // preview count, written as preview_particles 12.
    layer->SetNumParticles(40, 12);
    layer->fLifetime = 30;
    layer->fSeed = 4711;
    layer->fOrientParticles = false;
    layer->fFreeFloating = false;
    layer->fEvenlySpaced = true;
    layer->fRandomStart = true;
    // The fractions here and below are sums of powers of two, so they are held exactly, have short
    // texts and can be compared without a tolerance after reading.
    layer->fSourceShape = QV_Vector3(0.5f, 0.25f, 0.125f);
    layer->fStartDir = 1.25f;
    layer->fStartSpread = 0.5f;
    layer->fVelocity = 3.0f;
    layer->fVelocitySpread = 0.75f;
    layer->fDamping = 0.5f;
    layer->fAccelAngle = 3.0f;
    layer->fAccelRate = 2.5f;
    layer->fStartFull = false;
    // The particles are switched off from frame 20 on, which gives the channel a key to write; the
    // read copy is asked at frame 25.
    layer->fParticleActivation.SetValue(20, false);
    auto* first = new GroupLayer;
    first->SetName("dot");
    // Children are written in the order they are added, so the group appears as layer_type 3
    // before the particle layer as layer_type 6.
    layer->AddLayer(first);
    auto* second = new ParticleLayer;
    second->SetName("star");
    second->SetNumParticles(5, 5);
    layer->AddLayer(second);
    // Called last, when the counts and both children are in place.
    layer->FinalizeSettings();
    return layer;
}

class ParticleBlockTest : public test::LayerBlockTest {};

TEST_F(ParticleBlockTest, TheParticleValuesFollowTheGenericOnesInTheirOrder)
{
    std::unique_ptr<ParticleLayer> layer = Sparks();
    const std::string text = ToMemory(*layer);
    const std::vector<std::string> lines = test::Lines(text);
    // Finds the first line that equals the text exactly, or gives -1. The star child has a "###
    // particle layer values" of its own, but the parent's comes earlier and is the one found.
    auto at = [&lines](const std::string& line) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == line)
                return static_cast<int>(i);
        }
        return -1;
    };
    ASSERT_EQ(lines.front(), "{");
    const char* order[] = {"### generic layer values", "### particle layer values", "expanded true",
                           "num_particles 40", "preview_particles 12", "particle_lifetime 30", "seed 4711",
                           "orient_particles false", "free_floating false", "evenly_spaced true",
                           "random_start_time true", "source_shape 0.5 0.25 0.125", "start_dir 1.25",
                           "start_spread 0.5", "velocity 3", "velocity_spread 0.75", "damping 0.5",
                           "accel_angle 3", "accel_rate 2.5", "start_full false", "particle_activation ",
                           "### sub-layers", "layer_type 3", "layer_type 6"};
    // Starting at -1 makes a missing line fail too, since -1 is not greater than -1.
    int previous = -1;
    for (const char* line : order) {
        const int found = at(line);
        EXPECT_GT(found, previous) << line;
        previous = found;
    }
    EXPECT_EQ(lines[at("### particle layer values") - 1], "") << "an empty line after the generic values";
    EXPECT_EQ(lines[at("particle_activation ") + 1], "[") << "the channel block follows its keyword";
    EXPECT_EQ(lines[at("### sub-layers") - 1], "") << "and an empty line after it";
    // The list of lines is compared without its leading tabs and cannot show the depth, so the raw
    // text is searched here.
    EXPECT_NE(text.find("\n\t### sub-layers\n\tlayer_type 3\n\t{\n\t\t### generic layer values\n"), std::string::npos)
        << "the children one level deeper";
    EXPECT_EQ(text.substr(text.size() - 2), "}\n");
}

TEST_F(ParticleBlockTest, AWrittenLayerReadsBackTheSameAndItsParticlesMoveIdentically)
{
    std::unique_ptr<ParticleLayer> layer = Sparks();
    const std::string text = ToMemory(*layer);
    ParticleLayer back;
    // This child must go when the block is read: with the two from the text, a reader that only
    // added would end up with three.
    back.AddLayer(new GroupLayer);
    ASSERT_TRUE(Load(back, text)) << Error();
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(ToMemory(back), text);
    // The reading mark has to be off again after a good read, and the failure cases below ask the
    // same of a bad one.
    EXPECT_FALSE(back.fReading);
    EXPECT_EQ(back.fSeed, 4711);
    EXPECT_EQ(back.CountLayers(), 2) << "the child it had is gone";
    EXPECT_EQ(back.fDepthLayers.size(), 2u);
    EXPECT_FALSE(back.fParticleActivation.GetValue(25));

    // With the same seed and settings both layers must work out the same particles, so the
    // positions are compared for equality and not for nearness.
    layer->SetCurFrame(15);
    back.SetCurFrame(15);
    for (int32_t i = 0; i < layer->GetNumParticles(); ++i) {
        const Particle& mine = *layer->ParticleAt(i);
        const Particle& read = *back.ParticleAt(i);
        EXPECT_EQ(mine.index, read.index);
        EXPECT_EQ(mine.active, read.active);
        EXPECT_EQ(mine.time, read.time);
        EXPECT_EQ(mine.pos.x, read.pos.x);
        EXPECT_EQ(mine.pos.y, read.pos.y);
        // Each layer has its own child objects, so the pointers always differ; the place in the
        // layer's own list is what can be compared.
        EXPECT_EQ(layer->LayerIndex(mine.child), back.LayerIndex(read.child));
    }

    // A new layer's clock seed comes back too.
    ParticleLayer fresh;
    // A fixed value in place of the clock's makes the expected seed known.
    fresh.fSeed = 987654;
    ParticleLayer again;
    ASSERT_TRUE(Load(again, ToMemory(fresh))) << Error();
    EXPECT_EQ(again.fSeed, 987654);
}

TEST_F(ParticleBlockTest, MoreParticlesThanTheArrayHoldsGrowItWhenTheBlockEnds)
{
    ParticleLayer layer;
    // The preview count is above the particle count and is cut to it: 400 becomes 300. The slots
    // run from 0 to 299, which is why the last one is looked at.
    ASSERT_TRUE(Load(layer, "{\nnum_particles 300\npreview_particles 400\n}\n")) << Error();
    EXPECT_EQ(layer.CountParticleSlots(), 300);
    EXPECT_EQ(layer.GetPreviewParticles(), 300);
    EXPECT_EQ(layer.ParticleAt(299)->index, 299);
    EXPECT_GE(layer.ParticleAt(299)->interval, 1) << "initialised";
}

TEST_F(ParticleBlockTest, AWordNoReaderKnowsIsReportedAndReadingGoesOn)
{
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"{\nbogus 5\nseed 77\n}\n", "Unknown keyword: bogus at line 2"},
        {"{\nblend_mode x\nseed 77\n}\n", ReadError("kavolayer", 2, 4077)},
    };
    for (const Case& c : cases) {
        ParticleLayer layer;
        EXPECT_TRUE(Load(layer, c.text)) << c.text;
        EXPECT_EQ(Error(), c.error);
        EXPECT_EQ(layer.fSeed, 77) << "read after the word";
    }
}

TEST_F(ParticleBlockTest, EachFailureNamesTheParticleReadersSiteAndTheLine)
{
    struct Case {
        std::string text;
        std::string error;
    };
    std::vector<Case> cases;
    const std::pair<const char*, int32_t> sites[] = {
        {"expanded", 101},         {"num_particles", 103},  {"preview_particles", 104}, {"particle_lifetime", 105},
        {"seed", 106},             {"orient_particles", 107}, {"free_floating", 108},   {"evenly_spaced", 109},
        {"random_start_time", 110}, {"source_shape 1 2", 111}, {"start_dir", 112},      {"start_spread", 113},
        {"velocity", 114},         {"velocity_spread", 115}, {"damping", 116},          {"accel_angle", 117},
        {"accel_rate", 118},       {"start_full", 119},     {"layer_type", 125},
    };
    for (const auto& [keyword, site] : sites)
        cases.push_back({"{\n" + std::string(keyword) + " x\n}\n", ReadError("particlelayer", 2, site)});
    // Counts no document holds: each particle takes memory, and frame 0 steps every particle
    // through a whole lifetime.
    for (const char* count : {"-1", "10001", "2147483647"})
        cases.push_back({"{\nnum_particles " + std::string(count) + "\n}\n", ReadError("particlelayer", 2, 103)});
    // 3001 is one past the longest lifetime that is read, and the other is the largest int32_t.
    // Such values are refused at the keyword's own place, not cut down to the limit.
    for (const char* lifetime : {"3001", "2147483647"})
        cases.push_back({"{\nparticle_lifetime " + std::string(lifetime) + "\n}\n", ReadError("particlelayer", 2, 105)});
    cases.push_back({"{\nseed 3\n", ReadError("particlelayer", 3, 89)});
    cases.push_back({"", ReadError("particlelayer", 1, 89)});
    // A word of 70000 letters is a read error that ends the block, not an unknown keyword to be
    // passed over.
    cases.push_back({"{\n" + std::string(70000, 'w') + "\n}\n", ReadError("particlelayer", 2, 89)});
    // A child's own failure comes first.
    cases.push_back({"{\nlayer_type 3\n{\nexpanded x\n}\n}\n", ReadError("grouplayer.cpp", 4, 127)});
    for (const Case& c : cases) {
        ParticleLayer layer;
        EXPECT_FALSE(Load(layer, c.text)) << c.text;
        EXPECT_EQ(Error(), c.error) << c.text;
        EXPECT_FALSE(layer.fReading);
    }

    // The limits themselves are read.
    ParticleLayer layer;
    // Both limits at once would mean 10000 x 3000, or 30 million, particle steps for a full start,
    // so start_full is switched off.
    ASSERT_TRUE(Load(layer, "{\nnum_particles 10000\nparticle_lifetime 3000\nstart_full false\n}\n")) << Error();
    EXPECT_EQ(layer.CountParticleSlots(), 10000);
    EXPECT_EQ(layer.fLifetime, 3000);

    // The activation channel's block reports its own failure.
    ParticleLayer channel;
    EXPECT_FALSE(Load(channel, "{\nparticle_activation\n[\nkeys x\n]\n}\n"));
    EXPECT_EQ(Error().rfind("Read error at line 4. In code file ..\\..\\..\\lib_kavo\\anim", 0), 0u) << Error();
}

TEST_F(ParticleBlockTest, AChildThatFailsIsDeletedAndTheChildrenBeforeItStay)
{
    ParticleLayer layer;
    layer.AddLayer(new GroupLayer);
    const std::string text = "{\nlayer_type 1\n{\nname \"first\"\n}\n"
                             "layer_type 3\n{\nname \"broken\"\nlayer_type 1\n{\n}\nvisible x\n}\n"
                             "layer_type 1\n{\nname \"never read\"\n}\n}\n";
    EXPECT_FALSE(Load(layer, text));
    EXPECT_EQ(Error(), ReadError("kavolayer", 12, 4069));
    // The one layer left is "first": the group added before the read is gone, and so is the broken
    // child.
    ASSERT_EQ(layer.CountLayers(), 1);
    EXPECT_STREQ(layer.Layer(0)->Name(), "first");
    // Particles point straight at the children they show, so after a child is deleted each pointer
    // must be null or lead to one that is still there.
    for (int32_t i = 0; i < layer.CountParticleSlots(); ++i) {
        const KavoLayer* child = layer.ParticleAt(i)->child;
        EXPECT_TRUE(child == nullptr || child == layer.Layer(0)) << "no particle shows a deleted child";
    }
}

TEST_F(ParticleBlockTest, ParticleAndGroupBlocksTogetherNestOnlyAsDeepAsTheStackAllows)
{
    // Particle layers (without particles, to be quick) and groups by turns: the depth counts
    // both kinds.
    auto nested = [](int32_t levels) {
        // The layer being read is level 1, so the loop opens levels - 1 more. For 3 levels it
        // writes the outer brace, a group, a particle layer and then three closing braces. Odd
        // steps make groups, so step 255 makes level 256 a group.
        std::string text = "{\n";
        for (int32_t i = 1; i < levels; ++i)
            text += i % 2 ? "layer_type 3\n{\n" : "layer_type 6\n{\nnum_particles 0\n";
        for (int32_t i = 0; i < levels; ++i)
            text += "}\n";
        return text;
    };
    ParticleLayer deep;
    deep.SetNumParticles(0, 0);
    ASSERT_TRUE(Load(deep, nested(256))) << Error();
    // 257 is the first depth refused. 100000 shows that the reader stops at its own limit however
    // deep the text goes, and in the same place.
    for (int32_t levels : {257, 100000}) {
        ParticleLayer tooDeep;
        EXPECT_FALSE(Load(tooDeep, nested(levels))) << levels;
        // The 256th level, a group, cannot open another.
        EXPECT_NE(Error().find("grouplayer.cpp, line 154."), std::string::npos) << Error();
    }
}

TEST_F(ParticleBlockTest, DamagedBlocksFailCleanlyAndTheLayerStaysUsable)
{
    // This layer has all its values set and a particle layer among its children, so the damage can
    // also fall on nested blocks and on the channel.
    std::unique_ptr<ParticleLayer> layer = Sparks();
    const std::string original = ToMemory(*layer);
    test::HostileReader<ParticleLayer> reader {
        [] { return std::make_unique<ParticleLayer>(); },
        [](ParticleLayer& particles, QV_IoStream& stream) { return particles.Load(stream); },
        [](ParticleLayer& particles) {
            // The frame goes forward and then back, so what a damaged block left behind is used in
            // both directions before it is written out.
            particles.SetCurFrame(12);
            particles.SetCurFrame(5);
            test::WrittenText([&particles](QV_IoStream& stream) { particles.Save(stream); });
        },
        true};
    test::ExpectEveryCorruptionReadsCleanly(reader, original, test::Corruptions(original, 42, 300, 80, 200));
}

} // namespace
