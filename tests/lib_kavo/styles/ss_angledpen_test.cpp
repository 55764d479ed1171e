// The angled pen on small 32-bit images in a 486-pixel-high document: its table, the nib's size
// and direction, and what the smear and the table do to lines, dots and solid areas.
#include "lib_kavo/styles/ss_angledpen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "framework/core/streams/qv_memstream.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/filters/qv_kernel.h"
#include "lib_kavo/document/kavodoc.h"
#include "tests/framework/graphics/kerneltestsupport.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_images.h"

using test::ColorOf;
using test::FilledImage;

namespace {

// The pen keeps its radius as a fraction of the document's height. This must stay equal to the 486
// given to SetShape below, or Pen(8, ...) no longer yields an 8-pixel nib.
constexpr float kFrameHeight = 486.0f;
constexpr float kDegree = 3.1415927f / 180.0f;

// The pen asks the document for its height, so a document of known shape lets the tests speak of
// the nib in whole pixels.
struct AngledPenFixture : ::testing::Test {
    AngledPenFixture() { document.SetShape(648, 486); }

    // Filters the whole image in place. The rectangle's right and bottom are inclusive, hence the
    // - 1, and the scratch buffer is made anew with the image's size, so nothing carries over
    // between calls.
    void Filter(SS_AngledPen& pen, FilledImage& image, float scale = 1.0f)
    {
        FilledImage scratch(image.buffer.width, image.buffer.height, 32);
        pen.FilterImage(&image.buffer, QV_Rect(0, 0, image.buffer.width - 1, image.buffer.height - 1),
                        &scratch.buffer, &document, scale);
    }
    // Takes the nib in pixels and degrees and stores it in the pen's own units: 8 pixels become 8
    // / 486 = 0.01646, which NibPixels turns back into 8 at scale 1.
    static std::unique_ptr<SS_AngledPen> Pen(float pixels, float degrees)
    {
        auto pen = std::make_unique<SS_AngledPen>();
        pen->fRadius = pixels / kFrameHeight;
        pen->fAngle = degrees * kDegree;
        return pen;
    }

    KavoDoc document;
};

uint8_t AlphaAt(const FilledImage& image, int32_t x, int32_t y) { return GetImagePixel(image.buffer, x, y).a; }

// Pixels whose alpha is not 0.
int32_t OpaqueCount(const FilledImage& image)
{
    int32_t count = 0;
    for (int32_t y = 0; y < image.buffer.height; ++y) {
        for (int32_t x = 0; x < image.buffer.width; ++x)
            count += AlphaAt(image, x, y) != 0;
    }
    return count;
}

// Packs the colour with alpha in the top byte, then red, green and blue: r 1, g 2, b 3, a 30 gives
// 0x1E010203. The masks with 0x00FFFFFF further down rely on this order.
void Put(FilledImage& image, int32_t x, int32_t y, rgb_color color)
{
    image.SetRaw(x, y, static_cast<uint32_t>(color.b) | static_cast<uint32_t>(color.g) << 8
                           | static_cast<uint32_t>(color.r) << 16 | static_cast<uint32_t>(color.a) << 24);
}

// An opaque band of the given width through the square image's centre running at the angle
// (degrees, counter-clockwise with y up).
void DrawBand(FilledImage& image, float degrees, float width)
{
    // The width serves for both directions, so the image has to be square.
    const int32_t size = image.buffer.width;
    const float c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
    // On an even size the centre falls between two pixels: 31.5 for 64. The test below is
    // inclusive, so a level band of width 3 covers rows 30 to 33, four rows.
    const float centre = static_cast<float>(size - 1) / 2.0f;
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            // Distance from the line through the centre; rows count downward.
            const float across = -(static_cast<float>(x) - centre) * s - (static_cast<float>(y) - centre) * c;
            if (std::fabs(across) <= width / 2.0f)
                Put(image, x, y, ColorOf(20, 40, 60, 255));
        }
    }
}

// Opaque pixels met walking from the centre along the perpendicular to the angle (both ways).
int32_t Thickness(const FilledImage& image, float degrees)
{
    // The walk starts at the whole pixel size / 2, which is 32 for a 64-pixel image and lies
    // inside the bands DrawBand makes.
    const int32_t size = image.buffer.width;
    const float c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
    int32_t count = 0;
    // Going a full image size both ways passes the corners at any angle; steps that land outside
    // are skipped. The count is in unit steps, not distinct pixels: at 45 degrees steps 1 and 2
    // both round to (31, 31) in a 64-pixel image.
    for (int32_t step = -size; step <= size; ++step) {
        const int32_t x = static_cast<int32_t>(std::lround(size / 2 - step * s));
        const int32_t y = static_cast<int32_t>(std::lround(size / 2 - step * c));
        // Only pixels at least half opaque count, so the faint fringe of a smeared line does not
        // add to its thickness.
        if (x >= 0 && y >= 0 && x < size && y < size && AlphaAt(image, x, y) >= 128)
            ++count;
    }
    return count;
}

} // namespace

TEST(SS_AngledPenTest, DefaultsTypeAndRecord)
{
    SS_AngledPen pen;
    // A sixtieth of the document's height, and on the next line an eighth of a turn, 45 degrees,
    // in radians.
    EXPECT_FLOAT_EQ(pen.fRadius, 0.016666668f);
    EXPECT_FLOAT_EQ(pen.fAngle, 0.7853982f);
    EXPECT_EQ(pen.StyleType(), 8);
    EXPECT_EQ(pen.CountChannels(), 0);
    EXPECT_EQ(pen.Channel(0), nullptr);
    EXPECT_FLOAT_EQ(pen.Extent(), 0.0f);
    EXPECT_FALSE(pen.IsPositionDependent());
    EXPECT_FALSE(pen.HasEditorPreview());

    // The record is the radius, then the angle, with a blank after both. The trailing blank
    // belongs to the format, and fractions are written to six decimals.
    EXPECT_EQ(test::WrittenText([&](QV_IoStream& stream) { pen.Save(stream); }), "0.016667 0.785398 ");
    pen.fRadius = 2.0f;
    pen.fAngle = -0.5f;
    EXPECT_EQ(test::WrittenText([&](QV_IoStream& stream) { pen.Save(stream); }), "2 -0.5 ")
        << "whole numbers as integers";

    QV_MemStream stream;
    test::FillStream(stream, "0.25 3.5 ");
    SS_AngledPen loaded;
    ASSERT_TRUE(loaded.Load(stream));
    EXPECT_FLOAT_EQ(loaded.fRadius, 0.25f);
    EXPECT_FLOAT_EQ(loaded.fAngle, 3.5f);
    // Both numbers are required: the list covers an empty record, a missing angle, an angle that
    // is not a number and a radius that is not. A new pen and stream per case keep one failure
    // from affecting the next.
    for (const char* broken : { "", "0.25", "0.25 x", "x 0.5" }) {
        QV_MemStream short_stream;
        test::FillStream(short_stream, broken);
        SS_AngledPen failed;
        EXPECT_FALSE(failed.Load(short_stream)) << '"' << broken << '"';
    }
}

TEST(SS_AngledPenTest, TheSharedTableCutsBelowSixteenRisesByTenPointTwoAndIsFullFromForty)
{
    const uint8_t* table = AngledPenAlphaTable();
    for (int32_t i = 0; i <= 15; ++i)
        EXPECT_EQ(table[i], 0) << i;
    EXPECT_EQ(table[16], 10);
    EXPECT_EQ(table[17], 20);
    EXPECT_EQ(table[18], 31);
    // The ramp is (i - 15) x 10.2 rounded to the nearest whole number: 18 gives 30.6, so 31, and
    // 39 gives 244.8, so 245. At 40 the product is 255, which is why the full range starts there.
    for (int32_t i = 16; i < 40; ++i)
        EXPECT_EQ(table[i], static_cast<int32_t>(std::floor((i - 15) * 10.2 + 0.5))) << i;
    for (int32_t i = 40; i < 256; ++i)
        EXPECT_EQ(table[i], 255) << i;
    // Making further pens must neither move nor rebuild the table, so the pointer taken earlier
    // has to stay valid and its contents unchanged.
    SS_AngledPen more[3];
    EXPECT_EQ(AngledPenAlphaTable(), table) << "built once and shared";
    EXPECT_EQ(table[17], 20);
}

TEST_F(AngledPenFixture, TheNibIsRoundedToWholePixelsAndDegreesAndNeverShorterThanOnePixel)
{
    struct Case {
        float radius;
        float scale;
        int32_t pixels;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // The length is radius x document height x scale, rounded, then kept within 1 and 1024. The
    // limit of 30 is not applied here: 8.1 x 4 = 32.4 comes back as 32. Not-a-number falls to the
    // lower end and infinity to the upper one.
    const Case cases[] = {
        { 0.016666668f, 1.0f, 8 },  // the default: 8.1 pixels
        { 2.5f / kFrameHeight, 1.0f, 3 },
        { 0.3f / kFrameHeight, 1.0f, 1 },
        { 0.0f, 1.0f, 1 },
        { -4.0f / kFrameHeight, 1.0f, 1 },
        { 0.016666668f, 4.0f, 32 }, // a large render; the kernel takes 30 of it
        { nan, 1.0f, 1 },
        { infinity, 1.0f, 1024 },
    };
    for (const Case& test : cases) {
        SS_AngledPen pen;
        pen.fRadius = test.radius;
        EXPECT_EQ(pen.NibPixels(document, test.scale), test.pixels) << test.radius << " x " << test.scale;
    }

    struct Angle {
        float radians;
        int32_t degrees;
    };
    // Degrees are rounded and whole turns dropped, but the sign stays and half turns are not
    // folded: -45 remains -45 and 225 remains 225. Two full turns give 0, and so does
    // not-a-number.
    const Angle angles[] = {
        { 0.7853982f, 45 }, { 3.9269908f, 225 }, { -0.7853982f, -45 }, { 0.5f * kDegree, 1 }, { 3.1415927f, 180 },
        { 8.0f * 3.1415927f / 2.0f, 0 }, { nan, 0 },
    };
    for (const Angle& test : angles) {
        SS_AngledPen pen;
        pen.fAngle = test.radians;
        EXPECT_EQ(pen.NibDegrees(), test.degrees) << test.radians;
    }
    // Neighbouring floats near 1e30 lie far more than a turn apart, so the remaining angle means
    // nothing and only its range can be checked. Without the reduction the conversion to an
    // integer would overflow.
    SS_AngledPen wound;
    wound.fAngle = 1e30f;
    EXPECT_GT(wound.NibDegrees(), -360) << "whole turns dropped first, whatever is left";
    EXPECT_LT(wound.NibDegrees(), 360);
}

// The nib the pen builds at its default angle: r pixels along the line both ways, nothing
// further; and, held level, one pixel across and nothing beyond.
TEST_F(AngledPenFixture, TheNibReachesItsRadiusAlongTheLineBothWaysAndOnePixelAcross)
{
    // Runs from a short nib up to 30, the longest the kernel takes.
    for (int32_t r : { 2, 5, 8, 30 }) {
        const auto slanted = Pen(static_cast<float>(r), 45.0f);
        int32_t radius = slanted->NibPixels(document, 1.0f);
        QV_Kernel nib;
        BuildAngledPenKernel(radius, nib, slanted->NibDegrees());
        ASSERT_EQ(nib.fRadius, r);
        // The offset (k, -k) lies sqrt 2 x k from the centre. For r = 5, k = 3 is 4.24 away and
        // must have weight, while k = 4 is 5.66 away and must have none.
        for (int32_t k = 1; k <= r; ++k) {
            // Up and to the right is 45 degrees with rows counting down.
            const bool within = std::sqrt(2.0f) * static_cast<float>(k) <= static_cast<float>(r);
            EXPECT_EQ(nib.Weight(k, -k) > 0, within) << "r " << r << " k " << k;
            EXPECT_EQ(nib.Weight(-k, k) > 0, within) << "r " << r << " k " << -k;
        }
        EXPECT_EQ(nib.Weight(1, 1), 0) << "across a 45-degree nib, sqrt 2 is already beyond";

        const auto level = Pen(static_cast<float>(r), 0.0f);
        // The same radius serves again, as both pens were made with r pixels; only the angle
        // differs. The kernel object is reused too, so building must leave nothing of the slanted
        // nib behind.
        BuildAngledPenKernel(radius, nib, level->NibDegrees());
        EXPECT_GT(nib.Weight(r, 0), 0);
        EXPECT_GT(nib.Weight(-r, 0), 0);
        // The column past the nib is looked up only below 30, since 30 is the most the kernel
        // takes.
        if (r < 30) {
            EXPECT_EQ(nib.Weight(r + 1, 0), 0);
        }
        EXPECT_GT(nib.Weight(0, 1), 0);
        EXPECT_GT(nib.Weight(0, -1), 0);
        EXPECT_EQ(nib.Weight(0, 2), 0);
        EXPECT_EQ(nib.Weight(0, -2), 0);
    }
}

TEST_F(AngledPenFixture, ALineAcrossTheNibComesOutThickerThanOneAlongIt)
{
    // Level, diagonal and obtuse nibs, so that a swapped axis or a wrong sign in the angle cannot
    // pass by symmetry.
    for (float nibDegrees : { 0.0f, 45.0f, 120.0f }) {
        const auto pen = Pen(8.0f, nibDegrees);
        FilledImage along(64, 64, 32), across(64, 64, 32);
        DrawBand(along, nibDegrees, 3.0f);
        // A band at right angles to the nib is smeared through its own thickness and grows on both
        // sides. One that runs along the nib is smeared mostly down its length.
        DrawBand(across, nibDegrees + 90.0f, 3.0f);
        Filter(*pen, along);
        Filter(*pen, across);
        // The thickness is measured square to the band itself, so the two calls take different
        // angles.
        const int32_t alongThickness = Thickness(along, nibDegrees);
        const int32_t acrossThickness = Thickness(across, nibDegrees + 90.0f);
        EXPECT_GE(alongThickness, 1) << nibDegrees << ": the line along the nib survives";
        // The margin of more than two steps keeps rounding in the band or in the walk from passing
        // for a real difference.
        EXPECT_GT(acrossThickness, alongThickness + 2) << nibDegrees;
    }
}

TEST_F(AngledPenFixture, AnglesHalfATurnApartGiveTheSameNib)
{
    // An uneven picture: a slanted band and a block, so any difference in the nib shows.
    const auto draw = [](FilledImage& image) {
        DrawBand(image, 30.0f, 2.0f);
        for (int32_t y = 4; y < 14; ++y) {
            for (int32_t x = 30; x < 44; ++x)
                Put(image, x, y, ColorOf(200, 0, 0, 255));
        }
    };
    // A quarter turn, 45 against 135, serves as the control: it proves that the picture can tell
    // two nibs apart, which gives the match at 225 its meaning.
    FilledImage at45(48, 48, 32), at225(48, 48, 32), at135(48, 48, 32);
    for (FilledImage* image : { &at45, &at225, &at135 })
        draw(*image);
    Filter(*Pen(6.0f, 45.0f), at45);
    Filter(*Pen(6.0f, 225.0f), at225);
    Filter(*Pen(6.0f, 135.0f), at135);
    EXPECT_TRUE(at45.SamePixels(at225));
    EXPECT_FALSE(at45.SamePixels(at135));
}

// Below one pixel the pen still smears by one; above thirty it smears by thirty only.
TEST_F(AngledPenFixture, TheSmearIsAtLeastOneAndAtMostThirtyPixels)
{
    const auto draw = [](FilledImage& image) {
        DrawBand(image, 0.0f, 4.0f);
        for (int32_t y = 20; y < 30; ++y) {
            for (int32_t x = 10; x < 13; ++x)
                Put(image, x, y, ColorOf(1, 2, 3, 255));
        }
        // The table steps from 20 to 31 and never yields 30, so no smear can leave this dot as it
        // was. That makes it a sure sign that the filter ran.
        Put(image, 50, 10, ColorOf(1, 2, 3, 30));
    };
    // Filtering works in place, so the picture is drawn again for each pen. The nib stands upright
    // here, across the level band.
    const auto filtered = [&](float pixels, float scale) {
        auto image = std::make_unique<FilledImage>(72, 72, 32);
        draw(*image);
        Filter(*Pen(pixels, 90.0f), *image, scale);
        return image;
    };
    FilledImage untouched(72, 72, 32);
    draw(untouched);
    const auto tiny = filtered(0.3f, 1.0f), one = filtered(1.0f, 1.0f);
    EXPECT_TRUE(tiny->SamePixels(*one));
    EXPECT_FALSE(tiny->SamePixels(untouched)) << "a smear of one pixel still changes the dim dot";
    // 15 pixels at scale 3 ask for 45 and are cut to 30, the same as asking for 30. The 29-pixel
    // nib shows that the limit is not lower than that.
    const auto huge = filtered(15.0f, 3.0f), thirty = filtered(30.0f, 1.0f), twentyNine = filtered(29.0f, 1.0f);
    EXPECT_TRUE(huge->SamePixels(*thirty));
    EXPECT_FALSE(thirty->SamePixels(*twentyNine));
}

TEST_F(AngledPenFixture, EmptyStaysEmptyAndAnAreaLargerThanTheNibKeepsItsOpaqueInterior)
{
    FilledImage empty(40, 40, 32, ColorOf(10, 20, 30, 0));
    Filter(*Pen(8.0f, 45.0f), empty);
    // Counting the pixels equal to the first one shows the image is still uniform; the next line
    // then needs to check a single pixel for its value.
    EXPECT_EQ(empty.CountPixels(empty.Raw(0, 0)), 40 * 40);
    EXPECT_EQ(AlphaAt(empty, 0, 0), 0);

    // The smear must not fade at the border, where part of the nib hangs outside the image.
    FilledImage full(40, 40, 32, ColorOf(10, 20, 30, 255));
    Filter(*Pen(8.0f, 45.0f), full);
    EXPECT_EQ(full.CountPixels(full.Raw(0, 0)), 40 * 40) << "up to the edges";
    EXPECT_EQ(AlphaAt(full, 0, 0), 255);

    // The block covers 12 to 51 both ways. From 20 to 43 a nib of 8 pixels stays within it, as 20
    // - 8 = 12 and 43 + 8 = 51, so the smear sees opaque pixels only.
    FilledImage block(64, 64, 32);
    for (int32_t y = 12; y < 52; ++y) {
        for (int32_t x = 12; x < 52; ++x)
            Put(block, x, y, ColorOf(9, 9, 9, 255));
    }
    Filter(*Pen(8.0f, 45.0f), block);
    for (int32_t y = 20; y < 44; ++y) {
        for (int32_t x = 20; x < 44; ++x)
            ASSERT_EQ(AlphaAt(block, x, y), 255) << x << ", " << y;
    }
}

// Whatever a pixel's alpha was, only its smeared alpha decides: an even alpha maps straight
// through the table, a lone opaque dot drowns in a long nib, and the transparent pixels beside
// an opaque edge along the nib fill up.
TEST_F(AngledPenFixture, TheSmearedAlphaAloneDecidesThroughTheTable)
{
    // The values sit on both sides of the table's two corners, 15 to 16 and 39 to 40. Smearing a
    // uniform image changes nothing, so its alpha is itself the table index: 30 gives 153.
    for (uint8_t alpha : { 0, 10, 15, 16, 17, 30, 39, 40, 100, 255 }) {
        FilledImage even(16, 16, 32, ColorOf(50, 60, 70, alpha));
        Filter(*Pen(3.0f, 30.0f), even);
        EXPECT_EQ(even.CountPixels(even.Raw(0, 0)), 16 * 16) << int(alpha);
        EXPECT_EQ(AlphaAt(even, 5, 5), AngledPenAlphaTable()[alpha]) << int(alpha);
    }

    // A nib reaching 30 pixels both ways spreads the dot so thin that its share stays at 15 or
    // below, which the table cuts to 0 even at the dot itself.
    FilledImage dot(64, 64, 32);
    Put(dot, 32, 32, ColorOf(255, 255, 255, 255));
    Filter(*Pen(30.0f, 45.0f), dot);
    EXPECT_EQ(OpaqueCount(dot), 0) << "smeared to 15 or less everywhere";
    EXPECT_EQ(dot.Raw(32, 32), 0x00FFFFFFu) << "the colour stays";

    // Columns 0 to 31 are opaque. A level nib of 8 centred on column 32 takes in 24 to 31, whereas
    // column 63 is 32 pixels from the edge and out of reach.
    FilledImage edge(64, 16, 32);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 32; ++x)
            Put(edge, x, y, ColorOf(1, 1, 1, 255));
    }
    Filter(*Pen(8.0f, 0.0f), edge);
    EXPECT_EQ(AlphaAt(edge, 32, 8), 255) << "was transparent, smeared well past 40";
    EXPECT_EQ(AlphaAt(edge, 63, 8), 0);
}

TEST_F(AngledPenFixture, ColoursNeverChange)
{
    std::mt19937 random(5);
    FilledImage image(40, 40, 32);
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            // Opaque and random squares of 8 pixels alternate, so the filter meets hard edges,
            // noise and solid areas in one image.
            const uint8_t alpha = (x / 8 + y / 8) % 2 ? 255 : static_cast<uint8_t>(random());
            Put(image, x, y,
                          ColorOf(static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                  static_cast<uint8_t>(random()), alpha));
        }
    }
    // The copy is taken pixel by pixel from the image itself, because the filter overwrites it.
    FilledImage before(40, 40, 32);
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x)
            before.SetRaw(x, y, image.Raw(x, y));
    }
    Filter(*Pen(5.0f, 60.0f), image);
    int32_t alphaChanged = 0;
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            ASSERT_EQ(image.Raw(x, y) & 0x00FFFFFFu, before.Raw(x, y) & 0x00FFFFFFu) << x << ", " << y;
            // Without this count a filter that did nothing would pass the colour check.
            alphaChanged += image.Raw(x, y) != before.Raw(x, y);
        }
    }
    EXPECT_GT(alphaChanged, 0);
}

TEST_F(AngledPenFixture, MissingBuffersOrABadScaleLeaveTheImageAlone)
{
    SS_AngledPen pen;
    FilledImage image(16, 16, 32), scratch(16, 16, 32);
    // The band fills rows 7 and 8, so (8, 8) is an opaque sample and (0, 0) an empty one.
    DrawBand(image, 0.0f, 2.0f);
    const QV_Rect rect(0, 0, 15, 15);
    const uint32_t centre = image.Raw(8, 8);
    // These three calls leave out the scratch buffer, the document and the image in turn; the
    // filter has to return before it uses any of them.
    pen.FilterImage(&image.buffer, rect, nullptr, &document, 1.0f);
    pen.FilterImage(&image.buffer, rect, &scratch.buffer, nullptr, 1.0f);
    pen.FilterImage(nullptr, rect, &scratch.buffer, &document, 1.0f);
    for (float scale : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN() })
        pen.FilterImage(&image.buffer, rect, &scratch.buffer, &document, scale);
    EXPECT_EQ(image.Raw(8, 8), centre);
    EXPECT_EQ(image.Raw(0, 0), 0u);
}

TEST_F(AngledPenFixture, EveryKernelLevelGivesTheScalarBytes)
{
    const auto draw = [](FilledImage& image) {
        // The generator is seeded inside the function, so repeated calls draw the same picture and
        // the levels start from equal bytes.
        std::mt19937 random(99);
        for (int32_t y = 0; y < image.buffer.height; ++y) {
            for (int32_t x = 0; x < image.buffer.width; ++x) {
                const uint32_t alpha = (x / 7 + y / 5) % 3 == 0 ? 255 : random() % 256;
                image.SetRaw(x, y, (random() & 0x00FFFFFFu) | alpha << 24);
            }
        }
    };
    // 45 is not a multiple of 4, 8 or 16, so the rows do not divide evenly into vector blocks and
    // the leftover pixels are compared too.
    FilledImage expected(45, 37, 32);
    draw(expected);
    {
        // The scalar level holds only within these braces, which keeps it from overlapping the
        // vector levels set in the loop.
        const test::KernelLevelScope scalar(KERNEL_SCALAR);
        Filter(*Pen(7.0f, 60.0f), expected);
    }
    for (KernelLevel level : test::VectorLevels()) {
        const test::KernelLevelScope vector(level);
        FilledImage actual(45, 37, 32);
        draw(actual);
        Filter(*Pen(7.0f, 60.0f), actual);
        EXPECT_TRUE(actual.SamePixels(expected)) << test::LevelName(level);
    }
}
