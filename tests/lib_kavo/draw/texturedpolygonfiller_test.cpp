// Textured polygons through the drawing context: exact pixel coverage, clamping, kinds and
// depths, fill modes with masks, and the bilinear sampler.
#include "lib_kavo/draw/texturedpolygonfiller.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/draw/xgraphics.h"
#include "tests/support/test_images.h"

using test::FilledImage;

namespace {

MeshVertex Vertex(float x, float y, float u = 0.0f, float v = 0.0f)
{
    MeshVertex vertex{};
    vertex.x = x;
    vertex.y = y;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

MeshPolygon Polygon(uint8_t kind, const std::vector<MeshVertex>& vertices)
{
    MeshPolygon polygon;
    polygon.mode = kind;
    polygon.count = static_cast<int32_t>(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
        polygon.vertices[i] = vertices[i];
    return polygon;
}

// The whole target of any size in view units (x reaches the aspect ratio), texture corners
// (0, 0) top left to (1, 1) bottom right.
MeshPolygon WholeTarget(uint8_t kind, float aspect)
{
    const float reach = aspect + 1.0f;
    return Polygon(kind, {Vertex(-reach, 2.0f, 0, 0), Vertex(reach, 2.0f, 1, 0), Vertex(reach, -2.0f, 1, 1),
                          Vertex(-reach, -2.0f, 0, 1)});
}

class TexturedPolygonTest : public ::testing::Test {
protected:
    void SetUp() override { BuildAlphaTables(); }

    // A target of the size and depth in a context, and a texture of the same depth.
    void Prepare(int32_t width, int32_t height, int32_t depth, int32_t textureWidth = 1, int32_t textureHeight = 1)
    {
        target.reset(new FilledImage(width, height, depth));
        texture.reset(new FilledImage(textureWidth, textureHeight, depth));
        ASSERT_EQ(graphics.SetTarget(&target->buffer), 0);
        graphics.SetTexture(&texture->buffer);
        graphics.BeginDraw();
    }

    // Pixels that differ from the background, as a sorted list of (x, y).
    std::vector<std::pair<int32_t, int32_t>> Changed(uint32_t background = 0) const
    {
        std::vector<std::pair<int32_t, int32_t>> changed;
        for (int32_t y = 0; y < target->buffer.height; ++y) {
            for (int32_t x = 0; x < target->buffer.width; ++x) {
                if (target->Raw(x, y) != background)
                    changed.emplace_back(x, y);
            }
        }
        return changed;
    }

    // Exactly the pixels of the inclusive rectangle differ from the background.
    void ExpectRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t background = 0) const
    {
        for (int32_t y = 0; y < target->buffer.height; ++y) {
            for (int32_t x = 0; x < target->buffer.width; ++x) {
                const bool inside = x >= left && x <= right && y >= top && y <= bottom;
                ASSERT_EQ(target->Raw(x, y) != background, inside) << "pixel " << x << ", " << y;
            }
        }
    }

    // The one texel fills the whole target over the background; the result at (0, 0).
    uint32_t DrawOver(uint8_t kind, uint32_t texel, uint32_t background)
    {
        target->FillRaw(background);
        texture->FillRaw(texel);
        MeshPolygon polygon = WholeTarget(kind, 1.0f);
        graphics.FillMeshPolygon(polygon, true);
        return target->Raw(0, 0);
    }

    std::unique_ptr<FilledImage> target;
    std::unique_ptr<FilledImage> texture;
    XGraphics graphics;
};

uint32_t Blended(uint32_t pixel, uint32_t texel)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &pixel, 4);
    BlendPixel32(bytes, SwapRedBlue(texel));
    std::memcpy(&pixel, bytes, 4);
    return pixel;
}

} // namespace

TEST_F(TexturedPolygonTest, AQuadOfHalfUnitsCoversExactlyItsPixelsWhateverVertexStartsAndWhicheverWayRound)
{
    // From every starting vertex in both windings, so that the flat top edge is met by either
    // chain, first or after a turn.
    const std::vector<MeshVertex> corners = {Vertex(-0.5f, -0.5f), Vertex(0.5f, -0.5f), Vertex(0.5f, 0.5f),
                                             Vertex(-0.5f, 0.5f)};
    for (int32_t start = 0; start < 4; ++start) {
        for (int32_t direction : {1, -1}) {
            Prepare(200, 100, 32);
            texture->FillRaw(0xFF102030);
            std::vector<MeshVertex> ordered;
            for (int32_t i = 0; i < 4; ++i)
                ordered.push_back(corners[(start + direction * i + 4) % 4]);
            MeshPolygon polygon = Polygon(MP_TEXTURE_COPY, ordered);
            graphics.FillMeshPolygon(polygon, true);
            SCOPED_TRACE(testing::Message() << "start " << start << " direction " << direction);
            ExpectRectangle(75, 25, 124, 74);
            EXPECT_EQ(target->Raw(75, 25), 0xFF102030u);
        }
    }
}

TEST_F(TexturedPolygonTest, AFlatTopTriangleScansItsRowsByPixelCentres)
{
    // Pixels on a 32 x 16 target (view units convert exactly): top edge (2, 4) to (18, 4),
    // apex (10, 12). Row y is drawn when y + 0.5 lies below 4 and not below 12; its span holds
    // the centres right of the left side and not right of the right side.
    Prepare(32, 16, 32);
    texture->FillRaw(0xFFFFFFFF);
    const auto view = [](float px, float py) { return Vertex((px - 16.0f) / 8.0f, (8.0f - py) / 8.0f); };
    MeshPolygon polygon = Polygon(MP_TEXTURE_COPY, {view(2, 4), view(18, 4), view(10, 12)});
    graphics.FillMeshPolygon(polygon, true);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            const float cx = x + 0.5f, cy = y + 0.5f;
            const bool inside = cy > 4.0f && cy <= 12.0f && cx > 2.0f + (cy - 4.0f) && cx <= 18.0f - (cy - 4.0f);
            EXPECT_EQ(target->Raw(x, y) != 0, inside) << "pixel " << x << ", " << y;
        }
    }
}

TEST_F(TexturedPolygonTest, ASpanOnePixelWideTakesTheLeftEdgesTexturePosition)
{
    Prepare(20, 20, 32, 4, 1);
    for (int32_t column = 0; column < 4; ++column)
        texture->SetRaw(column, 0, 0xFF000000u | static_cast<uint32_t>(column + 1));
    // Pixel x 10.2 to 10.8: only column 10's centre lies inside. u runs 0.3 (texel 1) on the
    // left to 0.9 (texel 3) on the right.
    MeshPolygon polygon = Polygon(MP_TEXTURE_COPY, {Vertex(0.02f, 0.5f, 0.3f, 0), Vertex(0.08f, 0.5f, 0.9f, 0),
                                                    Vertex(0.08f, -0.5f, 0.9f, 0), Vertex(0.02f, -0.5f, 0.3f, 0)});
    graphics.FillMeshPolygon(polygon, true);
    ExpectRectangle(10, 5, 10, 14);
    EXPECT_EQ(target->Raw(10, 7), 0xFF000002u);
}

TEST_F(TexturedPolygonTest, FarOffVerticesAreClampedAndStayInsideTheTarget)
{
    struct Case {
        const char* name;
        std::vector<MeshVertex> vertices;
        bool coversAll;
    };
    const float far = 1.0e7f, farther = 1.0e9f;
    const std::vector<Case> cases = {
        {"square far around", {Vertex(-far, far), Vertex(far, far), Vertex(far, -far), Vertex(-far, -far)}, true},
        {"sliver to the far right", {Vertex(0, 0.1f), Vertex(farther, 0.0f), Vertex(0, -0.1f)}, false},
        {"thin and far above", {Vertex(-far, farther), Vertex(far, farther), Vertex(0, -0.5f)}, false},
        {"all far left", {Vertex(-far, 1), Vertex(-far + 1, 1), Vertex(-far + 1, -1)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(16, 12, 32);
        texture->FillRaw(0xFFFFFFFF);
        MeshPolygon polygon = Polygon(MP_TEXTURE_COPY, c.vertices);
        graphics.FillMeshPolygon(polygon, true);
        if (c.coversAll) {
            EXPECT_EQ(Changed().size(), 16u * 12u);
        }
    }
}

TEST_F(TexturedPolygonTest, BadPolygonsDrawNothing)
{
    struct Case {
        const char* name;
        uint8_t kind;
        int32_t count;
        float firstX;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"flat colour kind", 0, 4, -2.0f},        {"texture kind of the raster", 9, 4, -2.0f},
        {"blend kind of the raster", 13, 4, -2.0f}, {"unknown kind", 255, 4, -2.0f},
        {"no vertices", MP_TEXTURE_COPY, 0, -2.0f}, {"a line", MP_TEXTURE_COPY, 2, -2.0f},
        {"more than the record holds", MP_TEXTURE_COPY, 9, -2.0f},
        {"a negative count", MP_TEXTURE_COPY, -1, -2.0f},
        {"a huge count", MP_TEXTURE_COPY, 1 << 30, -2.0f},
        {"a vertex that is not a number", MP_TEXTURE_COPY, 4, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(8, 8, 32);
        texture->FillRaw(0xFFFFFFFF);
        MeshPolygon polygon = WholeTarget(c.kind, 1.0f);
        polygon.count = c.count;
        polygon.vertices[0].x = c.firstX;
        graphics.FillMeshPolygon(polygon, true);
        EXPECT_TRUE(Changed().empty());
    }
}

TEST_F(TexturedPolygonTest, WorldPolygonsGoThroughTheMatrixAndAVertexBehindTheEyeDropsThePolygon)
{
    Prepare(12, 12, 32);
    texture->FillRaw(0xFFFFFFFF);
    // Pixel view: world units are pixels.
    MeshPolygon polygon = Polygon(MP_TEXTURE_COPY, {Vertex(2, 2), Vertex(8, 2), Vertex(8, 8), Vertex(2, 8)});
    graphics.FillMeshPolygon(polygon, false);
    ExpectRectangle(2, 2, 7, 7);

    // w = 1 - x / 10: a vertex at x = 12 lies behind the eye.
    target->FillRaw(0);
    QV_Matrix perspective;
    perspective[3] = -0.1f;
    graphics.ApplyMatrix(perspective);
    MeshPolygon inFront = Polygon(MP_TEXTURE_COPY, {Vertex(1, 1), Vertex(3, 1), Vertex(3, 3), Vertex(1, 3)});
    graphics.FillMeshPolygon(inFront, false);
    EXPECT_FALSE(Changed().empty());
    target->FillRaw(0);
    MeshPolygon behind = Polygon(MP_TEXTURE_COPY, {Vertex(1, 1), Vertex(3, 1), Vertex(12, 3), Vertex(1, 3)});
    graphics.FillMeshPolygon(behind, false);
    EXPECT_TRUE(Changed().empty());
}

TEST_F(TexturedPolygonTest, ThirtyTwoBitSpansCopyOrBlendByKindAndTexelAlpha)
{
    struct Case {
        const char* name;
        uint8_t kind;
        uint32_t texel;
        uint32_t background;
        uint32_t expected;
    };
    const Case cases[] = {
        {"copy: alpha above 127 is copied whole", MP_TEXTURE_COPY, 0x80405060, 0xFF010203, 0x80405060},
        {"copy: alpha 127 is left", MP_TEXTURE_COPY, 0x7F405060, 0xFF010203, 0xFF010203},
        {"blend: alpha 0 is left", MP_TEXTURE_BLEND, 0x00405060, 0xFF010203, 0xFF010203},
        {"blend: alpha 255 is copied", MP_TEXTURE_BLEND, 0xFF405060, 0x10010203, 0xFF405060},
        {"blend: half alpha over solid averages the bytes", MP_TEXTURE_BLEND, 0x80C8640A, 0xFF1E28FF, 0xFF734684},
        {"blend: half alpha over nothing", MP_TEXTURE_BLEND, 0x80C8640A, 0x00000000, 0x80643205},
        {"blend: half alpha over some", MP_TEXTURE_BLEND, 0x80C8640A, 0xA01E28FF, 0xFF734684},
        {"blend: other alphas blend", MP_TEXTURE_BLEND, 0x40C8640A, 0xC81E28FF, Blended(0xC81E28FF, 0x40C8640A)},
        {"blend: alphas add up to at most 255", MP_TEXTURE_BLEND, 0xC0C8640A, 0x601E28FF,
         Blended(0x601E28FF, 0xC0C8640A)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(4, 4, 32);
        EXPECT_EQ(DrawOver(c.kind, c.texel, c.background), c.expected);
    }
    EXPECT_EQ(Blended(0x601E28FF, 0xC0C8640A) >> 24, 255u);
    EXPECT_EQ(Blended(0xC81E28FF, 0x40C8640A) >> 24, 255u);
    EXPECT_EQ(Blended(0x101E28FF, 0x40C8640A) >> 24, 0x50u);
}

TEST_F(TexturedPolygonTest, EightAndSixteenBitSpansCopySolidTexelsOfEitherKind)
{
    struct Case {
        int32_t depth;
        uint8_t kind;
        uint32_t texel;
        uint32_t expected;
    };
    const Case cases[] = {
        {8, MP_TEXTURE_COPY, 0, 7},          {8, MP_TEXTURE_COPY, 200, 200},
        {8, MP_TEXTURE_BLEND, 0, 7},         {8, MP_TEXTURE_BLEND, 1, 1},
        {16, MP_TEXTURE_COPY, 0x7FFF, 7},    {16, MP_TEXTURE_COPY, 0x8001, 0x8001},
        {16, MP_TEXTURE_BLEND, 0x7FFF, 7},   {16, MP_TEXTURE_BLEND, 0xFFFF, 0xFFFF},
        {15, MP_TEXTURE_BLEND, 0x8421, 0x8421},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " bits, kind " << int(c.kind) << ", texel " << c.texel);
        Prepare(4, 4, c.depth);
        EXPECT_EQ(DrawOver(c.kind, c.texel, 7), c.expected);
    }
}

TEST_F(TexturedPolygonTest, ATextureOfAnotherDepthOrNoTextureDrawsNothing)
{
    Prepare(4, 4, 32);
    FilledImage narrow(1, 1, 16, test::ColorOf(255, 255, 255));
    graphics.SetTexture(&narrow.buffer);
    MeshPolygon polygon = WholeTarget(MP_TEXTURE_COPY, 1.0f);
    graphics.FillMeshPolygon(polygon, true);
    EXPECT_TRUE(Changed().empty());
    graphics.SetTexture(nullptr);
    MeshPolygon again = WholeTarget(MP_TEXTURE_COPY, 1.0f);
    graphics.FillMeshPolygon(again, true);
    EXPECT_TRUE(Changed().empty());
}

TEST_F(TexturedPolygonTest, FillModeTwoBlendsAFourByFourChecker)
{
    Prepare(12, 12, 32);
    graphics.SetFillMode(2);
    DrawOver(MP_TEXTURE_BLEND, 0xFF00FF00, 0);
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 0; x < 12; ++x)
            EXPECT_EQ(target->Raw(x, y), ((x & 4) == (y & 4)) ? 0xFF00FF00u : 0u) << x << ", " << y;
    }
    // Copies ignore the checker.
    DrawOver(MP_TEXTURE_COPY, 0xFF00FF00, 0);
    EXPECT_EQ(target->CountPixels(0xFF00FF00), 144);
}

TEST_F(TexturedPolygonTest, TheBilinearFilterSamplesBetweenTexelsAndBlendsByTheSample)
{
    Prepare(4, 4, 32);
    graphics.fBilinearFilter = true;
    struct Case {
        const char* name;
        uint32_t texel;
        uint32_t background;
        uint32_t expected;
    };
    const Case cases[] = {
        {"solid samples are copied", 0xFF405060, 0x80010203, 0xFF405060},
        {"transparent samples leave the pixel", 0x00405060, 0x80010203, 0x80010203},
        {"over nothing the sample is written as it is", 0x64405060, 0x00010203, 0x64405060},
        {"over something it blends", 0x64405060, 0xC8010203, Blended(0xC8010203, 0x64405060)},
        {"no halving shortcut at alpha 128", 0x80C8640A, 0xFF1E28FF, Blended(0xFF1E28FF, 0x80C8640A)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DrawOver(MP_TEXTURE_BLEND, c.texel, c.background), c.expected);
    }

    // A texture of two columns: between them the sample mixes both.
    Prepare(8, 1, 32, 2, 1);
    graphics.fBilinearFilter = true;
    texture->SetRaw(0, 0, 0xFF000000);
    texture->SetRaw(1, 0, 0xFF0000FE);
    MeshPolygon polygon = Polygon(MP_TEXTURE_BLEND, {Vertex(-8, 1, 0, 0), Vertex(8, 1, 1, 0), Vertex(8, -1, 1, 0),
                                                     Vertex(-8, -1, 0, 0)});
    graphics.FillMeshPolygon(polygon, true);
    bool mixed = false;
    for (int32_t x = 0; x < 8; ++x) {
        const uint32_t blue = target->Raw(x, 0) & 0xFF;
        mixed = mixed || (blue > 0 && blue < 0xFE);
    }
    EXPECT_TRUE(mixed);
}

TEST_F(TexturedPolygonTest, FillModeBitsDrawThroughTheMaskAndWriteIntoIt)
{
    // A texture of four columns, the first two solid, over an 8 x 2 target; the mask is set
    // on the first three and the last column.
    const auto prepareMasked = [this](int32_t mode) {
        Prepare(8, 2, 32, 4, 1);
        texture->SetRaw(0, 0, 0xFF00FF00);
        texture->SetRaw(1, 0, 0xFF00FF00);
        graphics.PushMask(false);
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x : {0, 1, 2, 7})
                graphics.fMask[y * 8 + x] = 1;
        }
        graphics.SetFillMode(mode);
        MeshPolygon polygon = Polygon(MP_TEXTURE_COPY, {Vertex(-4, 1, 0, 0), Vertex(4, 1, 1, 0),
                                                        Vertex(4, -1, 1, 0), Vertex(-4, -1, 0, 0)});
        graphics.FillMeshPolygon(polygon, true);
    };
    const auto drawn = [this]() {
        std::string row;
        for (int32_t x = 0; x < 8; ++x)
            row += target->Raw(x, 1) ? '#' : '.';
        return row;
    };
    const auto mask = [this]() {
        std::string row;
        for (int32_t x = 0; x < 8; ++x)
            row += graphics.fMask[8 + x] ? '1' : '0';
        return row;
    };
    struct Case {
        int32_t mode;
        const char* pixels;
        const char* maskAfter;
    };
    // u runs from texel 0 to texel 3 (the last) over pixels 0 to 7, so pixels 0 to 4 take the
    // solid texels.
    const Case cases[] = {
        {4, "###.....", "11100001"},       // through the mask
        {4 | 8, "#####...", "11111001"},   // without the test, and solid texels set the bit
        {8, "........", "11111001"},       // marks only
        {16, "........", "00000001"},      // solid texels clear the bit
        {4 | 16, "###.....", "00000001"},  // the masked draw comes before the clearing
        {1 | 4, "#####...", "11100001"},   // plain and masked, both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fill mode " << c.mode);
        prepareMasked(c.mode);
        EXPECT_EQ(drawn(), c.pixels);
        EXPECT_EQ(mask(), c.maskAfter);
    }
}

TEST_F(TexturedPolygonTest, MaskedBlendsBlendEveryPartialTexel)
{
    Prepare(4, 4, 32);
    graphics.PushMask(true);
    graphics.SetFillMode(4);
    EXPECT_EQ(DrawOver(MP_TEXTURE_BLEND, 0x80C8640A, 0xFF1E28FF), Blended(0xFF1E28FF, 0x80C8640A));
    EXPECT_EQ(DrawOver(MP_TEXTURE_BLEND, 0xFFC8640A, 0x101E28FF), Blended(0x101E28FF, 0xFFC8640A));
    EXPECT_EQ(DrawOver(MP_TEXTURE_BLEND, 0x00C8640A, 0x101E28FF), 0x101E28FFu);
}

TEST(SampleTextureBilinearTest, MixesNeighboursWrappingAtTheTexturesEdgesAndRoundsHalvesUp)
{
    // Three columns, two rows.
    FilledImage texture(3, 2, 32);
    texture.SetRaw(0, 0, 0xFF0A0001);
    texture.SetRaw(1, 0, 0xFF141414);
    texture.SetRaw(2, 0, 0xFF1E0A00);
    texture.SetRaw(0, 1, 0xFF000002);
    texture.SetRaw(1, 1, 0xFF282828);
    texture.SetRaw(2, 1, 0xFF320000);
    uint8_t* rows[2] = {texture.buffer.Row(0), texture.buffer.Row(1)};
    const auto sample = [&](int32_t u, int32_t v) {
        return PackPixel32(TexturedPolygonFiller::SampleTextureBilinear(texture.buffer, rows, u, v));
    };
    const int32_t half = 0x8000;
    // Whole texels come back unchanged.
    EXPECT_EQ(sample(1 << 16, 0), 0xFF141414u);
    // The last column mixes with the first of the same row: (30 + 10) / 2, (10 + 0) / 2, and
    // the blue halves 0.5 rounds away from zero.
    EXPECT_EQ(sample((2 << 16) + half, 0), 0xFF140501u);
    // The last row mixes with the first: blue (2 + 1) / 2 = 1.5 rounds to 2.
    EXPECT_EQ(sample(0, (1 << 16) + half), 0xFF050002u);
    // A quarter of the way: 10 + 0.25 x 10 = 12.5 rounds to 13.
    EXPECT_EQ(sample(half / 2, 0) >> 16 & 0xFF, 13u);
}

TEST(SampleTextureBilinearTest, TransparentNeighboursGiveTransparentBlack)
{
    FilledImage texture(2, 2, 32);
    texture.SetRaw(0, 0, 0x00FFFFFF);
    texture.SetRaw(1, 0, 0x00FFFFFF);
    texture.SetRaw(0, 1, 0x00808080);
    texture.SetRaw(1, 1, 0x00808080);
    uint8_t* rows[2] = {texture.buffer.Row(0), texture.buffer.Row(1)};
    const auto sample = [&](int32_t u, int32_t v) {
        return PackPixel32(TexturedPolygonFiller::SampleTextureBilinear(texture.buffer, rows, u, v));
    };
    EXPECT_EQ(sample(0x4000, 0x4000), 0u);
    // With a visible texel below, colours mix without weighting by alpha.
    texture.SetRaw(0, 1, 0xFF808080);
    const uint32_t mixed = sample(0, 0x8000);
    EXPECT_EQ(mixed >> 24, 0x80u);
    EXPECT_EQ(mixed & 0xFF, 0xC0u);
}
