// The tessellator: separate triangles under the odd winding rule, and crossing edges whose new
// vertices live only as long as their polygon.
#include "platform/tessellator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Collected {
    std::vector<double> corners;
};

void Keep(void* vertex, void* polygon)
{
    const double* v = static_cast<const double*>(vertex);
    static_cast<Collected*>(polygon)->corners.insert(static_cast<Collected*>(polygon)->corners.end(), v, v + 3);
}

void* Combine(const double position[3], void* const[4], const float[4], void*)
{
    void* record = std::malloc(48);
    std::memcpy(record, position, 3 * sizeof(double));
    return record;
}

double TriangleArea(const double* c)
{
    return 0.5 * ((c[3] - c[0]) * (c[7] - c[1]) - (c[6] - c[0]) * (c[4] - c[1]));
}

void Feed(Platform::Tessellator& tess, Collected& out, std::vector<std::vector<double>>& contours)
{
    tess.BeginPolygon(&out);
    for (std::vector<double>& contour : contours) {
        tess.BeginContour();
        for (size_t i = 0; i < contour.size(); i += 3)
            tess.AddVertex(&contour[i], &contour[i]);
        tess.EndContour();
    }
    tess.EndPolygon();
}

} // namespace

TEST(Tessellator, ASquareBecomesTwoSeparateTrianglesAndAHoleStaysOpen)
{
    Platform::Tessellator tess(Keep, Combine);
    ASSERT_TRUE(tess.IsReady());
    Collected square;
    std::vector<std::vector<double>> one = {{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}};
    Feed(tess, square, one);
    ASSERT_EQ(square.corners.size(), 2u * 9u);
    double area = 0.0;
    for (size_t t = 0; t < 2; ++t)
        area += std::abs(TriangleArea(&square.corners[9 * t]));
    EXPECT_NEAR(area, 1.0, 1e-9);

    // A square inside a square: the odd rule leaves the inner one empty.
    Collected ring;
    std::vector<std::vector<double>> two = {{0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0}, {1, 1, 0, 3, 1, 0, 3, 3, 0, 1, 3, 0}};
    Feed(tess, ring, two);
    area = 0.0;
    for (size_t t = 0; t * 9 < ring.corners.size(); ++t)
        area += std::abs(TriangleArea(&ring.corners[9 * t]));
    EXPECT_NEAR(area, 12.0, 1e-9);
    EXPECT_FALSE(tess.HadError());
}

// The bow tie's edges cross, so the tessellator asks for a vertex there; the leak checker of the
// test build fails this test when such vertices are not freed.
TEST(Tessellator, CrossingEdgesGetNewVerticesThatDoNotOutliveThePolygon)
{
    Platform::Tessellator tess(Keep, Combine);
    for (int round = 0; round < 3; ++round) {
        Collected bowTie;
        std::vector<std::vector<double>> crossing = {{0, 0, 0, 2, 2, 0, 2, 0, 0, 0, 2, 0}};
        Feed(tess, bowTie, crossing);
        ASSERT_EQ(bowTie.corners.size(), 2u * 9u);
        bool middle = false;
        for (size_t i = 0; i < bowTie.corners.size(); i += 3)
            middle = middle || (bowTie.corners[i] == 1.0 && bowTie.corners[i + 1] == 1.0);
        EXPECT_TRUE(middle) << "both triangles meet where the edges cross";
    }
}
