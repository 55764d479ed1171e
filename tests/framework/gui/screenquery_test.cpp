// Tests for the screen queries and the task-bar rule behind them.
#include "framework/gui/screenquery.h"

#include <gtest/gtest.h>

TEST(TrimScreenToTaskBar, MovesTheEdgeThatTheBarLiesAlong)
{
    struct Case {
        QV_Rect bar;  // right and bottom exclusive
        QV_Rect result;
    };
    const Case cases[] = {
        { QV_Rect(0, 1040, 1920, 1080), QV_Rect(0, 0, 1919, 1040) },  // bottom
        { QV_Rect(0, 0, 1920, 40), QV_Rect(0, 40, 1919, 1079) },      // top
        { QV_Rect(0, 0, 60, 1080), QV_Rect(60, 0, 1919, 1079) },      // left
        { QV_Rect(1860, 0, 1920, 1080), QV_Rect(0, 0, 1860, 1079) },  // right
        { QV_Rect(0, 0, 1920, 1080), QV_Rect(0, 0, 1919, 1079) },     // covers all: no edge moves
    };
    for (const Case& c : cases) {
        const QV_Rect result = TrimScreenToTaskBar(QV_Rect(0, 0, 1919, 1079), c.bar.left, c.bar.top,
                                                   c.bar.right, c.bar.bottom);
        EXPECT_EQ(result, c.result) << c.bar.left << "," << c.bar.top << "," << c.bar.right << "," << c.bar.bottom;
    }
}

TEST(ScreenQueries, AnswerWithoutAWindowOpen)
{
    const int32_t depthClass = GetScreenDepthClass();
    EXPECT_GE(depthClass, 1);
    EXPECT_LE(depthClass, 4);
    // Headless there may be a dummy display or none; either way the corners are ordered or empty.
    for (const QV_Rect& rect : { GetScreenRect(), GetVirtualScreenRect() }) {
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, 0);
        EXPECT_GE(rect.right, -1);
        EXPECT_GE(rect.bottom, -1);
    }
}
