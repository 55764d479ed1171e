// Tests for the clipped solid, blended and dotted inverting runs.
#include "framework/graphics/images/pixelspan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/pixelkernels.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/images/qv_palette.h"
#include "framework/graphics/images/qv_platformimage.h"

namespace {

// A tiny target filled with one colour, and its pixels as text ('.' untouched, '#' changed)
// so a failing run shows where it went.
class SpanTarget {
public:
    // The order matters: the snapshot comes after the fill, since Changes compares against it. The
    // grey has alpha 0x80 rather than 0xFF so that a run which disturbs the alpha shows up at
    // depth 32.
    SpanTarget(int32_t width, int32_t height, int32_t depth, bool bottomUp = false)
        : fImage(bottomUp ? static_cast<QV_BaseImage*>(new QV_PlatformImage) : new QV_BaseImage)
    {
        fImage->Allocate(width, height, depth);
        fImage->GetPixelBuffer(buffer);
        rgb_color grey;
        grey.r = grey.g = grey.b = 0x40;
        grey.a = 0x80;
        FillImage(buffer, grey);
        fOriginal = Snapshot();
    }
    ~SpanTarget() { delete fImage; }

    // Copies rows from y = 0 down without their padding, so top-down and bottom-up images with the
    // same picture give the same bytes. A write into the padding is not seen here.
    std::vector<uint8_t> Snapshot() const
    {
        std::vector<uint8_t> bytes;
        for (int32_t y = 0; y < buffer.height; ++y)
            bytes.insert(bytes.end(), buffer.Row(y), buffer.Row(y) + buffer.width * buffer.bytesPerPixel);
        return bytes;
    }

    // Compares bytes, so a pixel overwritten with its old value still shows as '.'. Colours drawn
    // by the tests must therefore differ from the grey fill.
    std::string Changes() const
    {
        const std::vector<uint8_t> now = Snapshot();
        std::string text;
        // The length of a row inside the snapshot, which is packed, so it can be smaller than
        // buffer.rowBytes: 7 pixels at depth 16 take 14 bytes here.
        const size_t rowLength = static_cast<size_t>(buffer.width * buffer.bytesPerPixel);
        for (int32_t y = 0; y < buffer.height; ++y) {
            for (int32_t x = 0; x < buffer.width; ++x) {
                bool changed = false;
                for (int32_t i = 0; i < buffer.bytesPerPixel; ++i) {
                    const size_t at = y * rowLength + static_cast<size_t>(x * buffer.bytesPerPixel + i);
                    changed = changed || now[at] != fOriginal[at];
                }
                text += changed ? '#' : '.';
            }
            text += '|';
        }
        return text;
    }

    // Both corners are inclusive, hence the - 1: a 6 x 3 target gives (0, 0, 5, 2).
    QV_Rect Whole() const { return QV_Rect(0, 0, buffer.width - 1, buffer.height - 1); }

    QV_PixelBuffer buffer;

private:
    QV_BaseImage* fImage;
    std::vector<uint8_t> fOriginal;
};

// Depth 24 is left out because the runs draw nothing there; it has a test of its own.
const int32_t kDepths[] = { 8, 15, 16, 32 };

// The value exactly as it is stored in one pixel of that depth: one byte at 8, two at 15 and 16,
// four at 32.
uint32_t FormFor(int32_t depth)
{
    switch (depth) {
    case 8: return 42;
    case 15: return 0x7C00;
    case 16: return 0xF800;
    default: return 0x80FF0000u;
    }
}

}  // namespace

TEST(HSpan, StoresTheFormWithBothEndsInEitherOrderAtEveryDepth)
{
    for (int32_t depth : kDepths) {
        for (bool swapped : { false, true }) {
            SpanTarget target(6, 3, depth);
            if (swapped)
                HSpan(target.buffer, target.Whole(), FormFor(depth), 4, 1, 1);
            else
                HSpan(target.buffer, target.Whole(), FormFor(depth), 1, 4, 1);
            EXPECT_EQ(target.Changes(), "......|.####.|......|") << "depth " << depth;
            // Reads the right end of the run, which is part of it, and joins its bytes low byte
            // first to get the stored value back.
            const uint8_t* pixel = target.buffer.PixelAt(4, 1);
            uint32_t stored = 0;
            for (int32_t i = 0; i < target.buffer.bytesPerPixel; ++i)
                stored |= static_cast<uint32_t>(pixel[i]) << (8 * i);
            EXPECT_EQ(stored, FormFor(depth)) << "depth " << depth;
        }
    }
}

TEST(HSpan, StoresAlphaAsGivenWithoutBlending)
{
    SpanTarget target(3, 1, 32);
    // A blend would have mixed 0x40 and 0x10 with the grey already there. Finding both bytes
    // unchanged shows a plain store, alpha included.
    HSpan(target.buffer, target.Whole(), 0x10203040u, 0, 2, 0);
    EXPECT_EQ(target.buffer.PixelAt(1, 0)[0], 0x40);
    EXPECT_EQ(target.buffer.PixelAt(1, 0)[3], 0x10);
}

TEST(HSpan, OddAndEvenSixteenBitRunsFillExactlyTheirPixels)
{
    // Runs starting on either half of a 32-bit word, of either length parity.
    for (int32_t start = 0; start < 2; ++start)
        for (int32_t length = 1; length <= 4; ++length) {
            // The longest run ends at pixel 4 of 7, so there are always untouched pixels on the
            // right to reveal a write that goes too far.
            SpanTarget target(7, 1, 16);
            HSpan(target.buffer, target.Whole(), 0xFFFF, start, start + length - 1, 0);
            std::string expected(7, '.');
            // For start 1 and length 3 this gives ".###...".
            expected.replace(static_cast<size_t>(start), static_cast<size_t>(length), static_cast<size_t>(length), '#');
            EXPECT_EQ(target.Changes(), expected + "|") << start << " + " << length;
        }
}

TEST(HSpan, IsCutToTheClipRectangleAndTheTarget)
{
    struct Case {
        QV_Rect clip;
        int32_t x0, x1, y;
        const char* changes;
    };
    // The run is cut by both the clip and the target: in the first case -10..10 becomes 0..5, in
    // the second the clip leaves 2..3. In the last the clip is larger than the target, so only the
    // target's own edge stops the run 4..9 at 5.
    const Case cases[] = {
        { QV_Rect(0, 0, 5, 2), -10, 10, 1, "......|######|......|" },
        { QV_Rect(2, 0, 3, 2), 0, 5, 0, "..##..|......|......|" },
        { QV_Rect(2, 0, 3, 1), 0, 5, 2, "......|......|......|" },  // y outside the clip
        { QV_Rect(0, 0, 5, 2), 0, 5, 3, "......|......|......|" },  // y below the target
        { QV_Rect(0, 0, 5, 2), 6, 9, 0, "......|......|......|" },  // wholly right
        { QV_Rect(-5, -5, 50, 50), 4, 9, 2, "......|......|....##|" },
    };
    for (const Case& c : cases) {
        SpanTarget target(6, 3, 32);
        HSpan(target.buffer, c.clip, 0xFFFFFFFFu, c.x0, c.x1, c.y);
        EXPECT_EQ(target.Changes(), c.changes) << c.x0 << ".." << c.x1 << " at " << c.y;
    }
}

TEST(VSpan, StepsByTheRowStepOfTopDownAndBottomUpImages)
{
    for (bool bottomUp : { false, true })
        for (int32_t depth : kDepths) {
            SpanTarget target(3, 5, depth, bottomUp);
            // The arguments are the column and then the two row ends, here 9 and 0 in falling
            // order. Sorted and cut to the clip's rows 1..4, they leave row 0 untouched. Following
            // the wrong row step in a bottom-up image would put the pixels elsewhere.
            VSpan(target.buffer, QV_Rect(0, 1, 2, 4), FormFor(depth), 2, 9, 0);
            EXPECT_EQ(target.Changes(), "...|..#|..#|..#|..#|") << "depth " << depth << " bottom-up " << bottomUp;
        }
}

TEST(Spans, DrawNothingIntoATwentyFourBitTarget)
{
    SpanTarget target(4, 4, 24);
    HSpan(target.buffer, target.Whole(), 0xFFFFFFFFu, 0, 3, 1);
    VSpan(target.buffer, target.Whole(), 0xFFFFFFFFu, 1, 0, 3);
    BlendHSpan(target.buffer, target.Whole(), 0xFFFFFFFFu, 0, 3, 1);
    InvertHSpanDotted(target.buffer, target.Whole(), 0, 3, 1);
    EXPECT_EQ(target.Changes(), "....|....|....|....|");
}

TEST(InvertHSpanDotted, TakesItsPhaseFromTheClippedStart)
{
    SpanTarget target(12, 1, 32);
    // The run 3..10 is cut to 4..10 and the first remaining pixel is inverted, giving 4, 6, 8 and
    // 10. Counting from the unclipped start would have given 5, 7 and 9.
    InvertHSpanDotted(target.buffer, QV_Rect(4, 0, 11, 0), 3, 10, 0);
    EXPECT_EQ(target.Changes(), "....#.#.#.#.|");
    // The swapped ends must select the same four pixels, so the second inversion puts the grey
    // back.
    InvertHSpanDotted(target.buffer, QV_Rect(4, 0, 11, 0), 10, 3, 0);
    EXPECT_EQ(target.Changes(), "............|");
}

TEST(InvertSpanDotted, InvertsColourKeepsAlphaAndRestoresWhenDrawnTwice)
{
    for (bool bottomUp : { false, true })
        for (int32_t depth : kDepths) {
            SpanTarget target(5, 5, depth, bottomUp);
            const std::vector<uint8_t> before = target.Snapshot();
            InvertHSpanDotted(target.buffer, target.Whole(), 0, 4, 0);
            // Starts at row 1 because the horizontal run has already inverted the corner (4, 0);
            // covering it again would restore it.
            InvertVSpanDotted(target.buffer, target.Whole(), 4, 1, 4);
            EXPECT_EQ(target.Changes(), "#.#.#|....#|.....|....#|.....|") << "depth " << depth;
            // With the ends swapped the dots must still count from the smaller one. Counting from
            // row 4 would invert rows 4 and 2 instead of 1 and 3, and the picture would not return
            // to its first state.
            InvertVSpanDotted(target.buffer, target.Whole(), 4, 4, 1);
            InvertHSpanDotted(target.buffer, target.Whole(), 4, 0, 0);
            EXPECT_EQ(target.Snapshot(), before) << "depth " << depth;
        }

    SpanTarget target(1, 1, 32);  // grey 0x40 at alpha 0x80
    InvertHSpanDotted(target.buffer, target.Whole(), 0, 0, 0);
    const uint8_t* pixel = target.buffer.PixelAt(0, 0);
    // 0x40 with every bit flipped is 0xBF, while the alpha stays 0x80.
    EXPECT_EQ(pixel[0], 0xBF);
    EXPECT_EQ(pixel[2], 0xBF);
    EXPECT_EQ(pixel[3], 0x80);

    SpanTarget small(1, 1, 16);
    InvertHSpanDotted(small.buffer, small.Whole(), 0, 0, 0);
    const uint16_t word = static_cast<uint16_t>(small.buffer.pixels[0] | (small.buffer.pixels[1] << 8));
    // The grey in 5-6-5 form is 8 << 11 | 16 << 5 | 8 = 0x4208, and its inverse is 0xBDF7. At this
    // depth all sixteen bits are flipped. The cast drops the upper bits that ~ sets in the int.
    EXPECT_EQ(word, static_cast<uint16_t>(~((0x40 >> 3) << 11 | (0x40 >> 2) << 5 | (0x40 >> 3))));
}

TEST(BlendSpans, BlendLikeTheOnePixelRoutines)
{
    BuildAlphaTables();
    rgb_color color;
    color.r = 200;
    color.g = 100;
    color.b = 50;
    color.a = 128;
    const PackedColor packed = PackColor(color);
    for (int32_t depth : kDepths) {
        SpanTarget spans(4, 4, depth);
        SpanTarget single(4, 4, depth);
        // Swapped ends cover pixels 1 to 3 of row 2. The vertical run is asked for rows 0 to 3,
        // but its clip ends at row 1. The loops below draw the same five pixels one at a time.
        BlendHSpan(spans.buffer, spans.Whole(), packed, 3, 1, 2);
        BlendVSpan(spans.buffer, QV_Rect(0, 0, 3, 1), packed, 0, 0, 3);
        for (int32_t x = 1; x <= 3; ++x) {
            uint8_t* pixel = single.buffer.PixelAt(x, 2);
            switch (depth) {
            case 8: BlendPixel8(pixel, packed); break;
            case 15: BlendPixel15(reinterpret_cast<uint16_t*>(pixel), packed); break;
            case 16: BlendPixel16(reinterpret_cast<uint16_t*>(pixel), packed); break;
            default: BlendPixel32(pixel, packed); break;
            }
        }
        for (int32_t y = 0; y <= 1; ++y) {
            uint8_t* pixel = single.buffer.PixelAt(0, y);
            switch (depth) {
            case 8: BlendPixel8(pixel, packed); break;
            case 15: BlendPixel15(reinterpret_cast<uint16_t*>(pixel), packed); break;
            case 16: BlendPixel16(reinterpret_cast<uint16_t*>(pixel), packed); break;
            default: BlendPixel32(pixel, packed); break;
            }
        }
        EXPECT_EQ(spans.Snapshot(), single.Snapshot()) << "depth " << depth;
        // Equal snapshots alone would also pass if neither side had drawn anything, so the shape
        // is checked too.
        EXPECT_EQ(spans.Changes(), "#...|#...|.###|....|") << "depth " << depth;
    }
}

TEST(BlendSpans, RandomRowsBlendLikeTheOnePixelRoutinesAtEveryKernelLevel)
{
    BuildAlphaTables();
    std::mt19937 random(88);
    for (int level = KERNEL_SCALAR; level <= BestKernelLevel(); ++level) {
        // The level is shared state outside this test. The call returns the level it replaces,
        // which is put back once every trial at this level has passed.
        const KernelLevel previous = SetKernelLevel(static_cast<KernelLevel>(level));
        for (int32_t depth : { 8, 15, 16, 32 }) {
            for (int trial = 0; trial < 150; ++trial) {
                // 73 is odd, so long runs do not divide evenly into groups of 2, 4, 8 or 16 pixels
                // and leave some over at the end. Odd trials use a bottom-up image.
                SpanTarget spans(73, 1, depth, trial % 2 == 1);
                for (int32_t i = 0; i < 73 * spans.buffer.bytesPerPixel; ++i)
                    spans.buffer.Row(0)[i] = static_cast<uint8_t>(random());
                // Taken after the random bytes are written, because the target's own original
                // still holds the grey fill.
                std::vector<uint8_t> expected = spans.Snapshot();
                // A quarter of the trials use alpha 0 and a quarter alpha 255, the two ends that
                // random alphas would rarely hit.
                const uint32_t pick = random() % 4;
                const PackedColor packed =
                    (random() & 0x00FFFFFFu) | ((pick == 0 ? 0u : pick == 1 ? 255u : random() & 255u) << 24);
                const int32_t x0 = static_cast<int32_t>(random() % 73);
                const int32_t length = static_cast<int32_t>(random() % 71);
                // x1 is inclusive, so a length of 0 still blends one pixel, and the longest run is
                // 71 pixels. The minimum keeps the reference loop inside the row, since it writes
                // to the vector without any clipping.
                const int32_t x1 = std::min(x0 + length, 72);
                const int32_t pixelSize = spans.buffer.bytesPerPixel;
                for (int32_t x = x0; x <= x1; ++x) {
                    uint8_t* pixel = expected.data() + x * pixelSize;
                    if (depth == 8)
                        BlendPixel8(pixel, packed);
                    else if (depth == 32)
                        BlendPixel32(pixel, packed);
                    else {
                        uint16_t word;
                        // The two-byte routines take a uint16_t pointer, while expected is a
                        // vector of bytes, so the pixel is copied into a real word and back.
                        std::memcpy(&word, pixel, 2);
                        depth == 15 ? BlendPixel15(&word, packed) : BlendPixel16(&word, packed);
                        std::memcpy(pixel, &word, 2);
                    }
                }
                BlendHSpan(spans.buffer, spans.Whole(), packed, x0, x1, 0);
                // The whole row is compared, so a kernel that writes before x0 or after x1 fails
                // as well.
                ASSERT_EQ(spans.Snapshot(), expected) << "level " << level << " depth " << depth << " trial " << trial;
            }
        }
        SetKernelLevel(previous);
    }
}
