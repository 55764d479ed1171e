// The built-in tracer: which pixels its bitmap sets, what the fitting options give the tracing
// library, the shapes it finds with their holes, and the EPS file it writes.
#include "platform/trace/platform_autotrace.h"
#include "platform/trace/platform_traceeps.h"

#include <gtest/gtest.h>
#include "tests/support/test_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Platform::TraceBitmap;
using Platform::TraceFittingOptions;
using Platform::TraceSplines;

// Red, green, blue, alpha pixels, all white.
struct Picture {
    // Four bytes for each pixel, all 255, which is opaque white.
    Picture(int32_t w, int32_t h) : width(w), height(h), pixels(static_cast<size_t>(w * h * 4), 255) {}
    // Row 0 is the top row. Alpha is left at 255.
    void Set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b)
    {
        uint8_t* p = &pixels[static_cast<size_t>((y * width + x) * 4)];
        p[0] = r, p[1] = g, p[2] = b;
    }
    // Black over [left, right) x [top, bottom), y from the top.
    void Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t grey = 0)
    {
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
                Set(x, y, grey, grey, grey);
    }
    TraceBitmap Bitmap() const { return TraceBitmap(pixels.data(), width, height, 4); }

    int32_t width, height;
    std::vector<uint8_t> pixels;
};

// The starting values are inverted, so the first point replaces all four; an outline without
// segments keeps them.
struct Bounds {
    double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
};

// Takes only the points that both kinds of segment use. The first control point of a curve is left
// out, so the result is exact for corners and close for curves.
Bounds BoundsOf(const Platform::TraceOutline& outline)
{
    Bounds b;
    for (const Platform::TraceSegment& segment : outline.segments)
        for (const Platform::TracePoint& p : { segment.second, segment.end }) {
            b.left = std::min(b.left, p.x), b.right = std::max(b.right, p.x);
            b.bottom = std::min(b.bottom, p.y), b.top = std::max(b.top, p.y);
        }
    return b;
}

// Fits with the default options. The outlines that come back have y running upward, unlike the
// rows of the picture.
TraceSplines Trace(const Picture& picture)
{
    TraceSplines splines;
    EXPECT_TRUE(Platform::FitSplines(picture.Bitmap(), TraceFittingOptions(), splines));
    return splines;
}

} // namespace

TEST(TraceBitmaps, DarkPixelsAreSetByTheirGreyAcrossWordsWithTheBottomRowFirst)
{
    // 70 wide: a row takes two words on every platform.
    Picture picture(70, 3);
    picture.Set(0, 0, 0, 0, 0);
    // The darkest value that stays unset is 128, so grey 127 is the lightest that is set. Column
    // 69 is the last one and lies beyond the first word of its row.
    picture.Set(69, 0, 127, 127, 127);
    // Grey 128 is already too light, so this pixel must stay unset.
    picture.Set(64, 2, 128, 128, 128);
    // (B + 2 (R + G)) / 5: blue counts least.
    picture.Set(10, 1, 0, 0, 255);   // 51
    picture.Set(11, 1, 255, 0, 255); // 153
    // (240 + 2 * (100 + 100)) / 5 = 128, just too light. A plain average of 146 would not test the
    // limit.
    picture.Set(12, 1, 100, 100, 240); // 128
    const TraceBitmap bitmap = picture.Bitmap();
    ASSERT_EQ(bitmap.Width(), 70);
    ASSERT_EQ(bitmap.Height(), 3);
    std::vector<std::pair<int, int>> set;
    // The loops go one pixel beyond each edge, where IsSet must answer false. They run row by row,
    // which gives the order of the expected list.
    for (int32_t y = -1; y <= 3; ++y)
        for (int32_t x = -1; x <= 70; ++x)
            if (bitmap.IsSet(x, y))
                set.emplace_back(x, y);
    EXPECT_EQ(set, (std::vector<std::pair<int, int>> { { 0, 0 }, { 69, 0 }, { 10, 1 } }));

    const int32_t bits = TraceBitmap::kBitsPerWord;
    const int32_t words = bitmap.WordsPerRow();
    // Rounded up to whole words: with 64 bits, (70 + 63) / 64 = 2.
    ASSERT_EQ(words, (70 + bits - 1) / bits);
    // Rows are stored from the bottom up, so the top one of three starts after two rows of words.
    const unsigned long* top = bitmap.Words() + 2 * words;
    EXPECT_EQ(top[0] >> (bits - 1), 1ul) << "the top row is the library's last, its left pixel the highest bit";
    // The bottom row holds only the pixel of grey 128, which is not set.
    EXPECT_EQ(bitmap.Words()[0], 0ul);

    // A size of zero or less in either direction gives an empty bitmap whose width is 0, even
    // where 5 was asked for. Fitting it succeeds and finds no shapes.
    for (const auto& size : { std::make_pair(0, 5), std::make_pair(5, 0), std::make_pair(-3, 4) }) {
        const TraceBitmap empty(picture.pixels.data(), size.first, size.second, 4);
        EXPECT_EQ(empty.Width(), 0);
        TraceSplines splines;
        EXPECT_TRUE(Platform::FitSplines(empty, TraceFittingOptions(), splines));
        EXPECT_TRUE(splines.shapes.empty());
    }
}

TEST(TraceBitmaps, TheFittingOptionsReachTheLibraryAsItsOwnParameters)
{
    // The expected alphaMax falls in a straight line from 4/3 at a corner threshold of 0 to 0 at
    // 180, so 60 gives 4/3 * (1 - 60/180). The turd sizes follow 2^level - 1: level 3 gives 7. The
    // last row is out of range on purpose: 400 counts as 180, an error of -1 as 0, and level 99 as
    // 20.
    const struct Case {
        double corner, error;
        uint32_t despeckle;
        double alphaMax, tolerance;
        int turdSize;
    } cases[] = {
        { 60.0, 0.5, 0, 4.0 / 3.0 * 2.0 / 3.0, 0.5, 0 },
        { 0.0, 1.0, 1, 4.0 / 3.0, 1.0, 1 },
        { 180.0, 0.2, 3, 0.0, 0.2, 7 },
        { 400.0, -1.0, 99, 0.0, 0.0, (1 << 20) - 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corner);
        TraceFittingOptions options;
        options.cornerThreshold = c.corner;
        options.errorThreshold = c.error;
        options.despeckleLevel = c.despeckle;
        const Platform::PotraceParameters parameters = Platform::PotraceParametersFor(options);
        EXPECT_NEAR(parameters.alphaMax, c.alphaMax, 1e-9);
        EXPECT_DOUBLE_EQ(parameters.optimizeTolerance, c.tolerance);
        EXPECT_EQ(parameters.turdSize, c.turdSize);
        EXPECT_TRUE(parameters.optimizeCurves);
    }
}

TEST(TraceBitmaps, EachOuterOutlineIsAShapeWithItsHolesAndIslandsAreShapesOfTheirOwn)
{
    // A 40 x 40 picture: a square in the top-left quarter, and at the right a ring around an
    // island.
    Picture picture(60, 40);
    picture.Fill(0, 0, 20, 20);
    picture.Fill(30, 5, 58, 35);
    // White over the black block leaves a ring 4 pixels thick. The order of the fills matters: the
    // island has to be drawn after this one.
    picture.Fill(34, 9, 54, 31, 255);
    picture.Fill(40, 15, 48, 25);
    const TraceSplines splines = Trace(picture);
    ASSERT_EQ(splines.shapes.size(), 3u);
    std::vector<size_t> outlines;
    for (const auto& shape : splines.shapes)
        outlines.push_back(shape.outlines.size());
    // The square comes first, then the ring as an outer outline with one hole. The island inside
    // that hole is a shape of its own and not a third outline of the ring.
    EXPECT_EQ(outlines, (std::vector<size_t> { 1, 2, 1 }));

    // y runs upward: the top-left square lies in the upper half.
    const struct Expected {
        // Only the square shows that y is turned over: its rows 0 to 20 become y 20 to 40. Ring
        // and island lie in the middle of the height and keep the same numbers either way.
        int shape, outline;
        Bounds bounds;
    } expected[] = {
        { 0, 0, { 0, 20, 20, 40 } },
        { 1, 0, { 30, 5, 58, 35 } },
        { 1, 1, { 34, 9, 54, 31 } },
        { 2, 0, { 40, 15, 48, 25 } },
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::to_string(e.shape) + "/" + std::to_string(e.outline));
        const Bounds b = BoundsOf(splines.shapes[e.shape].outlines[e.outline]);
        // Fitted outlines need not run exactly along the pixel edges, so a little more than half a
        // pixel is allowed.
        EXPECT_NEAR(b.left, e.bounds.left, 0.6);
        EXPECT_NEAR(b.bottom, e.bounds.bottom, 0.6);
        EXPECT_NEAR(b.right, e.bounds.right, 0.6);
        EXPECT_NEAR(b.top, e.bounds.top, 0.6);
    }
    EXPECT_TRUE(Trace(Picture(30, 30)).shapes.empty()) << "all white";
}

TEST(TraceEps, ShapesAreWrittenAsMovesLinesAndCurvesPaintedByOneFill)
{
    TraceSplines splines;
    Platform::TraceShape shape;
    Platform::TraceOutline outer;
    Platform::TraceSegment corner;
    // A corner is written as two lines, to second and then to end; its first point is not used.
    corner.corner = true;
    corner.second = { 10, 0 };
    corner.end = { 10, 10 };
    Platform::TraceSegment curve;
    curve.first = { 5, 12.5 };
    // Numbers are written with at most three decimals, so a third becomes 0.333 and 7 stays
    // without a point.
    curve.second = { 1.0 / 3.0, 7 };
    curve.end = { 0, 0 };
    outer.segments = { corner, curve };
    Platform::TraceOutline hole;
    Platform::TraceSegment back;
    back.corner = true;
    // Rounds to zero and must be written as 0, without a minus sign.
    back.second = { 2, -0.0001 };
    back.end = { 2, 2 };
    // An outline has no start point of its own: it begins where its last segment ends, hence "2 2
    // m" here and "0 0 m" for the outer one.
    hole.segments = { back };
    // An outline without segments and a shape without outlines must add nothing, neither a move
    // nor a second fill.
    shape.outlines = { outer, hole, Platform::TraceOutline() };
    splines.shapes = { shape, Platform::TraceShape() };

    EXPECT_EQ(Platform::TraceEpsText(splines, "trace.eps", 0, 0, 12, 13),
              "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Velmo Studio\n%%Title: trace.eps\n"
              "%%BoundingBox: 0 0 12 13\n%%EndComments\n0 g\n"
              "0 0 m\n10 0 l\n10 10 l\n5 12.5 0.333 7 0 0 c\n"
              "2 2 m\n2 0 l\n2 2 l\n"
              "f\n%%EOF\n");
}

TEST(TraceEps, TheFileIsNewAndOursAndNothingStandingThereIsOpened)
{
    test::TempFolder folder("velmo_traceeps");
    TraceSplines splines = Trace([] {
        Picture picture(8, 8);
        picture.Fill(2, 2, 6, 6);
        return picture;
    }());
    const std::string path = folder.Join("trace.eps");
    ASSERT_TRUE(Platform::WriteTraceEps(splines, path.c_str(), "trace.eps", 0, 0, 8, 8));
    EXPECT_EQ(test::ReadFile(path), Platform::TraceEpsText(splines, "trace.eps", 0, 0, 8, 8));
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // Only the owner may read and write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Neither the file just written nor a planted link is written through.
    test::WriteFile(folder.Join("target"), "keep");
    std::filesystem::create_symlink(folder.Join("target"), folder.Join("link.eps"));
    // One path holds a regular file and the other a link to an existing file; both count as taken,
    // and the link's target must keep its text.
    for (const std::string& taken : { path, folder.Join("link.eps") })
        EXPECT_FALSE(Platform::WriteTraceEps(TraceSplines(), taken.c_str(), "x", 0, 0, 1, 1)) << taken;
    EXPECT_EQ(test::ReadFile(folder.Join("target")), "keep");
    // A missing folder is not created, so the write fails.
    EXPECT_FALSE(Platform::WriteTraceEps(splines, folder.Join("missing/trace.eps").c_str(), "x", 0, 0, 1, 1));
    EXPECT_FALSE(Platform::WriteTraceEps(splines, "", "x", 0, 0, 1, 1));
}
