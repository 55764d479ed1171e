#include "framework/graphics/shapes/bezierflattening.h"

#include <cmath>
#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct CountCase {
    float span;           // the control points sit evenly along x from 0 to span
    float segmentLength;
    int32_t maxSegments;
    int32_t expected;
};

class BezierSegmentCountTest : public ::testing::TestWithParam<CountCase> {};

// A curve around a random point whose end points lie spread from the middle of its inner
// points, in any direction, shared out at random between the two halves; gives the sum of the
// two half lengths (end point to that middle).
double RandomCurve(std::mt19937& random, float spread, QV_Vector2 p[4])
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float angle = 6.2831853f * unit(random), bend = 6.2831853f * unit(random);
    const float share = unit(random);
    const QV_Vector2 middle(100.0f * unit(random), 100.0f * unit(random));
    p[0] = middle + QV_Vector2(std::cos(angle), std::sin(angle)) * (2.0f * spread * share);
    p[1] = middle + QV_Vector2(unit(random) - 0.5f, unit(random) - 0.5f);
    p[2] = middle - QV_Vector2(unit(random) - 0.5f, unit(random) - 0.5f);
    p[3] = middle + QV_Vector2(std::cos(bend), std::sin(bend)) * (2.0f * spread * (1 - share));
    const QV_Vector2 centre = (p[1] + p[2]) * 0.5f;
    return static_cast<double>((p[0] - centre).Mag()) + static_cast<double>((p[3] - centre).Mag());
}

} // namespace

TEST_P(BezierSegmentCountTest, FollowsTheControlPolygonLength)
{
    const CountCase& c = GetParam();
    const QV_Vector2 p[4] = {QV_Vector2(0, 0), QV_Vector2(c.span / 3, 0), QV_Vector2(2 * c.span / 3, 0),
                             QV_Vector2(c.span, 0)};
    EXPECT_EQ(BezierSegmentCount(p, c.segmentLength, c.maxSegments), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BezierSegmentCountTest,
                         ::testing::Values(CountCase{100, 5, 128, 20},   // one piece per 5 pixels
                                           CountCase{2000, 5, 128, 128}, // at most the largest count
                                           CountCase{105, 5, 128, 22},   // 21 is odd: raised by one
                                           CountCase{3, 5, 128, 2},      // at least 2
                                           CountCase{0, 5, 128, 2},
                                           CountCase{100, 2, 128, 50},
                                           CountCase{100, 5, 1, 2},      // a limit below 2 still gives 2
                                           CountCase{100, 0, 64, 64}));  // no segment length: the limit

TEST(BezierSegmentCount, ShortCurvesGiveTheCountOfTheQuotientRule)
{
    // Lengths around two and three segment lengths, one step of a float apart, and segment
    // lengths of every kind: the count is the rule's, worked out here with the division.
    std::vector<float> segmentLengths = { 0.25f, 0.3f, 1.0f, 0.7f, 5.0f, 1e-30f, 1e30f,
                                          std::numeric_limits<float>::infinity(), -1.0f };
    for (float segment : segmentLengths) {
        for (float times : { 2.0f, 3.0f, 1.0f }) {
            float span = times * segment * 0.5f;
            for (int step = -3; step <= 3; ++step) {
                const float x = std::nextafter(span, step < 0 ? 0.0f : 1e38f);
                const QV_Vector2 p[4] = { QV_Vector2(0, 0), QV_Vector2(x, 0), QV_Vector2(x, 0), QV_Vector2(2 * x, 0) };
                const QV_Vector2 middle = (p[1] + p[2]) * 0.5f;
                const double length = static_cast<double>((p[0] - middle).Mag()) + static_cast<double>((p[3] - middle).Mag());
                const double pieces = length / static_cast<double>(segment);
                int32_t expected = 128;
                if (pieces < 128.0) {
                    expected = static_cast<int32_t>(pieces);
                    expected = std::min(std::max(expected + (expected & 1), 2), 128);
                }
                EXPECT_EQ(BezierSegmentCount(p, segment, 128), expected) << "segment " << segment << " x " << x;
                span = x;
            }
        }
    }
}

TEST(BezierSegmentCount, RandomCurvesBetweenTheFirstCountsGiveTheQuotientRule)
{
    // Control polygons in every direction whose two half lengths sum to between 1.5 and 3.5
    // segment lengths, the range where the count turns from 2 to 4.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (float segment : { 0.3f, 1.0f, 5.0f, 17.0f }) {
        for (int i = 0; i < 4000; ++i) {
            QV_Vector2 p[4];
            const double length = RandomCurve(random, segment * (0.75f + unit(random)), p);
            const int32_t quotient = static_cast<int32_t>(length / static_cast<double>(segment));
            const int32_t expected = std::min(std::max(quotient + (quotient & 1), 2), 128);
            ASSERT_EQ(BezierSegmentCount(p, segment, 128), expected) << "segment " << segment << " curve " << i;
        }
    }
}

#if defined(__SSE2__)
TEST(BezierSegmentCount, TheTestOnRegistersTakesEveryClearlyShortCurveAndNothingElse)
{
    // Half lengths summing to 0.5 to 3.5 segment lengths in every direction, plus broken points
    // and segment lengths: whatever the register test takes must count 2 pieces, and every
    // curve whose half lengths sum below 1.99 segment lengths (squares below 4) is taken.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();
    const auto taken = [](const QV_Vector2 p[4], float segment) {
        return BezierTwoPiecesAtOnce(_mm_loadu_ps(&p[0].x), _mm_loadu_ps(&p[2].x), BezierShortLimit(segment));
    };
    int32_t takenCount = 0;
    for (float segment : { 0.3f, 1.0f, 5.0f, 17.0f }) {
        for (int i = 0; i < 4000; ++i) {
            QV_Vector2 p[4];
            const double length = RandomCurve(random, segment * (0.25f + 1.5f * unit(random)), p);
            const bool isTaken = taken(p, segment);
            if (isTaken) {
                ASSERT_EQ(BezierSegmentCount(p, segment, 128), 2) << "segment " << segment << " curve " << i;
                takenCount++;
            }
            if (length < 1.99 * segment) {
                ASSERT_TRUE(isTaken) << "segment " << segment << " curve " << i;
            }
        }
    }
    EXPECT_GT(takenCount, 0);
    const QV_Vector2 shortCurve[4] = { QV_Vector2(0, 0), QV_Vector2(1, 1), QV_Vector2(2, 1), QV_Vector2(3, 0) };
    for (float segment : { 0.0f, -5.0f, nan, -infinity }) {
        EXPECT_FALSE(taken(shortCurve, segment)) << segment;
    }
    for (float broken : { nan, infinity, 3e38f }) {
        const QV_Vector2 p[4] = { QV_Vector2(0, 0), QV_Vector2(broken, 1), QV_Vector2(2, 1), QV_Vector2(3, 0) };
        EXPECT_FALSE(taken(p, 5.0f)) << broken;
    }
    EXPECT_TRUE(taken(shortCurve, infinity));
    EXPECT_EQ(BezierSegmentCount(shortCurve, infinity, 128), 2);
}
#endif

TEST(BezierSegmentCount, GivesTheLimitForBrokenPoints)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const QV_Vector2 p[4] = {QV_Vector2(nan, 0), QV_Vector2(1, 0), QV_Vector2(2, 0), QV_Vector2(3, 0)};
    EXPECT_EQ(BezierSegmentCount(p, 5.0f, 128), 128);
}

TEST(BezierPoint, RunsFromTheFirstToTheLastControlPoint)
{
    const QV_Vector2 p[4] = {QV_Vector2(0, 0), QV_Vector2(0, 10), QV_Vector2(10, 10), QV_Vector2(10, 0)};
    EXPECT_FLOAT_EQ(BezierPoint(p, 0.0f).x, 0.0f);
    EXPECT_FLOAT_EQ(BezierPoint(p, 1.0f).x, 10.0f);
    EXPECT_FLOAT_EQ(BezierPoint(p, 0.5f).x, 5.0f);
    EXPECT_FLOAT_EQ(BezierPoint(p, 0.5f).y, 7.5f);
}
