// Glyph outlines through the shape builder: made-up contours and a real glyph.
#include "lib_kavo/import/glyphoutline.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <memory>
#include <vector>

#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"

namespace {

constexpr char kOn = FT_CURVE_TAG_ON;
constexpr char kConic = FT_CURVE_TAG_CONIC;

// An outline over the caller's arrays, which must outlive it.
struct MadeOutline {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contours;

    // FreeType marks a contour by the index of its last point, not by its length: after two points
    // and then three, contours holds 1 and 4. The points therefore have to be added before the
    // index is taken.
    void AddContour(const std::vector<FT_Vector>& contourPoints, const std::vector<char>& contourTags)
    {
        points.insert(points.end(), contourPoints.begin(), contourPoints.end());
        tags.insert(tags.end(), contourTags.begin(), contourTags.end());
        contours.push_back(static_cast<short>(points.size() - 1));
    }
    // The result borrows the vectors' memory. Call it after the last AddContour, since a vector
    // that grows may move its data and leave the outline pointing at the old place.
    FT_Outline Outline()
    {
        FT_Outline outline{};
        outline.n_contours = static_cast<short>(contours.size());
        outline.n_points = static_cast<short>(points.size());
        outline.points = points.data();
        outline.tags = tags.data();
        outline.contours = contours.data();
        return outline;
    }
};

// The options hold the address of the mesh beside them, so an object of this type must stay where
// it was built. Decompose therefore creates it on the heap and hands out the pointer.
struct Decomposed {
    K_Mesh mesh;
    ShapeBuildOptions options{0, &mesh, 1.0f};
};

std::unique_ptr<Decomposed> Decompose(MadeOutline& made)
{
    auto result = std::make_unique<Decomposed>();
    // Simplification could remove points, and the tests count them and check them by index.
    result->options.fSimplify = false;
    const FT_Outline outline = made.Outline();
    DecomposeGlyphOutline(&result->options, outline);
    return result;
}

TEST(GlyphOutline, ContoursOfTwoPointsAreSkipped)
{
    MadeOutline made;
    made.AddContour({{0, 0}, {100, 0}}, {kOn, kOn});
    made.AddContour({{0, 0}, {100, 0}, {100, 100}}, {kOn, kOn, kOn});
    auto result = Decompose(made);
    ASSERT_EQ(result->mesh.GetNumCurves(), 1);
    EXPECT_TRUE(result->mesh.GetCurve(0)->fClosed);
    EXPECT_EQ(result->mesh.GetNumPoints(), 3);
    EXPECT_TRUE(result->mesh.fAutoCleanup) << "the clean-up is on again";
}

TEST(GlyphOutline, ContourStartingOffTheCurveBeginsAtItsLastPoint)
{
    MadeOutline made;
    // Off, on, off, on: read from the last point, the run (P0, P1) and then (P2, P3).
    made.AddContour({{0, 100}, {100, 100}, {100, 0}, {0, 0}}, {kConic, kOn, kConic, kOn});
    // With L = (0, 0), P0 = (0, 100) and P1 = (100, 100) the middle is x = (0 + 0 + 100) / 4 = 25
    // and y = (0 + 200 + 100) / 4 = 75. Point 0 is L, so the sample is point 1 and the run's end
    // is point 2.
    auto result = Decompose(made);
    ASSERT_EQ(result->mesh.GetNumCurves(), 1);
    EXPECT_FLOAT_EQ(result->mesh.GetPoint(0)->fPos.x, 0.0f);
    EXPECT_FLOAT_EQ(result->mesh.GetPoint(0)->fPos.y, 0.0f);
    // (L + 2 P0 + P1) / 4 from L = (0, 0).
    EXPECT_FLOAT_EQ(result->mesh.GetPoint(1)->fPos.x, 25.0f);
    EXPECT_FLOAT_EQ(result->mesh.GetPoint(1)->fPos.y, 75.0f);
    EXPECT_FLOAT_EQ(result->mesh.GetPoint(2)->fPos.x, 100.0f);
    EXPECT_FLOAT_EQ(result->mesh.GetPoint(2)->fPos.y, 100.0f);
}

TEST(GlyphOutline, LongRunsOfControlPointsAreTakenWhole)
{
    // A circle of 200 control points and no point on the curve.
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    for (int i = 0; i < 200; ++i) {
        const double angle = 6.283185307179586 * i / 200.0;
        // The cast cuts towards zero, so no control point lies further out than 1000. The curve
        // stays within its control points, which is why 1001 is enough as the bound below.
        points.push_back({static_cast<FT_Pos>(1000 * std::cos(angle)), static_cast<FT_Pos>(1000 * std::sin(angle))});
        tags.push_back(kConic);
    }
    MadeOutline made;
    made.AddContour(points, tags);
    auto result = Decompose(made);
    ASSERT_EQ(result->mesh.GetNumCurves(), 1);
    const K_Curve* curve = result->mesh.GetCurve(0);
    EXPECT_TRUE(curve->fClosed);
    // The move point, a middle for each of the 199 controls after it, and the run's end back
    // on the start, welded away.
    EXPECT_EQ(curve->GetNumPoints(), 200);
    for (int32_t i = 0; i < result->mesh.GetNumPoints(); ++i)
        EXPECT_LE(result->mesh.GetPoint(i)->fPos.Mag(), 1001.0f) << "point " << i;
}

TEST(GlyphOutline, ContourEndsOutsideThePointsStopTheOutline)
{
    MadeOutline made;
    made.AddContour({{0, 0}, {100, 0}, {100, 100}}, {kOn, kOn, kOn});
    // The outline has three points, so an end of 500 is past them, and the 1 after it would run
    // backwards from the first contour's 2. The valid first contour must survive and nothing after
    // it may be read.
    made.contours.push_back(500);
    made.contours.push_back(1);
    auto result = Decompose(made);
    EXPECT_EQ(result->mesh.GetNumCurves(), 1);
}

TEST(GlyphOutline, TheLetterOOfDejaVuSansIsTwoClosedCurves)
{
    ASSERT_TRUE(StartFreeType());
    {
        // The inner block closes the font before StopFreeType, as its face belongs to the library.
        std::unique_ptr<QV_Font> font(QV_Font::OpenTrueType("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0));
        ASSERT_TRUE(font);
        FT_Face face = font->Face();
        const FT_UInt glyph = FT_Get_Char_Index(face, 'o');
        // Without scaling the outline is in the font's own units, so no size has to be set first;
        // refusing bitmaps makes sure that an outline is what gets loaded.
        ASSERT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP), 0);
        K_Mesh mesh;
        ShapeBuildOptions options(0, &mesh, 1.0f);
        DecomposeGlyphOutline(&options, face->glyph->outline);
        // One curve is the outer edge of the letter and the other its hole.
        ASSERT_EQ(mesh.GetNumCurves(), 2);
        EXPECT_TRUE(mesh.GetCurve(0)->fClosed);
        EXPECT_TRUE(mesh.GetCurve(1)->fClosed);
        EXPECT_EQ(options.fFirstCurve, 0);
    }
    StopFreeType();
}

} // namespace
