// The older image layer: its lines, its path and shape, and the current image reader reading what
// it writes.
#include "legacy/layers/imagelayer.h"

#include "framework/core/streams/qv_filestream.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "tests/legacy/layers/group_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using LegacyImageLayer = kavo_v4::ImageLayer;

} // namespace

// The base lines come from a second layer loaded from the same text, so the expected block is
// built without writing the tested layer twice.
TEST(LegacyImageLayer, WritesItsPathAndShapeAfterTheBaseLines)
{
    LegacyImageLayer fresh;
    ASSERT_TRUE(test::LoadLayer(fresh, "name \"Backdrop\"\nend_layer\n"));
    EXPECT_EQ(fresh.LayerType(), 2);
    LegacyImageLayer same;
    ASSERT_TRUE(test::LoadLayer(same, "name \"Backdrop\"\nend_layer\n"));
    const std::string base = test::WrittenValues(same);
    // The image and shape lines carry no leading tab, and a block that names neither still writes
    // both, the shape as -1 -1.
    EXPECT_EQ(test::WrittenLayer(fresh), "{\n" + base + "image \"\"\nshape -1 -1\n}\n");

    LegacyImageLayer read;
    ASSERT_TRUE(test::LoadLayer(read, "image \"C:\\\\art\\\\sky.png\"\nshape 2.5 -3\nend_layer\n"));
    const std::string written = test::WrittenLayer(read);
    // The newline at the front pins the image line to the start of a line, and the brace at the
    // end makes shape the last line of the block. The doubled backslashes must come out as they
    // went in.
    EXPECT_NE(written.find("\nimage \"C:\\\\art\\\\sky.png\"\nshape 2.5 -3\n}\n"), std::string::npos) << written;

    // A shape needs two numbers and an image path needs its quotes, so both loads are refused.
    LegacyImageLayer broken;
    EXPECT_FALSE(test::LoadLayer(broken, "shape 1\n"));
    EXPECT_FALSE(test::LoadLayer(broken, "image sky.png\n"));
}

TEST(LegacyImageLayer, JoinsABareNameReadFromAFileToTheDocumentsFolder)
{
    test::TempFolder folder;
    const std::string path = folder.Join("scene.kavo");
    test::WriteFile(path, "image \"sky.png\"\nend_layer\n");
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(path.c_str(), true), 0);
    // The file holds a bare block with no header, so the format version has to be set by hand
    // before Load.
    stream.SetVersion(10);
    LegacyImageLayer layer;
    ASSERT_TRUE(layer.Load(stream));
    EXPECT_EQ(std::string(layer.fImagePath.Buffer()), folder.Join("sky.png"));
}

TEST(LegacyImageLayer, IsReadByTheCurrentImageLayer)
{
    LegacyImageLayer legacy;
    ASSERT_TRUE(test::LoadLayer(legacy, "name \"Sky\"\nimage \"/art/sky.png\"\nshape 4 0.5\nend_layer\n"));
    // The block was read at format 10, the fixture's default, and what it writes is then read as
    // format 11.
    const std::string written = test::WrittenLayer(legacy);
    ImageLayer current;
    QV_MemStream stream;
    test::FillStream(stream, written, 11);
    ASSERT_TRUE(current.Load(stream)) << stream.ErrorText().Buffer() << "\n" << written;
    EXPECT_STREQ(current.name.Buffer(), "Sky");
    EXPECT_STREQ(current.SourceImage().Buffer(), "/art/sky.png");
    EXPECT_FLOAT_EQ(current.ShapeWidth(), 4.0f);
    EXPECT_FLOAT_EQ(current.ShapeHeight(), 0.5f);
}
