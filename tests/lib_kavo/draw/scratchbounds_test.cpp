// The scratch buffer's box: what a shape pass clears, known or not.
#include "lib_kavo/draw/scratchbounds.h"

#include <gtest/gtest.h>

#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"

namespace {

// Checks how much of the scratch buffer a clear wipes, by filling it with a stale colour and
// looking at pixels inside and outside the reported box. A report serves only the next clear;
// without one, or after Forget, everything is wiped.
const rgb_color kStale = {9, 8, 7, 200};

bool Clear(const QV_PixelBuffer& buffer, int32_t x, int32_t y)
{
    const uint8_t* pixel = buffer.PixelAt(x, y);
    return pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0 && pixel[3] == 0;
}

TEST(ScratchBounds, APassClearsTheBoxTheLastPassWroteAndTheWholeBufferWhenThatIsNotKnown)
{
    QV_BaseImage image;
    ASSERT_EQ(0, image.Allocate(12, 8, 32));
    const QV_PixelBuffer scratch = BufferOf(image);
    ScratchBounds bounds;
    struct Case {
        const char* what;
        bool wrote;
        bool forget;
        bool outsideCleared;
    };
    const Case cases[] = {
        {"a box the last pass reported", true, false, false},
        {"a forgotten box", true, true, true},
        {"a pass that never reported", false, false, true},
    };
    for (const Case& c : cases) {
        FillImage(scratch, kStale);
        bounds.Clear(scratch);
        if (c.wrote)
            bounds.Wrote(scratch, QV_Rect(2, 1, 4, 3));
        if (c.forget)
            bounds.Forget();
        // The refill makes every pixel stale again, so whatever the second clear leaves stays
        // visible. With the box (2, 1) to (4, 3) known, pixel (10, 6) keeps its colour.
        FillImage(scratch, kStale);
        bounds.Clear(scratch);
        EXPECT_TRUE(Clear(scratch, 2, 1) && Clear(scratch, 4, 3)) << c.what;
        EXPECT_EQ(Clear(scratch, 10, 6), c.outsideCleared) << c.what;
    }
}

} // namespace
