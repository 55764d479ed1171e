// The crayon: its queries, the stroke count, and its strokes over a filled square drawn for a
// document whose frame is 486 pixels high, with "Brush002.png" in a fixture brushes folder.
#include "lib_kavo/styles/ss_crayon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "framework/core/streams/qv_path.h"
#include "framework/core/values/qv_crandom.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/pixelkernels.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/k_brush.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/vector_fixtures.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

using test::FilledImage;

namespace {

// Line widths are stored as fractions of this height, so the tests write n pixels as n / kFrame.
constexpr int32_t kFrame = 486;
constexpr int32_t kSide = 200;
// The square covers pixels 50 to 149: world -0.5 .. 0.5 at 100 pixels a unit.
constexpr int32_t kFirst = 50, kLast = 149;
// The shape is pure red and the document's background pure blue, so the two can be told apart by
// channel in a finished pixel.
const rgb_color kRed = {255, 0, 0, 255};
const rgb_color kBlue = {0, 0, 255, 255};

float Infinity() { return std::numeric_limits<float>::infinity(); }
float NotANumber() { return std::numeric_limits<float>::quiet_NaN(); }

TEST(SS_CrayonQueries, DefaultsChannelsAndExtent)
{
    // The seed is drawn when the crayon is made. Seeding twice with 77 first reveals the number to
    // expect, then puts the generator back so that the constructor receives it.
    QV_Srand(77);
    const int32_t expectedSeed = QV_Rand();
    QV_Srand(77);
    SS_Crayon crayon;
    EXPECT_EQ(crayon.fSeed, expectedSeed) << "the seed is the C-library generator's next number";
    // 10 / 486, ten pixels in a frame of this height.
    EXPECT_FLOAT_EQ(crayon.fLineWidth.Value(), 0.020576132f);
    EXPECT_FLOAT_EQ(crayon.fDensity.Value(), 0.9f);
    EXPECT_FALSE(crayon.fEraseToBackground);
    EXPECT_FALSE(crayon.fMinimizeRandomness);
    EXPECT_FALSE(crayon.fEraseStrokesOff);
    EXPECT_TRUE(crayon.fBrushStrokes);
    EXPECT_EQ(crayon.fStrokeAlpha, 255);
    EXPECT_FALSE(crayon.fHatching);
    EXPECT_EQ(crayon.StyleType(), SS_TYPE_CRAYON);
    EXPECT_EQ(crayon.CountChannels(), 2);
    EXPECT_EQ(crayon.Channel(0), &crayon.fLineWidth);
    EXPECT_EQ(crayon.Channel(1), &crayon.fDensity);
    EXPECT_EQ(crayon.Channel(2), nullptr);
    EXPECT_EQ(crayon.Duration(), 0);
    EXPECT_FALSE(crayon.IsPositionDependent());
    EXPECT_FALSE(crayon.HasEditorPreview());
    // The extent is twice the line width, so it follows the channel's value instead of being
    // fixed.
    crayon.fLineWidth.SetValue(0, 0.03f);
    EXPECT_FLOAT_EQ(crayon.Extent(), 0.06f);
}

// Checks the count by hand-worked figures. It is cut to a whole number, not rounded: 524.88 gives
// 524 and, at twice the scale, 1049.76 gives 1049.
TEST(SS_CrayonQueries, TheStrokeCountFollowsAreaOverWidthAndReachAndNeverRunsAway)
{
    struct Case {
        const char* what;
        float dx, dy, lineWidth, density, scale;
        int32_t expected;
    };
    const float width = 0.020576132f;
    // The arguments after the box are line width, density and scale. For the 2 x 0.5 box the area
    // is still 1, but the reach is a quarter of the mean side, 0.25 x 1.25 = 0.3125, which gives
    // 419.9 and so 419. The inside-out box has a positive area of 4, so the sides themselves must
    // be tested, not just their product.
    const Case cases[] = {
        // 1 / (width x 0.25) x 0.9 x 3 = 524.88
        {"defaults over a 1 x 1 box", 1, 1, width, 0.9f, 1, 524},
        {"twice the scale", 1, 1, width, 0.9f, 2, 1049},
        {"a wide flat box", 2, 0.5f, width, 0.9f, 1, 419},
        {"density 0", 1, 1, width, 0.0f, 1, 0},
        {"negative density", 1, 1, width, -1.0f, 1, 0},
        {"density not a number", 1, 1, width, NotANumber(), 1, 0},
        {"no extent", 0, 0, width, 0.9f, 1, 0},
        {"an inside-out box", -2, -2, width, 0.9f, 1, 0},
        // A width of 0 counts as one pixel of the frame: 1 / (1/486 x 0.25) x 2.7
        {"line width 0", 1, 1, 0.0f, 0.9f, 1, 5248},
        {"line width not a number", 1, 1, NotANumber(), 0.9f, 1, 5248},
        {"an endless density stops at the most", 1, 1, width, Infinity(), 1, 10000},
        {"scale not a number", 1, 1, width, 0.9f, NotANumber(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SS_Crayon::StrokeCount(c.dx, c.dy, c.lineWidth, c.density, c.scale, kFrame, 10000), c.expected)
            << c.what;
}

// One good square and five edges that must not count. Those on the other squares lie near 10 or
// -10, so accepting one would visibly stretch the box.
TEST(SS_CrayonQueries, StrokeBoundsLeaveOutHiddenEdgesMarkedPointsAndSegmentsPastTheCurve)
{
    MeshLayer layer;
    K_Mesh& mesh = layer.Mesh();
    K_Curve* square = test::Square(mesh, 0, 0, 1);
    K_Curve* far = test::Square(mesh, 10, 10, 1);
    K_Curve* marked = test::Square(mesh, -10, -10, 1);
    K_Shape shape;
    for (int32_t s = 0; s < 4; ++s)
        shape.AppendEdge(mesh.GetCurveID(square), s, 0);
    shape.AppendEdge(mesh.GetCurveID(far), 0, K_Shape::EDGE_HIDDEN);
    // The mark sits on the curve's first point, and the edge added next is segment 0, which uses
    // that point.
    marked->GetPoint(0)->fLoose = true;
    shape.AppendEdge(mesh.GetCurveID(marked), 0, 0);
    // The square has segments 0 to 3, so 4 is one past the end. The edge after it names curve 99,
    // which the mesh does not hold; both must be passed over without reading the curve.
    shape.AppendEdge(mesh.GetCurveID(far), 4, 0);
    shape.AppendEdge(99, 0, 0);

    const QV_BoundingBox box = SS_Crayon::StrokeBounds(layer, shape);
    EXPECT_FLOAT_EQ(box.fMin.x, 0.0f);
    EXPECT_FLOAT_EQ(box.fMin.y, 0.0f);
    EXPECT_FLOAT_EQ(box.fMax.x, 1.0f);
    EXPECT_FLOAT_EQ(box.fMax.y, 1.0f);
}

TEST(SS_CrayonRecords, BlocksWithTwoTabsThenFlagsAndSeedEachWithOneBlankAndAWidthOfZeroKept)
{
    SS_Crayon crayon;
    // A stored width of 0 is drawn as one pixel, so it is the value that would reveal a correction
    // leaking into the record.
    crayon.fLineWidth.SetValue(0, 0.0f);
    crayon.fDensity.SetValue(0, 0.5f);
    crayon.fEraseToBackground = true;
    crayon.fSeed = 31337;
    const auto saved = [](SS_Crayon& effect) {
        return test::WrittenText([&effect](QV_IoStream& stream) { effect.Save(stream); });
    };
    const std::string text = saved(crayon);
    // The expected channel text comes from the channels themselves. This test therefore fixes only
    // the order of the parts, the tabs between them, the flags, the seed and the blank at the end.
    const std::string widthBlock =
        test::WrittenText([&crayon](QV_IoStream& stream) { crayon.fLineWidth.Save(stream, true); });
    const std::string densityBlock =
        test::WrittenText([&crayon](QV_IoStream& stream) { crayon.fDensity.Save(stream, true); });
    EXPECT_EQ(text, widthBlock + "\t\t" + densityBlock + "\t\ttrue false 31337 ");

    // Rendering never changes what is stored: a width of 0 reads back and saves as 0.
    QV_MemStream stream;
    test::FillStream(stream, text);
    SS_Crayon copy;
    ASSERT_TRUE(copy.Load(stream));
    EXPECT_EQ(copy.fLineWidth.GetValue(0), 0.0f);
    EXPECT_EQ(copy.fSeed, 31337);
    // Saving the loaded copy must give the same text again, which also covers the fields not
    // compared one by one.
    EXPECT_EQ(saved(copy), text);
}

// A 200 x 200 target with the opaque red square, drawn at 100 pixels a world unit around the
// centre, and the brush listed.
class SS_CrayonRender : public ::testing::Test {
protected:
    // Prepares everything a render reads. The codecs must be registered before ListBrush, which
    // writes a PNG file and loads it back.
    void SetUp() override
    {
        BuildAlphaTables();
        RegisterImageCodecs();
        document.SetShape(kFrame, kFrame);
        document.SetBackCol(kBlue);
        target = std::make_unique<FilledImage>(kSide, kSide, 32);
        // The scratch buffer starts with 9 in all channels, so a render that relied on finding it
        // cleared would not get the expected pixels.
        scratch = std::make_unique<FilledImage>(kSide, kSide, 32, test::ColorOf(9, 9, 9, 9));
        ASSERT_EQ(graphics.SetTarget(&target->buffer), 0);
        // With this order a world point p lands at 100 + 100 x p: -0.5 falls on 50 and 0.5 on 150,
        // the far edge of pixel 149.
        graphics.Translate(100.0f, 100.0f);
        graphics.Scale(100.0f, 100.0f);
        DrawSquare(kFirst, kLast);
        bounds.Include(QV_Vector2(-0.5f, -0.5f));
        bounds.Include(QV_Vector2(0.5f, 0.5f));
        // Together with the fixed seed this makes renders repeatable, which the byte comparisons
        // below depend on.
        crayon.fMinimizeRandomness = true;
        crayon.fSeed = 4242;
        ListBrush(rgb_color{0, 0, 0, 255});
    }
    // The brush list is shared by the whole program, so it is emptied here and one test's brush
    // cannot reach the next.
    void TearDown() override { FreeBrushImages(); }

    // "Brush002.png" of one colour: black stamps fully, white stamps nothing.
    void ListBrush(rgb_color color)
    {
        // The old list goes first, so that a later call in the same test replaces the brush
        // instead of leaving the earlier one to be found by name.
        FreeBrushImages();
        QV_Path folder(program.Path().c_str());
        folder.AppendComponent("brushes");
        folder.CreateFolder();
        QV_BaseImage picture;
        QV_PixelBuffer pixels;
        ASSERT_EQ(0, picture.Allocate(8, 8, 32));
        ASSERT_EQ(0, picture.GetPixelBuffer(pixels));
        FillImage(pixels, color);
        const std::string path = std::string(folder.Buffer()) + "/Brush002.png";
        ASSERT_EQ(0, SaveImageFile(picture, path.c_str(), PngFormatIndex, 0));
        // The loader is given the program folder, not the "brushes" folder the picture was saved
        // in.
        LoadBrushImages(QV_Path(program.Path().c_str()));
        ASSERT_NE(FindBrush(SS_Crayon::kBrushName), nullptr);
    }

    // As the vector layer hands a fill over: the pass colour everywhere, coverage as alpha.
    void DrawSquare(int32_t first, int32_t last)
    {
        // Clears the whole target, strokes of an earlier render included, to red with alpha 0.
        // With first above last, as in DrawSquare(0, -1), nothing but this clearing happens.
        FillImage(target->buffer, rgb_color{255, 0, 0, 0});
        for (int32_t y = first; y <= last; ++y)
            for (int32_t x = first; x <= last; ++x)
                target->SetRaw(x, y, PackPixel32(kRed));
    }

    // Ten pixels, one default line width, are left around the square, so strokes may spill over
    // its outline: 40 to 159 both ways.
    QV_Rect Area() const { return QV_Rect(kFirst - 10, kFirst - 10, kLast + 10, kLast + 10); }

    // Passes no layer and no shape, so the strokes are placed by the fixture's bounds. Without an
    // image the whole target is used.
    void Render(QV_PixelBuffer* image = nullptr, float scale = 1.0f)
    {
        crayon.Render(&graphics, image ? image : &target->buffer, Area(), bounds, &scratch->buffer, &document,
                      nullptr, scale, nullptr, true);
    }

    rgb_color Pixel(int32_t x, int32_t y) const { return GetImagePixel(target->buffer, x, y); }

    // Fully transparent pixels are left out of the counts, so covered is solid plus partial. Red
    // and background need the exact colour; a mixture of the two counts as neither.
    struct Census {
        int32_t covered = 0, solid = 0, partial = 0, red = 0, background = 0, outside = 0;
    };
    Census Count() const
    {
        Census census;
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                const rgb_color p = Pixel(x, y);
                if (p.a == 0)
                    continue;
                census.covered++;
                census.solid += p.a == 255;
                census.partial += p.a < 255;
                census.red += p.r == 255 && p.g == 0 && p.b == 0;
                census.background += p.r == 0 && p.g == 0 && p.b == 255;
                census.outside += x < kFirst || x > kLast || y < kFirst || y > kLast;
            }
        }
        return census;
    }

    // Copies row by row and takes only the 200 x 4 visible bytes, so padding between rows cannot
    // enter a comparison.
    std::string Snapshot() const
    {
        std::string bytes;
        for (int32_t y = 0; y < kSide; ++y)
            bytes.append(reinterpret_cast<const char*>(target->buffer.Row(y)), kSide * 4);
        return bytes;
    }

    test::TempFolder program;
    KavoDoc document;
    XGraphics graphics;
    std::unique_ptr<FilledImage> target;
    std::unique_ptr<FilledImage> scratch;
    QV_BoundingBox bounds;
    SS_Crayon crayon;
};

// The render replaces the solid fill with strokes in the same colour. A finished square therefore
// has gaps inside, some paint outside, and nothing beyond the margin.
TEST_F(SS_CrayonRender, StrokesKeepTheShapesColourOnlyWhereTheyFallInsideIt)
{
    const std::string before = Snapshot();
    Render();
    const Census census = Count();
    EXPECT_GT(census.covered, 0);
    EXPECT_EQ(census.red, census.covered) << "only the shape's colour";
    int32_t gaps = 0;
    for (int32_t y = kFirst; y <= kLast; ++y)
        for (int32_t x = kFirst; x <= kLast; ++x)
            gaps += Pixel(x, y).a == 0;
    EXPECT_GT(gaps, 0) << "the strokes leave gaps";
    EXPECT_GT(census.outside, 0) << "a stroke's width reaches over the outline";
    // Pixel (30, 30) lies ten pixels outside the rectangle handed to the render.
    EXPECT_EQ(Pixel(kFirst - 20, kFirst - 20).a, 0) << "but no further than its bend and width";
    EXPECT_NE(Snapshot(), before);
}

TEST_F(SS_CrayonRender, GraphicsStateAfterwardsRememberedStepsAtLeastTwoAndOpaqueWhite)
{
    // An unusual colour is set first, to show that the render leaves opaque white behind instead
    // of putting the old colour back.
    graphics.SetColor(10, 20, 30, 40);
    for (const int32_t remembered : {100, 1}) {
        graphics.fMaxCurveSegments = remembered;
        Render();
        // A remembered 100 returns as 100, while 1 comes back as 2, the least the context keeps.
        EXPECT_EQ(graphics.fMaxCurveSegments, std::max(remembered, 2));
        EXPECT_EQ(graphics.fColor.r, 255);
        EXPECT_EQ(graphics.fColor.a, 255);
        EXPECT_EQ(graphics.Texture().pixels, nullptr) << "no texture left pointing at the render's copy";
        EXPECT_EQ(graphics.fTarget.pixels, target->buffer.pixels);
    }
}

TEST_F(SS_CrayonRender, WithoutTheBrushOrWithAnEmptyOneTheShapeIsLeftAsDrawn)
{
    const std::string before = Snapshot();
    // Without a usable brush the render has to give up before it clears the fill; otherwise the
    // shape would vanish instead of staying solid.
    FreeBrushImages();
    Render();
    EXPECT_EQ(Snapshot(), before) << "no brush listed";

    // The list was just emptied, so this entry, which has a name but no picture, is the one a
    // search by that name finds.
    K_Brush* empty = new K_Brush;
    empty->fName = SS_Crayon::kBrushName;
    BrushList().Add(empty);
    Render();
    EXPECT_EQ(Snapshot(), before) << "a brush without pixels";
}

TEST_F(SS_CrayonRender, ANarrowShapeAndDensityZeroEndFullyTransparent)
{
    // The start mask is eroded by one pixel (10 x 0.125, rounded): a bar two pixels wide has
    // no start point left.
    DrawSquare(0, -1);
    // The bar is columns 99 and 100. Taking one pixel off either side removes both, so no stroke
    // can start although the bounds are still wide.
    for (int32_t y = kFirst; y <= kLast; ++y)
        for (int32_t x = 99; x <= 100; ++x)
            target->SetRaw(x, y, PackPixel32(kRed));
    Render();
    EXPECT_EQ(Count().covered, 0);

    DrawSquare(kFirst, kLast);
    // Density 0 gives a stroke count of 0, and the fill is still removed. This differs from a
    // missing brush, where the shape stays as it was.
    crayon.fDensity.SetValue(0, 0.0f);
    Render();
    EXPECT_EQ(Count().covered, 0);
}

TEST_F(SS_CrayonRender, TheStoredSeedRepeatsTheStrokesAndWithoutItEveryRenderDiffers)
{
    Render();
    const std::string first = Snapshot();
    // A render draws over its own input, so the square has to be restored before the next one, or
    // the second run would start from strokes.
    DrawSquare(kFirst, kLast);
    Render();
    EXPECT_EQ(Snapshot(), first);

    crayon.fMinimizeRandomness = false;
    DrawSquare(kFirst, kLast);
    Render();
    const std::string free1 = Snapshot();
    DrawSquare(kFirst, kLast);
    Render();
    EXPECT_NE(Snapshot(), free1);
    EXPECT_NE(free1, first);

    // Free strokes come from the context, which a render seeds from the frame.
    graphics.Random().Seed(9);
    DrawSquare(kFirst, kLast);
    Render();
    const std::string seeded = Snapshot();
    graphics.Random().Seed(9);
    DrawSquare(kFirst, kLast);
    Render();
    EXPECT_EQ(Snapshot(), seeded);
}

TEST_F(SS_CrayonRender, AWholeBufferStandsForItsPartAtTheRectangleAndIsDrawnInto)
{
    Render();
    const std::string viaTarget = Snapshot();

    // The same render through a window onto the target at the rectangle.
    DrawSquare(kFirst, kLast);
    QV_PixelBuffer window;
    const QV_Rect area = Area();
    // The window shares the target's pixels, so what is drawn through it shows up in the target's
    // snapshot. It is 120 x 120, from 40 to 159 inclusive, and its first pixel stands for the
    // rectangle's corner.
    ASSERT_EQ(0, PixelBufferRect(area.left, area.top, area.right, area.bottom, false, target->buffer, window));
    Render(&window);
    EXPECT_EQ(Snapshot(), viaTarget);

    // A work buffer of the target's size while the graphics draws elsewhere (as the vector
    // layer renders): the strokes land in the work buffer, the target is left alone.
    FilledImage work(kSide, kSide, 32);
    DrawSquare(kFirst, kLast);
    // The work buffer needs the finished square first, because the strokes take their colour and
    // outline from the image they are given.
    CopyImageRect(target->buffer, work.buffer, 0, 0);
    FilledImage frame(kSide, kSide, 32, test::ColorOf(1, 2, 3, 4));
    // The transform from SetUp is not set again, so it has to outlast the change of target for the
    // strokes to land in the same place.
    ASSERT_EQ(graphics.SetTarget(&frame.buffer), 0);
    crayon.Render(&graphics, &work.buffer, Area(), bounds, &scratch->buffer, &document, nullptr, 1.0f, nullptr,
                  true);
    EXPECT_EQ(graphics.fTarget.pixels, frame.buffer.pixels) << "the target is handed back";
    // The frame began in one colour. Equal pixels at the centre, where the strokes would fall, and
    // in the corner mean it is untouched there.
    EXPECT_EQ(frame.Raw(100, 100), frame.Raw(0, 0)) << "nothing drawn onto the frame";
    for (int32_t y = 0; y < kSide; ++y)
        ASSERT_EQ(0, std::memcmp(work.buffer.Row(y), viaTarget.data() + y * kSide * 4, kSide * 4)) << "row " << y;
}

TEST_F(SS_CrayonRender, EraseToBackgroundPaintsTheBackgroundUnderTheStrokes)
{
    crayon.fEraseToBackground = true;
    // A low density leaves room between the crayon strokes, where the blue underneath can be seen.
    crayon.fDensity.SetValue(0, 0.1f);
    Render();
    const Census census = Count();
    int32_t showing = 0;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
            showing += Pixel(x, y).a > 0 && Pixel(x, y).b > Pixel(x, y).r;
    EXPECT_GT(showing, 0) << "erase strokes show the document's background";
    EXPECT_GT(census.red, 0) << "crayon strokes over them";

    // Without erase strokes the interior, eroded by the line width (10 pixels), is all
    // background; with no crayon strokes nothing else shows.
    DrawSquare(kFirst, kLast);
    crayon.fEraseStrokesOff = true;
    crayon.fDensity.SetValue(0, 0.0f);
    Render();
    for (int32_t y = kFirst; y <= kLast; ++y) {
        for (int32_t x = kFirst; x <= kLast; ++x) {
            // The interior runs from 60 to 139. The ten-pixel ring around it must be fully
            // transparent, which shows that the original fill does not survive where no background
            // was painted.
            const bool interior = x >= kFirst + 10 && x <= kLast - 10 && y >= kFirst + 10 && y <= kLast - 10;
            const rgb_color p = Pixel(x, y);
            if (interior) {
                ASSERT_TRUE(p.a == 255 && p.b == 255 && p.r == 0) << x << "," << y;
            } else {
                ASSERT_EQ(p.a, 0) << x << "," << y;
            }
        }
    }
}

TEST_F(SS_CrayonRender, TranslucentStrokesBecomeACoverageMaskOfTheShapesColour)
{
    crayon.fBrushStrokes = false;
    crayon.fStrokeAlpha = 64;
    // Few strokes are wanted, so that some pixels are crossed by just one. Where strokes overlap,
    // coverage may build up beyond 64.
    crayon.fDensity.SetValue(0, 0.2f);
    Render();
    const Census census = Count();
    EXPECT_GT(census.partial, 0);
    EXPECT_EQ(census.red, census.covered);
    // Starting from 255 makes the check fail when nothing was drawn at all, instead of passing on
    // an empty image.
    int32_t lightest = 255;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
            if (Pixel(x, y).a > 0)
                lightest = std::min<int32_t>(lightest, Pixel(x, y).a);
    EXPECT_LE(lightest, 64) << "a single stroke's coverage is at most its alpha";
}

// The dabs go through kernels chosen for the processor; every level must give the scalar
// level's bytes, for opaque and translucent (half-alpha) strokes, with erasing and hatching.
TEST_F(SS_CrayonRender, EveryKernelLevelDrawsTheSameStrokes)
{
    // The widths are in pixels and are divided by the frame height below. They range from the
    // default 10 down to 1, where a dab has hardly any interior.
    const struct {
        const char* name;
        bool erase, hatching;
        int32_t strokeAlpha;
        float width;
    } cases[] = {{"opaque", false, false, 255, 10.0f},
                 {"erasing", true, false, 255, 10.0f},
                 {"half alpha", false, false, 128, 10.0f},
                 {"translucent, hatched", true, true, 90, 3.0f},
                 {"a pixel wide", true, false, 255, 1.0f}};
    crayon.fDensity.SetValue(0, 0.3f);
    for (const auto& c : cases) {
        crayon.fEraseToBackground = c.erase;
        crayon.fHatching = c.hatching;
        crayon.fStrokeAlpha = c.strokeAlpha;
        crayon.fLineWidth.SetValue(0, c.width / kFrame);
        std::string reference;
        // The scalar level runs first and leaves the reference; the higher ones, up to the best
        // this processor has, are compared with it.
        for (int32_t level = KERNEL_SCALAR; level <= BestKernelLevel(); ++level) {
            // The level is a program-wide setting, so the previous one is kept and put back as
            // soon as the render is done.
            const KernelLevel previous = SetKernelLevel(static_cast<KernelLevel>(level));
            DrawSquare(kFirst, kLast);
            // A render leaves its own colour in the context, so the colour is set again and the
            // levels start from the same state.
            graphics.SetColor(255, 255, 255, 255);
            Render();
            SetKernelLevel(previous);
            if (level == KERNEL_SCALAR)
                reference = Snapshot();
            else
                EXPECT_TRUE(Snapshot() == reference) << c.name << " at level " << level;
        }
        // Equal bytes would also come from renders that drew nothing, so some coverage is required
        // for each case.
        EXPECT_NE(Count().covered, 0) << c.name;
    }
}

TEST_F(SS_CrayonRender, BrushStrokesStampTheBrushAndPlainStrokesDoNot)
{
    // A white picture's mask stamps nothing.
    ListBrush(rgb_color{255, 255, 255, 255});
    Render();
    EXPECT_EQ(Count().covered, 0) << "brush strokes of an empty mask";
    DrawSquare(kFirst, kLast);
    // The brush is still the white one, so any coverage now must come from strokes that do not use
    // it.
    crayon.fBrushStrokes = false;
    Render();
    EXPECT_GT(Count().covered, 0) << "tapered Bezier strokes";
}

TEST_F(SS_CrayonRender, HatchingRunsTheStrokesNearlyHorizontally)
{
    crayon.fBrushStrokes = false;
    // One-pixel lines make the direction readable from neighbours. At density 0.01 the count is
    // 486 / 0.25 x 0.01 x 3 = 58.3, so 58 strokes, few enough not to merge into an area.
    crayon.fLineWidth.SetValue(0, 1.0f / kFrame);
    crayon.fDensity.SetValue(0, 0.01f);
    // Covered pixels whose right neighbour is covered, against those whose lower one is.
    const auto runs = [this](int32_t& across, int32_t& down) {
        across = down = 0;
        // The last row and column are left out because they have no lower or right neighbour.
        for (int32_t y = 0; y + 1 < kSide; ++y) {
            for (int32_t x = 0; x + 1 < kSide; ++x) {
                if (Pixel(x, y).a == 0)
                    continue;
                across += Pixel(x + 1, y).a > 0;
                down += Pixel(x, y + 1).a > 0;
            }
        }
    };
    int32_t across = 0, down = 0;
    Render();
    runs(across, down);
    EXPECT_LT(across, 2 * down) << "without hatching the strokes run every way";
    crayon.fHatching = true;
    DrawSquare(kFirst, kLast);
    Render();
    runs(across, down);
    // A level one-pixel line has covered neighbours to the right and hardly any below. The factor
    // of 4 here against 2 above leaves a clear gap between the two styles.
    EXPECT_GT(across, 4 * down);
}

TEST_F(SS_CrayonRender, ALineWidthOfZeroDrawsAPixelWideAndAFlatBoxDrawsNothing)
{
    crayon.fLineWidth.SetValue(0, 0.0f);
    crayon.fDensity.SetValue(0, 0.05f);
    Render();
    EXPECT_GT(Count().covered, 0) << "drawn a pixel wide";

    DrawSquare(kFirst, kLast);
    // A box that holds one point has width and height 0, so the stroke count is 0 and the square
    // is cleared without being redrawn.
    bounds = QV_BoundingBox();
    bounds.Include(QV_Vector2(0.0f, 0.0f));
    Render();
    EXPECT_EQ(Count().covered, 0) << "no extent, no strokes";
}

TEST_F(SS_CrayonRender, WithALayerTheBoundsComeFromTheShapesEdges)
{
    MeshLayer layer;
    // This square has its corner at -0.5 and side 1, so it covers the same world area as the red
    // square in the target.
    K_Curve* curve = test::Square(layer.Mesh(), -0.5f, -0.5f, 1.0f);
    K_Shape* shape = test::ShapeOver(layer.Mesh(), curve, true);
    // Bounds as passed would start every stroke outside the square.
    QV_BoundingBox away;
    away.Include(QV_Vector2(5.0f, 5.0f));
    away.Include(QV_Vector2(6.0f, 6.0f));
    // Without a layer the passed box is used: world 5 to 6 lies at pixels 600 to 700, far outside
    // the 200-pixel target, so no stroke touches the shape.
    crayon.Render(&graphics, &target->buffer, Area(), away, &scratch->buffer, &document, nullptr, 1.0f, nullptr,
                  true);
    EXPECT_EQ(Count().covered, 0);
    DrawSquare(kFirst, kLast);
    // The same faraway box is passed again. Strokes appear only because the layer and shape are
    // now given and the edges' own bounds take its place.
    crayon.Render(&graphics, &target->buffer, Area(), away, &scratch->buffer, &document, &layer, 1.0f, shape, true);
    EXPECT_GT(Count().covered, 0);
}

} // namespace
