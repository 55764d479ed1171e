// SWF movies: the compressed header, frames, display items and saving over an older file.
#include "platform/swf/swf.h"
#include "tests/platform/swf/swf_test_handles.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_files.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

using test::SwfDump;

// A shape with a solid fill and a square outline of the given size at the origin.
SWFShape Square(float size)
{
    // The caller owns the returned handle. The fill's handle is released on return, so the shape
    // has to keep what it needs of the fill. SWF's y axis points down, which puts the inside of
    // this outline on the right of the pen.
    SWFShape shape = newSWFShape();
    test::SwfFillPtr fill(SWFShape_addSolidFill(shape, 200, 10, 10, 255));
    SWFShape_setRightFill(shape, fill.get());
    SWFShape_drawLineTo(shape, size, 0);
    SWFShape_drawLineTo(shape, size, size);
    SWFShape_drawLineTo(shape, 0, size);
    SWFShape_drawLineTo(shape, 0, 0);
    return shape;
}

// Needs four bytes from `at` on. The detour through uint8_t stops bytes above 127 from being
// sign-extended into the higher bits; 0x10 0x27 0 0 reads as 10000.
uint32_t LittleEndian32(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16
        | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

class SwfMovieTest : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running, and that holds for all tests of the fixture,
    // even the one on depth limits, which parses no file.
    void SetUp() override
    {
        if (!test::SystemPythonPresent())
            GTEST_SKIP() << "no " << test::kSystemPython;
    }
    // GoogleTest builds a new fixture for every test, so each one starts with an empty folder.
    test::TempFolder fFolder { "swf_movie" };
};

TEST_F(SwfMovieTest, HeaderCarriesSizeRateBackgroundAndOneFramePerNextFrame)
{
    test::SwfMoviePtr movie(newSWFMovie());
    SWFMovie_setDimension(movie.get(), 640, 480.5f);
    SWFMovie_setRate(movie.get(), 23.5f);
    SWFMovie_setBackground(movie.get(), 10, 20, 30);
    for (int i = 0; i < 3; i++)
        SWFMovie_nextFrame(movie.get());
    std::string path = fFolder.Join("header.swf");
    SwfDump dump = test::SaveAndParse(movie.get(), path);
    ASSERT_TRUE(dump.Ok()) << dump.Error();

    std::string bytes = test::ReadFile(path);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 3), "CWS");
    EXPECT_EQ(bytes[3], 8);
    std::string body = test::SwfInflatedBody(bytes);
    // The length field gives the size after decompression: the inflated body plus the 8 header
    // bytes that are left uncompressed.
    EXPECT_EQ(LittleEndian32(bytes, 4), body.size() + 8);
    // save returns the number of bytes in the file. This second save overwrites the path, but
    // `bytes` already holds the first result.
    EXPECT_EQ(bytes.size(), static_cast<size_t>(SWFMovie_save(movie.get(), path.c_str())));

    EXPECT_EQ(dump.Get("header.Signature"), "CWS");
    EXPECT_EQ(dump.Int("header.Version"), 8);
    EXPECT_EQ(dump.Int("header.FileLength"), static_cast<long>(body.size() + 8));
    EXPECT_EQ(dump.Int("header.FrameSize.Xmin"), 0);
    // Sizes are stored in twips, 20 to a pixel: 640 gives 12800 and 480.5 gives 9610.
    EXPECT_EQ(dump.Int("header.FrameSize.Xmax"), 12800);
    EXPECT_EQ(dump.Int("header.FrameSize.Ymax"), 9610);
    // The rate is 8.8 fixed point, so 23.5 is 23 whole units and 128/256.
    EXPECT_EQ(dump.Int("header.FrameRate"), 23 * 256 + 128);
    EXPECT_EQ(dump.Int("header.FrameCount"), 3);
    std::vector<std::string> names = dump.Names();
    // Two leading tags and three ShowFrame tags; the End tag is not among the names and is checked
    // in the raw bytes below.
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], "FileAttributes");
    EXPECT_EQ(names[1], "SetBackgroundColor");
    EXPECT_EQ(dump.Tags("ShowFrame").size(), 3u);
    EXPECT_EQ(dump.Int("tags[1].BackgroundColor[0]"), 10);
    EXPECT_EQ(dump.Int("tags[1].BackgroundColor[1]"), 20);
    EXPECT_EQ(dump.Int("tags[1].BackgroundColor[2]"), 30);
    // After the frame rectangle (15-bit fields: 9 bytes), the rate and the count come
    // FileAttributes (69, 4 bytes: no flags) and SetBackgroundColor (9, 3 bytes) in short headers.
    const unsigned char firstTags[] = { 0x44, 0x11, 0, 0, 0, 0, 0x43, 0x02, 10, 20, 30 };
    // Offset 13 is 9 bytes of rectangle, 2 of rate and 2 of count. A short header holds the code
    // shifted left by 6 plus the length: 69 * 64 + 4 is 0x1144, stored as 0x44 0x11.
    EXPECT_EQ(body.substr(13, sizeof firstTags), std::string(reinterpret_cast<const char*>(firstTags), sizeof firstTags));
    // The file ends with the End tag.
    EXPECT_EQ(body.substr(body.size() - 2), std::string(2, '\0'));
}

TEST_F(SwfMovieTest, DeclaredFramesAreFilledWithEmptyFrames)
{
    test::SwfMoviePtr movie(newSWFMovie());
    SWFMovie_setNumberOfFrames(movie.get(), 5);
    test::SwfShapePtr shape(Square(10));
    SWFMovie_add(movie.get(), shape.get());
    SWFMovie_nextFrame(movie.get());
    SWFMovie_nextFrame(movie.get());
    SwfDump dump = test::SaveAndParse(movie.get(), fFolder.Join("padded.swf"));
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    // Two frames were made and five declared, so saving adds three empty ones.
    EXPECT_EQ(dump.Int("header.FrameCount"), 5);
    EXPECT_EQ(dump.Tags("ShowFrame").size(), 5u);

    // More frames than declared: the count follows the frames.
    SWFMovie_setNumberOfFrames(movie.get(), 1);
    SwfDump fewer = test::SaveAndParse(movie.get(), fFolder.Join("fewer.swf"));
    ASSERT_TRUE(fewer.Ok()) << fewer.Error();
    // The count is back at 2, so the padding written by the first save did not become part of the
    // movie.
    EXPECT_EQ(fewer.Int("header.FrameCount"), 2);
}

TEST_F(SwfMovieTest, DisplayItemsCarryScaleRotationPositionAndAlpha)
{
    test::SwfMoviePtr movie(newSWFMovie());
    test::SwfShapePtr first(Square(10));
    test::SwfShapePtr second(Square(20));
    SWFDisplayItem a = SWFMovie_add(movie.get(), first.get());
    SWFDisplayItem b = SWFMovie_add(movie.get(), second.get());
    ASSERT_TRUE(a && b);
    // All settings for both items come before nextFrame, so they end up in the items' first
    // placement and no separate move tag is written.
    SWFDisplayItem_scaleTo(a, 2, 0.5f);
    SWFDisplayItem_rotateTo(a, 90);
    SWFDisplayItem_moveTo(a, 100, 50);
    SWFDisplayItem_setColorMult(a, 1, 1, 1, 0.5f);
    // A mirrored item keeps its negative x scale.
    SWFDisplayItem_scaleTo(b, -1.5f, 1);
    SWFDisplayItem_moveTo(b, 10.25f, -3);
    SWFMovie_nextFrame(movie.get());
    SWFMovie_remove(movie.get(), a);
    // The second removal of the same item must do nothing: one RemoveObject2 is expected below.
    SWFMovie_remove(movie.get(), a);
    SWFMovie_nextFrame(movie.get());

    SwfDump dump = test::SaveAndParse(movie.get(), fFolder.Join("items.swf"));
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    ASSERT_TRUE(dump.AllTagsDecoded());
    std::vector<std::string> expected = { "FileAttributes", "SetBackgroundColor", "DefineShape3", "DefineShape3",
                                          "PlaceObject2",   "PlaceObject2",       "ShowFrame",    "RemoveObject2",
                                          "ShowFrame" };
    EXPECT_EQ(dump.Names(), expected);
    EXPECT_EQ(dump.Int("tags[2].ShapeId"), 1);
    EXPECT_EQ(dump.Int("tags[3].ShapeId"), 2);

    // Item a was added first and so has depth 1. A quarter turn moves both scales off the
    // diagonal: ScaleX and ScaleY become 0, and the factors 2 and 0.5 appear in the skew terms as
    // 16.16 fixed point, -2 * 65536 and 32768.
    std::string place = "tags[4]";
    EXPECT_EQ(dump.Int(place + ".Depth"), 1);
    EXPECT_EQ(dump.Int(place + ".CharacterId"), 1);
    EXPECT_EQ(dump.Int(place + ".PlaceFlagMove"), 0);
    EXPECT_EQ(dump.Int(place + ".Matrix.ScaleX"), 0);
    EXPECT_EQ(dump.Int(place + ".Matrix.ScaleY"), 0);
    EXPECT_EQ(dump.Int(place + ".Matrix.RotateSkew0"), -2 * 65536);
    EXPECT_EQ(dump.Int(place + ".Matrix.RotateSkew1"), 32768);
    // 100 and 50 pixels in twips.
    EXPECT_EQ(dump.Int(place + ".Matrix.TranslateX"), 2000);
    EXPECT_EQ(dump.Int(place + ".Matrix.TranslateY"), 1000);
    EXPECT_EQ(dump.Int(place + ".ColorTransform.HasAddTerms"), 0);
    EXPECT_EQ(dump.Int(place + ".ColorTransform.RedMultTerm"), 256);
    // Colour factors are 8.8 fixed point, so 1 is 256 and 0.5 is 128.
    EXPECT_EQ(dump.Int(place + ".ColorTransform.AlphaMultTerm"), 128);

    place = "tags[5]";
    EXPECT_EQ(dump.Int(place + ".Depth"), 2);
    EXPECT_EQ(dump.Int(place + ".CharacterId"), 2);
    // -1.5 * 65536 is -98304. Without rotation the matrix leaves out the skew terms, and without a
    // colour change the transform is left out too.
    EXPECT_EQ(dump.Int(place + ".Matrix.ScaleX"), -98304);
    EXPECT_EQ(dump.Int(place + ".Matrix.ScaleY"), 65536);
    EXPECT_EQ(dump.Int(place + ".Matrix.HasRotate"), 0);
    // 10.25 pixels are 205 twips, and -3 are -60.
    EXPECT_EQ(dump.Int(place + ".Matrix.TranslateX"), 205);
    EXPECT_EQ(dump.Int(place + ".Matrix.TranslateY"), -60);
    EXPECT_EQ(dump.Int(place + ".PlaceFlagHasColorTransform"), 0);

    EXPECT_EQ(dump.Int("tags[7].Depth"), 1);
}

TEST_F(SwfMovieTest, ItemsKeepTheirDepthUntilRemovedAndNewOnesGoAbove)
{
    test::SwfMoviePtr movie(newSWFMovie());
    test::SwfShapePtr shape(Square(10));
    SWFDisplayItem a = SWFMovie_add(movie.get(), shape.get());
    SWFDisplayItem b = SWFMovie_add(movie.get(), shape.get());
    SWFMovie_nextFrame(movie.get());
    SWFMovie_remove(movie.get(), a);
    // Depth 1 has just been freed, but c goes above b, the highest item, and gets depth 3.
    SWFDisplayItem c = SWFMovie_add(movie.get(), shape.get());
    SWFDisplayItem_moveTo(b, 5, 5);
    SWFMovie_nextFrame(movie.get());
    SWFMovie_remove(movie.get(), b);
    SWFMovie_remove(movie.get(), c);
    // With b and c gone nothing is on display, so numbering starts at 1 again.
    SWFDisplayItem d = SWFMovie_add(movie.get(), shape.get());
    // Added and taken off within one frame: nothing is written for it.
    SWFDisplayItem e = SWFMovie_add(movie.get(), shape.get());
    SWFMovie_remove(movie.get(), e);
    SWFMovie_nextFrame(movie.get());
    ASSERT_TRUE(a && b && c && d && e);

    SwfDump dump = test::SaveAndParse(movie.get(), fFolder.Join("depths.swf"));
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    // One definition, shared by every item.
    EXPECT_EQ(dump.Tags("DefineShape3").size(), 1u);
    std::vector<std::string> places = dump.Tags("PlaceObject2");
    ASSERT_EQ(places.size(), 5u);
    struct Expected {
        int depth;
        int move;
    } table[] = { { 1, 0 }, { 2, 0 }, { 2, 1 }, { 3, 0 }, { 1, 0 } };
    for (size_t i = 0; i < places.size(); i++) {
        SCOPED_TRACE(places[i]);
        EXPECT_EQ(dump.Int(places[i] + ".Depth"), table[i].depth);
        EXPECT_EQ(dump.Int(places[i] + ".PlaceFlagMove"), table[i].move);
        EXPECT_EQ(dump.Int(places[i] + ".PlaceFlagHasCharacter"), 1 - table[i].move);
    }
    std::vector<std::string> removals = dump.Tags("RemoveObject2");
    ASSERT_EQ(removals.size(), 3u);
    EXPECT_EQ(dump.Int(removals[0] + ".Depth"), 1);
    EXPECT_EQ(dump.Int(removals[1] + ".Depth"), 2);
    EXPECT_EQ(dump.Int(removals[2] + ".Depth"), 3);
}

TEST_F(SwfMovieTest, DepthsEndAtTheFormatsLimitAndComeBackWhenFreed)
{
    test::SwfMoviePtr movie(newSWFMovie());
    test::SwfShapePtr shape(Square(1));
    SWFDisplayItem top = nullptr;
    // Depths are 16-bit numbers and the first item gets 1, which leaves room for 65535 items.
    for (int i = 0; i < 65535; i++) {
        top = SWFMovie_add(movie.get(), shape.get());
        ASSERT_TRUE(top) << i;
    }
    EXPECT_EQ(SWFMovie_add(movie.get(), shape.get()), nullptr);
    // The topmost item is the one removed, because a new item goes above the highest depth in use.
    SWFMovie_remove(movie.get(), top);
    EXPECT_TRUE(SWFMovie_add(movie.get(), shape.get()));
}

TEST_F(SwfMovieTest, DefinitionsAreWrittenWhenAddedSoHandlesMayGoFirst)
{
    test::SwfMoviePtr movie(newSWFMovie());
    // Plain handles instead of the owning pointers, so that they can be destroyed by hand before
    // the frame is finished and the movie saved.
    SWFShape shape = Square(30);
    SWFMovieClip clip = newSWFMovieClip();
    SWFShape inner = Square(5);
    SWFMovieClip_add(clip, inner);
    SWFMovieClip_nextFrame(clip);
    SWFMovie_add(movie.get(), shape);
    SWFMovie_add(movie.get(), clip);
    destroySWFShape(shape);
    destroySWFShape(inner);
    destroySWFMovieClip(clip);
    SWFMovie_nextFrame(movie.get());
    SwfDump dump = test::SaveAndParse(movie.get(), fFolder.Join("early.swf"));
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    // One definition for the outer shape and one for the shape inside the clip.
    EXPECT_EQ(dump.Tags("DefineShape3").size(), 2u);
    EXPECT_EQ(dump.Tags("DefineSprite").size(), 1u);
    // These are the shape and the clip on the main timeline; the placement inside the sprite is
    // not counted here.
    EXPECT_EQ(dump.Tags("PlaceObject2").size(), 2u);
}

TEST_F(SwfMovieTest, FailedSaveKeepsTheOlderFileAndLeavesNoTemporaryFile)
{
    std::string path = fFolder.Join("kept.swf");
    test::WriteFile(path, "older movie");
    test::SwfMoviePtr movie(newSWFMovie());
    test::SwfShapePtr shape(newSWFShape());
    SWFShape_setLine(shape.get(), 1, 0, 0, 0, 255);
    // A fixed seed repeats the same scribble on each run of a given C library. Random lines
    // compress poorly, which keeps the file well above the 2000-byte limit set below.
    srand(7);
    for (int i = 0; i < 3000; i++)
        SWFShape_drawLineTo(shape.get(), rand() % 1000, rand() % 1000);
    SWFMovie_add(movie.get(), shape.get());
    SWFMovie_nextFrame(movie.get());
    {
        // The limit lasts until the end of this block, so the later saves are not affected by it.
        // Without the Active check, a system that cannot impose the limit would make the expected
        // failure meaningless.
        test::FileSizeLimit limit(2000);
        ASSERT_TRUE(limit.Active());
        EXPECT_EQ(SWFMovie_save(movie.get(), path.c_str(), 0), -1);
    }
    EXPECT_EQ(test::ReadFile(path), "older movie");
    // The one entry is the older file itself.
    EXPECT_EQ(fFolder.Entries().size(), 1u);

    // Folders that do not exist, a folder as the target, and no path at all.
    EXPECT_EQ(SWFMovie_save(movie.get(), fFolder.Join("missing/out.swf").c_str()), -1);
    EXPECT_EQ(SWFMovie_save(movie.get(), fFolder.Path().c_str()), -1);
    EXPECT_EQ(SWFMovie_save(movie.get(), ""), -1);
    EXPECT_EQ(SWFMovie_save(movie.get(), nullptr), -1);
    EXPECT_EQ(fFolder.Entries().size(), 1u);

    // The same movie saves over the older file once writing works again.
    EXPECT_GT(SWFMovie_save(movie.get(), path.c_str()), 0);
    SwfDump dump(path);
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    EXPECT_EQ(dump.Int("header.FrameCount"), 1);
    auto permissions = std::filesystem::status(path).permissions();
    // The replaced file must still be readable by its owner.
    EXPECT_NE(permissions & std::filesystem::perms::owner_read, std::filesystem::perms::none);
}

TEST_F(SwfMovieTest, NullHandlesAndStrangeNumbersDoNotBreakTheMovie)
{
    // The calls without a result pass simply by returning.
    SWFMovie_setRate(nullptr, 12);
    SWFMovie_nextFrame(nullptr);
    SWFMovie_remove(nullptr, nullptr);
    SWFDisplayItem_scaleTo(nullptr, 1, 1);
    SWFDisplayItem_rotateTo(nullptr, 1);
    SWFDisplayItem_moveTo(nullptr, 1, 1);
    SWFDisplayItem_setColorMult(nullptr, 1, 1, 1, 1);
    // SWFMovie_add is overloaded for shapes and clips, so the casts choose which one gets the null
    // handle.
    EXPECT_EQ(SWFMovie_add(nullptr, static_cast<SWFShape>(nullptr)), nullptr);
    EXPECT_EQ(SWFMovie_add(nullptr, static_cast<SWFMovieClip>(nullptr)), nullptr);

    float nan = std::nanf("");
    float huge = 1e30f;
    test::SwfMoviePtr movie(newSWFMovie());
    SWFMovie_setDimension(movie.get(), huge, nan);
    SWFMovie_setRate(movie.get(), huge);
    SWFMovie_setNumberOfFrames(movie.get(), -4);
    test::SwfShapePtr shape(Square(10));
    SWFDisplayItem item = SWFMovie_add(movie.get(), shape.get());
    SWFDisplayItem_scaleTo(item, nan, huge);
    SWFDisplayItem_rotateTo(item, huge);
    SWFDisplayItem_moveTo(item, -huge, nan);
    SWFDisplayItem_setColorMult(item, nan, huge, -huge, 0.5f);
    // An item of another movie is not this movie's to remove.
    test::SwfMoviePtr other(newSWFMovie());
    SWFMovie_remove(other.get(), item);
    SWFMovie_nextFrame(movie.get());
    SWFMovie_nextFrame(other.get());

    SwfDump dump = test::SaveAndParse(movie.get(), fFolder.Join("strange.swf"));
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    EXPECT_TRUE(dump.AllTagsDecoded());
    // 65535 is the largest value the 16-bit rate field can hold.
    EXPECT_EQ(dump.Int("header.FrameRate"), 65535);
    EXPECT_EQ(dump.Int("header.FrameSize.Ymax"), 0);
    // Tag 3 is the placement, after FileAttributes, SetBackgroundColor and the shape. The huge
    // negative x is clamped to -(1 << 24) twips, and the y that is not a number becomes 0.
    EXPECT_EQ(dump.Int("tags[3].Matrix.TranslateX"), -(1 << 24));
    EXPECT_EQ(dump.Int("tags[3].Matrix.TranslateY"), 0);
    EXPECT_EQ(dump.Tags("RemoveObject2").size(), 0u);
    SwfDump otherDump = test::SaveAndParse(other.get(), fFolder.Join("other.swf"));
    ASSERT_TRUE(otherDump.Ok()) << otherDump.Error();
    // The foreign removal must leave no trace in either movie.
    EXPECT_EQ(otherDump.Tags("RemoveObject2").size(), 0u);
}

} // namespace
