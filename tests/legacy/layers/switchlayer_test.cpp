// The older switch layer: its lines, its keys from the document and from a switch data file, the
// data file's path, the morph between two vector children, its length, and the current switch
// reader reading what it writes.
#include "legacy/layers/switchlayer.h"

#include "framework/core/streams/qv_filestream.h"
#include "legacy/layers/meshlayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "tests/legacy/channels/channel_fixtures.h"
#include "tests/legacy/layers/group_fixtures.h"
#include "tests/legacy/mesh/mesh_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using LegacySwitch = kavo_v4::SwitchLayer;

// The keys as (frame, name) pairs.
std::vector<std::pair<int32_t, std::string>> Keys(const LegacySwitch& layer)
{
    std::vector<std::pair<int32_t, std::string>> keys;
    for (int32_t i = 0; i < layer.fSwitchKeys.CountKeys(); ++i)
        keys.emplace_back(layer.fSwitchKeys.KeyFrame(i), layer.fSwitchKeys.KeyValue(i).Buffer());
    return keys;
}

// A square drawing of side 1 whose first corner stands at (x, 0); with extra, a fifth point on a
// curve of its own.
std::string Square(const std::string& name, int32_t x, bool extra = false)
{
    // Shifts the four corners by x, so a square at 2 starts at (2, 0) and ends at (2, 1). The
    // numbers after each corner put it on curve 0 at places 0 to 3, the order in which the curve
    // below lists them.
    auto at = [x](int32_t dx, int32_t dy) { return std::to_string(x + dx) + " " + std::to_string(dy); };
    std::string points = test::LegacyPoint(at(0, 0).c_str(), "1 0 0") + test::LegacyPoint(at(1, 0).c_str(), "1 0 1") +
                         test::LegacyPoint(at(1, 1).c_str(), "1 0 2") + test::LegacyPoint(at(0, 1).c_str(), "1 0 3");
    std::string curves = "4 true  0 1 0 0 1 0.5  1 1 0 0 1 0.5  2 1 0 0 1 0.5  3 1 0 0 1 0.5\n";
    // Two further points, at (5, 5) and (6, 5) whatever x is, lie on an open curve. They raise the
    // counts written below to 6 points and 2 curves, so the drawing no longer matches a plain
    // square point for point.
    if (extra) {
        points += test::LegacyPoint("5 5", "1 1 0") + test::LegacyPoint("6 5", "1 1 1");
        curves += "2 false  4 1 0 0 1 0.5  5 1 0 0 1 0.5\n";
    }
    return "layer 1\nname \"" + name + "\"\ncMesh\nnum_points " + (extra ? "6" : "4") + "\n" + points +
           "num_curves " + (extra ? "2" : "1") + "\n" + curves + "end_cMesh\nend_layer\n";
}

// The cast is not checked: the child must have been read as a vector layer, as the blocks from
// Square are.
const kavo_v4::MeshLayer& Child(const LegacySwitch& layer, int32_t i)
{
    return static_cast<const kavo_v4::MeshLayer&>(*layer.fLayers[i]);
}

// Reads the block from a file in the folder, as a document of version 10 is read.
bool LoadFromFile(LegacySwitch& layer, const test::TempFolder& folder, const std::string& block)
{
    // The document must lie in the folder itself, because a bare switch path is joined to the
    // folder of the file being read.
    const std::string path = folder.Join("scene.kavo");
    test::WriteFile(path, block);
    QV_FileStream stream;
    if (stream.Open(path.c_str(), true) != 0)
        return false;
    stream.SetVersion(10);
    return layer.Load(stream);
}

// Keys at frames 0, 4 and 9. Those at 4 and 9 tell whether a data file has taken over: they are
// gone when it loads and stay when it does not.
const char* const kDocumentKeys = "switch_keys 3 0  0 3 \"rest\"  4 3 \"O\"  9 3 \"E\"\n";

} // namespace

TEST(LegacySwitchLayer, WritesItsLinesAndItsChildrenWithoutMaskOrSortLines)
{
    LegacySwitch layer;
    ASSERT_TRUE(test::LoadLayer(layer, "name \"Mouth\"\nmask true\ndepth_sort true\n" + test::MeshChild("rest") +
                                           "end_layer\n"));
    EXPECT_EQ(layer.LayerType(), 5);
    LegacySwitch same;
    ASSERT_TRUE(test::LoadLayer(same, "name \"Mouth\"\nend_layer\n"));
    const std::string base = test::WrittenValues(same);
    const std::string written = test::WrittenLayer(layer);
    const std::string lines = "\texpanded false\n\tswitch_data \"\"\n\tswitch_interpolation false\n"
                              "\tswitch_keys [ keys 1 0 1 -1 -1 \"\" ]\nlayer_type 1\n{\n";
    // A search from position 0 tests the beginning only, because the child's block follows and is
    // not spelled out here.
    ASSERT_EQ(written.rfind("\t{\n" + base + lines, 0), 0u) << written;
    EXPECT_EQ(written.find("group_mask"), std::string::npos);
    EXPECT_EQ(written.find("depth_sort"), std::string::npos);
    EXPECT_EQ(written.substr(written.size() - 5), "}\n\t}\n");
}

TEST(LegacySwitchLayer, DropsTheFirstOfTwoKeysAtFrameZero)
{
    LegacySwitch layer;
    // The pair at frame 0 is the one repetition allowed here, and the later key B wins. A third
    // key at 0, or two keys at frame 3, make the block fail.
    ASSERT_TRUE(test::LoadLayer(layer, "switch_keys 3 0  0 3 \"A\"  0 3 \"B\"  6 3 \"C\"\n"));
    EXPECT_EQ(Keys(layer), (std::vector<std::pair<int32_t, std::string>>{{0, "B"}, {6, "C"}}));
    LegacySwitch third;
    EXPECT_FALSE(test::LoadLayer(third, "switch_keys 3 0  0 3 \"A\"  0 3 \"B\"  0 3 \"C\"\n"));
    EXPECT_FALSE(test::LoadLayer(third, "switch_keys 2 0  3 3 \"A\"  3 3 \"B\"\n"));
}

TEST(LegacySwitchLayer, KeysTheDataFilesFramesBesideTheStartKey)
{
    test::TempFolder folder;
    const std::string longName(300, 'x');
    // Frame 12 appears twice and the later name, Mouth_C, stays. The 9 has no name and Mouth_E has
    // no frame before it, so both lines are passed over. The frames need not be in order, since 5
    // follows 12, and the carriage return after After_long is not part of the name.
    test::WriteFile(folder.Join("lips.dat"), "KavoSwitch1\n1 Mouth_A\n   12   Mouth_B  \n5 rest\n12 Mouth_C\n"
                                             "9    \nMouth_E 3\n20 " + longName + "\n21 After_long\r\n");
    LegacySwitch layer;
    ASSERT_TRUE(LoadFromFile(layer, folder, std::string(kDocumentKeys) + "switch \"lips.dat\"\nend_layer\n"));
    EXPECT_EQ(std::string(layer.fSwitchPath.Buffer()), folder.Join("lips.dat"));
    // The start key rest comes from the document, while its keys at 4 and 9 are gone. The name of
    // 300 characters is cut to 126, and reading goes on at the next line, or frame 21 would be
    // lost.
    EXPECT_EQ(Keys(layer), (std::vector<std::pair<int32_t, std::string>>{{0, "rest"},
                                                                           {1, "Mouth_A"},
                                                                           {5, "rest"},
                                                                           {12, "Mouth_C"},
                                                                           {20, std::string(126, 'x')},
                                                                           {21, "After_long"}}));
}

TEST(LegacySwitchLayer, KeepsTheDocumentsKeysWhenTheDataFileDoesNotLoad)
{
    struct Case {
        const char* what;
        const char* file;
        std::string path;
    };
    test::TempFolder folder;
    // A null file writes nothing, which leaves the path missing, empty or naming the folder
    // itself. The header must match to the character, so one blank after it is enough to turn the
    // file down.
    const Case cases[] = {
        {"a header with a trailing blank", "KavoSwitch1 \n3 A\n", "lips.dat"},
        {"another header", "KavoSwitch2\n3 A\n", "lips.dat"},
        {"an empty file", "", "lips.dat"},
        {"a missing file", nullptr, "missing.dat"},
        {"an empty path", nullptr, ""},
        {"a folder", nullptr, "."},
    };
    for (const Case& c : cases) {
        if (c.file)
            test::WriteFile(folder.Join(c.path), c.file);
        LegacySwitch layer;
        // A data file that does not load is no error of the document: Load still returns true and
        // the keys stay as they were read.
        ASSERT_TRUE(LoadFromFile(layer, folder, std::string(kDocumentKeys) + "switch \"" + c.path + "\"\n")) << c.what;
        EXPECT_EQ(Keys(layer), (std::vector<std::pair<int32_t, std::string>>{{0, "rest"}, {4, "O"}, {9, "E"}}))
            << c.what;
    }
}

TEST(LegacySwitchLayer, KeepsPathsWithABackslashOrReadFromMemory)
{
    test::TempFolder folder;
    LegacySwitch fromFile;
    // The doubled backslash is one character in the block. It makes the path stay as written even
    // though the document comes from a file.
    ASSERT_TRUE(LoadFromFile(fromFile, folder, "switch \"sounds\\lips.dat\"\n"));
    EXPECT_STREQ(fromFile.fSwitchPath.Buffer(), "sounds\\lips.dat");
    LegacySwitch fromMemory;
    ASSERT_TRUE(test::LoadLayer(fromMemory, "switch \"lips.dat\"\n"));
    EXPECT_STREQ(fromMemory.fSwitchPath.Buffer(), "lips.dat");
    EXPECT_NE(test::WrittenLayer(fromMemory).find("\tswitch_data \"lips.dat\"\n"), std::string::npos);
}

TEST(LegacySwitchLayer, MorphsTheShownVectorChildTowardTheNextOne)
{
    struct Case {
        const char* what;
        std::string block;
        float expectedX;
    };
    const std::string keys = "switch_keys 2 0  0 3 \"A\"  10 3 \"B\"\n";
    // Frame 5 is halfway between the keys at 0 and 10, so the first corner goes half the way from
    // 0 to 2: 0 + 0.5 * (2 - 0) = 1. With interpolation off, or with 4 points against 6, it stays
    // at 0.
    const Case cases[] = {
        {"interpolation on", "switch_interpolation true\n" + keys + Square("A", 0) + Square("B", 2), 1.0f},
        {"interpolation off", keys + Square("A", 0) + Square("B", 2), 0.0f},
        {"other point counts", "switch_interpolation true\n" + keys + Square("A", 0) + Square("B", 2, true), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LegacySwitch layer;
        ASSERT_TRUE(test::LoadLayer(layer, c.block));
        // Setting the same frame again must not add to the morph. Starting from the points already
        // moved would give 1 + 0.5 * (2 - 1) = 1.5 the second time.
        for (int32_t twice = 0; twice < 2; ++twice) {
            layer.SetCurFrame(5);
            EXPECT_EQ(layer.fCurFrame, 5);
            EXPECT_EQ(layer.fLayers[0]->fCurFrame, 5);
            EXPECT_EQ(layer.fLayers[1]->fCurFrame, 5);
            const kavo_v4::K_Mesh& a = Child(layer, 0).fMesh;
            EXPECT_FLOAT_EQ(a.fPoints[0]->fPos.x, c.expectedX);
            EXPECT_FLOAT_EQ(a.fPoints[2]->fPos.x, c.expectedX + 1.0f);
            EXPECT_FLOAT_EQ(a.fPoints[2]->fPos.y, 1.0f);
            // The morph writes into the shown child only; the one it moves toward keeps its corner
            // at 2.
            EXPECT_FLOAT_EQ(Child(layer, 1).fMesh.fPoints[0]->fPos.x, 2.0f);
        }
    }
}

TEST(LegacySwitchLayer, LastsUntilTheLastSwitchKeyOrBaseKeyButNotItsChildren)
{
    LegacySwitch layer;
    // The switch keys end at 30, the rotation at 12 and the child's alpha at 50. The result is 30,
    // the larger of the first two; counting the child would give 50.
    ASSERT_TRUE(test::LoadLayer(layer, "switch_keys 2 0  0 3 \"A\"  30 3 \"B\"\nrotation 2 0  0 1 0  12 1 1\n" +
                                           test::MeshChild("A", "alpha 2 0  0 1 255  50 1 0\n")));
    EXPECT_EQ(layer.AnimDuration(), 30);
    LegacySwitch base;
    ASSERT_TRUE(test::LoadLayer(base, "rotation 2 0  0 1 0  12 1 1\n"));
    EXPECT_EQ(base.AnimDuration(), 12);
}

TEST(LegacySwitchLayer, IsReadByTheCurrentSwitchLayerWithItsKeysAndChildren)
{
    LegacySwitch legacy;
    ASSERT_TRUE(test::LoadLayer(legacy, "name \"Mouth\"\nexpanded true\nswitch_interpolation true\n"
                                        "switch_keys 3 0  0 3 \"rest\"  4 3 \"O\"  9 3 \"E\"\n" +
                                            test::MeshChild("rest") + test::MeshChild("O") + test::MeshChild("E") +
                                            "end_layer\n"));
    const std::string written = test::WrittenLayer(legacy);
    SwitchLayer current;
    QV_MemStream stream;
    test::FillStream(stream, written, 11);
    ASSERT_TRUE(current.Load(stream)) << stream.ErrorText().Buffer() << "\n" << written;
    EXPECT_STREQ(current.name.Buffer(), "Mouth");
    EXPECT_TRUE(current.IsExpanded());
    EXPECT_TRUE(current.InterpMode());
    ASSERT_EQ(current.CountLayers(), 3);
    EXPECT_STREQ(current.Layer(2)->name.Buffer(), "E");
    const std::string legacyKeys = test::WrittenText([&legacy](QV_IoStream& s) { legacy.fSwitchKeys.Save(s); });
    const std::string currentKeys =
        test::WrittenText([&current](QV_IoStream& s) { current.SwitchValues().Save(s, false); });
    EXPECT_EQ(test::Words(currentKeys), test::Words(legacyKeys));
    // Frame 5 lies between the keys at 4 and 9, and the earlier one, O, holds until the next.
    EXPECT_STREQ(current.GetValue(5).Buffer(), "O");
}
