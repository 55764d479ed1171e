// Tests for the median filter.
#include "framework/graphics/filters/imagemedian.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/values/qv_crandom.h"
#include "tests/framework/graphics/imagetestsupport.h"

namespace {

using test::Bgra;
using test::Pixel;
using test::TestImage;

// Runs the median filter on small images and checks the output against hand-set pixels or against
// PlainMedian, a slow reference that sorts each window. The colour channels are filtered
// separately, while alpha is expected to come straight from the source pixel. Windows are cut at
// the image's edges, so corners, where fewer values take part, are looked at too.
class ImageMedian : public test::ImageTest {};

// The median as defined, found by sorting the window cut to the image: the smallest value
// with at least count / 2 values at or below it.
uint8_t PlainMedian(const TestImage& image, int32_t x, int32_t y, int32_t radius, int channel)
{
    std::vector<int> values;
    for (int32_t wy = std::max(0, y - radius); wy <= std::min(image.Height() - 1, y + radius); ++wy) {
        for (int32_t wx = std::max(0, x - radius); wx <= std::min(image.Width() - 1, x + radius); ++wx) {
            const Pixel p = image.Get(wx, wy);
            const int channels[3] = { p.b, p.g, p.r };
            values.push_back(channels[channel]);
        }
    }
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    // With 9 values half is 4 and index 3 is taken, one below the usual middle; with 4 values it
    // is index 1. A single value makes half 0, where half - 1 would wrap round, so index 0 is
    // used.
    return static_cast<uint8_t>(values[half == 0 ? 0 : half - 1]);
}

} // namespace

TEST_F(ImageMedian, RemovesALoneBrightPixel)
{
    TestImage source(5, 5);
    source.Fill(Bgra(20, 20, 20, 255));
    source.Set(2, 2, Bgra(255, 255, 255, 255));
    source.Set(0, 0, Bgra(255, 255, 255, 255));
    TestImage dest(5, 5);
    MedianFilterImage(source.Buffer(), dest.Buffer(), 1);
    // Eight of the nine values are 20; in the corner it is three of four, and index 1 of the
    // sorted values is still 20.
    EXPECT_EQ(dest.Get(2, 2), Bgra(20, 20, 20, 255));
    EXPECT_EQ(dest.Get(0, 0), Bgra(20, 20, 20, 255));
    EXPECT_TRUE(dest.GuardsIntact());
}

TEST_F(ImageMedian, KeepsAStraightEdgeAndEachPixelsAlpha)
{
    TestImage source(8, 6);
    for (int32_t y = 0; y < 6; ++y) {
        // Next to the edge, column 4 sees three 0s and six 200s inside the image, and index 3 is
        // the first 200. Alpha rises by 10 a column; a median of alpha would give 60 in the last
        // column, where 70 is expected.
        for (int32_t x = 0; x < 8; ++x)
            source.Set(x, y, x < 4 ? Bgra(0, 0, 0, 10 * x) : Bgra(200, 200, 200, 10 * x));
    }
    TestImage dest(8, 6);
    MedianFilterImage(source.Buffer(), dest.Buffer(), 1);
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(dest.Get(x, y), source.Get(x, y)) << x << ", " << y;
    }
}

TEST_F(ImageMedian, MatchesThePlainMedianOfEveryWindow)
{
    for (int32_t radius : { 1, 2, 5 }) {
        QV_CRandom random(radius);
        TestImage source(23, 17);
        for (int32_t y = 0; y < 17; ++y) {
            // Alpha is the row number, so a value taken from another row fails.
            for (int32_t x = 0; x < 23; ++x)
                source.Set(x, y, Bgra(random.Next() & 255, random.Next() & 255, random.Next() & 255, y));
        }
        TestImage dest(23, 17);
        MedianFilterImage(source.Buffer(), dest.Buffer(), radius);
        for (int32_t y = 0; y < 17; ++y) {
            for (int32_t x = 0; x < 23; ++x) {
                const Pixel expected = Bgra(PlainMedian(source, x, y, radius, 0), PlainMedian(source, x, y, radius, 1),
                                            PlainMedian(source, x, y, radius, 2), y);
                ASSERT_EQ(dest.Get(x, y), expected) << "radius " << radius << " at " << x << ", " << y;
            }
        }
    }
}

TEST_F(ImageMedian, FiltersInPlaceAsIfFromACopy)
{
    QV_CRandom random(9);
    TestImage source(12, 9), inPlace(12, 9);
    for (int32_t y = 0; y < 9; ++y) {
        for (int32_t x = 0; x < 12; ++x) {
            const Pixel p = Bgra(random.Next() & 255, random.Next() & 255, random.Next() & 255, 255);
            source.Set(x, y, p);
            inPlace.Set(x, y, p);
        }
    }
    TestImage dest(12, 9);
    MedianFilterImage(source.Buffer(), dest.Buffer(), 2);
    // Source and destination are one buffer, so windows reach rows already written and the filter
    // has to work from the old values.
    MedianFilterImage(inPlace.Buffer(), inPlace.Buffer(), 2);
    EXPECT_TRUE(inPlace.SamePixels(dest));
}

TEST_F(ImageMedian, ClampsTheRadiusAndHandlesWindowsLargerThanTheImage)
{
    TestImage source(3, 2);
    source.Fill(Bgra(40, 50, 60, 70));
    source.Set(1, 1, Bgra(250, 250, 250, 70));
    TestImage dest(3, 2);
    MedianFilterImage(source.Buffer(), dest.Buffer(), 0);
    // Radius 0 would keep 250 here, so it has to act as at least 1; that window holds all six
    // pixels, five of them the fill colour.
    EXPECT_EQ(dest.Get(1, 1), Bgra(40, 50, 60, 70));
    MedianFilterImage(source.Buffer(), dest.Buffer(), 1000);
    EXPECT_EQ(dest.Get(2, 0), Bgra(40, 50, 60, 70));
}

TEST_F(ImageMedian, AOnePixelImageKeepsItsColour)
{
    TestImage source(1, 1);
    source.Set(0, 0, Bgra(90, 160, 230, 40));
    TestImage dest(1, 1);
    MedianFilterImage(source.Buffer(), dest.Buffer(), 3);
    EXPECT_EQ(dest.Get(0, 0), Bgra(90, 160, 230, 40));
    EXPECT_TRUE(dest.GuardsIntact());
}
