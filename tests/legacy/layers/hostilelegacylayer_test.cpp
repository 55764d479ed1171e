// Older layer blocks of each format version read back cut, with hostile words in every place and
// with random edits, from memory and from a file: each read ends with true or false and stores no
// failure text; what reads converts, and the current vector layer reads the converted lines.
#include "legacy/layers/kavolayer.h"

#include "framework/core/values/qv_matrix.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/legacy/layers/layer_fixtures.h"
#include "tests/lib_kavo/record_corruptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using LegacyLayer = kavo_v4::KavoLayer;

// Every keyword once; versions 8 and 9 have no fifth shadow or shading channel.
std::string Fixture(int32_t version)
{
    const std::string fifth = version >= 10 ? "  1 0 0 1 0.1" : "";
    return "name \"Arm\"\nvisible true\nrender_only false\nscale_compensation true\nrotate_to_follow true\n"
           "face_camera true\nmaskable false\ncamera_immune false\ndof_immune true\norigin 1 2\n"
           "layer_shadow 1 0 0 1 true  1 0 0 1 5.5  1 0 0 1 0.03  2 0  0 1 0.02  6 3 0.04" + fifth +
           "  1 0 0 1 0 0 0 128\n"
           "layer_shading 1 0 0 1 true  1 0 0 1 5.5  1 0 0 1 0.03  1 0 0 1 0.06" + fifth +
           "  1 0 0 1 0 0 0 128\n"
           "motion_blur 1 0 0 1 false  1 0 0 1 2  1 0 0 1 1  1 0 0 1 128  1 0 0 1 77  1 0 0 1 0.02\n"
           "hsv_image \"hsv.png\"\nparent_bone 1\ntranslation 2 5  0 1 0 0  4 4 1 1\nscale 1 0  0 2 1 1\n"
           "rotation 1 0  0 1 0.5\nflip_h 1 0  0 3 false\nflip_v 1 0  0 3 false\nshear 1 0  0 1 0 0\n"
           "perspective 1 0  0 1 0.1 0\nblur 1 0  0 1 0\nalpha 2 8  0 1 255  12 0 0\n"
           "visibility 1 0  0 3 true\ndepth 1 0  0 1 0.5\n# a note\nend_layer\n";
}

// The corruptions of the fixture, each read at the fixture's version but for those that read
// it as another version on purpose.
std::vector<test::Corruption> CorruptionsAt(int32_t version, uint32_t seed, size_t maxCuts = 4000,
                                            size_t maxWords = 220, int32_t randomEdits = 300)
{
    std::vector<test::Corruption> corruptions =
        test::Corruptions(Fixture(version), seed, maxCuts, maxWords, randomEdits);
    for (test::Corruption& corruption : corruptions) {
        if (corruption.what.rfind("read as version", 0) != 0)
            corruption.version = version;
    }
    return corruptions;
}

// What the converter does next with a layer it has read: asks its length, places it, writes
// its lines; the current vector layer must read those.
::testing::AssertionResult Converts(LegacyLayer& layer)
{
    EXPECT_GE(layer.AnimDuration(), 0);
    for (int32_t frame : {0, 7, 2147483647}) {
        QV_Matrix matrix;
        layer.GetFullTransform(frame, matrix);
    }
    const std::string block = "{\n" + test::WrittenValues(layer) + "\tmesh\n\t[\n\t]\n}\n";
    MeshLayer current;
    QV_MemStream stream;
    test::FillStream(stream, block, 11);
    if (!current.Load(stream))
        return ::testing::AssertionFailure() << "the current reader refuses\n" << block << stream.ErrorText().Buffer();
    return ::testing::AssertionSuccess();
}

// Reads the text; a read stores no failure text, and what reads converts.
::testing::AssertionResult ReadsCleanly(QV_IoStream& stream)
{
    LegacyLayer layer;
    const bool read = layer.Load(stream);
    if (!stream.ErrorText().IsEmpty())
        return ::testing::AssertionFailure() << "failure text " << stream.ErrorText().Buffer();
    return read ? Converts(layer) : ::testing::AssertionSuccess();
}

class HostileLegacyLayerBlocks : public ::testing::TestWithParam<int32_t> {};

} // namespace

TEST_P(HostileLegacyLayerBlocks, EndCleanlyFromMemory)
{
    const int32_t version = GetParam();
    {
        QV_MemStream stream;
        test::FillStream(stream, Fixture(version), version);
        ASSERT_TRUE(ReadsCleanly(stream));
    }
    for (const test::Corruption& corruption : CorruptionsAt(version, 700 + static_cast<uint32_t>(version))) {
        QV_MemStream stream;
        test::FillStream(stream, corruption.text, corruption.version);
        ASSERT_TRUE(ReadsCleanly(stream)) << corruption.what << " (version " << corruption.version << "):\n"
                                          << test::Printable(corruption.text);
    }
}

TEST_P(HostileLegacyLayerBlocks, EndCleanlyFromAFile)
{
    const int32_t version = GetParam();
    test::TempFolder folder;
    test::ExpectEveryCorruptionReadsCleanlyFromAFile(
        folder.Join("layer.kavo"), CorruptionsAt(version, 800 + static_cast<uint32_t>(version), 1500, 120, 150),
        false, [](QV_IoStream& stream) {
            EXPECT_TRUE(ReadsCleanly(stream));
            return true;
        });
}

TEST_P(HostileLegacyLayerBlocks, CutAtAKeywordReadWhileCutInsideAValueFail)
{
    const int32_t version = GetParam();
    const std::string fixture = Fixture(version);
    for (size_t start = 0; start < fixture.size(); start = fixture.find('\n', start) + 1) {
        const size_t blank = fixture.find(' ', start);
        const size_t end = fixture.find('\n', start);
        const std::string line = fixture.substr(start, end - start);
        SCOPED_TRACE(line);
        LegacyLayer before;
        EXPECT_TRUE(test::LoadLayer(before, fixture.substr(0, start), version));
        if (blank == std::string::npos || blank > end || line[0] == '#')
            continue;
        LegacyLayer inside;
        EXPECT_FALSE(test::LoadLayer(inside, fixture.substr(0, blank + 1), version));
    }
}

INSTANTIATE_TEST_SUITE_P(OfEachVersion, HostileLegacyLayerBlocks, ::testing::Values(8, 9, 10));
