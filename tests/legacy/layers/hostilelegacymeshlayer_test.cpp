// Older vector layers with their drawing read back cut, with hostile words in every place and
// with random edits, from memory and from a file: each read ends with true or false and stores
// no failure text; what reads is evaluated, written, and read by the current vector layer.
#include "legacy/layers/meshlayer.h"

#include "tests/legacy/layers/hostile_layer_fixtures.h"
#include "tests/legacy/mesh/mesh_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using LegacyMeshLayer = kavo_v4::MeshLayer;

std::string Fixture(int32_t which)
{
    const std::string mesh = which == 0 ? test::SquareMesh() : test::StrokeMesh() + test::SquareMesh();
    return "name \"Drawing\"\nnoisy_lines true\nnoise_values 0.1 0.2\nextra_lines 3\n" + mesh +
           "rotation 2 0  0 1 0  10 0 1\nend_layer\n";
}

// What the converter does next with a layer it has read: its length, a few frames, its block;
// the current vector layer must read that block.
::testing::AssertionResult Converts(LegacyMeshLayer& layer)
{
    EXPECT_GE(layer.AnimDuration(), 0);
    for (int32_t frame : {5, 0, 2147483647})
        layer.SetCurFrame(frame);
    return test::CurrentVectorLayerReads(test::WrittenText([&layer](QV_IoStream& stream) { layer.Save(stream); }));
}

::testing::AssertionResult ReadsCleanly(QV_IoStream& stream)
{
    return test::LayerReadsCleanly<LegacyMeshLayer>(stream, Converts);
}

std::vector<test::Corruption> CorruptionsOf(int32_t which, uint32_t seed, size_t maxCuts = 4000,
                                            size_t maxWords = 220, int32_t randomEdits = 300)
{
    return test::LayerCorruptions(Fixture(which), 10, seed, maxCuts, maxWords, randomEdits);
}

class HostileLegacyMeshLayers : public ::testing::TestWithParam<int32_t> {};

TEST_P(HostileLegacyMeshLayers, EndCleanlyFromMemory)
{
    const int32_t which = GetParam();
    {
        QV_MemStream stream;
        test::FillStream(stream, Fixture(which), 10);
        LegacyMeshLayer layer;
        ASSERT_TRUE(layer.Load(stream));
        ASSERT_TRUE(Converts(layer));
    }
    test::ExpectCorruptionsReadFromMemory(CorruptionsOf(which, 1550 + static_cast<uint32_t>(which)), ReadsCleanly);
}

TEST_P(HostileLegacyMeshLayers, EndCleanlyFromAFile)
{
    const int32_t which = GetParam();
    test::TempFolder folder;
    test::ExpectEveryCorruptionReadsCleanlyFromAFile(
        folder.Join("drawing.kavo"), CorruptionsOf(which, 1560 + static_cast<uint32_t>(which), 1500, 120, 150),
        false, [](QV_IoStream& stream) {
            EXPECT_TRUE(ReadsCleanly(stream));
            return true;
        });
}

INSTANTIATE_TEST_SUITE_P(OfEachFixture, HostileLegacyMeshLayers, ::testing::Values(0, 1));

} // namespace
