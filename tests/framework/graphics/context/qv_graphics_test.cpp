// Tests for the state of QV_Graphics: target, colour, clip, view and matrix stack, masks and picking.
#include "framework/graphics/context/qv_graphics.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/values/qv_vector3.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/images/qv_palette.h"

namespace {

// Halved and cast to float for quarter turns. The result is not exactly a right angle, so the
// tests that use it compare whole pixels.
const double kPi = 3.14159265358979323846;

// A small image over a vector, top-down or bottom-up (top row last in memory, negative step).
class TestImage {
public:
    // Describes zeroed memory as a pixel buffer. Callers address pixels from the top left in both
    // layouts, because PixelAt works from the start pointer and the signed row step set here.
    TestImage(int32_t width, int32_t height, int32_t depth, bool bottomUp = false)
    {
        fBuffer.width = width;
        fBuffer.height = height;
        fBuffer.depth = depth;
        fBuffer.bytesPerPixel = BytesPerPixelForDepth(depth);
        // Rounds the row up to a multiple of four bytes: 3 pixels of 3 bytes make 9, stored as 12.
        int32_t rowBytes = (width * fBuffer.bytesPerPixel + 3) & ~3;
        fStorage.assign(static_cast<size_t>(rowBytes) * height, 0);
        fBuffer.pixels = fStorage.data();
        fBuffer.rowBytes = rowBytes;
        if (bottomUp) {
            // Row 0 is the last one in memory, and each step down the image moves back by one row.
            fBuffer.pixels = fStorage.data() + static_cast<size_t>(height - 1) * rowBytes;
            fBuffer.rowBytes = -rowBytes;
        }
    }

    const QV_PixelBuffer& Buffer() const { return fBuffer; }
    const QV_PixelBuffer* Target() const { return &fBuffer; }

    uint32_t Get(int32_t x, int32_t y) const
    {
        // Zeroed first because fewer than four bytes may be copied; the rest must not hold
        // leftovers. On a little-endian machine the copied bytes are the low ones.
        uint32_t value = 0;
        std::memcpy(&value, fBuffer.PixelAt(x, y), fBuffer.bytesPerPixel);
        return value;
    }
    // Stores just the low bytes that fit a pixel on a little-endian machine: 0x1234 put into an
    // 8-bit image becomes 0x34.
    void Put(int32_t x, int32_t y, uint32_t value) { std::memcpy(fBuffer.PixelAt(x, y), &value, fBuffer.bytesPerPixel); }
    void FillWith(uint32_t value)
    {
        for (int32_t y = 0; y < fBuffer.height; y++)
            for (int32_t x = 0; x < fBuffer.width; x++)
                Put(x, y, value);
    }

private:
    // fBuffer.pixels points into this vector, so it must not be resized after the constructor, and
    // the image must outlive any drawing into it.
    std::vector<uint8_t> fStorage;
    QV_PixelBuffer fBuffer;
};

// A context drawing into its own small 32-bit image.
class GraphicsOnImage : public ::testing::Test {
protected:
    // EXPECT is used because ASSERT returns from the function, which a constructor does not allow.
    GraphicsOnImage() : fImage(100, 50, 32) { EXPECT_EQ(fGraphics.SetTarget(fImage.Target()), 0); }

    // Declared before the context so that it is built first and destroyed last.
    TestImage fImage;
    QV_Graphics fGraphics;
};

// Right and bottom are inclusive: a whole 100 by 50 target is 0, 0, 99, 49.
void ExpectRect(const QV_Rect& rect, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    EXPECT_EQ(rect.left, left);
    EXPECT_EQ(rect.top, top);
    EXPECT_EQ(rect.right, right);
    EXPECT_EQ(rect.bottom, bottom);
}

// Compares exactly, without a tolerance, against a default-constructed matrix.
void ExpectIdentity(const QV_Matrix& matrix)
{
    QV_Matrix identity;
    for (int32_t index = 0; index < 16; index++)
        EXPECT_EQ(matrix[index], identity[index]) << "element " << index;
}

// A matrix whose w is -1 for every point: everything lies behind the eye.
QV_Matrix BehindTheEye()
{
    QV_Matrix matrix;
    // Element 15 is the constant part of w. The other parts stay 0 as in the identity, so x and y
    // have no influence.
    matrix[15] = -1.0f;
    return matrix;
}

} // namespace

TEST(QV_Graphics, ANewContextStartsResetWithoutATarget)
{
    QV_Graphics graphics;
    EXPECT_FALSE(graphics.HasTarget());
    EXPECT_EQ(graphics.fColor.r, 0);
    EXPECT_EQ(graphics.fColor.a, 255);
    // Alpha sits in the top byte, so opaque black is not zero.
    EXPECT_EQ(graphics.fColor32, 0xFF000000u);
    EXPECT_EQ(graphics.fPenWidth, 1);
    EXPECT_EQ(graphics.fFont, nullptr);
    EXPECT_EQ(graphics.fFillMode, 1);
    EXPECT_FLOAT_EQ(graphics.fBezierTolerance, 5.0f);
    EXPECT_EQ(graphics.fMaxCurveSegments, 128);
    EXPECT_FALSE(graphics.fEdgeNoise);
    EXPECT_EQ(graphics.fNoiseAmplitude, 8);
    EXPECT_EQ(graphics.fNoiseScale, 32);
    EXPECT_EQ(graphics.fNoiseSeed, 0);
    EXPECT_FALSE(graphics.fAntialiasedShapes);
    EXPECT_EQ(graphics.fViewMode, VIEW_PIXELS);
    EXPECT_EQ(graphics.fMatrixLevel, 0);
    // Each level of the stack must start as the identity, not just the current one.
    for (const QV_Matrix& matrix : graphics.fMatrices)
        ExpectIdentity(matrix);
    // The point -1, -1 means that no picking is active.
    EXPECT_EQ(graphics.fPickPoint, QV_Point(-1, -1));
    EXPECT_FALSE(graphics.fTrackBounds);
    // The bounds start as zeros; the inverted empty box appears only after ResetDrawnBounds.
    EXPECT_EQ(graphics.fDrawnBounds.minX, 0.0f);
    EXPECT_EQ(graphics.fDrawnBounds.maxY, 0.0f);
    EXPECT_EQ(graphics.fPen.x, 0.0f);
    EXPECT_EQ(graphics.fPixelPen, QV_Point(0, 0));
    EXPECT_EQ(graphics.fMask, nullptr);
    EXPECT_EQ(graphics.fMaskLevel, 0);
}

TEST(QV_Graphics, SetTargetTakesAConsistentBufferAndResetsTheClip)
{
    // A bottom-up image has a negative row step, here -40 for 20 pixels of 2 bytes. It must be
    // accepted and passed on to the clip buffer unchanged.
    TestImage image(20, 10, 16, true);
    QV_Graphics graphics;
    EXPECT_EQ(graphics.SetTarget(image.Target()), 0);
    EXPECT_TRUE(graphics.HasTarget());
    EXPECT_EQ(graphics.Width(), 20);
    EXPECT_EQ(graphics.Height(), 10);
    ExpectRect(graphics.fClipRect, 0, 0, 19, 9);
    EXPECT_EQ(graphics.fClipBuffer.pixels, image.Buffer().pixels);
    EXPECT_EQ(graphics.fClipBuffer.rowBytes, image.Buffer().rowBytes);
}

TEST(QV_Graphics, SetTargetRefusesMissingOrBrokenBuffers)
{
    TestImage image(8, 8, 32);
    // Each broken buffer below is a good one with a single field changed, so each refusal has one
    // cause.
    QV_PixelBuffer noPixels = image.Buffer();
    noPixels.pixels = nullptr;
    QV_PixelBuffer wrongPixelSize = image.Buffer();
    wrongPixelSize.bytesPerPixel = 2;
    QV_PixelBuffer unknownDepth = image.Buffer();
    unknownDepth.depth = 12;
    QV_PixelBuffer rowsTooShort = image.Buffer();
    // Eight pixels of 4 bytes need 32 bytes a row, so a step of 16 would make rows overlap.
    rowsTooShort.rowBytes = 16;
    QV_PixelBuffer empty = image.Buffer();
    empty.height = 0;
    const QV_PixelBuffer* cases[] = {nullptr, &noPixels, &wrongPixelSize, &unknownDepth, &rowsTooShort, &empty};
    for (const QV_PixelBuffer* buffer : cases) {
        QV_Graphics graphics;
        // A good target goes in first, to show that a refused buffer also removes the earlier
        // target and its clip buffer.
        ASSERT_EQ(graphics.SetTarget(image.Target()), 0);
        EXPECT_EQ(graphics.SetTarget(buffer), -3);
        EXPECT_FALSE(graphics.HasTarget());
        EXPECT_EQ(graphics.fClipBuffer.pixels, nullptr);
    }
}

TEST(QV_Graphics, SetTargetCompletesAMissingRowStep)
{
    // Holds exactly two packed rows of 9 bytes, with no padding.
    std::vector<uint8_t> pixels(3 * 2 * 3, 0);
    QV_PixelBuffer packed;
    packed.pixels = pixels.data();
    packed.width = 3;
    packed.height = 2;
    packed.depth = 24;
    packed.bytesPerPixel = 3;
    // A step of 0 asks SetTarget to work it out as width times pixel size, 3 * 3 = 9, not rounded
    // up to 12.
    packed.rowBytes = 0;
    QV_Graphics graphics;
    ASSERT_EQ(graphics.SetTarget(&packed), 0);
    EXPECT_EQ(graphics.fTarget.rowBytes, 9);
}

TEST(QV_Graphics, SetTargetFreesTheMaskAndDropsEveryLevel)
{
    // The mask plane has one byte per pixel: 16 bytes here against 4096 for the large image.
    // Keeping the old plane would let later mask writes run past its end.
    TestImage small(4, 4, 8);
    TestImage large(64, 64, 8);
    QV_Graphics graphics;
    graphics.SetTarget(small.Target());
    graphics.PushMask(true);
    graphics.PushMask(false);
    graphics.SetFillMode(FM_FILL | FM_SET_MASK);
    ASSERT_EQ(graphics.fMaskLevel, 2);

    graphics.SetTarget(large.Target());
    EXPECT_EQ(graphics.fMask, nullptr);
    EXPECT_EQ(graphics.fMaskLevel, 0);
    EXPECT_EQ(graphics.fMaskTestBits, 0);
    // With no mask level left, the mask bit of the fill mode has to go as well.
    EXPECT_EQ(graphics.fFillMode, FM_FILL);

    // A new level gets a plane of the new size; every byte of it is written.
    graphics.PushMask(true);
    ASSERT_NE(graphics.fMask, nullptr);
    EXPECT_EQ(graphics.fMaskLevel, 1);
    // The last byte of the new plane; a plane still sized or filled for the small image would fail
    // here.
    EXPECT_EQ(graphics.fMask[64 * 64 - 1], 0xFF);
}

TEST(QV_Graphics, CallsWithoutATargetDoNothing)
{
    QV_Graphics graphics;
    graphics.Clear(rgb_color());
    graphics.SetClipRect(0, 0, 10, 10);
    // Right and bottom are below left and top, so the clip contains no pixel.
    ExpectRect(graphics.fClipRect, 0, 0, -1, -1);
    graphics.PushMask(true);
    EXPECT_EQ(graphics.fMaskLevel, 0);
    EXPECT_EQ(graphics.fMask, nullptr);
    graphics.ClearMask();
    graphics.BeginPicking(QV_Point(0, 0), 2);
    EXPECT_EQ(graphics.fPickPoint, QV_Point(-1, -1));
    EXPECT_FALSE(graphics.Pick());
    EXPECT_FALSE(graphics.IsFullWhite(QV_Point(0, 0)));
    QV_PixelBuffer part;
    // No target gives -4, while a rectangle that misses an existing target gives -3.
    EXPECT_EQ(graphics.GetTargetBufferRect(QV_Rect(0, 0, 1, 1), part), -4);
    graphics.BeginDraw();
    graphics.EndDraw();
    // Ending a shape that was never begun reports true.
    EXPECT_TRUE(graphics.EndShape());
}

TEST(QV_Graphics, SetColorPacksTheColourForEveryDepth)
{
    struct Case {
        uint8_t r, g, b, a;
        uint16_t color15, color16;
        uint32_t color32;
    };
    // Low bits are cut off, not rounded. For 200, 100, 50 the 15-bit form is 25, 12, 6, packed as
    // 0x6586; the 16-bit form keeps one more bit of green, 25, 25, 6, packed as 0xCB26. The third
    // row falls to 0 in both short forms, and the fourth has the smallest values that survive,
    // except its green at 15 bits.
    const Case cases[] = {
        {255, 255, 255, 255, 0x7FFF, 0xFFFF, 0xFFFFFFFFu},
        {200, 100, 50, 128, 0x6586, 0xCB26, 0x80C86432u},
        {7, 3, 7, 0, 0x0000, 0x0000, 0x00070307u},
        {8, 4, 8, 1, 0x0401, 0x0821, 0x01080408u},
    };
    QV_Graphics graphics;
    QV_BaseImage image;
    QV_PixelBuffer buffer;
    // An 8-bit target makes ColorForm return a palette index instead of a packed colour.
    image.Allocate(2, 2, 8);
    image.GetPixelBuffer(buffer);
    ASSERT_EQ(graphics.SetTarget(&buffer), 0);
    for (const Case& c : cases) {
        rgb_color color;
        color.r = c.r;
        color.g = c.g;
        color.b = c.b;
        color.a = c.a;
        graphics.SetColor(color);
        EXPECT_EQ(graphics.fColor15, c.color15) << int(c.r);
        EXPECT_EQ(graphics.fColor16, c.color16) << int(c.r);
        EXPECT_EQ(graphics.fColor32, c.color32) << int(c.r);
        // The palette index is found on first use and found again after every change.
        EXPECT_EQ(graphics.ColorForm(), DefaultPaletteIndex(color)) << int(c.r);
        // The second call must give the same index as the first, whether or not it is searched for
        // again.
        EXPECT_EQ(graphics.ColorForm(), DefaultPaletteIndex(color)) << int(c.r);
    }
    graphics.SetColor(255, 255, 255);
    EXPECT_EQ(graphics.ColorForm(), 63u);
}

TEST(QV_Graphics, SetColorFromNumbersKeepsTheLowEightBits)
{
    QV_Graphics graphics;
    // Values wrap instead of being clamped: 266 becomes 10, -1 and 0x1FF become 255, and 300
    // becomes 44.
    graphics.SetColor(256 + 10, -1, 0x1FF, 300);
    EXPECT_EQ(graphics.fColor.r, 10);
    EXPECT_EQ(graphics.fColor.g, 255);
    EXPECT_EQ(graphics.fColor.b, 255);
    EXPECT_EQ(graphics.fColor.a, 44);
    // Leaving out alpha makes the colour opaque; it does not keep the earlier 44.
    graphics.SetColor(1, 2, 3);
    EXPECT_EQ(graphics.fColor.a, 255);
}

TEST(QV_Graphics, PenAndCurveSettersStoreTheirValues)
{
    QV_Graphics graphics;
    // The width is cut toward zero, 2.9 to 2 and -1.5 to -1, and a negative width is stored as it
    // is.
    graphics.SetPenWidth(2.9f);
    EXPECT_EQ(graphics.fPenWidth, 2);
    graphics.SetPenWidth(-1.5f);
    EXPECT_EQ(graphics.fPenWidth, -1);
    graphics.SetBezierTolerance(2.0f);
    EXPECT_FLOAT_EQ(graphics.fBezierTolerance, 2.0f);
    graphics.SetSmoothing(true);
    EXPECT_TRUE(graphics.fSmoothing);
    graphics.MoveTo(1.5f, -2.25f);
    EXPECT_EQ(graphics.fPen.x, 1.5f);
    EXPECT_EQ(graphics.fPen.y, -2.25f);
    graphics.MoveTo(3, 4);
    EXPECT_EQ(graphics.fPen.x, 3.0f);
    EXPECT_EQ(graphics.fPen.y, 4.0f);
}

TEST(QV_Graphics, SetEdgeNoiseSwitchesItOnWithAScaleOfAtLeastOne)
{
    QV_Graphics graphics;
    // A scale of 0 is raised to 1, while amplitude and seed are stored as given.
    graphics.SetEdgeNoise(5, 0, 7);
    EXPECT_TRUE(graphics.fEdgeNoise);
    EXPECT_EQ(graphics.fNoiseAmplitude, 5);
    EXPECT_EQ(graphics.fNoiseScale, 1);
    EXPECT_EQ(graphics.fNoiseSeed, 7);
    graphics.SetEdgeNoise(2, 40, -3);
    EXPECT_EQ(graphics.fNoiseScale, 40);
}

TEST_F(GraphicsOnImage, ResetRestoresTheDefaultsButKeepsMatricesMasksPensAndBounds)
{
    fGraphics.SetColor(1, 2, 3, 4);
    fGraphics.SetPenWidth(6);
    fGraphics.SetClipRect(10, 10, 20, 20);
    fGraphics.SetSmoothing(true);
    fGraphics.SetBezierTolerance(2.0f);
    fGraphics.fMaxCurveSegments = 9;
    fGraphics.SetEdgeNoise(1, 2, 3);
    fGraphics.SetAntialiasedShapes(true);
    // The matrix and mask levels pushed from here on are state that Reset must leave alone.
    fGraphics.Push();
    fGraphics.Translate(5, 5);
    fGraphics.PushMask(true);
    fGraphics.SetFillMode(FM_SET_MASK);
    fGraphics.MoveTo(7, 8);
    fGraphics.ResetDrawnBounds();

    fGraphics.Reset();
    EXPECT_EQ(fGraphics.fColor32, 0xFF000000u);
    EXPECT_EQ(fGraphics.fPenWidth, 1);
    // The whole target again, not moved by the translation of 5, 5 that is still in force.
    ExpectRect(fGraphics.fClipRect, 0, 0, 99, 49);
    EXPECT_FALSE(fGraphics.fSmoothing);
    // The mask bit is dropped although a mask level is still pushed.
    EXPECT_EQ(fGraphics.fFillMode, FM_FILL);
    EXPECT_FLOAT_EQ(fGraphics.fBezierTolerance, 5.0f);
    EXPECT_EQ(fGraphics.fMaxCurveSegments, 128);
    EXPECT_FALSE(fGraphics.fEdgeNoise);
    EXPECT_EQ(fGraphics.fNoiseScale, 32);
    EXPECT_FALSE(fGraphics.fAntialiasedShapes);

    EXPECT_EQ(fGraphics.fMatrixLevel, 1);
    // Element 12 holds the x translation.
    EXPECT_EQ(fGraphics.CurrentTransform()[12], 5.0f);
    EXPECT_EQ(fGraphics.fMaskLevel, 1);
    EXPECT_EQ(fGraphics.fPen.x, 7.0f);
    // The value ResetDrawnBounds stored above, so Reset did not touch the bounds.
    EXPECT_EQ(fGraphics.fDrawnBounds.minX, 1000000.0f);
}

TEST(QV_Graphics, SetFillModeKeepsTheMaskBitsOnlyWhileAMaskIsPushed)
{
    struct Case {
        int32_t mode, withoutMask, withMask;
    };
    // Without a mask only the two lowest bits count, and 1 is used if both are clear: 18 is 16 + 2
    // and gives 2, while 12 gives 1. With a mask 8, 12, 9 and 18 are kept whole, but 4 by itself
    // still becomes 1.
    const Case cases[] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {0, 1, 1}, {8, 1, 8},
                          {12, 1, 12}, {9, 1, 9}, {18, 2, 18}, {4, 1, 4}};
    TestImage image(4, 4, 32);
    for (const Case& c : cases) {
        // A new context per case, so that the first check runs with no mask level pushed.
        QV_Graphics graphics;
        graphics.SetTarget(image.Target());
        graphics.SetFillMode(c.mode);
        EXPECT_EQ(graphics.fFillMode, c.withoutMask) << c.mode;
        graphics.PushMask(false);
        graphics.SetFillMode(c.mode);
        EXPECT_EQ(graphics.fFillMode, c.withMask) << c.mode;
    }
}

TEST_F(GraphicsOnImage, PoppingTheLastMaskLevelDropsTheMaskBitsOfTheFillMode)
{
    // Pairs of the mode set under a mask and the mode left after the pop: 10 is 8 + 2 and leaves
    // 2, while 12 and 8 have neither low bit and leave 1.
    const int32_t cases[][2] = {{12, 1}, {9, 1}, {10, 2}, {8, 1}, {3, 3}};
    for (const auto& c : cases) {
        fGraphics.PushMask(true);
        fGraphics.SetFillMode(c[0]);
        fGraphics.PopMask();
        EXPECT_EQ(fGraphics.fFillMode, c[1]) << c[0];
    }
    // Above level 1 the stored mode stays.
    fGraphics.PushMask(true);
    fGraphics.PushMask(true);
    fGraphics.SetFillMode(FM_SET_MASK);
    // Goes from level 2 to level 1, where a mask still exists for the mode to use.
    fGraphics.PopMask();
    EXPECT_EQ(fGraphics.fFillMode, FM_SET_MASK);
}

TEST_F(GraphicsOnImage, SetClipRectClampsAndOrdersTheCorners)
{
    fGraphics.SetClipRect(-5, -5, 5000, 5000);
    ExpectRect(fGraphics.fClipRect, 0, 0, 99, 49);
    // Swapped corners must give the same rectangle as the ordered call above.
    fGraphics.SetClipRect(5000, 5000, -5, -5);
    ExpectRect(fGraphics.fClipRect, 0, 0, 99, 49);
    fGraphics.SetClipRect(30, 20, 10, 5);
    ExpectRect(fGraphics.fClipRect, 10, 5, 30, 20);
    EXPECT_EQ(fGraphics.fClipBuffer.pixels, fImage.Buffer().PixelAt(10, 5));
    // Both edges belong to the clip: 30 - 10 + 1 = 21 columns and 20 - 5 + 1 = 16 rows.
    EXPECT_EQ(fGraphics.fClipBuffer.width, 21);
    EXPECT_EQ(fGraphics.fClipBuffer.height, 16);
    // The window is narrower, but its rows are still a full target row apart.
    EXPECT_EQ(fGraphics.fClipBuffer.rowBytes, fImage.Buffer().rowBytes);
    fGraphics.ResetClipRect();
    ExpectRect(fGraphics.fClipRect, 0, 0, 99, 49);
    EXPECT_EQ(fGraphics.fClipBuffer.pixels, fImage.Buffer().pixels);
    EXPECT_EQ(fGraphics.fClipBuffer.width, 100);
}

TEST(QV_Graphics, SetClipRectWindowsABottomUpTargetByItsRowStep)
{
    TestImage image(16, 8, 32, true);
    QV_Graphics graphics;
    graphics.SetTarget(image.Target());
    graphics.SetClipRect(2, 3, 5, 6);
    EXPECT_EQ(graphics.fClipBuffer.pixels, image.Buffer().PixelAt(2, 3));
    // 16 pixels of 4 bytes, negative because the next row down lies earlier in memory.
    EXPECT_EQ(graphics.fClipBuffer.rowBytes, -64);
    EXPECT_EQ(graphics.fClipBuffer.height, 4);
}

TEST_F(GraphicsOnImage, SetClipRectMapsItsCornersThroughTheCurrentMatrix)
{
    fGraphics.Translate(10, 5);
    // The later call acts on the point first: corner 5, 4 is scaled to 10, 8 and then moved to 20,
    // 13.
    fGraphics.Scale(2, 2);
    fGraphics.SetClipRect(0, 0, 5, 4);
    ExpectRect(fGraphics.fClipRect, 10, 5, 20, 13);

    // Under a quarter turn the clip is the box of the two turned corners.
    fGraphics.BeginDraw();
    fGraphics.Translate(50, 25);
    fGraphics.Rotate(static_cast<float>(kPi / 2));
    // The turn takes 10, 20 to -20, 10, and the move then gives 30, 35. The other corner lands on
    // 50, 25, so left and right must be put in order again.
    fGraphics.SetClipRect(0, 0, 10, 20);
    ExpectRect(fGraphics.fClipRect, 30, 25, 50, 35);
}

TEST_F(GraphicsOnImage, GetTargetBufferRectWindowsTheTargetOrReportsAMiss)
{
    QV_PixelBuffer part;
    // The corners are ordered to -2 to 3 and cut to 0 to 3, which leaves 4 pixels each way.
    EXPECT_EQ(fGraphics.GetTargetBufferRect(QV_Rect(3, 3, -2, -2), part), 0);
    EXPECT_EQ(part.pixels, fImage.Buffer().pixels);
    EXPECT_EQ(part.width, 4);
    EXPECT_EQ(part.height, 4);
    // A rectangle wholly outside is reported as a miss instead of being clamped to the edge pixel.
    EXPECT_EQ(fGraphics.GetTargetBufferRect(QV_Rect(200, 200, 300, 300), part), -3);
}

TEST(QV_Graphics, FrameViewPutsTheOriginInTheCentreWithYUp)
{
    TestImage image(200, 100, 32);
    QV_Graphics graphics;
    graphics.SetTarget(image.Target());
    // Set before BeginDraw, which builds the view matrix from the view fields.
    graphics.fViewMode = VIEW_FRAME;
    graphics.BeginDraw();
    QV_Point pixel;
    EXPECT_TRUE(graphics.WorldToScreen(QV_Vector2(0, 0), pixel));
    EXPECT_EQ(pixel, QV_Point(100, 50));
    // One unit is half the height, 50 pixels, on both axes: x is 100 + 50 and y is 50 - 50.
    EXPECT_TRUE(graphics.WorldToScreen(QV_Vector2(1, 1), pixel));
    EXPECT_EQ(pixel, QV_Point(150, 0));
    QV_Vector2 frame;
    // The form that returns a QV_Vector2 gives frame units instead of pixels, so with no zoom or
    // offset the point comes back unchanged.
    EXPECT_TRUE(graphics.WorldToScreen(QV_Vector2(0.5f, -0.25f), frame));
    EXPECT_FLOAT_EQ(frame.x, 0.5f);
    EXPECT_FLOAT_EQ(frame.y, -0.25f);
    EXPECT_TRUE(graphics.fAxisAligned);
}

TEST(QV_Graphics, BeginDrawMovesByTheOffsetThenZoomsThenRotates)
{
    TestImage image(200, 100, 32);
    QV_Graphics graphics;
    graphics.SetTarget(image.Target());
    graphics.fViewOffset = QV_Vector2(10, 0);
    graphics.fViewZoom = 2.0f;
    graphics.BeginDraw();
    QV_Point pixel;
    graphics.WorldToScreen(QV_Vector2(0, 0), pixel);
    // (0 + 10) * 2 = 20; zooming before the offset would give 10.
    EXPECT_EQ(pixel, QV_Point(20, 0));
    EXPECT_TRUE(graphics.fAxisAligned);

    graphics.fViewAngle = static_cast<float>(kPi / 2);
    // A changed view field takes effect here, when the matrix is built again.
    graphics.BeginDraw();
    graphics.WorldToScreen(QV_Vector2(0, 0), pixel);
    // The turn comes last and swings 20, 0 round to 0, 20.
    EXPECT_EQ(pixel, QV_Point(0, 20));
    EXPECT_FALSE(graphics.fAxisAligned);

    // A rotation too small to matter keeps the fast axis-aligned paths.
    graphics.fViewAngle = 1e-7f;
    graphics.BeginDraw();
    EXPECT_TRUE(graphics.fAxisAligned);
}

TEST_F(GraphicsOnImage, BeginDrawAndEndDrawReturnToLevelZero)
{
    fGraphics.Push();
    fGraphics.Push();
    fGraphics.Rotate(1.0f);
    fGraphics.PushMask(true);
    // A marker byte that shows whether BeginDraw rewrites or replaces the mask plane.
    fGraphics.fMask[0] = 0x5A;
    fGraphics.BeginDraw();
    EXPECT_EQ(fGraphics.fMatrixLevel, 0);
    EXPECT_TRUE(fGraphics.fAxisAligned);
    ExpectIdentity(fGraphics.CurrentTransform());
    EXPECT_EQ(fGraphics.fMaskLevel, 0);
    // The plane itself stays until the next target.
    ASSERT_NE(fGraphics.fMask, nullptr);
    EXPECT_EQ(fGraphics.fMask[0], 0x5A);

    // EndDraw has to undo a push and a rotation in the same way BeginDraw did.
    fGraphics.Push();
    fGraphics.Rotate(1.0f);
    fGraphics.EndDraw();
    EXPECT_EQ(fGraphics.fMatrixLevel, 0);
    EXPECT_TRUE(fGraphics.fAxisAligned);
}

TEST_F(GraphicsOnImage, TheMatrixStackHoldsThirtyTwoLevels)
{
    // Level 0 and 31 pushes make the 32 levels. Each push copies the matrix below it, so the
    // translations add up to 31.
    for (int32_t level = 1; level <= 31; level++) {
        fGraphics.Push();
        fGraphics.Translate(1, 0);
        EXPECT_EQ(fGraphics.fMatrixLevel, level);
    }
    EXPECT_EQ(fGraphics.CurrentTransform()[12], 31.0f);
    // The stack is full, so this push changes neither the level nor the matrix.
    fGraphics.Push();
    EXPECT_EQ(fGraphics.fMatrixLevel, 31);
    EXPECT_EQ(fGraphics.CurrentTransform()[12], 31.0f);

    // The refused push is not counted: this pop removes level 31 itself and brings back the matrix
    // of level 30.
    fGraphics.Pop();
    EXPECT_EQ(fGraphics.fMatrixLevel, 30);
    EXPECT_EQ(fGraphics.CurrentTransform()[12], 30.0f);
    // More pops than levels; the level has to stop at 0.
    for (int32_t pops = 0; pops < 40; pops++)
        fGraphics.Pop();
    EXPECT_EQ(fGraphics.fMatrixLevel, 0);
    ExpectIdentity(fGraphics.CurrentTransform());
}

TEST_F(GraphicsOnImage, OnlyRotationsAndAppliedMatricesLeaveTheAxes)
{
    fGraphics.Translate(3, 4);
    // A mirrored axis is still an axis, so a negative factor keeps the flag. Point 1, 1 maps to 3
    // + 2 = 5 and 4 - 1 = 3.
    fGraphics.Scale(2, -1);
    EXPECT_TRUE(fGraphics.fAxisAligned);
    QV_Point pixel;
    fGraphics.WorldToScreen(QV_Vector2(1, 1), pixel);
    EXPECT_EQ(pixel, QV_Point(5, 3));

    fGraphics.Rotate(0.5f);
    EXPECT_FALSE(fGraphics.fAxisAligned);
    fGraphics.BeginDraw();
    QV_Matrix scaling;
    // A pure scaling, yet ApplyMatrix clears the flag without examining the elements.
    scaling.Scale(2, 2, 1);
    fGraphics.ApplyMatrix(scaling);
    EXPECT_FALSE(fGraphics.fAxisAligned);
    fGraphics.WorldToScreen(QV_Vector2(1, 1), pixel);
    EXPECT_EQ(pixel, QV_Point(2, 2));
}

TEST_F(GraphicsOnImage, PointsBehindTheEyeAreReportedAsMissing)
{
    fGraphics.ApplyMatrix(BehindTheEye());
    QV_Point pixel(1, 1);
    EXPECT_FALSE(fGraphics.WorldToScreen(QV_Vector2(0, 0), pixel));
    // The output is overwritten even on failure, with a point outside the target, so the earlier
    // 1, 1 does not survive.
    EXPECT_EQ(pixel, QV_Point(-10, -10));
    QV_Vector2 frame;
    EXPECT_FALSE(fGraphics.WorldToScreen(QV_Vector2(0, 0), frame));
    // The frame form has its own marker for a missing point, -2, 1.1.
    EXPECT_FLOAT_EQ(frame.x, -2.0f);
    EXPECT_FLOAT_EQ(frame.y, 1.1f);
    pixel = QV_Point(1, 1);
    EXPECT_FALSE(fGraphics.WorldToScreenScaled(QV_Vector2(0, 0), pixel, 1, 1, 2));
    EXPECT_EQ(pixel, QV_Point(-10, -10));
}

TEST_F(GraphicsOnImage, APerspectiveMatrixDividesByWAndCutsAtTheEyePlane)
{
    // w = 1 - x / 2: the eye plane lies at x = 2.
    QV_Matrix perspective;
    // Element 3 is the share of x in w.
    perspective[3] = -0.5f;
    fGraphics.ApplyMatrix(perspective);
    QV_Point pixel;
    // Here w is 0.5, so 1, 3 is doubled to 2, 6.
    EXPECT_TRUE(fGraphics.WorldToScreen(QV_Vector2(1, 3), pixel));
    EXPECT_EQ(pixel, QV_Point(2, 6));
    // Here w is exactly 0, and a point on the eye plane counts as missing too.
    EXPECT_FALSE(fGraphics.WorldToScreen(QV_Vector2(2, 3), pixel));
    EXPECT_FALSE(fGraphics.WorldToScreen(QV_Vector2(3, 3), pixel));
    // ProjectPoint returns the values before the division, so x is still 3 and a negative w can be
    // seen by the caller.
    QV_Vector4 projected = fGraphics.ProjectPoint(3, 3);
    EXPECT_FLOAT_EQ(projected.w, -0.5f);
    EXPECT_FLOAT_EQ(projected.x, 3.0f);
}

TEST_F(GraphicsOnImage, WorldToScreenRoundsHalfAwayFromZero)
{
    QV_Point pixel;
    EXPECT_TRUE(fGraphics.WorldToScreen(QV_Vector2(2.5f, -2.5f), pixel));
    EXPECT_EQ(pixel, QV_Point(3, -3));
    // The offset is added before scaling: 2 + 0.5 rounds to 3 and -3 + 0.5 rounds to -3.
    EXPECT_TRUE(fGraphics.WorldToScreenScaled(QV_Vector2(2, -3), pixel, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(pixel, QV_Point(3, -3));
    // (2 + 1) * 3 = 9 and (3 - 1) * 3 = 6; scaling first would give 7 and 8.
    EXPECT_TRUE(fGraphics.WorldToScreenScaled(QV_Vector2(2, 3), pixel, 1.0f, -1.0f, 3.0f));
    EXPECT_EQ(pixel, QV_Point(9, 6));
}

TEST_F(GraphicsOnImage, ScreenToWorldInvertsTheCurrentMatrix)
{
    fGraphics.Translate(10, 10);
    fGraphics.Scale(2, 4);
    // Undoes the scale and the move: (20 - 10) / 2 = 5 and (30 - 10) / 4 = 5.
    QV_Vector2 world = fGraphics.ScreenToWorld(QV_Point(20, 30));
    EXPECT_FLOAT_EQ(world.x, 5.0f);
    EXPECT_FLOAT_EQ(world.y, 5.0f);
    QV_Vector3 world3;
    fGraphics.ScreenToWorld(QV_Point(20, 30), world3);
    EXPECT_FLOAT_EQ(world3.x, 5.0f);
    EXPECT_FLOAT_EQ(world3.y, 5.0f);
    EXPECT_FLOAT_EQ(world3.z, 0.0f);
}

TEST_F(GraphicsOnImage, OnlyThePlaneFormOfScreenToWorldDividesByW)
{
    // Every point gets w = 2, so a pixel is half the world point.
    QV_Matrix halving;
    halving[15] = 2.0f;
    fGraphics.ApplyMatrix(halving);
    // This form divides by w and gives the point that WorldToScreen would map back to 10, 6.
    QV_Vector2 world = fGraphics.ScreenToWorld(QV_Point(10, 6));
    EXPECT_FLOAT_EQ(world.x, 20.0f);
    EXPECT_FLOAT_EQ(world.y, 12.0f);
    QV_Vector3 world3;
    // The three-component form leaves out the division, so under this matrix it returns the pixel
    // coordinates themselves.
    fGraphics.ScreenToWorld(QV_Point(10, 6), world3);
    EXPECT_FLOAT_EQ(world3.x, 10.0f);
    EXPECT_FLOAT_EQ(world3.y, 6.0f);
}

TEST(QV_Graphics, CurrentScaleInFrameViewIsTheZoom)
{
    TestImage image(200, 100, 32);
    QV_Graphics graphics;
    graphics.SetTarget(image.Target());
    graphics.fViewMode = VIEW_FRAME;
    for (float zoom : {1.0f, 3.0f, 0.25f}) {
        graphics.fViewZoom = zoom;
        graphics.BeginDraw();
        // The tolerance grows with the zoom because float error does too.
        EXPECT_NEAR(graphics.CurrentScale(false, 0.3f, -0.2f), zoom, 1e-4f * zoom);
        // Passing true divides the zoom back out, which leaves 1 at each zoom.
        EXPECT_NEAR(graphics.CurrentScale(true, 0.3f, -0.2f), 1.0f, 1e-4f);
    }
}

TEST_F(GraphicsOnImage, CurrentScaleIsCappedHigherInFrontOfTheEyeThanBehindIt)
{
    // In pixel view 0.02 world units are 0.02 pixels, in hundredths of a 50-pixel height.
    EXPECT_NEAR(fGraphics.CurrentScale(false, 0, 0), 0.04f, 1e-5f);

    fGraphics.Scale(1e9f, 1e9f);
    // The unlimited value would be far above a million, so this is the cap for points in front of
    // the eye.
    EXPECT_FLOAT_EQ(fGraphics.CurrentScale(false, 0, 0), 1000000.0f);
    // Turns w negative on top of the huge scale, which brings in the lower cap of 10.
    fGraphics.ApplyMatrix(BehindTheEye());
    EXPECT_FLOAT_EQ(fGraphics.CurrentScale(false, 0, 0), 10.0f);
    // Set without BeginDraw, so the matrix is unchanged and only the division by the zoom differs.
    // The cap is applied first: 10 / 4 = 2.5.
    fGraphics.fViewZoom = 4.0f;
    EXPECT_FLOAT_EQ(fGraphics.CurrentScale(true, 0, 0), 2.5f);
}

TEST_F(GraphicsOnImage, MaskLevelsCombineOneBitEach)
{
    fGraphics.PushMask(true);
    EXPECT_EQ(fGraphics.fMaskLevel, 1);
    // Each level owns one bit. The clear bits are its complement, and the test bits join the bits
    // of all levels pushed so far.
    EXPECT_EQ(fGraphics.fMaskBit, 0x01);
    EXPECT_EQ(fGraphics.fMaskClearBits, 0xFE);
    EXPECT_EQ(fGraphics.fMaskTestBits, 0x01);
    // The first level writes whole bytes, so the bits of levels not yet pushed are set too.
    EXPECT_EQ(fGraphics.fMask[0], 0xFF);
    EXPECT_EQ(fGraphics.fMask[100 * 50 - 1], 0xFF);

    fGraphics.PushMask(false);
    EXPECT_EQ(fGraphics.fMaskBit, 0x02);
    EXPECT_EQ(fGraphics.fMaskClearBits, 0xFD);
    EXPECT_EQ(fGraphics.fMaskTestBits, 0x03);
    // Pushing with false clears only bit 0x02 of 0xFF and leaves the first level's bit alone.
    EXPECT_EQ(fGraphics.fMask[0], 0xFD);
    EXPECT_EQ(fGraphics.fMask[100 * 50 - 1], 0xFD);

    // One pixel is changed by hand to prove that the next push sets its own bit, 0x04, and keeps
    // the rest: 0x01 becomes 0x05.
    fGraphics.fMask[7] = 0x01;
    fGraphics.PushMask(true);
    EXPECT_EQ(fGraphics.fMask[7], 0x05);
    EXPECT_EQ(fGraphics.fMaskTestBits, 0x07);

    fGraphics.PopMask();
    EXPECT_EQ(fGraphics.fMaskLevel, 2);
    EXPECT_EQ(fGraphics.fMaskBit, 0x02);
    EXPECT_EQ(fGraphics.fMaskTestBits, 0x03);
    fGraphics.PopMask();
    fGraphics.PopMask();
    EXPECT_EQ(fGraphics.fMaskLevel, 0);
    EXPECT_EQ(fGraphics.fMaskTestBits, 0);
    // A pop with no level left is ignored, and the level does not go below 0.
    fGraphics.PopMask();
    EXPECT_EQ(fGraphics.fMaskLevel, 0);
}

TEST_F(GraphicsOnImage, ANinthMaskLevelIsIgnored)
{
    // Odd levels set their bit and even ones clear it, which leaves bits 0, 2, 4 and 6: 0x55.
    for (int32_t level = 1; level <= 8; level++)
        fGraphics.PushMask(level % 2 == 1);
    EXPECT_EQ(fGraphics.fMaskLevel, 8);
    EXPECT_EQ(fGraphics.fMaskBit, 0x80);
    EXPECT_EQ(fGraphics.fMaskTestBits, 0xFF);
    EXPECT_EQ(fGraphics.fMask[3], 0x55);
    // A byte per pixel has no bit for a ninth level, so the call must change neither the level nor
    // the plane.
    fGraphics.PushMask(true);
    EXPECT_EQ(fGraphics.fMaskLevel, 8);
    EXPECT_EQ(fGraphics.fMask[3], 0x55);
}

TEST_F(GraphicsOnImage, ClearMaskClearsOnlyTheCurrentLevel)
{
    // With no level pushed there is nothing to clear, and no plane is allocated.
    fGraphics.ClearMask();
    EXPECT_EQ(fGraphics.fMask, nullptr);
    fGraphics.PushMask(true);
    fGraphics.PushMask(true);
    fGraphics.ClearMask();
    // Only the second level's bit, 0x02, is cleared.
    EXPECT_EQ(fGraphics.fMask[0], 0xFD);
    EXPECT_EQ(fGraphics.fMask[4999], 0xFD);
    fGraphics.PopMask();
    fGraphics.ClearMask();
    // At level 1 the whole byte is written, as in the first push; clearing one bit would leave
    // 0xFC.
    EXPECT_EQ(fGraphics.fMask[0], 0x00);
    EXPECT_EQ(fGraphics.fMask[4999], 0x00);
}

TEST_F(GraphicsOnImage, PickFindsAndCleansPixelsThatDifferInTheWindow)
{
    fImage.FillWith(0xFFFFFFFFu);
    // A radius of 2 reaches two pixels to each side of the centre, both ends included: 8 to 12.
    fGraphics.BeginPicking(QV_Point(10, 10), 2);
    ExpectRect(fGraphics.fPickRect, 8, 8, 12, 12);
    EXPECT_FALSE(fGraphics.Pick());

    fImage.Put(12, 8, 0xFF0000FFu);
    // One column past the window, so it must neither count as a hit nor be restored.
    fImage.Put(13, 10, 0xFF0000FFu);
    EXPECT_TRUE(fGraphics.Pick());
    EXPECT_EQ(fImage.Get(12, 8), 0xFFFFFFFFu);
    EXPECT_EQ(fImage.Get(13, 10), 0xFF0000FFu) << "outside the window";
    // The previous call put the differing pixel back, so each drawn change is reported once.
    EXPECT_FALSE(fGraphics.Pick());

    // Alpha alone does not count as a hit.
    fImage.Put(9, 9, 0x00FFFFFFu);
    EXPECT_FALSE(fGraphics.Pick());
}

TEST_F(GraphicsOnImage, PickingWindowsAreClampedAndOutsidePointsNeverHit)
{
    // The window would be -2 to 4 by 45 to 51, and the target cuts it to 0 to 4 by 45 to 49.
    fGraphics.BeginPicking(QV_Point(1, 48), 3);
    ExpectRect(fGraphics.fPickRect, 0, 45, 4, 49);
    // A negative radius counts as 0, which leaves just the centre pixel.
    fGraphics.BeginPicking(QV_Point(5, 5), -4);
    ExpectRect(fGraphics.fPickRect, 5, 5, 5, 5);

    // Column 100 is one past the last. The call also ends the picking begun above, so Pick reports
    // nothing whatever the image holds.
    fGraphics.BeginPicking(QV_Point(100, 10), 3);
    EXPECT_EQ(fGraphics.fPickPoint, QV_Point(-1, -1));
    fImage.FillWith(0xFF123456u);
    EXPECT_FALSE(fGraphics.Pick());
}

TEST(QV_Graphics, PickComparesPixelsInTheTargetsOwnForm)
{
    for (int32_t depth : {8, 15, 16}) {
        TestImage image(8, 8, depth, true);
        image.FillWith(0x1234);
        QV_Graphics graphics;
        graphics.SetTarget(image.Target());
        graphics.BeginPicking(QV_Point(4, 4), 1);
        EXPECT_FALSE(graphics.Pick()) << depth;
        // Differs from the fill in the lowest bit only, at 8 bits 0x35 against 0x34, so pixels
        // must be compared exactly as stored.
        image.Put(5, 5, 0x1235);
        EXPECT_TRUE(graphics.Pick()) << depth;
        EXPECT_EQ(image.Get(5, 5), depth == 8 ? 0x34u : 0x1234u) << depth;
    }
    // Picking does not work on 24-bit targets: even a change at the picked point itself gives no
    // hit.
    TestImage image24(8, 8, 24);
    QV_Graphics graphics;
    graphics.SetTarget(image24.Target());
    graphics.BeginPicking(QV_Point(4, 4), 1);
    image24.Put(4, 4, 0xABCDEF);
    EXPECT_FALSE(graphics.Pick());
}

TEST(QV_Graphics, IsFullWhiteAcceptsWhiteAtEveryDepth)
{
    struct Case {
        int32_t depth;
        uint32_t white, almost;
    };
    // Each second value misses white by one step. At 32 bits the step is in alpha, so unlike in
    // Pick alpha counts here.
    const Case cases[] = {{15, 0x7FFF, 0x7FFE}, {16, 0xFFFF, 0xFFFE}, {24, 0xFFFFFF, 0xFEFFFF},
                          {32, 0xFFFFFFFF, 0xFEFFFFFF}};
    for (const Case& c : cases) {
        TestImage image(4, 4, c.depth);
        image.Put(1, 1, c.white);
        image.Put(2, 2, c.almost);
        QV_Graphics graphics;
        graphics.SetTarget(image.Target());
        EXPECT_TRUE(graphics.IsFullWhite(QV_Point(1, 1))) << c.depth;
        EXPECT_FALSE(graphics.IsFullWhite(QV_Point(2, 2))) << c.depth;
        // One column past the right edge, and below one row above the top: points outside are not
        // white.
        EXPECT_FALSE(graphics.IsFullWhite(QV_Point(4, 1))) << c.depth;
        EXPECT_FALSE(graphics.IsFullWhite(QV_Point(1, -1))) << c.depth;
    }
}

TEST(QV_Graphics, DrawnBoundsGrowOnlyWhileTracked)
{
    QV_Graphics graphics;
    graphics.ResetDrawnBounds();
    // Minimum above maximum marks an empty box, so the first tracked point replaces all four
    // sides.
    EXPECT_EQ(graphics.fDrawnBounds.minX, 1000000.0f);
    EXPECT_EQ(graphics.fDrawnBounds.minY, 1000000.0f);
    EXPECT_EQ(graphics.fDrawnBounds.maxX, -1000000.0f);
    EXPECT_EQ(graphics.fDrawnBounds.maxY, -1000000.0f);
    // Tracking is still off, so this point is ignored.
    graphics.TrackDrawnPoint(5, 5, 1);
    EXPECT_EQ(graphics.fDrawnBounds.minX, 1000000.0f);

    graphics.fTrackBounds = true;
    // The radius widens the box on each side: 20 - 1.5 = 18.5 is the top and 10 + 1.5 = 11.5 the
    // right side.
    graphics.TrackDrawnPoint(10, 20, 1.5f);
    graphics.TrackDrawnPoint(-4, 30, 0);
    EXPECT_EQ(graphics.fDrawnBounds.minX, -4.0f);
    EXPECT_EQ(graphics.fDrawnBounds.minY, 18.5f);
    EXPECT_EQ(graphics.fDrawnBounds.maxX, 11.5f);
    EXPECT_EQ(graphics.fDrawnBounds.maxY, 30.0f);
}

TEST_F(GraphicsOnImage, ClearFillsTheWholeTargetIgnoringClipMaskAndAlpha)
{
    fGraphics.SetClipRect(10, 10, 20, 20);
    fGraphics.PushMask(false);
    // Alpha 0 is stored, not blended: 10, 20, 30 become 0x0A, 0x14, 0x1E under a zero top byte.
    fGraphics.Clear(rgb_color{10, 20, 30, 0});
    EXPECT_EQ(fImage.Get(0, 0), 0x000A141Eu);
    // This corner lies outside the clip, and the pushed mask has its bit clear everywhere; neither
    // holds the fill back.
    EXPECT_EQ(fImage.Get(99, 49), 0x000A141Eu);
}

TEST_F(GraphicsOnImage, TheAntialiasingSwitchOnlyChoosesHowShapesFill)
{
    // Only the stored flag is checked; nothing is drawn here.
    fGraphics.SetAntialiasedShapes(true);
    EXPECT_TRUE(fGraphics.fAntialiasedShapes);
    fGraphics.SetAntialiasedShapes(false);
    EXPECT_FALSE(fGraphics.fAntialiasedShapes);
}

TEST_F(GraphicsOnImage, AStateSaverPutsMatrixMasksFontAndClipBack)
{
    // Not a real font. The test needs just an address other than null and must not draw text while
    // it is set.
    QV_Font* font = reinterpret_cast<QV_Font*>(&fImage);
    fGraphics.Translate(3, 0);
    // Mapped through the translation of 3, so the stored clip runs from 13 to 43.
    fGraphics.SetClipRect(10, 10, 40, 40);
    fGraphics.PushMask(true);
    {
        // Pushes a matrix level of its own, so the rotation below acts on a copy.
        QV_Graphics::StateSaver saver(fGraphics);
        EXPECT_EQ(fGraphics.fMatrixLevel, 1);
        fGraphics.Rotate(1.0f);
        // These matrix and mask pushes have no matching pops; the saver must return to the levels
        // it found, not just go down by one.
        fGraphics.Push();
        fGraphics.Push();
        fGraphics.PushMask(false);
        fGraphics.PushMask(false);
        fGraphics.fFont = font;
        fGraphics.SetClipRect(0, 0, 5, 5);
    }
    EXPECT_EQ(fGraphics.fMatrixLevel, 0);
    EXPECT_EQ(fGraphics.CurrentTransform()[12], 3.0f);
    EXPECT_EQ(fGraphics.CurrentTransform()[1], 0.0f);
    EXPECT_TRUE(fGraphics.fAxisAligned);
    EXPECT_EQ(fGraphics.fMaskLevel, 1);
    EXPECT_EQ(fGraphics.fMaskTestBits, 0x01);
    EXPECT_EQ(fGraphics.fFont, nullptr);
    // The saved clip is in pixels and comes back as it was; mapping it through the matrix again
    // would start it at 16.
    ExpectRect(fGraphics.fClipRect, 13, 10, 43, 40);
    EXPECT_EQ(fGraphics.fClipBuffer.pixels, fImage.Buffer().PixelAt(13, 10));
}

TEST_F(GraphicsOnImage, AStateSaverOnAFullStackRestoresTheTopMatrix)
{
    // Fills the stack, so the push made by the saver below is refused.
    for (int32_t level = 0; level < 31; level++)
        fGraphics.Push();
    fGraphics.Translate(2, 0);
    {
        QV_Graphics::StateSaver saver(fGraphics);
        EXPECT_EQ(fGraphics.fMatrixLevel, 31);
        // Changes the caller's own matrix, since no new level was available.
        fGraphics.Scale(5, 5);
    }
    EXPECT_EQ(fGraphics.fMatrixLevel, 31);
    // Undoing the scale therefore needs a saved copy of the matrix, and the level must stay at 31
    // with no pop.
    EXPECT_EQ(fGraphics.CurrentTransform()[0], 1.0f);
    EXPECT_EQ(fGraphics.CurrentTransform()[12], 2.0f);
}
