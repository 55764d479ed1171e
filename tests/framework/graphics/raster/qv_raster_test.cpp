// The polygon rasteriser: vertex conversion, pixel-centre coverage, fill modes, textures and shade tables.
#include "framework/graphics/raster/qv_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/images/qv_palette.h"
#include "tests/framework/graphics/rastertestsupport.h"
#include "tests/support/test_images.h"

namespace {

using test::ColorOf;
using Image = test::FilledImage;

// Depth stays 0 and weight 1, the defaults of VertexAt, so these vertices need no divide by w. The
// middle of the target maps to the origin: At(5, 5, 10, 10) gives x = 0 and y = 0.
QV_RasterVertex At(float px, float py, int32_t width, int32_t height)
{
    return test::VertexAt(px, py, width, height);
}

const auto Polygon = test::MakePolygon;

// A rectangle from (left, top) to (right, bottom) in pixel coordinates, clockwise on the screen.
QV_RasterPolygon Rect(uint8_t mode, float left, float top, float right, float bottom, int32_t width, int32_t height)
{
    // The corner order matters to the tests that set texture coordinates by index: vertices 0 and
    // 3 are the left side, 1 and 2 the right side. Shade and colour start at 1, u and v at 0.
    return Polygon(mode, { At(left, top, width, height), At(right, top, width, height),
                           At(right, bottom, width, height), At(left, bottom, width, height) });
}

// Counts how often each pixel is handed to a span, from the same span preparation that draws.
class CountingRaster : public QV_Raster {
public:
    // The grid is sized once here, so the target given to SetTarget must have the same width and
    // height, or the index in FillSpan would hit the wrong cell or leave the vector.
    CountingRaster(int32_t width, int32_t height) : counts(static_cast<size_t>(width * height), 0), fWidth(width) {}
    // Stands in for the drawing of a row: it adds to the counts and writes no pixel. Both ends of
    // the span are inclusive, hence the <= in the loop, and a false result from PrepareSpan means
    // the row adds nothing.
    void FillSpan(int32_t row, const QV_RasterEdge& left, const QV_RasterEdge& right, int32_t) override
    {
        Span span;
        if (!PrepareSpan(left, right, span))
            return;
        for (int32_t x = span.first; x <= span.last; ++x)
            counts[static_cast<size_t>(row * fWidth + x)]++;
    }
    int Count(int32_t x, int32_t y) const { return counts[static_cast<size_t>(y * fWidth + x)]; }
    // Row by row, starting at zero and never reset, so the counts add up over all polygons drawn
    // with the same raster.
    std::vector<int> counts;

private:
    int32_t fWidth;
};

class RasterTest : public ::testing::Test {
protected:
    // Runs before each test, because googletest builds a fresh fixture for every one.
    void SetUp() override { BuildAlphaTables(); }
};

// The pixels of a row that are not the background.
std::vector<int32_t> FilledColumns(const Image& image, int32_t row, uint32_t background = 0)
{
    // Columns come out in ascending order, so tests can compare against a literal list. The whole
    // 32-bit value is compared, alpha included: opaque black counts as filled over a zero
    // background, but a pixel drawn in exactly the background value does not.
    std::vector<int32_t> columns;
    for (int32_t x = 0; x < image.buffer.width; ++x) {
        if (image.Pixel32(x, row) != background)
            columns.push_back(x);
    }
    return columns;
}

// DrawPolygon overwrites the vertices of the polygon it is given, and this test reads them back
// afterwards. For the same reason a polygon has to be rebuilt or copied before it can be drawn a
// second time.
TEST_F(RasterTest, ConvertsVerticesInPlaceToPixelsBytesAndClampedDepth)
{
    Image target(200, 100, 32);
    Image texture(8, 4, 32);
    QV_Raster raster;
    raster.SetTarget(target.buffer, nullptr);
    raster.SetTexture(&texture.buffer);
    QV_RasterVertex vertex{ 0.5f, 0.5f, 0.5f, 0.25f, 2.0f, -0.5f, 1.0f, 1.5f, -0.2f, 0.2f, 1.0f };
    // Three equal vertices enclose no area, so only the conversion is under test here, not the
    // pixels.
    QV_RasterPolygon polygon = Polygon(RASTER_TEXTURE, { vertex, vertex, vertex });
    raster.DrawPolygon(polygon);
    const QV_RasterVertex& converted = polygon.vertices[0];
    // Both axes scale by half the height, 50, and only the offset uses half the width: 0.5 becomes
    // 125 on a target 200 wide. This keeps shapes undistorted on targets that are not square.
    EXPECT_FLOAT_EQ(converted.x, 0.5f * 50.0f + 100.0f);
    EXPECT_FLOAT_EQ(converted.y, 50.0f + 0.5f * 50.0f);
    EXPECT_FLOAT_EQ(converted.z, 32768.0f);
    // Shade and colour scale by 255, so 0.5 becomes 127.5. Colours are also clamped, which is why
    // the negative green ends at 0.
    EXPECT_FLOAT_EQ(converted.shade, 127.5f);
    EXPECT_FLOAT_EQ(converted.r, 255.0f);
    EXPECT_FLOAT_EQ(converted.g, 0.0f);
    // Texture coordinates become texel units by the size of the texture, not of the target: 0.5 of
    // 8 columns is 4 and 0.25 of 4 rows is 1.
    EXPECT_FLOAT_EQ(converted.u, 4.0f);
    EXPECT_FLOAT_EQ(converted.v, 1.0f);
}

// Conversion depends on the mode. The textured polygon above turns a shade of 0.5 into 127.5,
// while plain Gouraud must leave the fields it has no use for exactly as they were passed in.
TEST_F(RasterTest, GouraudLeavesShadeAlphaAndTextureCoordinatesAsTheyCame)
{
    Image target(10, 10, 32);
    QV_Raster raster;
    raster.SetTarget(target.buffer, nullptr);
    QV_RasterVertex vertex = At(5, 5, 10, 10);
    vertex.shade = 0.5f;
    vertex.a = 0.5f;
    vertex.u = 0.75f;
    QV_RasterPolygon polygon = Polygon(RASTER_GOURAUD, { vertex, vertex, vertex });
    raster.DrawPolygon(polygon);
    EXPECT_FLOAT_EQ(polygon.vertices[0].shade, 0.5f);
    EXPECT_FLOAT_EQ(polygon.vertices[0].a, 0.5f);
    EXPECT_FLOAT_EQ(polygon.vertices[0].u, 0.75f);
}

TEST_F(RasterTest, FillsTheTriangleCaseByPixelCentres)
{
    Image target(100, 100, 32);
    QV_Raster raster;
    raster.SetTarget(target.buffer, nullptr);
    raster.SetColor(255, 0, 0);
    QV_RasterVertex a{}, b{}, c{};
    // On the 100 x 100 target the corners land at (0, 0), (100, 0) and (50, 100), so each side
    // moves in by half a pixel per row.
    a.x = -1.0f, a.y = 1.0f;
    b.x = 1.0f, b.y = 1.0f;
    c.x = 0.0f, c.y = -1.0f;
    QV_RasterPolygon polygon = Polygon(RASTER_FLAT, { a, b, c });
    raster.DrawPolygon(polygon);

    std::vector<int32_t> all(100);
    for (int32_t x = 0; x < 100; ++x)
        all[static_cast<size_t>(x)] = x;
    // Row 0 is sampled at y = 0.5, where the sides are at 0.25 and 99.75. All centres from 0.5 to
    // 99.5 lie between them.
    EXPECT_EQ(FilledColumns(target, 0), all);
    // At y = 98.5 the sides are at 49.25 and 50.75, which takes in the centres 49.5 and 50.5. At y
    // = 99.5 they are at 49.75 and 50.25 with no centre between them, so the last row stays empty
    // although the triangle reaches into it.
    EXPECT_EQ(FilledColumns(target, 98), (std::vector<int32_t>{ 49, 50 }));
    EXPECT_TRUE(FilledColumns(target, 99).empty());
    EXPECT_EQ(target.Pixel32(49, 98), 0xFFFF0000u);
}

// A row is filled when top < centre <= bottom. The rectangle runs from 0.5 to 2.5, so row 0 is
// left out, rows 1 and 2 are filled and row 3 is beyond it. With one end open and the other
// closed, polygons stacked on a row centre share no row.
TEST_F(RasterTest, TopVertexOnARowCentreSkipsThatRowAndABottomOneFillsIt)
{
    Image target(10, 10, 32);
    QV_Raster raster;
    raster.SetTarget(target.buffer, nullptr);
    raster.SetColor(0, 255, 0);
    QV_RasterPolygon polygon = Rect(RASTER_FLAT, 1.0f, 0.5f, 6.0f, 2.5f, 10, 10);
    raster.DrawPolygon(polygon);
    EXPECT_TRUE(FilledColumns(target, 0).empty());
    EXPECT_EQ(FilledColumns(target, 1).size(), 5u);
    EXPECT_EQ(FilledColumns(target, 2).size(), 5u);
    EXPECT_TRUE(FilledColumns(target, 3).empty());
}

// The cut from a to c belongs to both triangles. A count of 2 would mean an overlap, which
// blending modes would show as a seam, and a count below that of the whole quad would mean a gap.
TEST_F(RasterTest, TwoTrianglesSharingAnEdgeFillEveryPixelOnItOnce)
{
    // A quad cut along an awkward diagonal, drawn as two triangles of opposite winding.
    const int32_t size = 23;
    CountingRaster raster(size, size);
    // The target supplies the size that vertex conversion needs. CountingRaster leaves its pixels
    // alone, so both rasters can share it.
    Image target(size, size, 32);
    raster.SetTarget(target.buffer, nullptr);
    // The corners are copied into each polygon, so the conversion done by one draw does not reach
    // the next.
    const QV_RasterVertex a = At(0.3f, 0.7f, size, size), b = At(22.6f, 1.9f, size, size);
    const QV_RasterVertex c = At(21.2f, 22.4f, size, size), d = At(1.1f, 20.8f, size, size);
    QV_RasterPolygon first = Polygon(RASTER_FLAT, { a, b, c });
    QV_RasterPolygon second = Polygon(RASTER_FLAT, { a, d, c });
    raster.DrawPolygon(first);
    raster.DrawPolygon(second);

    CountingRaster whole(size, size);
    whole.SetTarget(target.buffer, nullptr);
    QV_RasterPolygon quad = Polygon(RASTER_FLAT, { a, b, c, d });
    whole.DrawPolygon(quad);
    int covered = 0;
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            EXPECT_LE(raster.Count(x, y), 1) << x << "," << y;
            // Comparing with the quad drawn in one piece also checks the outer edges, where a
            // count of 0 is right for pixels outside.
            EXPECT_EQ(raster.Count(x, y), whole.Count(x, y)) << x << "," << y;
            covered += raster.Count(x, y);
        }
    }
    // Guards against passing with nothing drawn, since all-zero grids would satisfy both checks
    // above. The quad covers about 430 of the 529 pixels.
    EXPECT_GT(covered, 300);
}

TEST_F(RasterTest, PolygonsOutsideTheTargetDrawNothing)
{
    Image target(10, 10, 32);
    QV_Raster raster;
    raster.SetTarget(target.buffer, nullptr);
    const QV_RasterPolygon cases[] = {
        Rect(RASTER_FLAT, -5.0f, 1.0f, -0.1f, 8.0f, 10, 10), // largest x negative
        Rect(RASTER_FLAT, 1.0f, 10.0f, 8.0f, 14.0f, 10, 10), // smallest y equals the height
        Rect(RASTER_FLAT, 10.0f, 1.0f, 18.0f, 8.0f, 10, 10), // smallest x equals the width
        Rect(RASTER_FLAT, 1.0f, -6.0f, 8.0f, -0.2f, 10, 10), // largest y negative
    };
    // The loop takes each polygon by value because the array is const and drawing changes the
    // vertices.
    for (QV_RasterPolygon polygon : cases) {
        raster.DrawPolygon(polygon);
        const QV_RasterPolygon& same = polygon;
        raster.DrawPolygonFiltered(polygon = same);
    }
    // No colour is set in this test, but a new raster starts with opaque white, so a stray pixel
    // would still differ from the zero background.
    for (int32_t y = 0; y < 10; ++y)
        EXPECT_TRUE(FilledColumns(target, y).empty()) << y;
}

TEST_F(RasterTest, BrokenPolygonsDrawNothingAndFarVerticesStayCheap)
{
    Image target(16, 16, 32);
    QV_Raster raster;
    raster.SetTarget(target.buffer, nullptr);
    raster.SetColor(255, 255, 255);
    QV_RasterPolygon empty = Polygon(RASTER_FLAT, {});
    raster.DrawPolygon(empty);
    QV_RasterPolygon tooMany = Polygon(RASTER_FLAT, { At(0, 0, 16, 16), At(9, 0, 16, 16), At(9, 9, 16, 16) });
    // The count is raised after building because MakePolygon takes it from the list. The polygon
    // must be refused as a whole, not drawn from its three good vertices.
    tooMany.count = 9;
    raster.DrawPolygon(tooMany);
    QV_RasterVertex notANumber = At(4, 4, 16, 16);
    // Comparisons with NaN are false, so tests such as "largest x is negative" do not catch this
    // vertex by themselves.
    notANumber.x = std::numeric_limits<float>::quiet_NaN();
    QV_RasterPolygon broken = Polygon(RASTER_FLAT, { notANumber, At(9, 0, 16, 16), At(9, 9, 16, 16) });
    raster.DrawPolygon(broken);
    for (int32_t y = 0; y < 16; ++y)
        EXPECT_TRUE(FilledColumns(target, y).empty()) << y;

    // A vertex a billion rows up still fills the visible part of its triangle.
    QV_RasterPolygon tall = Rect(RASTER_FLAT, 0, -1.0e9f, 16, 16, 16, 16);
    raster.DrawPolygon(tall);
    // The first and last rows are the two ends of the visible part. Walking the edges row by row
    // from the top would take a billion steps before reaching row 0.
    EXPECT_FALSE(FilledColumns(target, 0).empty());
    EXPECT_FALSE(FilledColumns(target, 15).empty());
}

TEST_F(RasterTest, EvenRowsOnlyLeavesOddRowsAlone)
{
    Image target(8, 8, 32);
    QV_Raster raster;
    raster.SetTarget(target.buffer, nullptr);
    raster.fEvenRowsOnly = true;
    QV_RasterPolygon polygon = Rect(RASTER_FLAT, 0, 0, 8, 8, 8, 8);
    raster.DrawPolygon(polygon);
    for (int32_t y = 0; y < 8; ++y)
        EXPECT_EQ(FilledColumns(target, y).size(), y % 2 ? 0u : 8u) << y;
}

// The sides are at 2.2 and 5.2. The fixed path asks for pixel centres between them: 2.5, 3.5 and
// 4.5, so columns 2 to 4. The float path asks for the left sides of pixels: 3, 4 and 5.
TEST_F(RasterTest, TheFloatPathFillsByLeftSidesHalfAPixelRightOfTheFixedPath)
{
    Image fixedTarget(10, 4, 32), floatTarget(10, 4, 32);
    QV_Raster fixedRaster, floatRaster;
    fixedRaster.SetTarget(fixedTarget.buffer, nullptr);
    floatRaster.SetTarget(floatTarget.buffer, nullptr);
    QV_RasterPolygon polygon = Rect(RASTER_GOURAUD_ALPHA, 2.2f, 0.0f, 5.2f, 4.0f, 10, 4);
    // Taken before the first draw, which converts the vertices of the original to pixels.
    QV_RasterPolygon copy = polygon;
    fixedRaster.DrawPolygon(polygon);
    floatRaster.DrawPolygonFiltered(copy);
    EXPECT_EQ(FilledColumns(fixedTarget, 1), (std::vector<int32_t>{ 2, 3, 4 }));
    EXPECT_EQ(FilledColumns(floatTarget, 1), (std::vector<int32_t>{ 3, 4, 5 }));
    EXPECT_EQ(floatTarget.Pixel32(4, 1), 0xFFFFFFFFu);
}

// Flat uses the current colour and ignores the white vertices, shaded goes by shade and the
// Gouraud modes by the vertex colours. Only the alpha mode stores vertex alpha: 0.25 x 255 is cut
// to 63, or 0x3F, while plain Gouraud writes 0xFF.
TEST_F(RasterTest, UntexturedModesWriteEachTargetSize)
{
    struct Case {
        const char* name;
        uint8_t mode;
        float shade, r, g, b, a;
        uint8_t index; // expected at 1 byte, computed below when 0
        // Five bits per channel with red at bit 10. The current colour gives 255 >> 3 = 31 and 128
        // >> 3 = 16, and a grey of 127 gives 15 in each channel.
        uint16_t word;
        uint32_t value;
    };
    // The current colour is (255, 128, 0).
    const uint8_t orangeIndex = DefaultPaletteIndex(ColorOf(255, 128, 0));
    // A channel of 0.5 becomes 127.5 and loses its fraction, hence 127 and not 128.
    const uint8_t greyIndex = DefaultPaletteIndex(ColorOf(127, 127, 127));
    const Case cases[] = {
        { "flat", RASTER_FLAT, 1, 1, 1, 1, 1, orangeIndex, (31 << 10) | (16 << 5), 0xFFFF8000u },
        { "shaded white", RASTER_SHADED, 1, 1, 1, 1, 1, 0, 0x7FFF, 0xFFFFFFFFu },
        { "shaded black", RASTER_SHADED, 0, 1, 1, 1, 1, 0, 0, 0xFF000000u },
        { "gouraud", RASTER_GOURAUD, 1, 0.5f, 0.5f, 0.5f, 0.25f, greyIndex, (15 << 10) | (15 << 5) | 15, 0xFF7F7F7Fu },
        { "gouraud alpha", RASTER_GOURAUD_ALPHA, 1, 0.5f, 0.5f, 0.5f, 0.25f, greyIndex, (15 << 10) | (15 << 5) | 15,
          0x3F7F7F7Fu },
    };
    for (const Case& c : cases) {
        for (int32_t depth : { 8, 15, 32 }) {
            Image target(4, 4, depth);
            QV_Raster raster;
            raster.SetTarget(target.buffer, nullptr);
            raster.SetColor(255, 128, 0);
            QV_RasterPolygon polygon = Rect(c.mode, 0, 0, 4, 4, 4, 4);
            for (int32_t i = 0; i < 4; ++i) {
                QV_RasterVertex& v = polygon.vertices[i];
                v.shade = c.shade, v.r = c.r, v.g = c.g, v.b = c.b, v.a = c.a;
            }
            raster.DrawPolygon(polygon);
            SCOPED_TRACE(std::string(c.name) + " at depth " + std::to_string(depth));
            // At 1 byte a shaded pixel can only be the palette entry for the lit colour, so its
            // index is looked up from white or black here instead of coming from the table.
            if (depth == 32)
                EXPECT_EQ(target.Pixel32(2, 2), c.value);
            else if (depth == 15)
                EXPECT_EQ(target.Word(2, 2), c.word);
            else if (c.mode == RASTER_SHADED)
                EXPECT_EQ(target.Byte(2, 2), DefaultPaletteIndex(c.shade ? ColorOf(255, 255, 255) : ColorOf(0, 0, 0)));
            else
                EXPECT_EQ(target.Byte(2, 2), c.index);
        }
    }
}

// Shade level 0 is black, 128 the plain colour and 255 white. Levels below 128 scale the channels
// by level / 128.
TEST_F(RasterTest, ShadeTablesDarkenToBlackAndLightenToWhiteAroundThePaletteColour)
{
    Image probe(1, 1, 32);
    QV_Raster probeRaster;
    probeRaster.SetTarget(probe.buffer, nullptr);
    probeRaster.SetColor(153, 0, 0);
    // Shading starts from the palette entry chosen for the colour, which need not equal (153, 0,
    // 0), so the expected values are built from the entry itself.
    const uint32_t entry = DefaultPalette().Colors()[probeRaster.CurrentIndex()];
    const int32_t channels[3] = { static_cast<int32_t>((entry >> 16) & 0xFF), static_cast<int32_t>((entry >> 8) & 0xFF),
                                  static_cast<int32_t>(entry & 0xFF) };
    // With a dark entry the cases could not be told apart. A red above 140 loses at least one step
    // at 127 / 128, so levels 127 and 128 give different pixels.
    ASSERT_GT(channels[0], 140);
    // Each product is cut to a whole number, not rounded. The shift 16 - 8 * i puts red, green and
    // blue at bits 16, 8 and 0 under full alpha.
    auto lit = [&](float factor) {
        uint32_t value = 0xFF000000u;
        for (int32_t i = 0; i < 3; ++i)
            value |= static_cast<uint32_t>(static_cast<int32_t>(channels[i] * factor)) << (16 - 8 * i);
        return value;
    };
    struct Case {
        float shade;
        uint32_t expected;
    };
    const Case cases[] = {
        { 0.0f, 0xFF000000u },
        { 0.5f, lit(127 / 128.0f) },         // shade level 127
        { 128.0f / 255.0f, lit(1.0f) },      // level 128 (127.99.. rounds up through 255 x 128/255)
        { 1.0f, 0xFFFFFFFFu },
    };
    for (const Case& c : cases) {
        Image target(4, 4, 32);
        QV_Raster raster;
        raster.SetTarget(target.buffer, nullptr);
        raster.SetColor(153, 0, 0);
        QV_RasterPolygon polygon = Rect(RASTER_SHADED, 0, 0, 4, 4, 4, 4);
        for (int32_t i = 0; i < 4; ++i)
            polygon.vertices[i].shade = c.shade;
        raster.DrawPolygon(polygon);
        EXPECT_EQ(target.Pixel32(1, 1), c.expected) << c.shade;
    }
}

TEST_F(RasterTest, SetColorFillsEveryForm)
{
    QV_Raster raster;
    // These are the values before any SetColor. The initial 15-bit form has its top bit set,
    // whereas the one SetColor builds below uses bits 0 to 14 only.
    EXPECT_EQ(raster.CurrentPixel32(), 0xFFFFFFFFu);
    EXPECT_EQ(raster.CurrentPixel16(), 0xFFFF);
    EXPECT_EQ(raster.CurrentPixel15(), 0xFFFF);
    EXPECT_EQ(raster.CurrentIndex(), 0);
    Image target(2, 2, 32);
    raster.SetTarget(target.buffer, nullptr);
    raster.SetColor(200, 100, 50);
    EXPECT_EQ(raster.CurrentPixel32(), 0xFFC86432u);
    // For (200, 100, 50) the 16-bit form holds 25, 25 and 6, as green keeps six bits. The 15-bit
    // form holds 25, 12 and 6.
    EXPECT_EQ(raster.CurrentPixel16(), ((200 >> 3) << 11) | ((100 >> 2) << 5) | (50 >> 3));
    EXPECT_EQ(raster.CurrentPixel15(), ((200 >> 3) << 10) | ((100 >> 3) << 5) | (50 >> 3));
    EXPECT_EQ(raster.CurrentIndex(), DefaultPaletteIndex(ColorOf(200, 100, 50)));
}

// A 4 x 1 texture of pixel values over a 4 x 1 target, one texel per pixel.
struct TextureCase {
    const char* name;
    uint8_t mode;
    // The three values are whole pixels with alpha in the top byte: what the texture holds, what
    // the target holds first, and what must be there after the draw.
    uint32_t texel;
    uint32_t before;
    uint32_t after;
};

// Average halves the sum per channel: alpha (0xFF + 0x80) / 2 is 0xBF. Difference takes the
// absolute distance and sets full alpha. Both copy the texel as it is where the target has alpha
// 0. Keyed skips only alpha 0. Blending at alpha 0x80 gives red 255 x 128 / 255 = 128 and keeps
// 127 of the blue.
TEST_F(RasterTest, TextureModesOnFourByteTargets)
{
    const TextureCase cases[] = {
        { "copy", RASTER_TEXTURE, 0x80102030u, 0xFF405060u, 0x80102030u },
        { "average", RASTER_TEXTURE_AVERAGE, 0xFF204060u, 0x80406080u, 0xBF305070u },
        { "average over clear", RASTER_TEXTURE_AVERAGE, 0xFF204060u, 0x00406080u, 0xFF204060u },
        { "difference", RASTER_TEXTURE_DIFFERENCE, 0x10204060u, 0x80608020u, 0xFF404040u },
        { "difference over clear", RASTER_TEXTURE_DIFFERENCE, 0x10204060u, 0x00608020u, 0x10204060u },
        { "keyed transparent", RASTER_TEXTURE_KEYED, 0x00FFFFFFu, 0xFF123456u, 0xFF123456u },
        { "keyed faint", RASTER_TEXTURE_KEYED, 0x01FFFFFFu, 0xFF123456u, 0x01FFFFFFu },
        { "blend transparent", RASTER_TEXTURE_BLEND, 0x00FFFFFFu, 0xFF123456u, 0xFF123456u },
        { "blend solid", RASTER_TEXTURE_BLEND, 0xFFFFFFFFu, 0x10123456u, 0xFFFFFFFFu },
        { "blend half", RASTER_TEXTURE_BLEND, 0x80FF0000u, 0xFF0000FFu, 0xFF80007Fu },
        { "smooth blend half", RASTER_TEXTURE_SMOOTH_BLEND, 0x80FF0000u, 0xFF0000FFu, 0xFF80007Fu },
    };
    for (const TextureCase& c : cases) {
        Image target(4, 1, 32), texture(4, 1, 32);
        for (int32_t x = 0; x < 4; ++x) {
            target.SetPixel32(x, 0, c.before);
            texture.SetPixel32(x, 0, c.texel);
        }
        QV_Raster raster;
        raster.SetTarget(target.buffer, nullptr);
        raster.SetTexture(&texture.buffer);
        QV_RasterPolygon polygon = Rect(c.mode, 0, 0, 4, 1, 4, 1);
        for (int32_t i = 0; i < 4; ++i) {
            // Vertices 1 and 2 are the right side, so u runs from 0 to 1 across the four pixels
            // while v stays on the only row.
            polygon.vertices[i].u = (i == 1 || i == 2) ? 1.0f : 0.0f;
            polygon.vertices[i].v = 0.0f;
        }
        raster.DrawPolygon(polygon);
        // Every texel and every target pixel held the same value, so which column is read makes no
        // difference.
        EXPECT_EQ(target.Pixel32(1, 0), c.after) << c.name;
    }
}

// On these targets average copies like the plain mode, and both blend modes act like keyed. 0x9234
// is 0x1234 with bit 15 set, so the first is written and the second leaves 0x7777 in place. A
// written texel keeps its key bit.
TEST_F(RasterTest, TextureModesOnSmallerTargetsCopyOrKey)
{
    // 2-byte texels key on bit 15, 1-byte texels on index 0.
    struct Case {
        uint8_t mode;
        int32_t depth;
        uint16_t texel;
        uint16_t before;
        uint16_t after;
    };
    const Case cases[] = {
        { RASTER_TEXTURE, 15, 0x1234, 0x7777, 0x1234 },
        { RASTER_TEXTURE_AVERAGE, 15, 0x1234, 0x7777, 0x1234 },
        { RASTER_TEXTURE_KEYED, 15, 0x1234, 0x7777, 0x7777 },
        { RASTER_TEXTURE_KEYED, 15, 0x9234, 0x7777, 0x9234 },
        { RASTER_TEXTURE_BLEND, 15, 0x9234, 0x7777, 0x9234 },
        { RASTER_TEXTURE_SMOOTH_BLEND, 15, 0x1234, 0x7777, 0x7777 },
        { RASTER_TEXTURE, 8, 0, 7, 0 },
        { RASTER_TEXTURE_KEYED, 8, 0, 7, 7 },
        { RASTER_TEXTURE_BLEND, 8, 9, 7, 9 },
    };
    for (const Case& c : cases) {
        Image target(2, 2, c.depth), texture(2, 2, c.depth);
        target.FillRaw(c.before);
        texture.FillRaw(c.texel);
        QV_Raster raster;
        raster.SetTarget(target.buffer, nullptr);
        raster.SetTexture(&texture.buffer);
        QV_RasterPolygon polygon = Rect(c.mode, 0, 0, 2, 2, 2, 2);
        raster.DrawPolygon(polygon);
        EXPECT_EQ(target.Raw(1, 1), c.after) << "mode " << int(c.mode) << " depth " << c.depth;
    }
}

// Shade works on textures as it does on flat colours: a red texture turns black at shade 0 and
// white at shade 1.
TEST_F(RasterTest, ShadedEightBitTexturesLightTheirIndices)
{
    Image target(2, 2, 32), texture(2, 2, 8);
    const uint8_t white = DefaultPaletteIndex(ColorOf(255, 255, 255));
    FillImage(texture.buffer, ColorOf(255, 0, 0));
    QV_Raster raster;
    raster.SetTarget(target.buffer, nullptr);
    raster.SetTexture(&texture.buffer);
    QV_RasterPolygon polygon = Rect(RASTER_TEXTURE_SHADED, 0, 0, 2, 2, 2, 2);
    for (int32_t i = 0; i < 4; ++i)
        polygon.vertices[i].shade = 0.0f;
    raster.DrawPolygon(polygon);
    EXPECT_EQ(target.Pixel32(0, 0), 0xFF000000u);
    // Built anew because the draw converted the old vertices. The new ones carry shade 1 from
    // VertexAt.
    polygon = Rect(RASTER_TEXTURE_SHADED, 0, 0, 2, 2, 2, 2);
    raster.DrawPolygon(polygon);
    EXPECT_EQ(target.Pixel32(0, 0), 0xFFFFFFFFu);

    Image indexed(2, 2, 8);
    raster.SetTarget(indexed.buffer, nullptr);
    polygon = Rect(RASTER_TEXTURE_SHADED, 0, 0, 2, 2, 2, 2);
    raster.DrawPolygon(polygon);
    // On a 1-byte target the lit colour is stored as a palette index, so white's index is expected
    // and not that of the red texture.
    EXPECT_EQ(indexed.Byte(1, 1), white);
}

// Reads which texel column a texture mode lands on for a given u across a one-pixel target.
uint32_t TexelColumnAt(float u, bool wrap)
{
    Image target(1, 1, 32), texture(8, 1, 32);
    // Each texel carries its own column number in the blue byte, so the drawn pixel tells which
    // column was read.
    for (int32_t x = 0; x < 8; ++x)
        texture.SetPixel32(x, 0, 0xFF000000u | static_cast<uint32_t>(x));
    QV_Raster raster;
    raster.SetTarget(target.buffer, nullptr);
    raster.SetTexture(&texture.buffer);
    raster.fWrapTexture = wrap;
    QV_RasterPolygon polygon = Rect(RASTER_TEXTURE, 0, 0, 1, 1, 1, 1);
    // The same u at all four corners leaves no gradient, so the result does not depend on where in
    // the pixel the texture is sampled.
    for (int32_t i = 0; i < 4; ++i)
        polygon.vertices[i].u = u;
    raster.DrawPolygon(polygon);
    return target.Pixel32(0, 0) & 0xFF;
}

TEST_F(RasterTest, TextureCoordinatesClampOrWrap)
{
    // With 8 columns, u = 1.0 points at column 8 and is clamped to 7, and -3.0 is clamped to 0.
    // When wrapping, 1.25 gives 10, which becomes 2, and -0.25 gives -2, which becomes 6.
    EXPECT_EQ(TexelColumnAt(1.0f, false), 7u);
    EXPECT_EQ(TexelColumnAt(1.25f, true), 2u);
    EXPECT_EQ(TexelColumnAt(-0.25f, true), 6u);
    EXPECT_EQ(TexelColumnAt(-3.0f, false), 0u);
}

// Anything the raster derives from a texture must be renewed on each SetTexture, even when the new
// image has the same size as the last one.
TEST_F(RasterTest, ANewTextureOfTheSameHeightIsReadFromItsOwnMemory)
{
    Image target(1, 1, 32);
    // Held by pointer so that its memory can be released before the draw. Reading through rows
    // kept from this image would then touch freed memory.
    auto first = std::make_unique<Image>(2, 3, 32, ColorOf(10, 10, 10));
    Image second(2, 3, 32, ColorOf(200, 100, 50));
    QV_Raster raster;
    raster.SetTarget(target.buffer, nullptr);
    raster.SetTexture(&first->buffer);
    raster.SetTexture(&second.buffer);
    first.reset();
    QV_RasterPolygon polygon = Rect(RASTER_TEXTURE, 0, 0, 1, 1, 1, 1);
    raster.DrawPolygon(polygon);
    EXPECT_EQ(target.Pixel32(0, 0), 0xFFC86432u);

    raster.SetTexture(nullptr);
    // Cleared first, because the pixel still holds the colour of the previous draw and would hide
    // whether this one wrote anything.
    target.SetPixel32(0, 0, 0);
    polygon = Rect(RASTER_TEXTURE, 0, 0, 1, 1, 1, 1);
    raster.DrawPolygon(polygon);
    EXPECT_EQ(target.Pixel32(0, 0), 0u);
}

TEST_F(RasterTest, SampleTextureInterpolatesAndGivesClearBlackWhereAllIsTransparent)
{
    Image texture(2, 2, 32);
    texture.SetPixel32(0, 0, 0xFF000000u);
    texture.SetPixel32(1, 0, 0xFFC86400u);
    texture.SetPixel32(0, 1, 0xFF000000u);
    texture.SetPixel32(1, 1, 0xFFC86400u);
    QV_Raster raster;
    raster.SetTexture(&texture.buffer);
    // Positions are in 1/65536 of a texel, so 32768 is halfway between columns 0 and 1, and v = 0
    // stays on the first row. Red is then half of 200 and green half of 100.
    const rgb_color middle = raster.SampleTexture(32768, 0);
    EXPECT_EQ(middle.r, 100);
    EXPECT_EQ(middle.g, 50);
    EXPECT_EQ(middle.b, 0);
    EXPECT_EQ(middle.a, 255);

    Image clear(2, 2, 32, ColorOf(90, 90, 90, 0));
    raster.SetTexture(&clear.buffer);
    // The texels are grey 90 with alpha 0. Where no texel has any weight, the colour must drop to
    // zero as well and not survive as grey with no alpha.
    const rgb_color none = raster.SampleTexture(32768, 32768);
    EXPECT_EQ(PackColor(none), 0u);

    // Sampling gives zero for a texture with 1-byte pixels.
    Image none32(2, 2, 8);
    raster.SetTexture(&none32.buffer);
    EXPECT_EQ(PackColor(raster.SampleTexture(0, 0)), 0u);
}

TEST_F(RasterTest, SampleTextureWrapsAroundTheEdges)
{
    Image texture(4, 1, 32);
    texture.SetPixel32(0, 0, 0xFF0000FFu);
    texture.SetPixel32(3, 0, 0xFFFF0000u);
    QV_Raster raster;
    raster.fWrapTexture = true;
    raster.SetTexture(&texture.buffer);
    const rgb_color between = raster.SampleTexture(-32768, 0); // halfway from column 3 to column 0
    // Half of 255 is 127.5, and the sampler rounds it up to 128.
    EXPECT_EQ(between.r, 128);
    EXPECT_EQ(between.b, 128);
}

// The colour is returned with red in the lowest byte and blue at bit 16, the reverse of a target
// pixel. Green follows u, which must stay within 0 to 1 or it would spill into the blue byte.
uint32_t RedFromUv(float u, float, void*)
{
    return 0x800000FFu | (static_cast<uint32_t>(u * 255.0f) << 8);
}

TEST_F(RasterTest, FloatPathCallbacksWriteOrBlendTheirColour)
{
    Image written(4, 1, 32, ColorOf(0, 0, 255)), blended(4, 1, 32, ColorOf(0, 0, 255));
    QV_Raster raster;
    raster.fColorCallback = RedFromUv;
    raster.SetTarget(written.buffer, nullptr);
    // Shifted left by half a pixel to suit the float path, which fills by left sides: 0 to 3 lie
    // between -0.5 and 3.5, so all four pixels are covered.
    QV_RasterPolygon polygon = Rect(RASTER_CALLBACK, -0.5f, 0, 3.5f, 1, 4, 1);
    raster.DrawPolygonFiltered(polygon);
    // With u = 0 the callback returns 0x800000FF. Its red and blue change places on the way to the
    // target, and without blending its alpha is stored as it is.
    EXPECT_EQ(written.Pixel32(0, 0), 0x80FF0000u);

    raster.SetTarget(blended.buffer, nullptr);
    polygon = Rect(RASTER_CALLBACK_BLEND, -0.5f, 0, 3.5f, 1, 4, 1);
    raster.DrawPolygonFiltered(polygon);
    // Alpha 0x80 mixes 128 parts of red with 127 of the blue below, and the result is opaque.
    EXPECT_EQ(blended.Pixel32(0, 0), 0xFF80007Fu);

    // Without a callback, and for modes the float path does not draw, nothing changes.
    raster.fColorCallback = nullptr;
    polygon = Rect(RASTER_CALLBACK, -0.5f, 0, 3.5f, 1, 4, 1);
    raster.DrawPolygonFiltered(polygon);
    polygon = Rect(RASTER_FLAT, -0.5f, 0, 3.5f, 1, 4, 1);
    raster.DrawPolygonFiltered(polygon);
    // This is still the value left by the blended draw, so neither of the last two calls wrote to
    // the pixel.
    EXPECT_EQ(blended.Pixel32(1, 0), 0xFF80007Fu);
}

// The threshold differs from the fixed path, which writes any texel whose alpha is not 0. Here
// alpha 0x7F leaves the blue background and 0x80 is the first value that gets written, with its
// own alpha kept.
TEST_F(RasterTest, FloatPathKeyedTexturesNeedHalfAlpha)
{
    Image target(2, 1, 32, ColorOf(0, 0, 255)), texture(2, 1, 32);
    texture.SetPixel32(0, 0, 0x7FFFFFFFu);
    texture.SetPixel32(1, 0, 0x80FF0000u);
    QV_Raster raster;
    raster.SetTarget(target.buffer, nullptr);
    raster.SetTexture(&texture.buffer);
    QV_RasterPolygon polygon = Rect(RASTER_TEXTURE_KEYED, -0.5f, 0, 1.5f, 1, 2, 1);
    polygon.vertices[0].u = polygon.vertices[3].u = 0.0f;
    polygon.vertices[1].u = polygon.vertices[2].u = 0.5f; // texel 1 at the right end
    raster.DrawPolygonFiltered(polygon);
    EXPECT_EQ(target.Pixel32(0, 0), 0xFF0000FFu);
    EXPECT_EQ(target.Pixel32(1, 0), 0x80FF0000u);
}

// A target of 3 bytes per pixel is none of the sizes drawn. White is set, so a write would turn
// the red value from 1 to 255.
TEST_F(RasterTest, TargetsOfOtherSizesAreLeftAlone)
{
    Image target(4, 4, 24, ColorOf(1, 2, 3));
    QV_Raster raster;
    raster.SetTarget(target.buffer, nullptr);
    raster.SetColor(255, 255, 255);
    QV_RasterPolygon polygon = Rect(RASTER_FLAT, 0, 0, 4, 4, 4, 4);
    raster.DrawPolygon(polygon);
    EXPECT_EQ(GetImagePixel(target.buffer, 1, 1).r, 1);
}

} // namespace
