// Older group, bone, switch, image and particle layers of each format version, and switch data files, read
// back cut, with hostile words in every place and with random edits, from memory and from a file:
// each read ends with true or false and stores no failure text; what reads is posed at a few
// frames and written, and the current layer of its kind reads what was written.
#include "legacy/layers/bonelayer.h"
#include "legacy/layers/imagelayer.h"
#include "legacy/layers/particlelayer.h"
#include "legacy/layers/switchlayer.h"

#include "framework/core/streams/qv_filestream.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "tests/legacy/layers/group_fixtures.h"
#include "tests/legacy/layers/hostile_layer_fixtures.h"
#include "tests/legacy/mesh/mesh_fixtures.h"
#include "tests/legacy/skeleton/skeleton_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// A chain of two bones with a lock on the second, and a free bone driven by the first.
std::string Skeleton(int32_t version)
{
    test::LegacyBoneText root;
    root.name = "upper";
    root.angle = "2 0  0 1 0  10 0 1";
    test::LegacyBoneText locked;
    locked.name = "lower";
    locked.parent = 0;
    locked.position = "1 0  0 1 1 0";
    locked.lock = "2 0  0 1 false  4 3 true";
    locked.target = "1 0  0 1 0 1";
    test::LegacyBoneText driven;
    driven.name = "driven";
    driven.angleControl = "0 0.5";
    driven.limits = "true -0.5 0.5";
    driven.scale = "2 0  0 1 1  6 1 2";
    return "cSkeleton\nselection false\n# three bones\nnum_bones 3\n" + root.Text(version) + locked.Text(version) +
           driven.Text(version) + "end_cSkeleton\n";
}

// Two points bound to a bone and to the whole skeleton, on one open curve.
std::string BoundMesh()
{
    return "cMesh\nnum_points 2\n1 0  0 1 0.5 0  -1  1  1 0 0\n1 0  0 1 1 0.5  -1  -2  1 0 1\n"
           "num_curves 1\n2 false  0 1 0 0 1 0.5  1 1 0 0 1 0.5\nend_cMesh\n";
}

std::string BoneFixture(int32_t version)
{
    return "name \"Arm\"\nexpanded true\nmask true\n" + Skeleton(version) + "layer 1\nname \"Skin\"\nparent_bone 1\n" +
           BoundMesh() + "end_layer\nlayer 0\nname \"Plainly\"\nend_layer\nend_layer\n";
}

// Two vector children morphed into each other, with keys that start twice at frame 0.
std::string SwitchFixture(int32_t)
{
    return "name \"Mouth\"\nexpanded true\nswitch_interpolation true\n"
           "switch_keys 3 0  0 3 \"\"  0 3 \"A\"  10 3 \"B\"\nswitch \"missing.dat\"\n"
           "layer 1\nname \"A\"\n" + test::SquareMesh() + "end_layer\nlayer 1\nname \"B\"\n" + test::SquareMesh() +
           "end_layer\nend_layer\n";
}

// Every setting once, two shapes, an activation that ends.
std::string ParticleFixture(int32_t)
{
    return "name \"Snow\"\nexpanded false\nnum_particles 20\npreview_particles 30\nparticle_lifetime 10\nseed 4\n"
           "orient_particles false\nfree_floating true\nevenly_spaced true\nrandom_start_time true\nstart_full true\n"
           "source_w 1\nsource_h 0.5\nsource_d 0.2\nstart_dir 1\nstart_spread 0.5\nvelocity 3\nvelocity_spread 1\n"
           "accel_angle 4\naccel_rate 2\nparticle_activation 2 0  0 3 true  8 3 false\n" + test::MeshChild("flake") +
           "layer 1\nname \"star\"\n" + test::SquareMesh() + "end_layer\nend_layer\n";
}

std::string ImageFixture(int32_t)
{
    return "name \"Backdrop\"\nimage \"C:\\art\\sky.png\"\n# the shape\nshape 0.5 -1\nrotation 1 0  0 1 0.2\nend_layer\n";
}

std::string GroupFixture(int32_t version)
{
    return "name \"Scene\"\nmask true\nreversed_mask true\ninvisible_mask false\ndepth_sort true\n"
           "distance_sort false\n# the children\nlayer 1\nname \"Floor\"\ndepth 1 0  0 1 0.5\n" +
           test::SquareMesh() + "end_layer\nlayer 4\n" + BoneFixture(version) + "layer 3\nname \"Empty\"\nend_layer\n" +
           "layer 5\n" + SwitchFixture(version) + "layer 6\n" + ParticleFixture(version) + "layer 2\nname \"Sky\"\nimage \"sky.png\"\nshape 1 2\nend_layer\n" +
           "end_layer\n";
}

// What the converter does with a layer it has read: its length and its block; the model poses
// it on top, at a later frame (locks and bound points at work) and back at 0. The current reader
// must read the block, plain layers in it included.
template <typename Current>
::testing::AssertionResult Converts(kavo_v4::GroupLayer& layer)
{
    EXPECT_GE(layer.AnimDuration(), 0);
    for (int32_t frame : {12, 0})
        layer.SetCurFrame(frame);
    if (layer.fNumLayers > 0)
        layer.fLayers[0]->DeleteParentBone(0);
    const std::string written = test::WrittenLayer(layer);
    Current current;
    QV_MemStream stream;
    test::FillStream(stream, written, 11);
    if (!current.Load(stream))
        return ::testing::AssertionFailure() << "the current reader refuses\n" << written << stream.ErrorText().Buffer();
    return ::testing::AssertionSuccess();
}

struct Kind {
    const char* name;
    std::string (*fixture)(int32_t version);
    ::testing::AssertionResult (*reads)(QV_IoStream& stream);
};

::testing::AssertionResult GroupReads(QV_IoStream& stream)
{
    return test::LayerReadsCleanly<kavo_v4::GroupLayer>(stream, Converts<GroupLayer>);
}

::testing::AssertionResult BoneLayerReads(QV_IoStream& stream)
{
    return test::LayerReadsCleanly<kavo_v4::BoneLayer>(
        stream, [](kavo_v4::BoneLayer& layer) { return Converts<BoneLayer>(layer); });
}

::testing::AssertionResult SwitchReads(QV_IoStream& stream)
{
    return test::LayerReadsCleanly<kavo_v4::SwitchLayer>(
        stream, [](kavo_v4::SwitchLayer& layer) { return Converts<SwitchLayer>(layer); });
}

::testing::AssertionResult ParticleReads(QV_IoStream& stream)
{
    return test::LayerReadsCleanly<kavo_v4::ParticleLayer>(
        stream, [](kavo_v4::ParticleLayer& layer) { return Converts<ParticleLayer>(layer); });
}

::testing::AssertionResult ImageReads(QV_IoStream& stream)
{
    return test::LayerReadsCleanly<kavo_v4::ImageLayer>(stream, [](kavo_v4::ImageLayer& layer) {
        EXPECT_GE(layer.AnimDuration(), 0);
        const std::string written = test::WrittenLayer(layer);
        ImageLayer current;
        QV_MemStream again;
        test::FillStream(again, written, 11);
        if (!current.Load(again))
            return ::testing::AssertionFailure() << "the current reader refuses\n" << written;
        return ::testing::AssertionSuccess();
    });
}

const Kind kKinds[] = {
    {"group", GroupFixture, GroupReads},
    {"bone layer", BoneFixture, BoneLayerReads},
    {"switch layer", SwitchFixture, SwitchReads},
    {"image layer", ImageFixture, ImageReads},
    {"particle layer", ParticleFixture, ParticleReads},
};

// A format version and a kind.
class HostileLegacyGroupLayers : public ::testing::TestWithParam<std::tuple<int32_t, int32_t>> {
protected:
    int32_t Version() const { return std::get<0>(GetParam()); }
    const Kind& KindRead() const { return kKinds[std::get<1>(GetParam())]; }
};

} // namespace

TEST_P(HostileLegacyGroupLayers, EndCleanlyFromMemory)
{
    const int32_t version = Version();
    const Kind& kind = KindRead();
    const std::string fixture = kind.fixture(version);
    {
        QV_MemStream stream;
        test::FillStream(stream, fixture, version);
        ASSERT_TRUE(kind.reads(stream));
    }
    test::ExpectCorruptionsReadFromMemory(
        test::LayerCorruptions(fixture, version, 1560 + static_cast<uint32_t>(version)), kind.reads);
}

TEST_P(HostileLegacyGroupLayers, EndCleanlyFromAFile)
{
    const int32_t version = Version();
    const Kind& kind = KindRead();
    test::TempFolder folder;
    test::ExpectEveryCorruptionReadsCleanlyFromAFile(
        folder.Join("group.kavo"),
        test::LayerCorruptions(kind.fixture(version), version, 1570 + static_cast<uint32_t>(version), 1500, 120, 150),
        false, [&kind](QV_IoStream& stream) {
            EXPECT_TRUE(kind.reads(stream));
            return true;
        });
}

TEST(HostileLegacyGroupLayerFixtures, ReadWholeAtEachVersion)
{
    for (int32_t version : {8, 9, 10}) {
        SCOPED_TRACE(version);
        kavo_v4::GroupLayer group;
        ASSERT_TRUE(test::LoadLayer(group, GroupFixture(version), version));
        ASSERT_EQ(group.fNumLayers, 6);
        const auto& bones = static_cast<const kavo_v4::BoneLayer&>(*group.fLayers[1]);
        EXPECT_EQ(bones.fSkeleton.CountBones(), 3);
        EXPECT_EQ(bones.fNumLayers, 2);
        EXPECT_EQ(bones.fSkeleton.GetBone(2)->fAnimScale.CountKeys(), version >= 9 ? 2 : 1);
        const auto& mouth = static_cast<const kavo_v4::SwitchLayer&>(*group.fLayers[3]);
        EXPECT_EQ(mouth.fSwitchKeys.CountKeys(), 2);
        EXPECT_EQ(mouth.fNumLayers, 2);
        EXPECT_EQ(group.fLayers[4]->LayerType(), 6);
        EXPECT_EQ(group.fLayers[5]->LayerType(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(OfEachVersionAndKind, HostileLegacyGroupLayers,
                         ::testing::Combine(::testing::Values(8, 9, 10), ::testing::Values(0, 1, 2, 3, 4)));

// Every corruption of a data file either keeps the document's keys or, with its header intact,
// replaces those past frame 0 by its own.
TEST(HostileSwitchDataFiles, LoadOrLeaveTheKeysCleanly)
{
    const std::string data = "KavoSwitch1\n1 Mouth_A\n   12   Mouth_B  \n5 rest\n12 Mouth_C\n-4 early\n"
                             "9    \nMouth_E 3\n2147483647 last\n";
    test::TempFolder folder;
    const std::string document = folder.Join("scene.kavo");
    test::WriteFile(document, "switch_keys 2 0  0 3 \"start\"  7 3 \"kept\"\nswitch \"lips.dat\"\nend_layer\n");
    for (const test::Corruption& corruption : test::Corruptions(data, 1580)) {
        test::WriteFile(folder.Join("lips.dat"), corruption.text);
        QV_FileStream stream;
        ASSERT_EQ(stream.Open(document.c_str(), true), 0);
        stream.SetVersion(10);
        kavo_v4::SwitchLayer layer;
        ASSERT_TRUE(layer.Load(stream)) << corruption.what;
        const kavo_v4::AnimString& keys = layer.fSwitchKeys;
        const bool replaced = corruption.text.rfind("KavoSwitch1\n", 0) == 0 || corruption.text == "KavoSwitch1";
        if (!replaced) {
            ASSERT_EQ(keys.CountKeys(), 2) << corruption.what << ":\n" << test::Printable(corruption.text);
            EXPECT_STREQ(keys.KeyValue(1).Buffer(), "kept") << corruption.what;
        }
        ASSERT_GE(keys.CountKeys(), 1) << corruption.what;
        layer.SetCurFrame(8);
        test::WrittenLayer(layer);
    }
}
