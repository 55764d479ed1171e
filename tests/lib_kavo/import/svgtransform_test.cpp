// SVG transform lists: each function's matrix, the order they join in, and what is ignored.
#include "lib_kavo/import/svgtransform.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

TEST(SvgTransform, FunctionsMapPointsAsTheListSaysLeftToRight)
{
    struct Case {
        const char* transform;
        QV_Vector2 from;
        QV_Vector2 to;
    };
    // The rightmost function acts first: scale(2) translate(10,20) takes (1,0) to (11,20) and then
    // to (22,40). rotate(90 5 5) turns the offset (1,0) from the centre into (0,1), giving (5,6).
    // The matrix gives x = 1 + 3 + 5 = 9 and y = 2 + 4 + 6 = 12. Too few numbers or an unknown
    // function drop only that function, and surplus numbers are ignored.
    const Case cases[] = {
        {"translate(10,20) scale(2)", {1, 0}, {12, 20}},
        {"scale(2) translate(10,20)", {1, 0}, {22, 40}},
        {"rotate(90 5 5)", {6, 5}, {5, 6}},
        {"rotate(90)", {1, 0}, {0, 1}},
        {"translate(7)", {1, 1}, {8, 1}},
        {"scale(3)", {1, 2}, {3, 6}},
        {"scale(2, 5)", {1, 1}, {2, 5}},
        {"matrix(1 2 3 4 5 6)", {1, 1}, {9, 12}},
        {"matrix(1,2,3,4,5)", {1, 1}, {1, 1}},
        {"skewX(30)", {1, 1}, {1, 1}},
        {"skewX(30) translate(1)", {1, 1}, {2, 1}},
        {"translate(1 2 3) scale(2)", {1, 1}, {3, 4}},
        {"matrix(2 0 0 2 0 0 9) translate(1)", {1, 1}, {4, 2}},
        {"translate(1e10, 5)", {0, 0}, {0, 5}},
        {"translate(nan, 5)", {0, 0}, {5, 0}},
        {"translate", {1, 1}, {1, 1}},
        {"translate(3", {1, 1}, {4, 1}},
        {"rotate() translate(2)", {0, 0}, {2, 0}},
    };
    for (const Case& c : cases) {
        SvgMatrix m;
        SvgParseTransform(m, c.transform);
        const QV_Vector2 p = m.Apply(c.from.x, c.from.y);
        EXPECT_NEAR(p.x, c.to.x, 1e-5f) << c.transform;
        EXPECT_NEAR(p.y, c.to.y, 1e-5f) << c.transform;
    }
}

TEST(SvgTransform, ATransformWhoseProductWouldNotBeFiniteIsIgnored)
{
    SvgMatrix m;
    std::string list;
    for (int i = 0; i < 300; ++i)
        list += "scale(1e9) ";
    // Four scales give 1e36, and a fifth would give 1e45, beyond the largest float of about
    // 3.4e38. Each later scale is refused on its own and leaves the matrix as it was.
    SvgParseTransform(m, list);
    for (float entry : {m.a, m.b, m.c, m.d, m.e, m.f})
        EXPECT_TRUE(std::isfinite(entry));
    EXPECT_NEAR(m.a, 1e36f, 1e31f) << "four scales fit in a float, the fifth and later do not";

    SvgMatrix big{1e30f, 0, 0, 1e30f, 0, 0};
    SvgMatrix result;
    EXPECT_FALSE(SvgMultiply(big, big, result));
    EXPECT_EQ(result.a, 1.0f) << "a refused product leaves the result alone";
}
