// The image or movie texture: what opens as a movie, which movie frame shows when, placement by
// the effect handles, tiling and showing once, the editor's and the final drawing, the bones,
// the record and gathering, hostile paths included.
#include "lib_kavo/styles/ss_texture2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "framework/core/application/qv_framework.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/text/localize.h"
#include "framework/core/text/qv_stringtable.h"
#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/media/moviefiles/qv_avireader.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/k_style.h"
#include "platform/media/platform_moviewriter.h"
#include "tests/lib_kavo/styles/texture_fixtures.h"
#include "tests/lib_kavo/vector_fixtures.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

using test::FilledImage;
using test::Quadrant;

namespace {

constexpr uint32_t kRed = test::kQuadRed;
constexpr uint32_t kGreen = test::kQuadGreen;
constexpr uint32_t kBlue = test::kQuadBlue;
constexpr uint32_t kYellow = test::kQuadYellow;
// The raw value of the opaque 128 grey that Reset paints, so a pixel equal to it has not been
// drawn on.
constexpr uint32_t kGrey = 0xFF808080u;

// A raw AVI of 4 x 4 opaque frames at the rate; frame k has blue 2k and green 255 - 2k.
bool WriteNumberedMovie(const std::string& path, int32_t frames, int32_t fps)
{
    // The lambda paints frame k in one flat colour, so a single pixel tells the frame: frame 5 has
    // green 245 and blue 10. The casts hold for k up to 127; the tests use at most 20 frames.
    return test::WriteRawAvi(path, 4, 4, frames, fps, [](const QV_PixelBuffer& frame, int32_t k) {
        FillImage(frame, test::ColorOf(90, static_cast<uint8_t>(255 - k * 2), static_cast<uint8_t>(k * 2), 255));
    });
}

// The movie frame whose colour the effect's image holds.
int32_t HeldFrame(SS_Texture2& effect)
{
    QV_PixelBuffer pixels;
    // No image in the effect. The value -100 differs from each frame index the tests expect,
    // including the -1 of a movie without frames.
    if (effect.fImage.GetPixelBuffer(pixels) != 0)
        return -100;
    return test::MovieFrameNumber(pixels.PixelAt(1, 1));
}

// Switches the global QuickTime flag on for one scope. The destructor puts the old value back even
// when a failed ASSERT leaves the test early, so later tests do not inherit it.
class QuickTimeOn {
public:
    QuickTimeOn() : fOld(QuickTimeAvailable) { QuickTimeAvailable = true; }
    ~QuickTimeOn() { QuickTimeAvailable = fOld; }

private:
    bool fOld;
};

// A 256 x 256 target in frame units (128 pixels per unit, y up, origin at the centre), opaque
// grey all over; the shape's bounds run from -0.5 to 0.5 (pixels 64 to 192). Without a shape
// the handles are the centre and the middle of the top edge, 0.5 apart, so the texture's square
// is 1.5 x 1.5 x 0.5 = 1.125 units high: pixels 56 to 200, its quadrants meeting at pixel 128.
class SS_Texture2Test : public ::testing::Test {
protected:
    // The alpha tables come first because blending reads them. The quadrant picture is written
    // once per test; Reset then sets up what a single drawing needs and can be called again for
    // further cases.
    void SetUp() override
    {
        BuildAlphaTables();
        quads = folder.Join("quads.png");
        ASSERT_TRUE(test::WriteQuadrants(quads));
        Reset();
    }

    // Gives the next case an undrawn target. A failed ASSERT in here returns from Reset alone, not
    // from the test that called it. The effect and the mesh are left as they are.
    void Reset()
    {
        target = std::make_unique<FilledImage>(256, 256, 32, test::ColorOf(128, 128, 128));
        // The scratch buffer starts out non-zero, so a drawing that took it to be cleared would
        // show a difference.
        scratch = std::make_unique<FilledImage>(256, 256, 32, test::ColorOf(9, 9, 9, 9));
        // Assigning the new target has freed the old one, so the graphics must be pointed at the
        // new buffer before anything is drawn.
        ASSERT_EQ(graphics.SetTarget(&target->buffer), 0);
        graphics.fViewMode = VIEW_FRAME;
        graphics.BeginDraw();
        // Include extends a box by a point, so the box starts empty again before its two corners
        // go in.
        bounds = QV_BoundingBox();
        bounds.Include(QV_Vector2(-0.5f, -0.5f));
        bounds.Include(QV_Vector2(0.5f, 0.5f));
        rect = QV_Rect(0, 0, 255, 255);
    }

    // Makes the effect that Render uses. The next call replaces it, and references returned
    // earlier then dangle. Fill mode 0 tiles the texture and 1 shows it once.
    SS_Texture2& Texture(const std::string& path, int32_t fillMode = 0)
    {
        effect = std::make_unique<SS_Texture2>();
        effect->fPath = path.c_str();
        effect->fFillMode = fillMode;
        return *effect;
    }

    // Draws the effect made by the last call of Texture, which has to come first. Shape, layer and
    // document may each be null, and several tests rely on that.
    void Render(bool finalRender, K_Shape* shape = nullptr, KavoLayer* layer = nullptr, KavoDoc* document = nullptr)
    {
        effect->Render(&graphics, &target->buffer, rect, bounds, &scratch->buffer, document, layer, 1.0f, shape,
                       finalRender);
    }

    // A square shape over the bounds with its effect placement.
    K_Shape* Shape(float scale, float rotation)
    {
        K_Shape* shape = test::ShapeOver(mesh, test::Square(mesh, -0.5f, -0.5f, 1.0f), true);
        // Both values are set at frame 0. Scale 1 with rotation 0 places the texture just as it
        // lies without a shape.
        shape->fEffectScale.SetValue(0, scale);
        shape->fEffectRotation.SetValue(0, rotation);
        return shape;
    }

    // Gives the quadrant colour a pixel stands for, or 0 when it is none of the four, such as the
    // grey ground or a blend of two quadrants.
    uint32_t At(int32_t x, int32_t y) const { return Quadrant(target->Raw(x, y)); }

    // Members are destroyed in reverse order: the graphics go before the target they draw on, and
    // the effect with its open movie before the folder that holds the file.
    test::TempFolder folder{"texture2"};
    std::string quads;
    std::unique_ptr<SS_Texture2> effect;
    std::unique_ptr<FilledImage> target;
    std::unique_ptr<FilledImage> scratch;
    XGraphics graphics;
    QV_BoundingBox bounds;
    QV_Rect rect;
    K_Mesh mesh;
};

// A target pixel and the quadrant colour expected there.
struct Spot {
    int32_t x, y;
    uint32_t colour;
};

} // namespace

TEST_F(SS_Texture2Test, MoviesOpenByTheirTypeAndPicturesThroughTheImageCache)
{
    QuickTimeOn quickTime;
    const std::string avi = folder.Join("clip.avi");
    ASSERT_TRUE(WriteNumberedMovie(avi, 3, 15));
    Platform::MovieWriterSetup setup;
    setup.container = "mov";
    setup.encoder = "qtrle";
    // The sizes 6 x 2, 4 x 4 and 8 x 8 differ from file to file, so the size read back tells which
    // one was really opened.
    setup.width = 6;
    setup.height = 2;
    const std::string mov = folder.Join("clip.mov");
    {
        QV_BaseImage image;
        QV_PixelBuffer frame;
        ASSERT_EQ(image.Allocate(6, 2, 32), 0);
        image.GetPixelBuffer(frame);
        FillImage(frame, test::ColorOf(0, 0, 255));
        // The writer lives in this block, so it is gone before the texture opens the finished
        // file.
        Platform::MovieWriter writer;
        ASSERT_EQ(writer.Open(mov.c_str(), setup), 0);
        ASSERT_TRUE(writer.AddFrame(frame.pixels, frame.rowBytes));
        ASSERT_TRUE(writer.Finish());
    }
    struct Case {
        std::string path;
        bool movie;
        int32_t width, height;
    };
    for (const Case& c : {Case{avi, true, 4, 4}, Case{mov, true, 6, 2}, Case{quads, false, 8, 8}}) {
        Reset();
        SS_Texture2& texture = Texture(c.path);
        // Nothing has loaded the media up to here; drawing does it on its own.
        Render(true);
        EXPECT_EQ(texture.fIsMovie, c.movie) << c.path;
        EXPECT_EQ(texture.fImage.Width(), c.width) << c.path;
        EXPECT_EQ(texture.fImage.Height(), c.height) << c.path;
        // A picture from the cache has a master image behind it, whereas a movie frame is the
        // effect's own image.
        EXPECT_EQ(texture.fImage.Master() != nullptr, !c.movie) << "pictures are shared through the cache";
        EXPECT_NE(target->Raw(128, 128), kGrey) << c.path;
    }
}

TEST_F(SS_Texture2Test, AMovieOrPictureThatCannotBeOpenedAsALocalFileDrawsNothing)
{
    QuickTimeOn quickTime;
    test::WriteFile(folder.Join("broken.mov"), "not a movie at all");
    test::WriteFile(folder.Join("broken.avi"), "RIFF....AVI nothing more");
    std::filesystem::create_directory(folder.Join("folder.avi"));
    // A file without an end, which an opener that reads to the end would never finish.
    std::filesystem::create_symlink("/dev/zero", folder.Join("zero.mov"));
    const std::string avi = folder.Join("clip.avi");
    ASSERT_TRUE(WriteNumberedMovie(avi, 3, 15));
    // The clip behind the file: and concat: forms exists and is valid, so these fail by the form
    // of the path alone: it must be taken as a plain file name and not as an address.
    const std::string paths[] = {"",
                                 folder.Join("missing.mov"),
                                 folder.Join("broken.mov"),
                                 folder.Join("broken.avi"),
                                 folder.Join("folder.avi"),
                                 folder.Join("zero.mov"),
                                 "file:" + avi,
                                 "concat:" + avi + "|" + avi,
                                 "http://127.0.0.1:9/clip.mov"};
    for (const std::string& path : paths) {
        for (bool finalRender : {true, false}) {
            Reset();
            FilledImage before(256, 256, 32);
            CopyImageRect(target->buffer, before.buffer, 0, 0);
            SS_Texture2& texture = Texture(path);
            Render(finalRender);
            EXPECT_TRUE(target->SamePixels(before)) << "'" << path << "'";
            EXPECT_FALSE(texture.fIsMovie) << path;
            // Asking again after the failed drawing still gives false.
            EXPECT_FALSE(texture.LoadMedia()) << path;
        }
    }
}

TEST_F(SS_Texture2Test, TheMovieFrameFollowsTheLayersTimeAtTheMoviesRate)
{
    // 15 frames per second in a 30 frames-per-second document: one movie frame every two.
    const std::string avi = folder.Join("clip.avi");
    ASSERT_TRUE(WriteNumberedMovie(avi, 20, 15));
    struct Case {
        bool document;
        int32_t frame;
        int32_t offset;
        int32_t shown;
        float fps;
    };
    // The frame is (document frame + layer offset) * 15 / 30, rounded and held within the movie:
    // 11 gives 5.5 and so 6, 100 gives 50 and is held at 19, -8 gives 0. Without a document the
    // first frame shows, even with an offset of 10.
    const Case cases[] = {
        {true, 10, 0, 5, 30.0f},  {true, 11, 0, 6, 30.0f},    {true, 0, 10, 5, 30.0f}, {true, 100, 0, 19, 30.0f},
        {true, -8, 0, 0, 30.0f},  {false, 10, 10, 0, 30.0f},
        // A document without a frame rate shows the first frame rather than dividing by zero.
        {true, 10, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        Reset();
        KavoDoc document;
        document.SetFps(c.fps);
        document.fCurFrame = c.frame;
        MeshLayer layer;
        layer.SetTimingOffset(c.offset);
        SS_Texture2& texture = Texture(avi);
        Render(true, nullptr, &layer, c.document ? &document : nullptr);
        // The index, the image held by the effect and the drawn pixel are checked one after
        // another, so a failure tells which step went wrong.
        EXPECT_EQ(texture.fMovieFrame, c.shown) << c.frame << " + " << c.offset;
        EXPECT_EQ(HeldFrame(texture), c.shown) << c.frame << " + " << c.offset;
        EXPECT_EQ(test::MovieFrameNumber(target->buffer.PixelAt(128, 128)), c.shown);
    }
}

TEST_F(SS_Texture2Test, AMovieWithoutFramesDrawsNothing)
{
    const std::string avi = folder.Join("clip.avi");
    ASSERT_TRUE(WriteNumberedMovie(avi, 3, 15));
    SS_Texture2& texture = Texture(avi);
    // The movie is opened before its length is changed; Render then goes on with the open reader
    // and finds no frames.
    ASSERT_TRUE(texture.LoadMedia());
    ASSERT_NE(texture.fMovie.fAviReader, nullptr);
    // As the header of a movie with an empty stream tells it.
    texture.fMovie.fAviReader->fLength = 0;
    FilledImage before(256, 256, 32);
    CopyImageRect(target->buffer, before.buffer, 0, 0);
    KavoDoc document;
    document.SetFps(30.0f);
    Render(true, nullptr, nullptr, &document);
    EXPECT_TRUE(target->SamePixels(before));
    EXPECT_EQ(texture.fMovieFrame, -1);
}

TEST_F(SS_Texture2Test, TheFrameIndexHoldsWithinTheMovieAndSurvivesRatesOfZero)
{
    struct Case {
        float frame, movieRate;
        int32_t movieFrames;
        float documentRate;
        int32_t shown;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Frame 9 gives 4.5 and rounds up to 5. A document rate of zero, below zero or NaN gives frame
    // 0, as does a NaN frame. A movie without frames gives -1 even though the rates are good.
    const Case cases[] = {
        {10.0f, 15.0f, 20, 30.0f, 5},     {9.0f, 15.0f, 20, 30.0f, 5},   {1e9f, 15.0f, 20, 30.0f, 19},
        {-3.0f, 15.0f, 20, 30.0f, 0},     {10.0f, 15.0f, 20, 0.0f, 0},   {10.0f, 15.0f, 20, -24.0f, 0},
        {10.0f, 15.0f, 20, nan, 0},       {10.0f, 15.0f, 0, 30.0f, -1},  {10.0f, 15.0f, -4, 30.0f, -1},
        {nan, 15.0f, 20, 30.0f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SS_Texture2::MovieFrameAt(c.frame, c.movieRate, c.movieFrames, c.documentRate), c.shown)
            << c.frame << " " << c.movieRate << " " << c.movieFrames << " " << c.documentRate;
    }
}

TEST_F(SS_Texture2Test, AMovieFrameIsReadAgainOnlyWhenTheIndexChanges)
{
    const std::string avi = folder.Join("clip.avi");
    ASSERT_TRUE(WriteNumberedMovie(avi, 20, 15));
    KavoDoc document;
    document.SetFps(30.0f);
    document.fCurFrame = 10;
    SS_Texture2& texture = Texture(avi);
    Render(true, nullptr, nullptr, &document);
    ASSERT_EQ(HeldFrame(texture), 5);

    // Pixels no read would leave: they stay for as long as the index does.
    QV_PixelBuffer pixels;
    // This is a view of the effect's own pixels, so filling it changes the image the next drawing
    // uses.
    texture.fImage.GetPixelBuffer(pixels);
    FillImage(pixels, test::ColorOf(1, 2, 3));
    document.fCurFrame = 9;
    Render(true, nullptr, nullptr, &document);
    // Byte 2 is red. The fill left 1 there, while a fresh read of any frame of this movie would
    // have put 90.
    EXPECT_EQ(pixels.PixelAt(1, 1)[2], 1) << "frame 9 shows movie frame 5 too: no read";
    // 12 * 15 / 30 = 6, a new index, so the painted-over pixels are replaced by the movie's.
    document.fCurFrame = 12;
    Render(true, nullptr, nullptr, &document);
    EXPECT_EQ(texture.fMovieFrame, 6);
    EXPECT_EQ(HeldFrame(texture), 6);
}

TEST_F(SS_Texture2Test, TheHandlesTurnAndScaleTheTextureWhichKeepsThePicturesAspect)
{
    const std::string wide = folder.Join("wide.png");
    // Twice as wide as high, to show that the handles set the height while the width follows the
    // picture.
    ASSERT_TRUE(test::WriteQuadrants(wide, 16, 8));
    struct Case {
        const char* what;
        bool shape;
        float scale, rotation;
        bool wideImage;
        int32_t fillMode;
        std::vector<Spot> spots;
    };
    // At half size the tile is 72 pixels wide, so its left neighbour runs from 20 to 92 and is
    // green from 56 on: pixel 80,110 lies there. Pixel 80,80 is in the tile diagonally above, in
    // its yellow lower right quarter.
    const Case cases[] = {
        {"no shape: centre and top", false, 1.0f, 0.0f, false, 0,
         {{100, 100, kRed}, {156, 100, kGreen}, {100, 156, kBlue}, {156, 156, kYellow}}},
        {"the shape's handles at scale 1", true, 1.0f, 0.0f, false, 0,
         {{100, 100, kRed}, {156, 100, kGreen}, {100, 156, kBlue}, {156, 156, kYellow}}},
        // Half the size: pixels 92 to 164, the next tile to the left showing its green half.
        {"half size", true, 0.5f, 0.0f, false, 0,
         {{110, 110, kRed}, {146, 110, kGreen}, {110, 146, kBlue}, {146, 146, kYellow}, {80, 110, kGreen},
          {80, 80, kYellow}}},
        // A quarter turn counter-clockwise: the picture's top lies to the left.
        {"quarter turn", true, 1.0f, 1.5707964f, false, 0,
         {{100, 156, kRed}, {100, 100, kGreen}, {156, 156, kBlue}, {156, 100, kYellow}}},
        // Twice as wide as high: 144 pixels wide (56 to 200) and 72 high (92 to 164).
        {"wide picture", true, 0.5f, 0.0f, true, 1,
         {{60, 100, kRed}, {196, 100, kGreen}, {60, 160, kBlue}, {196, 160, kYellow}}},
    };
    for (const Case& c : cases) {
        Reset();
        Texture(c.wideImage ? wide : quads, c.fillMode);
        Render(true, c.shape ? Shape(c.scale, c.rotation) : nullptr);
        for (const Spot& spot : c.spots)
            EXPECT_EQ(At(spot.x, spot.y), spot.colour) << c.what << " at " << spot.x << "," << spot.y;
    }
    // These read the target as the last case left it, so the wide picture has to stay at the end
    // of the list. Its rows are 92 to 164; 86 and 170 lie just outside.
    EXPECT_EQ(target->Raw(60, 86), kGrey) << "above the wide picture";
    EXPECT_EQ(target->Raw(128, 170), kGrey) << "below the wide picture";
}

TEST_F(SS_Texture2Test, ShownOnceTheShapeKeepsItsOwnPixelsOutsideTheTexturesSquare)
{
    for (bool finalRender : {true, false}) {
        for (int32_t fillMode : {0, 1}) {
            Reset();
            // A hole the shape does not cover, inside the texture's square.
            FillImageRect(target->buffer, test::ColorOf(0, 0, 0, 0), 100, 120, 104, 124);
            FilledImage before(256, 256, 32);
            CopyImageRect(target->buffer, before.buffer, 0, 0);
            Texture(quads, fillMode);
            // Scale 0.5 puts the texture on pixels 92 to 164 in both directions.
            Render(finalRender, Shape(0.5f, 0.0f));
            const std::string what =
                std::string(finalRender ? "final" : "editor") + " mode " + std::to_string(fillMode);
            EXPECT_EQ(At(110, 110), kRed) << what;
            EXPECT_EQ(At(146, 146), kYellow) << what;
            if (fillMode == 0) {
                // Tiled, pixel 80,110 shows the green half of the tile to the left; shown once, it
                // stays grey.
                EXPECT_EQ(At(80, 110), kGreen) << what;
            } else {
                // One pixel beyond each side of the square: left, right, above and below. The
                // colour in Spot is not used here.
                for (const Spot& outside : {Spot{80, 110, 0}, Spot{170, 128, 0}, Spot{128, 88, 0}, Spot{128, 168, 0}})
                    EXPECT_EQ(target->Raw(outside.x, outside.y), kGrey) << what << " " << outside.x << "," << outside.y;
            }
            for (int32_t y = 0; y < 256; ++y) {
                // The top byte is the alpha. ASSERT ends the test at the first difference instead
                // of reporting up to 65536 pixels.
                for (int32_t x = 0; x < 256; ++x)
                    ASSERT_EQ(target->Raw(x, y) >> 24, before.Raw(x, y) >> 24) << what << " keeps the alpha";
            }
            if (!finalRender) {
                // The hole keeps its raw 0 in the editor. The final render is held only to the
                // alpha there, as colour under alpha 0 does not show.
                EXPECT_EQ(target->Raw(102, 122), 0u) << "the editor draws only where the shape is";
            }
        }
    }
}

TEST_F(SS_Texture2Test, TheEditorDrawsSolidTexelsUnfilteredAndTheFinalRenderBlendsFilteredOnes)
{
    // Across the red-green border: the editor's texels are whole colours, the final render's
    // filtered samples blend into each other.
    for (bool finalRender : {false, true}) {
        Reset();
        Texture(quads);
        Render(finalRender);
        int32_t mixed = 0;
        // The red-green border lies at x = 128, within this run. At gives 0 for a pixel that is no
        // pure quadrant colour, so the sum counts the blended ones.
        for (int32_t x = 96; x <= 160; ++x)
            mixed += At(x, 100) == 0;
        if (finalRender) {
            EXPECT_GT(mixed, 0);
        } else {
            EXPECT_EQ(mixed, 0);
        }
    }
    // Texels less than half opaque are left out by the editor and blended by the final render.
    const std::string faint = folder.Join("faint.png");
    // Alpha 100 lies below half of 255, the limit at which the editor leaves a texel out.
    ASSERT_TRUE(test::WriteQuadrants(faint, 8, 8, 100));
    for (bool finalRender : {false, true}) {
        Reset();
        Texture(faint);
        Render(finalRender);
        EXPECT_EQ(target->Raw(100, 100) == kGrey, !finalRender) << finalRender;
    }
}

TEST_F(SS_Texture2Test, GridCellsAreSixPixelsForFinalRendersAndSixteenForTheEditorWithinTheirLimits)
{
    struct Case {
        int32_t pixels;
        bool finalRender;
        int32_t cells;
    };
    // 600 / 6 = 100 and 160 / 16 = 10. Final renders stop at 500 cells (3000 pixels) and the
    // editor at 100 (1600 pixels); sizes below one cell, zero and negative ones still give 1.
    const Case cases[] = {{600, true, 100}, {3000, true, 500},  {10000, true, 500}, {5, true, 1},
                          {0, true, 1},     {160, false, 10},   {1600, false, 100}, {4000, false, 100},
                          {15, false, 1},   {-40, false, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(SS_Texture2::GridCells(c.pixels, c.finalRender), c.cells) << c.pixels << " " << c.finalRender;
}

TEST_F(SS_Texture2Test, CoincidingHandlesDrawNoTexture)
{
    // The second scale leaves the handles 0.5 * 1e-9 apart: not zero, but too close to give the
    // texture a size, so it has to be treated like zero.
    for (float scale : {0.0f, 1e-9f}) {
        for (bool finalRender : {true, false}) {
            Reset();
            FilledImage before(256, 256, 32);
            CopyImageRect(target->buffer, before.buffer, 0, 0);
            Texture(quads);
            Render(finalRender, Shape(scale, 0.0f));
            EXPECT_TRUE(target->SamePixels(before)) << scale << " " << finalRender;
        }
    }
}

TEST_F(SS_Texture2Test, TheParentsBonesBendTheTextureUnlessTheLayerHangsOnOneBone)
{
    // Shown once, red runs from pixel 56 to about 120 and green on to 200; bent, 32 pixels
    // further right.
    struct Case {
        int32_t parentBone;
        int32_t frame;
        const char* tool;
        bool bent;
    };
    // At frame 0 the bones bend the texture only while the bone manipulating tool is chosen; at
    // frame 7 they do so without a tool. A layer tied to bone 0 is not bent in either case.
    const Case cases[] = {{-1, 7, "", true},
                          {-1, 0, "QV_ManipulateBones", true},
                          {-1, 0, "QV_Select", false},
                          {0, 7, "", false},
                          {0, 0, "QV_ManipulateBones", false}};
    for (const Case& c : cases) {
        Reset();
        test::BonyParent bones;
        bones.layer->SetLayerParentBone(c.parentBone);
        KavoDoc document;
        document.fCurFrame = c.frame;
        document.fCurrentTool.Set(c.tool);
        Texture(quads, 1);
        Render(true, nullptr, bones.layer, &document);
        const std::string what = std::to_string(c.parentBone) + " " + std::to_string(c.frame) + " " + c.tool;
        // Bent, red is moved from about 56-120 to 88-152, so pixel 140 turns from green to red and
        // pixel 70 falls outside the texture, where At gives 0.
        EXPECT_EQ(At(140, 100), c.bent ? kRed : kGreen) << what;
        EXPECT_EQ(At(70, 100) == 0, c.bent) << what;
    }
}

TEST_F(SS_Texture2Test, ItIsPlacedByItsHandlesDrawnLiveAndStoresTheImageTexturesRecord)
{
    SS_Texture2 texture;
    EXPECT_EQ(texture.StyleType(), SS_TYPE_TEXTURE2);
    EXPECT_TRUE(texture.IsPositionDependent());
    EXPECT_TRUE(texture.HasEditorPreview());
    EXPECT_EQ(texture.fMovieFrame, -1);
    EXPECT_FALSE(texture.fIsMovie);

    // The movie lies in a folder beside the document, which lets the record hold a path relative
    // to it.
    const std::string avi = folder.Join("Movies/clip.avi");
    std::filesystem::create_directory(folder.Join("Movies"));
    ASSERT_TRUE(WriteNumberedMovie(avi, 3, 15));
    const std::string document = folder.Join("scene.kavo");
    {
        QV_FileStream out;
        ASSERT_EQ(out.Open(document.c_str(), false), 0);
        out.SetVersion(32);
        Texture(avi, 1).Save(out);
        // Closed first, so that the text read back below is complete.
        out.Close();
    }
    // The quoted path relative to the document, then the fill mode and a closing space.
    EXPECT_EQ(test::ReadFile(document), "\"Movies/clip.avi\" 1 ");

    QV_FileStream in;
    ASSERT_EQ(in.Open(document.c_str(), true), 0);
    in.SetVersion(32);
    ASSERT_TRUE(texture.Load(in));
    EXPECT_EQ(texture.fFillMode, 1);
    // Loading must turn the relative path back into one that opens, whatever the current directory
    // is.
    EXPECT_TRUE(texture.LoadMedia()) << texture.fPath.Buffer();
    EXPECT_TRUE(texture.fIsMovie);
}

namespace {

// Styles of a document holding the given textures, one per style's first fill slot.
K_Style* StyleWith(KavoDoc& document, SS_Texture2* texture)
{
    // Style and texture are handed on as raw pointers, the style to the document and the texture
    // to the style's slot; the tests do not delete them.
    auto* style = new K_Style;
    style->fFillEffect1 = texture;
    document.AddStyle(style);
    return style;
}

SS_Texture2* TextureAt(const std::string& path)
{
    auto* texture = new SS_Texture2;
    texture->fPath = path.c_str();
    return texture;
}

} // namespace

TEST_F(SS_Texture2Test, GatheringPutsMoviesAndPicturesInTheirFoldersUnderTheDocumentsNames)
{
    const std::string avi = folder.Join("clip.avi");
    ASSERT_TRUE(WriteNumberedMovie(avi, 3, 15));
    std::filesystem::create_directory(folder.Join("other"));
    const std::string otherQuads = folder.Join("other/quads.png");
    // Shares its file name with the first picture but has other contents, so the two must not end
    // up as one file.
    ASSERT_TRUE(test::WriteQuadrants(otherQuads, 4, 4));
    test::TempFolder gathered("gathered2");

    KavoDoc document;
    SS_Texture2* movie = TextureAt(avi);
    SS_Texture2* picture = TextureAt(quads);
    SS_Texture2* namesake = TextureAt(otherQuads);
    // Written as a document made on Windows would: the same file as the first picture.
    std::string backslashed = quads;
    for (char& ch : backslashed) {
        if (ch == '/')
            ch = '\\';
    }
    SS_Texture2* again = TextureAt(backslashed);
    // The order matters: the first picture takes the plain name, and the namesake that comes after
    // it gets the suffix.
    for (SS_Texture2* texture : {movie, picture, namesake, again})
        StyleWith(document, texture);
    // Copies the media and rewrites the path of each texture, which is why the pointers are kept
    // for the checks below.
    document.GatherMedia(gathered.Path().c_str());

    EXPECT_EQ(movie->fPath, QV_String("Movies/clip.avi"));
    EXPECT_EQ(picture->fPath, QV_String("Images/quads.png"));
    EXPECT_EQ(namesake->fPath, QV_String("Images/quads_2.png")) << "another file of that name";
    // The backslashed path is recognised as the first picture, so it gets no number of its own.
    EXPECT_EQ(again->fPath, QV_String("Images/quads.png")) << "a file gathered before keeps its name";
    EXPECT_EQ(test::ReadFile(gathered.Join("Movies/clip.avi")), test::ReadFile(avi));
    EXPECT_EQ(test::ReadFile(gathered.Join("Images/quads.png")), test::ReadFile(quads));
    EXPECT_EQ(test::ReadFile(gathered.Join("Images/quads_2.png")), test::ReadFile(otherQuads));
}

TEST_F(SS_Texture2Test, GatheringAHostilePathNeverWritesOutsideItsFolderNorOverAnotherFile)
{
    test::TempFolder gathered("gathered3");
    test::TempFolder outside("outside");
    std::filesystem::create_directory(gathered.Join("Images"));
    // Takes the name quads.png in the target folder with other contents, so the real picture has
    // to move to quads_2.png.
    test::WriteFile(gathered.Join("Images/quads.png"), "somebody else's picture");

    struct Case {
        std::string path;
        const char* expected; // null: the path stays as it was
    };
    // The first four have no file name to copy to: empty, a parent folder, the folder itself and a
    // closing slash. The fifth climbs out of the folder once its backslashes count as separators.
    const Case cases[] = {
        {"", nullptr},
        {folder.Path() + "/..", nullptr},
        {folder.Path() + "/.", nullptr},
        {folder.Path() + "/", nullptr},
        {folder.Path() + "\\..\\..\\" + "nowhere.png", nullptr},
        {quads, "Images/quads_2.png"},
    };
    // Gathering has to behave the same with a document and with none.
    for (bool withDocument : {false, true}) {
        for (const Case& c : cases) {
            KavoDoc document;
            SS_Texture2 texture;
            texture.fPath = c.path.c_str();
            texture.GatherMedia(withDocument ? &document : nullptr, QV_Path(gathered.Path().c_str()));
            EXPECT_EQ(texture.fPath, QV_String(c.expected ? c.expected : c.path.c_str())) << "'" << c.path << "'";
        }
        EXPECT_EQ(test::ReadFile(gathered.Join("Images/quads.png")), "somebody else's picture");
        EXPECT_EQ(test::ReadFile(gathered.Join("Images/quads_2.png")), test::ReadFile(quads));
        // Removed so that the second round starts from the same folder and has to write the copy
        // again.
        std::filesystem::remove(gathered.Join("Images/quads_2.png"));
    }
    // A copy of the same file is no other file: its name is kept.
    std::filesystem::copy_file(quads, gathered.Join("Images/same.png"));
    std::filesystem::copy_file(quads, folder.Join("same.png"));
    SS_Texture2 same;
    same.fPath = folder.Join("same.png").c_str();
    same.GatherMedia(nullptr, QV_Path(gathered.Path().c_str()));
    // An existing file of that name with the same bytes is reused, unlike the quads.png above,
    // whose bytes differ.
    EXPECT_EQ(same.fPath, QV_String("Images/same.png"));

    // A sub-folder that leads out of the gathering folder is not written into.
    const std::string avi = folder.Join("clip.avi");
    ASSERT_TRUE(WriteNumberedMovie(avi, 2, 15));
    // The sub-folder for movies already exists, but as a link to another place. The copy has to be
    // refused and the texture keeps its old path.
    std::filesystem::create_directory_symlink(outside.Path(), gathered.Join("Movies"));
    for (bool withDocument : {false, true}) {
        KavoDoc document;
        SS_Texture2 movie;
        movie.fPath = avi.c_str();
        movie.GatherMedia(withDocument ? &document : nullptr, QV_Path(gathered.Path().c_str()));
        EXPECT_EQ(movie.fPath, QV_String(avi.c_str()));
    }
    EXPECT_TRUE(std::filesystem::is_empty(outside.Path()));
}

TEST_F(SS_Texture2Test, TheSubFolderTakesItsTranslatedNameButATranslationCannotLeadOutOfTheFolder)
{
    const std::string avi = folder.Join("clip.avi");
    ASSERT_TRUE(WriteNumberedMovie(avi, 2, 15));
    struct Case {
        const char* translation;
        const char* expected; // null: the path stays as it was
    };
    // An empty translation stands for none: the key's own text.
    const Case cases[] = {{"Filme", "Filme/clip.avi"}, {"../Filme", nullptr}, {"..", nullptr}, {"Film\\e", nullptr},
                          {"", "Movies/clip.avi"}};
    for (const Case& c : cases) {
        test::TempFolder strings("strings");
        const std::string table = strings.Join("Strings.DE.txt");
        test::WriteFile(table, std::string("/Layers/MeshLayer/Movies=") + c.translation + "\n");
        QV_StringTable translations;
        ASSERT_TRUE(translations.Load(table.c_str()));
        test::TempFolder parent("gatherparent");
        // The gathering folder sits inside a parent of its own, so a folder made through
        // "../Filme" would appear as a second entry there.
        const std::string gathered = parent.Join("gathered");
        std::filesystem::create_directory(gathered);
        SetLocalizationTable(&translations);
        SS_Texture2 movie;
        movie.fPath = avi.c_str();
        movie.GatherMedia(nullptr, QV_Path(gathered.c_str()));
        // The table is global and lives only for this pass of the loop, so it is taken out before
        // the checks and before it is destroyed.
        SetLocalizationTable(nullptr);
        EXPECT_EQ(std::string(movie.fPath.Buffer()), c.expected ? std::string(c.expected) : avi) << c.translation;
        EXPECT_EQ(parent.Entries(), std::vector<std::string>{"gathered"}) << c.translation;
    }
}
