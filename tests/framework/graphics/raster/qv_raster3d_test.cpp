// The depth-buffered rasteriser: depth test, clipping, facing, outlines, lines and its fill modes.
#include "framework/graphics/raster/qv_raster3d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "tests/framework/graphics/rastertestsupport.h"
#include "tests/support/test_images.h"

namespace {

using test::ColorOf;
using Image = test::FilledImage;

// A clip-space vertex at pixel (px, py) of a width x height target, at depth z with the given w.
QV_RasterVertex At(float px, float py, float z, int32_t width, int32_t height, float w = 1.0f)
{
    // The shared helper takes the target size before the depth, while At takes the depth first, so
    // the arguments are reordered here. Keep this order, because a depth and a size passed the
    // wrong way round would convert between float and integer and still compile.
    return test::VertexAt(px, py, width, height, z, w);
}

// A short name for the shared helper. The mode comes first, then the vertices in drawing order;
// two vertices make a line, as the line tests below use it.
const auto Polygon = test::MakePolygon;

// Counter-clockwise on the screen (y up in clip space): turned toward the viewer.
QV_RasterPolygon Square(uint8_t mode, float left, float top, float right, float bottom, float z, int32_t size)
{
    // The order is top left, bottom left, bottom right, top right. The culling and outline tests
    // swap vertices 1 and 3 to reverse the winding, and other tests treat 2 and 3 as the
    // right-hand edge, so changing this order would break them. The one size serves as both width
    // and height, so it suits square targets.
    return Polygon(mode, { At(left, top, z, size, size), At(left, bottom, z, size, size),
                           At(right, bottom, z, size, size), At(right, top, z, size, size) });
}

// GoogleTest builds a new fixture for each test, so raster settings such as the line width or
// culling do not leak from one test to the next. Within a test they stay in force across
// NewTarget, which changes the target and the depths but not the colour, texture or flags.
class Raster3DTest : public ::testing::Test {
protected:
    void SetUp() override { BuildAlphaTables(); }

    // SetTarget comes first because it gives the depth buffer the size of the image. The clear
    // must follow, since a target of unchanged size keeps its old depths and these could hide the
    // next drawing. The image has to stay alive for as long as the raster draws into it.
    void Use(Image& image)
    {
        raster.SetTarget(image.buffer);
        raster.ClearDepth();
    }
    // A new cleared image that the raster draws into from now on; the fixture keeps it.
    Image& NewTarget(int32_t width, int32_t height, int32_t depth = 32)
    {
        // The images are held by pointer so that references returned earlier stay valid when the
        // vector grows; several tests go on reading a first target after asking for a second.
        fTargets.push_back(std::make_unique<Image>(width, height, depth));
        Use(*fTargets.back());
        return *fTargets.back();
    }
    // DrawPolygon needs an lvalue, so the polygon is taken by value. That lets tests pass
    // temporaries, and whatever happens to the copy leaves the caller's polygon as it was; the
    // outline test draws the same one three times.
    void Draw(QV_RasterPolygon polygon) { raster.DrawPolygon(polygon); }

    std::vector<std::unique_ptr<Image>> fTargets;
    // Declared after the images so that it is destroyed before them, as members are destroyed in
    // reverse order.
    QV_Raster3D raster;
};

TEST_F(Raster3DTest, ClearDepthSetsTheFarthestEdgeDepth)
{
    NewTarget(3, 2);
    // This is -32760 * 65536, so -32760 in 16.16 fixed point, eight whole units above the lowest
    // value a signed 32-bit number can hold.
    EXPECT_EQ(QV_Raster3D::kClearDepth, -2146959360);
    ASSERT_EQ(raster.DepthWidth(), 3);
    ASSERT_EQ(raster.DepthHeight(), 2);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(raster.DepthRow(y)[x], -2146959360);
    }
    // Rows run from 0 to height - 1; a row just outside on either side gives null instead of a
    // pointer beyond the buffer.
    EXPECT_EQ(raster.DepthRow(2), nullptr);
    EXPECT_EQ(raster.DepthRow(-1), nullptr);
}

TEST_F(Raster3DTest, OnlyDepthsAboveTheClearedDepthDraw)
{
    // Depth -1 .. 1 maps to -32768 .. 32768 and is stored in 16.16. A depth of -32760 / 32768
    // therefore lands exactly on the cleared value and fails the strict comparison, while -32759 /
    // 32768 is one unit greater and passes. Both fractions are exact in a float, so no rounding
    // blurs the limit.
    Image& target = NewTarget(8, 8);
    raster.SetColor(255, 0, 0);
    Draw(Square(RASTER_FLAT, 0, 0, 8, 8, -32760.0f / 32768.0f, 8));
    EXPECT_EQ(target.CountPixels(0xFFFF0000u), 0);
    Draw(Square(RASTER_FLAT, 0, 0, 8, 8, -32759.0f / 32768.0f, 8));
    EXPECT_EQ(target.CountPixels(0xFFFF0000u), 64);
    EXPECT_EQ(raster.DepthRow(4)[4], -32759 * 65536);
}

// A greater depth counts as nearer. With the far square first, its 16 blue pixels must be
// overwritten by the green one; with the near square first, they must be rejected. Either way 64
// green pixels remain.
TEST_F(Raster3DTest, TheNearerSurfaceWinsInEitherOrderAndEqualDepthKeepsTheFirst)
{
    for (bool nearFirst : { true, false }) {
        Image& target = NewTarget(8, 8);
        auto drawNear = [&] {
            raster.SetColor(0, 255, 0);
            Draw(Square(RASTER_FLAT, 0, 0, 8, 8, 0.5f, 8));
        };
        auto drawFar = [&] {
            raster.SetColor(0, 0, 255);
            Draw(Square(RASTER_FLAT, 2, 2, 6, 6, 0.25f, 8));
        };
        if (nearFirst) {
            drawNear();
            drawFar();
        } else {
            drawFar();
            drawNear();
        }
        EXPECT_EQ(target.CountPixels(0xFF00FF00u), 64) << nearFirst;
    }
    // Both squares have the same vertices, so they interpolate to the same depth at each pixel
    // even though 0.1 is not exact in binary. The second one is not greater and is rejected, so
    // red stays.
    Image& target = NewTarget(8, 8);
    raster.SetColor(255, 0, 0);
    Draw(Square(RASTER_FLAT, 0, 0, 8, 8, 0.1f, 8));
    raster.SetColor(0, 0, 255);
    Draw(Square(RASTER_FLAT, 0, 0, 8, 8, 0.1f, 8));
    EXPECT_EQ(target.CountPixels(0xFFFF0000u), 64);
}

TEST_F(Raster3DTest, ClipsAtTheNearPlaneAndDropsWhatLiesBeyondIt)
{
    Image& target = NewTarget(10, 10);
    raster.SetColor(255, 255, 255);
    // Depth runs from 0.5 on the left to 1.5 on the right: the part past z = w is cut off.
    Draw(Polygon(RASTER_FLAT, { At(0, 0, 0.5f, 10, 10), At(0, 10, 0.5f, 10, 10), At(10, 10, 1.5f, 10, 10),
                                At(10, 0, 1.5f, 10, 10) }));
    // With w = 1 the depth is 0.5 + x / 10, which reaches the near plane at x = 5. Column 4 is the
    // last one drawn and column 5 the first one left clear.
    EXPECT_EQ(target.Pixel32(2, 5), 0xFFFFFFFFu);
    EXPECT_EQ(target.Pixel32(4, 5), 0xFFFFFFFFu);
    EXPECT_EQ(target.Pixel32(5, 5), 0u);
    EXPECT_EQ(target.Pixel32(8, 5), 0u);

    Image& beyond = NewTarget(10, 10);
    Draw(Square(RASTER_FLAT, 0, 0, 10, 10, 1.2f, 10));
    EXPECT_EQ(beyond.CountPixels(0xFFFFFFFFu), 0);
}

TEST_F(Raster3DTest, ClipsAtTheTopAndBottomPlanes)
{
    Image& target = NewTarget(10, 10);
    raster.SetColor(255, 255, 255);
    // The square reaches 40 rows above and 50 rows below the target. What remains is 6 columns by
    // 10 rows, hence 60 pixels.
    Draw(Square(RASTER_FLAT, 2, -40, 8, 60, 0.0f, 10));
    EXPECT_EQ(target.CountPixels(0xFFFFFFFFu), 60);
}

TEST_F(Raster3DTest, CullingDropsClockwiseFacesAndFlippingReversesIt)
{
    // The four combinations of flip and winding. A face is drawn exactly when the two flags are
    // equal, so flipping exchanges the side that is culled.
    struct Case {
        bool flip;
        bool clockwise;
        bool drawn;
    };
    const Case cases[] = {
        { false, false, true }, { false, true, false }, { true, true, true }, { true, false, false } };
    for (const Case& c : cases) {
        Image& target = NewTarget(8, 8);
        raster.fCullBackFaces = true;
        raster.fFlipFacing = c.flip;
        raster.SetColor(255, 255, 255);
        QV_RasterPolygon polygon = Square(RASTER_FLAT, 0, 0, 8, 8, 0.0f, 8);
        if (c.clockwise)
            std::swap(polygon.vertices[1], polygon.vertices[3]);
        Draw(polygon);
        EXPECT_EQ(target.CountPixels(0xFFFFFFFFu), c.drawn ? 64 : 0) << c.flip << c.clockwise;
    }
}

TEST_F(Raster3DTest, OutlinesDrawTurnedAwayFacesPushedBackInTheOutlineColour)
{
    Image& target = NewTarget(8, 8);
    // The outline offset has not been set at this point, so the first draw relies on its starting
    // value being zero.
    raster.fDrawOutline = true;
    raster.fOutlineColor = ColorOf(0, 0, 255);
    raster.SetColor(255, 0, 0);
    QV_RasterPolygon back = Square(RASTER_SHADED, 0, 0, 8, 8, 0.0f, 8);
    std::swap(back.vertices[1], back.vertices[3]);
    Draw(back);
    EXPECT_EQ(target.CountPixels(0xFF0000FFu), 0) << "a zero offset draws nothing";

    raster.fOutlineOffset = -0.25f;
    Draw(back);
    EXPECT_EQ(target.CountPixels(0xFF0000FFu), 0) << "a negative offset draws nothing";

    // Pushed 0.25 toward the far side; the identity projections leave the depth in device units.
    raster.fOutlineOffset = 0.25f;
    Draw(back);
    EXPECT_EQ(target.CountPixels(0xFF0000FFu), 64);
    // The square lies at depth 0, so the stored value comes from the offset alone: 0.25 * 32768 =
    // 8192, held in 16.16.
    EXPECT_EQ(raster.DepthRow(0)[0], 8192 * 65536);
    // The outline is drawn without replacing the current colour, so red is still set for the next
    // face.
    EXPECT_EQ(raster.fCurrentColor.r, 255);
    // The face in front draws in the current colour again and wins where it is nearer.
    Draw(Square(RASTER_FLAT, 0, 0, 4, 8, 0.5f, 8));
    // The front face covers 4 x 8 pixels at depth 0.5, stored as 16384, which beats the 8192 left
    // by the outline.
    EXPECT_EQ(target.CountPixels(0xFFFF0000u), 32);
}

// Two faces at equal depth keep the first, but a line gets a small bias in the depth test and so
// shows on a surface of its own depth. Both end points are drawn: columns 1 to 8 give 8 pixels.
TEST_F(Raster3DTest, LinesWinOverTheSurfaceTheyLieOn)
{
    Image& target = NewTarget(10, 10);
    raster.SetColor(0, 0, 255);
    Draw(Square(RASTER_FLAT, 0, 0, 10, 10, 0.3f, 10));
    raster.SetColor(255, 255, 255);
    Draw(Polygon(RASTER_FLAT, { At(1, 5, 0.3f, 10, 10), At(8, 5, 0.3f, 10, 10) }));
    for (int32_t x = 1; x <= 8; ++x)
        EXPECT_EQ(target.Pixel32(x, 5), 0xFFFFFFFFu) << x;
    EXPECT_EQ(target.CountPixels(0xFFFFFFFFu), 8);

    // Behind the surface by more than the bias, the line is hidden.
    raster.SetColor(255, 0, 0);
    // A difference of 0.01 is about 328 whole depth units, or some 21 million in 16.16, far more
    // than the bias of 20.
    Draw(Polygon(RASTER_FLAT, { At(1, 2, 0.29f, 10, 10), At(8, 2, 0.29f, 10, 10) }));
    EXPECT_EQ(target.CountPixels(0xFFFF0000u), 0);
}

// A line at depth 0 passes where the stored depth is below 0 + 20 in 16.16, and only there.
TEST_F(Raster3DTest, LinesPassTheDepthTestWithABiasOfTwentySixteenSixteenthUnits)
{
    Image& target = NewTarget(10, 10);
    // The depths are written straight into the buffer to place them on both sides of the limit: 19
    // is below 0 + 20 and lets the line through, 20 is not and hides it.
    for (int32_t x = 0; x < 10; ++x)
        raster.DepthRow(5)[x] = x < 5 ? 19 : 20;
    raster.SetColor(255, 255, 255);
    Draw(Polygon(RASTER_FLAT, { At(1, 5, 0.0f, 10, 10), At(8, 5, 0.0f, 10, 10) }));
    for (int32_t x = 1; x <= 8; ++x)
        EXPECT_EQ(target.Pixel32(x, 5), x < 5 ? 0xFFFFFFFFu : 0u) << x;
    // The line stores its own depth without the bias, so here the value falls from 19 to 0. Where
    // the line was hidden, the 20 stays.
    EXPECT_EQ(raster.DepthRow(5)[2], 0);
    EXPECT_EQ(raster.DepthRow(5)[6], 20);
}

TEST_F(Raster3DTest, LinesStepWithBresenhamAndWideLinesDrawSquares)
{
    Image& target = NewTarget(12, 12);
    raster.SetColor(255, 255, 255);
    Draw(Polygon(RASTER_FLAT, { At(1, 1, 0.0f, 12, 12), At(7, 4, 0.0f, 12, 12) }));
    // The line rises 3 over 6 columns, so y goes up by a half per column. At the halfway points
    // the lower number is kept: column 2 lies at 1.5 and takes row 1, column 4 lies at 2.5 and
    // takes row 2.
    const int32_t expectedY[] = { 1, 1, 2, 2, 3, 3, 4 };
    for (int32_t x = 1; x <= 7; ++x)
        EXPECT_EQ(target.Pixel32(x, expectedY[x - 1]), 0xFFFFFFFFu) << x;
    EXPECT_EQ(target.CountPixels(0xFFFFFFFFu), 7);

    Image& wide = NewTarget(12, 12);
    raster.fLineWidth = 3;
    raster.SetColor(0, 255, 0);
    // A line whose ends coincide still draws its one point. With width 3 that point becomes a
    // square reaching one pixel to each side, 3 x 3 = 9 pixels around (5, 6).
    Draw(Polygon(RASTER_FLAT, { At(5, 6, 0.0f, 12, 12), At(5, 6, 0.0f, 12, 12) }));
    EXPECT_EQ(wide.CountPixels(0xFF00FF00u), 9);
    for (int32_t y = 5; y <= 7; ++y) {
        for (int32_t x = 4; x <= 6; ++x)
            EXPECT_EQ(wide.Pixel32(x, y), 0xFF00FF00u) << x << "," << y;
    }
}

TEST_F(Raster3DTest, LinesAcrossTheNearPlaneOrOnSmallTargetsDrawNothing)
{
    Image& target = NewTarget(10, 10);
    raster.SetColor(255, 255, 255);
    // The second end has z = 2 with w = 1, past the near plane. Unlike a face, which is cut there,
    // the line is dropped as a whole, including its visible end.
    Draw(Polygon(RASTER_FLAT, { At(1, 5, 0.0f, 10, 10), At(8, 5, 2.0f, 10, 10) }));
    EXPECT_EQ(target.CountPixels(0xFFFFFFFFu), 0);

    // On a target of two bytes per pixel the same kind of line leaves the pixel in its middle
    // clear.
    Image& small = NewTarget(10, 10, 16);
    Draw(Polygon(RASTER_FLAT, { At(1, 5, 0.0f, 10, 10), At(8, 5, 0.0f, 10, 10) }));
    EXPECT_EQ(small.Word(4, 5), 0);

    // A line from far off screen draws only its visible part, at once.
    Use(target);
    // The visible part is columns 0 to 5, so 6 pixels. The image is still clear, because the first
    // line drew nothing into it.
    Draw(Polygon(RASTER_FLAT, { At(-1.0e8f, 3, 0.0f, 10, 10), At(5, 3, 0.0f, 10, 10) }));
    EXPECT_EQ(target.CountPixels(0xFFFFFFFFu), 6);
    EXPECT_EQ(target.Pixel32(5, 3), 0xFFFFFFFFu);
}

TEST_F(Raster3DTest, LinesWithAnInfiniteOrUndefinedEndDrawNothingAndReturnAtOnce)
{
    Image& target = NewTarget(10, 10);
    raster.SetColor(255, 255, 255);
    // Each bad value is tried in y of the first end and in x of the second. A loop stepping toward
    // an infinite end would not finish, so the test coming back at all is part of what it checks.
    for (float bad : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN() }) {
        QV_RasterVertex far = At(1, 5, 0.0f, 10, 10);
        far.y = bad;
        Draw(Polygon(RASTER_FLAT, { far, At(8, 5, 0.0f, 10, 10) }));
        QV_RasterVertex wide = At(1, 5, 0.0f, 10, 10);
        wide.x = bad;
        Draw(Polygon(RASTER_FLAT, { At(8, 5, 0.0f, 10, 10), wide }));
    }
    EXPECT_EQ(target.CountPixels(0u), 100);
}

TEST_F(Raster3DTest, SettingATargetOfTheSameSizeKeepsTheDepths)
{
    Image target(6, 6, 32), same(6, 6, 32), other(7, 5, 32);
    Use(target);
    Draw(Square(RASTER_FLAT, 0, 0, 6, 6, 0.5f, 6));
    // SetTarget is called directly here, since Use would clear the depths. The stored 0.5 * 32768
    // = 16384 survives the change of image, so a caller who wants a fresh picture on a target of
    // the same size has to call ClearDepth. A different size gives a new buffer, already cleared.
    raster.SetTarget(same.buffer);
    EXPECT_EQ(raster.DepthRow(3)[3], 16384 * 65536);
    raster.SetTarget(other.buffer);
    EXPECT_EQ(raster.DepthWidth(), 7);
    EXPECT_EQ(raster.DepthHeight(), 5);
    EXPECT_EQ(raster.DepthRow(3)[3], QV_Raster3D::kClearDepth);
}

TEST_F(Raster3DTest, SmoothKeyedTexturesDrawAsPlainTexturesOnTwoByteTargets)
{
    Image target(4, 4, 16), texture(4, 4, 16);
    // The texture holds one value throughout, so it does not matter which texel a pixel picks. The
    // word must arrive unchanged.
    const uint16_t texel = 0x1357;
    texture.FillRaw(texel);
    Use(target);
    raster.SetTexture(&texture.buffer);
    Draw(Square(RASTER_TEXTURE_SMOOTH_KEYED, 0, 0, 4, 4, 0.0f, 4));
    EXPECT_EQ(target.Word(2, 2), texel);
}

TEST_F(Raster3DTest, SmoothKeyedTexturesDrawSolidOnlyAboveHalfAlpha)
{
    // The two alphas on either side of the limit. At 128 the pixel and its depth are left alone;
    // at 129 the colour is written unblended with alpha 255, not 129.
    for (uint8_t alpha : { uint8_t(128), uint8_t(129) }) {
        Image texture(4, 4, 32, ColorOf(10, 20, 30, alpha));
        Image& target = NewTarget(4, 4);
        raster.SetTexture(&texture.buffer);
        Draw(Square(RASTER_TEXTURE_SMOOTH_KEYED, 0, 0, 4, 4, 0.0f, 4));
        if (alpha == 128) {
            EXPECT_EQ(target.CountPixels(0u), 16);
            EXPECT_EQ(raster.DepthRow(2)[2], QV_Raster3D::kClearDepth);
        } else {
            EXPECT_EQ(target.CountPixels(0xFF0A141Eu), 16);
        }
    }
}

TEST_F(Raster3DTest, MaskPixelsBelowHalfRedHideTheTexel)
{
    Image target(2, 1, 32), texture(2, 1, 32, ColorOf(10, 20, 30)), mask(2, 1, 32);
    // The limit lies between red 127 (0x7F), which hides the texel, and 128 (0x80), which lets it
    // through. A hidden pixel leaves the depth untouched too.
    mask.SetPixel32(0, 0, 0xFF7F0000u);
    mask.SetPixel32(1, 0, 0xFF800000u);
    Use(target);
    raster.SetTexture(&texture.buffer);
    raster.SetMask(&mask.buffer);
    QV_RasterPolygon polygon =
        Polygon(RASTER_TEXTURE, { At(0, 0, 0, 2, 1), At(0, 1, 0, 2, 1), At(2, 1, 0, 2, 1), At(2, 0, 0, 2, 1) });
    // Vertices 2 and 3 are the right-hand edge, so u runs from 0 to 1 and the two columns take
    // different texels.
    polygon.vertices[2].u = polygon.vertices[3].u = 1.0f;
    Draw(polygon);
    EXPECT_EQ(target.Pixel32(0, 0), 0u);
    EXPECT_EQ(raster.DepthRow(0)[0], QV_Raster3D::kClearDepth);
    EXPECT_EQ(target.Pixel32(1, 0), 0xFF0A141Eu);
}

TEST_F(Raster3DTest, ShadedAndToonModesOnFourByteTargets)
{
    struct Case {
        uint8_t mode;
        // Scaled to 0 .. 255 and cut to a whole number, so 0.7 gives 178. The toon modes then pick
        // a step: at half, (200, 100, 40) becomes (100, 50, 20), or 0x643214, and at three
        // quarters (150, 75, 30), or 0x964B1E.
        float shade;
        uint32_t expected;
    };
    // Current colour (200, 100, 40); a texture of that colour with alpha 128 for the texture modes.
    const Case cases[] = {
        { RASTER_SHADED, 1.0f, 0xFFC86428u },
        { RASTER_SHADED, 0.0f, 0xFF000000u },
        { RASTER_TOON, 0.4f, 0xFF643214u },          // shade 102: half
        { RASTER_TOON, 0.7f, 0xFF964B1Eu },          // shade 178: three quarters
        { RASTER_TOON, 0.9f, 0xFFC86428u },          // shade 229: unchanged
        { RASTER_TEXTURE_SHADED, 1.0f, 0x80C86428u }, // texel alpha kept
        { RASTER_TEXTURE_TOON, 0.4f, 0x80643214u },
        { RASTER_GOURAUD_ALPHA, 1.0f, 0xFFFFFFFFu },   // alpha 255 here
    };
    for (const Case& c : cases) {
        Image target(4, 4, 32), texture(4, 4, 32, ColorOf(200, 100, 40, 128));
        Use(target);
        raster.SetTexture(&texture.buffer);
        raster.SetColor(200, 100, 40);
        QV_RasterPolygon polygon = Square(c.mode, 0, 0, 4, 4, 0.0f, 4);
        for (int32_t i = 0; i < 4; ++i) {
            polygon.vertices[i].shade = c.shade;
            // An alpha of 0.2 would come to 51 if it reached the pixel. The last case expects 255,
            // so the vertex alpha is shown to have no effect there.
            polygon.vertices[i].a = 0.2f;
        }
        Draw(polygon);
        EXPECT_EQ(target.Pixel32(1, 1), c.expected) << "mode " << int(c.mode) << " shade " << c.shade;
    }
}

TEST_F(Raster3DTest, FlatFacesOnTwoByteTargetsTakeTheFiveSixFiveWord)
{
    Image& target = NewTarget(4, 4, 16);
    raster.SetColor(255, 128, 0);
    Draw(Square(RASTER_FLAT, 0, 0, 4, 4, 0.0f, 4));
    // 255 keeps its top five bits as 31, 128 its top six as 32, and blue is 0.
    EXPECT_EQ(target.Word(1, 1), (31 << 11) | (32 << 5));
}

TEST_F(Raster3DTest, PerspectiveTexturesFollowTheHomogeneousWeight)
{
    // A texture of eight columns numbered in blue; the right edge lies four times as deep (w 4).
    Image texture(8, 1, 32);
    for (int32_t x = 0; x < 8; ++x)
        texture.SetPixel32(x, 0, 0xFF000000u | static_cast<uint32_t>(x));
    for (uint8_t mode : { RASTER_TEXTURE_PERSPECTIVE, RASTER_TEXTURE_PERSPECTIVE_SMOOTH }) {
        Image& target = NewTarget(16, 1);
        raster.SetTexture(&texture.buffer);
        // The vertices keep their pixel positions while w changes. At the middle 1/w is 0.625 and
        // u/w is 0.125, so u is 0.2, or 1.6 of the eight columns; the two modes may settle on 1 or
        // 2. Plain linear interpolation would give column 4.
        QV_RasterVertex topLeft = At(0, 0, 0, 16, 1), bottomLeft = At(0, 1, 0, 16, 1);
        QV_RasterVertex bottomRight = At(16, 1, 0, 16, 1, 4.0f), topRight = At(16, 0, 0, 16, 1, 4.0f);
        bottomRight.u = topRight.u = 1.0f;
        Draw(Polygon(mode, { topLeft, bottomLeft, bottomRight, topRight }));
        // Halfway across the screen lies a fifth of the way into the texture (1/w: 1 .. 0.25).
        const uint32_t middle = target.Pixel32(8, 0) & 0xFF;
        EXPECT_GE(middle, 1u) << int(mode);
        EXPECT_LE(middle, 2u) << int(mode);
        EXPECT_EQ(target.Pixel32(0, 0) & 0xFF, 0u) << int(mode);
        EXPECT_EQ(target.Pixel32(8, 0) >> 24, 0xFFu) << int(mode);
    }
}

TEST_F(Raster3DTest, PerspectiveTexturesClampEvenWithWrapping)
{
    Image texture(4, 1, 32);
    // Blue holds the column plus one, so a wrapped lookup would give 1 and a clamped one gives 4.
    for (int32_t x = 0; x < 4; ++x)
        texture.SetPixel32(x, 0, 0xFF000000u | static_cast<uint32_t>(x + 1));
    Image& target = NewTarget(4, 1);
    raster.fWrapTexture = true;
    raster.SetTexture(&texture.buffer);
    QV_RasterPolygon polygon = Polygon(RASTER_TEXTURE_PERSPECTIVE, { At(0, 0, 0, 4, 1), At(0, 1, 0, 4, 1),
                                                                      At(4, 1, 0, 4, 1), At(4, 0, 0, 4, 1) });
    for (int32_t i = 0; i < 4; ++i)
        polygon.vertices[i].u = 2.0f; // eight texels in: clamped to the last column, not wrapped to 0
    Draw(polygon);
    EXPECT_EQ(target.Pixel32(2, 0), 0xFF000004u);
}

TEST_F(Raster3DTest, TheFloatPathDrawsNothing)
{
    Image& target = NewTarget(4, 4);
    QV_RasterPolygon polygon = Square(RASTER_GOURAUD_ALPHA, 0, 0, 4, 4, 0.0f, 4);
    // Called directly because Draw goes through DrawPolygon.
    raster.DrawPolygonFiltered(polygon);
    EXPECT_EQ(target.CountPixels(0u), 16);
}

TEST_F(Raster3DTest, OversizedOrEyePointPolygonsDrawNothing)
{
    Image& target = NewTarget(4, 4);
    QV_RasterPolygon five = Square(RASTER_FLAT, 0, 0, 4, 4, 0.0f, 4);
    // Square fills in four vertices; raising the count alone is enough to have the polygon
    // refused.
    five.count = 5;
    Draw(five);
    QV_RasterPolygon eye = Square(RASTER_FLAT, 0, 0, 4, 4, 0.0f, 4);
    // With w at 0 there is no screen position, as the projection would divide 0 by 0. The point
    // also lies on the plane z = w, so it sits right at the limit of the near clip.
    for (int32_t i = 0; i < 4; ++i)
        eye.vertices[i].w = 0.0f, eye.vertices[i].z = 0.0f, eye.vertices[i].x = 0.0f, eye.vertices[i].y = 0.0f;
    Draw(eye);
    EXPECT_EQ(target.CountPixels(0u), 16);
}

} // namespace
