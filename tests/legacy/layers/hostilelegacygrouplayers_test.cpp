// Older group and bone layers of each format version, read back cut, with hostile words in every
// place and with random edits, from memory and from a file: each read ends with true or false and
// stores no failure text; what reads is posed at a few frames and written, and the current group
// or bone layer reads what was written.
#include "legacy/layers/bonelayer.h"

#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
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

std::string GroupFixture(int32_t version)
{
    return "name \"Scene\"\nmask true\nreversed_mask true\ninvisible_mask false\ndepth_sort true\n"
           "distance_sort false\n# the children\nlayer 1\nname \"Floor\"\ndepth 1 0  0 1 0.5\n" +
           test::SquareMesh() + "end_layer\nlayer 4\n" + BoneFixture(version) + "layer 3\nname \"Empty\"\nend_layer\n" +
           "end_layer\n";
}

bool HoldsPlainLayer(const kavo_v4::KavoLayer& layer)
{
    if (layer.LayerType() == 0)
        return true;
    const auto* group = dynamic_cast<const kavo_v4::GroupLayer*>(&layer);
    for (int32_t i = 0; group && i < group->fNumLayers; ++i) {
        if (HoldsPlainLayer(*group->fLayers[i]))
            return true;
    }
    return false;
}

// What the converter does with a layer it has read: its length and its block; the model poses
// it on top, at the last frame (locks and bound points at work) and back at 0. The current reader must read the block, unless a plain layer, which
// writes no block, stands in it.
template <typename Current>
::testing::AssertionResult Converts(kavo_v4::GroupLayer& layer)
{
    EXPECT_GE(layer.AnimDuration(), 0);
    for (int32_t frame : {2147483647, 0})
        layer.SetCurFrame(frame);
    if (layer.fNumLayers > 0)
        layer.fLayers[0]->DeleteParentBone(0);
    const std::string written = test::WrittenLayer(layer);
    if (HoldsPlainLayer(layer))
        return ::testing::AssertionSuccess();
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

const Kind kKinds[] = {
    {"group", GroupFixture, GroupReads},
    {"bone layer", BoneFixture, BoneLayerReads},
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
        ASSERT_EQ(group.fNumLayers, 3);
        const auto& bones = static_cast<const kavo_v4::BoneLayer&>(*group.fLayers[1]);
        EXPECT_EQ(bones.fSkeleton.CountBones(), 3);
        EXPECT_EQ(bones.fNumLayers, 2);
        EXPECT_EQ(bones.fSkeleton.GetBone(2)->fAnimScale.CountKeys(), version >= 9 ? 2 : 1);
    }
}

INSTANTIATE_TEST_SUITE_P(OfEachVersionAndKind, HostileLegacyGroupLayers,
                         ::testing::Combine(::testing::Values(8, 9, 10), ::testing::Values(0, 1)));
