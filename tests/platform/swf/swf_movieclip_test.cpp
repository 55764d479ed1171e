// SWF movie clips: a sprite with its own frames, placements and labels, placed in a movie.
#include "platform/swf/swf.h"
#include "tests/platform/swf/swf_test_handles.h"
#include "tests/support/test_files.h"

namespace {

using test::SwfDump;

// The caller owns the returned shape, and both tests put it straight into a SwfShapePtr.
SWFShape Triangle()
{
    SWFShape shape = newSWFShape();
    // This handle goes when the function returns while the shape lives on, so the fill style must
    // stay with the shape and not with the handle.
    test::SwfFillPtr fill(SWFShape_addSolidFill(shape, 0, 0, 0, 255));
    SWFShape_setRightFill(shape, fill.get());
    SWFShape_drawLineTo(shape, 10, 0);
    SWFShape_drawLineTo(shape, 0, 10);
    SWFShape_drawLineTo(shape, 0, 0);
    return shape;
}

class SwfMovieClipTest : public ::testing::Test {
protected:
    // A skip raised in SetUp keeps the test body from running at all.
    void SetUp() override
    {
        if (!test::SystemPythonPresent())
            GTEST_SKIP() << "no " << test::kSystemPython;
    }
    test::TempFolder fFolder { "swf_clip" };
};

// Puts one clip into a movie twice, then checks both levels of the saved file: the movie's own
// tags, and the control tags held inside the sprite.
TEST_F(SwfMovieClipTest, OneFrameClipHoldsItsShapesAndLabel)
{
    test::SwfClipPtr clip(newSWFMovieClip());
    SWFMovieClip_setNumberOfFrames(clip.get(), 1);
    test::SwfShapePtr first(Triangle());
    test::SwfShapePtr second(Triangle());
    EXPECT_TRUE(SWFMovieClip_add(clip.get(), first.get()));
    SWFDisplayItem inner = SWFMovieClip_add(clip.get(), second.get());
    SWFDisplayItem_moveTo(inner, 3, 4);
    // The label is UTF-8 and must come back byte for byte. The space after \xA9 also ends the hex
    // escape, which would otherwise take in a following hex digit.
    SWFMovieClip_labelFrame(clip.get(), "Layer \xC3\xA9 1");
    SWFMovieClip_nextFrame(clip.get());

    test::SwfMoviePtr movie(newSWFMovie());
    // Each round places the clip, shows a frame and removes it again. The last removal therefore
    // comes after the last ShowFrame, which is why the expected tag list ends with RemoveObject2.
    for (int frame = 0; frame < 2; frame++) {
        SWFDisplayItem item = SWFMovie_add(movie.get(), clip.get());
        // A scale of 1 and a rotation of 0 are the identity, so the saved matrix must leave out
        // both parts and keep just the move.
        SWFDisplayItem_scaleTo(item, 1, 1);
        SWFDisplayItem_rotateTo(item, 0);
        SWFDisplayItem_moveTo(item, 50, 60);
        SWFDisplayItem_setColorMult(item, 1, 1, 1, 0.25f);
        SWFMovie_nextFrame(movie.get());
        SWFMovie_remove(movie.get(), item);
    }
    SwfDump dump = test::SaveAndParse(movie.get(), fFolder.Join("clip.swf"));
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    ASSERT_TRUE(dump.AllTagsDecoded());

    // Shapes come before the sprite that uses them, and the second placement of the clip repeats
    // no definition. The fixed order is what lets the checks below use tags[2] to tags[4]
    // directly.
    std::vector<std::string> expected = { "FileAttributes", "SetBackgroundColor", "DefineShape3", "DefineShape3",
                                          "DefineSprite",   "PlaceObject2",       "ShowFrame",    "RemoveObject2",
                                          "PlaceObject2",   "ShowFrame",          "RemoveObject2" };
    EXPECT_EQ(dump.Names(), expected);
    std::string sprite = "tags[4]";
    EXPECT_EQ(dump.Int(sprite + ".FrameCount"), 1);
    // The label leads the frame although it was set after both shapes were added.
    std::vector<std::string> inside = { "FrameLabel", "PlaceObject2", "PlaceObject2", "ShowFrame" };
    EXPECT_EQ(dump.Names(sprite + ".ControlTags"), inside);
    std::string control = sprite + ".ControlTags";
    EXPECT_EQ(dump.Get(control + "[0].Name"), "Layer \xC3\xA9 1");
    EXPECT_EQ(dump.Int(control + "[1].CharacterId"), dump.Int("tags[2].ShapeId"));
    EXPECT_EQ(dump.Int(control + "[1].Depth"), 1);
    EXPECT_EQ(dump.Int(control + "[2].CharacterId"), dump.Int("tags[3].ShapeId"));
    EXPECT_EQ(dump.Int(control + "[2].Depth"), 2);
    // Positions are stored in twips, 20 to a pixel: 3 px becomes 60 and 4 px becomes 80.
    EXPECT_EQ(dump.Int(control + "[2].Matrix.TranslateX"), 60);
    EXPECT_EQ(dump.Int(control + "[2].Matrix.TranslateY"), 80);

    for (const std::string& place : dump.Tags("PlaceObject2")) {
        SCOPED_TRACE(place);
        EXPECT_EQ(dump.Int(place + ".CharacterId"), dump.Int(sprite + ".CharacterID"));
        // Both placements use depth 1, since the first was removed before the second was made.
        EXPECT_EQ(dump.Int(place + ".Depth"), 1);
        EXPECT_EQ(dump.Int(place + ".Matrix.HasScale"), 0);
        EXPECT_EQ(dump.Int(place + ".Matrix.HasRotate"), 0);
        EXPECT_EQ(dump.Int(place + ".Matrix.TranslateX"), 1000);
        EXPECT_EQ(dump.Int(place + ".Matrix.TranslateY"), 1200);
        // Colour factors are stored in 256ths, so 0.25 becomes 64.
        EXPECT_EQ(dump.Int(place + ".ColorTransform.AlphaMultTerm"), 64);
    }
}

TEST_F(SwfMovieClipTest, DeclaredFramesNestingAndRingsOfClips)
{
    test::SwfClipPtr outer(newSWFMovieClip());
    test::SwfClipPtr inner(newSWFMovieClip());
    test::SwfShapePtr shape(Triangle());
    SWFMovieClip_add(inner.get(), shape.get());
    SWFMovieClip_nextFrame(inner.get());
    EXPECT_TRUE(SWFMovieClip_add(outer.get(), inner.get()));
    // A clip may not hold itself, directly or through another clip.
    EXPECT_EQ(SWFMovieClip_add(outer.get(), outer.get()), nullptr);
    // The inner clip already sits in the outer one, so this call would close a ring.
    EXPECT_EQ(SWFMovieClip_add(inner.get(), outer.get()), nullptr);
    EXPECT_EQ(SWFMovieClip_add(nullptr, shape.get()), nullptr);
    // The same call takes clips and shapes, so the cast says which kind of null handle is meant.
    EXPECT_EQ(SWFMovieClip_add(outer.get(), static_cast<SWFShape>(nullptr)), nullptr);
    SWFMovieClip_labelFrame(nullptr, "x");
    SWFMovieClip_nextFrame(nullptr);
    // Three frames are declared but nextFrame is called once, so the save has to supply the other
    // two ShowFrame tags.
    SWFMovieClip_setNumberOfFrames(outer.get(), 3);
    SWFMovieClip_labelFrame(outer.get(), nullptr);
    SWFMovieClip_nextFrame(outer.get());

    test::SwfMoviePtr movie(newSWFMovie());
    ASSERT_TRUE(SWFMovie_add(movie.get(), outer.get()));
    SWFMovie_nextFrame(movie.get());
    SwfDump dump = test::SaveAndParse(movie.get(), fFolder.Join("nested.swf"));
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    ASSERT_TRUE(dump.AllTagsDecoded());
    std::vector<std::string> sprites = dump.Tags("DefineSprite");
    ASSERT_EQ(sprites.size(), 2u);
    // The inner clip is defined first; the outer one has the frames it was given.
    EXPECT_EQ(dump.Int(sprites[0] + ".FrameCount"), 1);
    EXPECT_EQ(dump.Int(sprites[1] + ".FrameCount"), 3);
    EXPECT_EQ(dump.Tags("ShowFrame", sprites[1] + ".ControlTags").size(), 3u);
    // The placement is looked up at index 1, so one control tag must come before it.
    EXPECT_EQ(dump.Int(sprites[1] + ".ControlTags[1].CharacterId"), dump.Int(sprites[0] + ".CharacterID"));
}

} // namespace
