// Brush dabs through the dab filler against the textured polygon filler, byte for byte: many
// sizes, sub-pixel centres, turns, textures and opacities, dabs over the target's edges, the
// states the filler hands on, every kernel level; and strokes stamped against the per-dab fill.
#include "lib_kavo/draw/dabfiller.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/draw/xgraphics.h"
#include "framework/graphics/shapes/bezierflattening.h"
#include "tests/support/test_images.h"

using test::FilledImage;

namespace {

// Pixels of random colours, a fifth each of alpha 0, 128 and 255, the rest any alpha.
void FillRandom(FilledImage& image, std::mt19937& random)
{
    for (int32_t y = 0; y < image.buffer.height; ++y) {
        for (int32_t x = 0; x < image.buffer.width; ++x) {
            // The shift binds before the or, so with pick 1 a colour of 0x123456 is stored as
            // 0x80123456. Picks 3 and 4 draw one more number for the alpha, so the count of draws
            // per pixel varies with the sequence.
            uint32_t value = random() & 0x00FFFFFFu;
            const uint32_t pick = random() % 5;
            const uint32_t alpha = pick == 0 ? 0 : pick == 1 ? 128 : pick == 2 ? 255 : random() & 0xFF;
            image.SetRaw(x, y, value | alpha << 24);
        }
    }
}

// Goes row by row through Row, so the two buffers may have different row steps and bytes between
// rows are not compared. Size and depth are taken from a, so b must have the same.
bool SameBytes(const QV_PixelBuffer& a, const QV_PixelBuffer& b)
{
    for (int32_t y = 0; y < a.height; ++y) {
        if (std::memcmp(a.Row(y), b.Row(y), static_cast<size_t>(a.width) * a.bytesPerPixel) != 0)
            return false;
    }
    return true;
}

// The kernel levels this processor has.
std::vector<const DabSpanKernels*> Levels()
{
    // Counts through the enum's values, so the levels must be numbered without gaps from
    // KERNEL_SCALAR up to the best one.
    std::vector<const DabSpanKernels*> levels;
    for (int32_t level = KERNEL_SCALAR; level <= BestKernelLevel(); ++level)
        levels.push_back(DabSpanKernelsAt(static_cast<KernelLevel>(level)));
    return levels;
}

// A texture whose rows lie at any step: inside a wider buffer, and bottom up when flipped.
struct SteppedTexture {
    SteppedTexture(int32_t width, int32_t height, int32_t padding, bool flipped, std::mt19937& random)
        : store(new FilledImage(width + padding, height, 32))
    {
        // The padding is filled with random pixels too, so a read past the narrowed width brings
        // in foreign colours that can show in a comparison.
        FillRandom(*store, random);
        buffer = store->buffer;
        buffer.width = width;
        // The buffer starts at the last stored row and steps backwards, so with 13 rows its row 0
        // is stored row 12 and its row 12 is stored row 0.
        if (flipped) {
            buffer.pixels = store->buffer.Row(height - 1);
            buffer.rowBytes = -store->buffer.rowBytes;
        }
        for (int32_t y = 0; y < height; ++y)
            rows.push_back(buffer.Row(y));
    }

    // Owns the pixels that buffer and rows point into, so both are valid only as long as this
    // object lives.
    std::unique_ptr<FilledImage> store;
    QV_PixelBuffer buffer;
    std::vector<uint8_t*> rows;
};

// Gives the scalar span routine and a level's kernel the same spans over equal copies of random
// pixels, then compares the whole images. That catches a wrong blend as well as a write outside a
// span.
TEST(DabSpanKernels, EveryLevelBlendsEverySpanAsTheScalarSpan)
{
    BuildAlphaTables();
    std::mt19937 random(17);
    const struct {
        int32_t width, height, padding;
        bool flipped;
    } textures[] = {{1, 1, 0, false}, {32, 32, 0, false}, {5, 3, 3, false}, {7, 13, 1, true}, {64, 2, 0, true}};
    // Fifteen lengths, one for each row of the 100 x 15 images below. They lie on, just under and
    // just over multiples of 8, where code that takes several pixels at a time has to change over
    // to its remainder.
    const int32_t lengths[] = {1, 2, 3, 5, 7, 8, 9, 12, 15, 16, 17, 23, 31, 40, 100};
    for (const auto& kind : textures) {
        SteppedTexture texture(kind.width, kind.height, kind.padding, kind.flipped, random);
        // The distance in bytes from one row to the next, taken from the row pointers so that it
        // comes out negative for a bottom-up texture. A single row has no next one and gets 0.
        const int32_t stride = static_cast<int32_t>(texture.rows.size() > 1 ? texture.rows[1] - texture.rows[0] : 0);
        for (const DabSpanKernels* kernels : Levels()) {
            // The row pointers and the base with its stride describe the same rows here, so the
            // result must be the same whether the flag is set or not.
            for (bool even : {true, false}) {
                const DabTexels texels = {texture.rows.data(), texture.rows[0], stride, even};
                // Every length once, each span on a row of its own, handed over at once.
                FilledImage expected(100, 15, 32), actual(100, 15, 32);
                FillRandom(expected, random);
                // Copied as one block of 6000 bytes, which relies on the rows lying packed at 4
                // bytes a pixel.
                std::memcpy(actual.buffer.pixels, expected.buffer.pixels, 100 * 15 * 4);
                std::vector<DabSpan> spans, reference;
                for (int32_t row = 0; row < 15; ++row) {
                    const int32_t count = lengths[row];
                    // From one texel to another, the step truncated as the spans' is.
                    const int64_t maxU = (kind.width - 1) * 65536LL, maxV = (kind.height - 1) * 65536LL;
                    // Coordinates are texels times 65536. For a 32 texel row maxU is 31 * 65536 =
                    // 2031616, so both ends of a span fall between texel 0 and texel 31 and no
                    // step between them leaves the texture.
                    const int64_t fromU = random() % (maxU + 1), toU = random() % (maxU + 1);
                    const int64_t fromV = random() % (maxV + 1), toV = random() % (maxV + 1);
                    DabSpan span;
                    // The span ends at the last column, so 7 pixels start at column 93. With
                    // packed rows, a pixel written too many lands at the start of the next row,
                    // where the comparison can see it.
                    span.pixel = actual.buffer.PixelAt(100 - count, row);
                    span.count = count;
                    span.u = static_cast<uint32_t>(fromU);
                    span.v = static_cast<uint32_t>(fromV);
                    // Division truncates towards zero, so the last pixel does not pass toU: 0 to
                    // 100 over 8 pixels steps by 14 and ends at 98. A falling step wraps in 32
                    // bits, and adding it still counts down: 65536 to 0 over 5 pixels gives
                    // -16384, stored as 0xFFFFC000. One pixel has no step, which also avoids
                    // dividing by zero.
                    span.du = count > 1 ? static_cast<uint32_t>((toU - fromU) / (count - 1)) : 0;
                    span.dv = count > 1 ? static_cast<uint32_t>((toV - fromV) / (count - 1)) : 0;
                    spans.push_back(span);
                    // The reference span differs in its pixel pointer alone. The vector already
                    // holds a copy of the first one, so changing span here does not touch it.
                    span.pixel = expected.buffer.PixelAt(100 - count, row);
                    reference.push_back(span);
                }
                BlendDabSpansScalar(texels, reference.data(), 15);
                kernels->blendSpans(texels, spans.data(), 15);
                ASSERT_TRUE(SameBytes(expected.buffer, actual.buffer)) << kind.width << " x " << kind.height;
            }
        }
    }
}

// Compares dabs filled by DabFiller with the same quad filled as a textured polygon. State ties a
// target and a texture together, Corners turns a centre, width and angle into the four points, and
// FillsAlike runs both fillers over copies of one background.
class DabFillerTest : public ::testing::Test {
protected:
    void SetUp() override { BuildAlphaTables(); }

    // The fill state over the target with the texture, in fill mode 1.
    static TexturedFillState State(FilledImage& target, FilledImage& texture, std::vector<uint8_t*>& rows)
    {
        // The state keeps a pointer into this vector, so the caller must keep it alive and
        // unchanged while the state is in use.
        rows.clear();
        for (int32_t y = 0; y < texture.buffer.height; ++y)
            rows.push_back(texture.buffer.Row(y));
        TexturedFillState state;
        state.target = target.buffer;
        state.texture = texture.buffer;
        state.textureRows = rows.data();
        state.centerX = target.buffer.width * 0.5f;
        state.centerY = target.buffer.height * 0.5f;
        return state;
    }

    // The corners of a dab as the brush stamper makes them: a square width x 1.25 pixels
    // across, centred on a pixel point and turned by angle, in view units.
    static void Corners(const TexturedFillState& state, float centerX, float centerY, float width, float angle,
                        float x[4], float y[4])
    {
        // Half the side in view units, where one unit is half the target's height. For width 10 on
        // a 37 pixel high target the side is 12.5 pixels, and 6.25 / 18.5 equals 12.5 / 37, about
        // 0.338.
        const float half = width * 1.25f / static_cast<float>(state.target.height);
        const float c = std::cos(angle), s = std::sin(angle);
        // The point (half, half) turned by the angle. The other three corners are this one turned
        // by further quarters, which needs no more than swapped coordinates and signs.
        const float cornerX = half * (c - s), cornerY = half * (s + c);
        // Both axes are divided by centerY, so a square stays square on a target that is not. View
        // y points up while rows count down: on a 53 x 37 target the pixel point (26.5, 0) becomes
        // (0, 1).
        const float viewX = (centerX - state.centerX) / state.centerY;
        const float viewY = (state.centerY - centerY) / state.centerY;
        const float dx[4] = {cornerX, -cornerY, -cornerX, cornerY};
        const float dy[4] = {cornerY, cornerX, -cornerY, -cornerX};
        for (int32_t i = 0; i < 4; ++i) {
            x[i] = viewX + dx[i];
            y[i] = viewY + dy[i];
        }
    }

    // The dab through both fillers over the same pixels; true when the bytes agree.
    static bool FillsAlike(const TexturedFillState& state, const DabSpanKernels& kernels, FilledImage& background,
                           const float x[4], const float y[4])
    {
        // Both images take the background's size and depth, and the copy goes by bytesPerPixel, so
        // this works for 16 bit targets as well as 32 bit ones.
        FilledImage expected(background.buffer.width, background.buffer.height, background.buffer.depth);
        FilledImage actual(background.buffer.width, background.buffer.height, background.buffer.depth);
        for (FilledImage* image : {&expected, &actual}) {
            for (int32_t row = 0; row < background.buffer.height; ++row)
                std::memcpy(image->buffer.Row(row), background.buffer.Row(row),
                            static_cast<size_t>(background.buffer.width) * background.buffer.bytesPerPixel);
        }
        // Works on copies of the state with the target redirected, so the caller's target is not
        // drawn into and lends just its size and centre.
        TexturedFillState reference = state;
        reference.target = expected.buffer;
        MeshPolygon polygon = DabFiller::Polygon(x, y);
        TexturedPolygonFiller(reference).Fill(polygon);
        TexturedFillState fast = state;
        fast.target = actual.buffer;
        DabFiller(fast, kernels).Fill(x, y);
        return SameBytes(expected.buffer, actual.buffer);
    }
};

TEST_F(DabFillerTest, DabsOfEverySizePositionAndTurnFillAsThePolygonFiller)
{
    std::mt19937 random(5);
    // From a fifth of a pixel to 40; with the factor 1.25 the largest dab is 50 pixels across,
    // taller than the 37 rows of the target.
    const float widths[] = {0.2f, 0.5f, 0.8f, 1.0f, 1.3f, 2.0f, 3.7f, 6.0f, 10.0f, 12.5f, 25.0f, 40.0f};
    const struct {
        int32_t width, height;
        bool opaque;
    } textures[] = {{1, 1, true}, {32, 32, true}, {32, 32, false}, {5, 3, false}, {1, 9, false}};
    const float pi = 3.14159265f;
    for (const auto& kind : textures) {
        FilledImage texture(kind.width, kind.height, 32);
        if (kind.opaque)
            texture.FillRaw(0xFF2080C0u);
        else
            FillRandom(texture, random);
        FilledImage target(53, 37, 32), background(53, 37, 32);
        FillRandom(background, random);
        std::vector<uint8_t*> rows;
        const TexturedFillState state = State(target, texture, rows);
        // The comparison means something only if DabFiller does the work itself. If it handed this
        // state on to the polygon filler, that filler would be compared with itself.
        ASSERT_TRUE(DabFiller(state).Direct());
        // Centres reach 4 pixels beyond each side of the 53 x 37 target, so some dabs are cut by
        // an edge and small ones can miss the target.
        std::uniform_real_distribution<float> across(-4.0f, 57.0f), down(-4.0f, 41.0f), turn(-pi, pi);
        for (const DabSpanKernels* kernels : Levels()) {
            for (float width : widths) {
                for (int32_t trial = 0; trial < 40; ++trial) {
                    // Whole and half pixels, and turns of exact quarters and eighths, now and then.
                    float centerX = across(random), centerY = down(random), angle = turn(random);
                    // Rounds to the nearest half pixel: 11.3 doubles to 22.6, rounds to 23 and
                    // becomes 11.5. Such centres can put corners and edges exactly on pixel
                    // boundaries or pixel centres, where a tie has to be settled alike by both
                    // fillers.
                    if (trial % 8 == 0) {
                        centerX = std::round(centerX * 2.0f) * 0.5f;
                        centerY = std::round(centerY * 2.0f) * 0.5f;
                    }
                    // The trials 0, 5, 10, 15, 20, 25, 30 and 35 leave 0, 5, 2, 7, 4, 1, 6 and 3
                    // modulo 8, so each eighth of a turn comes up once.
                    if (trial % 5 == 0)
                        angle = pi * 0.25f * static_cast<float>(trial % 8);
                    float x[4], y[4];
                    Corners(state, centerX, centerY, width, angle, x, y);
                    ASSERT_TRUE(FillsAlike(state, *kernels, background, x, y))
                        << kind.width << " x " << kind.height << " texture, width " << width << " at " << centerX
                        << ", " << centerY << " turned " << angle;
                }
            }
        }
    }
}

TEST_F(DabFillerTest, FarOffSlantedAndBrokenCornersFillAsThePolygonFiller)
{
    std::mt19937 random(9);
    FilledImage texture(8, 8, 32), target(40, 30, 32), background(40, 30, 32);
    FillRandom(texture, random);
    FillRandom(background, random);
    std::vector<uint8_t*> rows;
    const TexturedFillState state = State(target, texture, rows);
    // Comparisons with NaN are false, so a minimum, maximum or clamp can turn out differently with
    // the order of its operands. Both fillers must still leave the same bytes.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // In view units this 40 x 30 target spans -1 to 1 in y and -20/15 to 20/15, about 1.33, in x.
    // So x from 5 to 6 is wholly outside, and y up to 1.2 crosses the top.
    const struct {
        float x[4], y[4];
    } cases[] = {
        {{-1e6f, 1e6f, 1e6f, -1e6f}, {1e6f, 1e6f, -1e6f, -1e6f}},      // over everything, clamped
        {{-0.2f, 0.2f, 0.2f, -0.2f}, {0.3f, 0.3f + 1e-7f, -0.3f, -0.3f}}, // a nearly flat top
        {{0.0f, 1e-9f, 0.0f, -1e-9f}, {0.5f, 0.0f, -0.5f, 0.0f}},       // no width
        {{-3.0f, 3.0f, 3.0f, -3.0f}, {-0.01f, -0.01f, -0.02f, -0.02f}},  // a sliver across
        {{5.0f, 6.0f, 6.0f, 5.0f}, {0.1f, 0.1f, -0.1f, -0.1f}},         // right of the target
        {{0.1f, 0.2f, 0.1f, 0.0f}, {1.2f, 1.0f, 0.8f, 1.0f}},           // over the top edge
        {{nan, 0.2f, 0.2f, -0.2f}, {0.3f, 0.3f, -0.3f, -0.3f}},
        {{-0.2f, 0.2f, inf, -0.2f}, {0.3f, 0.3f, -0.3f, -0.3f}},
    };
    for (const DabSpanKernels* kernels : Levels()) {
        for (const auto& dab : cases)
            ASSERT_TRUE(FillsAlike(state, *kernels, background, dab.x, dab.y)) << dab.x[0] << ", " << dab.y[0];
    }
}

TEST_F(DabFillerTest, OtherStatesFillThroughThePolygonFiller)
{
    std::mt19937 random(3);
    FilledImage texture(6, 6, 32), target(24, 24, 32), background(24, 24, 32);
    FillRandom(texture, random);
    FillRandom(background, random);
    std::vector<uint8_t*> rows;
    // One byte per pixel of the 24 x 24 target.
    std::vector<uint8_t> mask(24 * 24);
    for (uint8_t& value : mask)
        value = static_cast<uint8_t>(random());
    float x[4], y[4];
    const TexturedFillState plain = State(target, texture, rows);
    // The corners depend on the target's size alone, so the same dab also serves the 16 bit target
    // of equal size further down.
    Corners(plain, 11.3f, 12.6f, 9.0f, 0.4f, x, y);
    // Starts the four states from the plain one, which differs from them in its mode, filter or
    // mask, so each refusal below comes from the fields set here.
    TexturedFillState checker = plain, bilinear = plain, masked = plain, intoMask = plain;
    checker.fillMode = 2;
    bilinear.bilinear = true;
    masked.fillMode = 4;
    masked.mask = mask.data();
    masked.maskTestBits = 3;
    intoMask.fillMode = 1 | 8;
    intoMask.mask = mask.data();
    intoMask.maskBit = 4;
    for (const TexturedFillState* state : {&checker, &bilinear, &masked, &intoMask}) {
        // Direct must be false for these states, and the bytes must still agree: handing a state
        // on has to keep its mode, mask and filter.
        EXPECT_FALSE(DabFiller(*state).Direct());
        EXPECT_TRUE(FillsAlike(*state, ActiveDabSpanKernels(), background, x, y)) << state->fillMode;
    }
    FilledImage texture16(6, 6, 16), target16(24, 24, 16), background16(24, 24, 16);
    // Refills rows, which plain and its copies point into, so those states must not be filled from
    // here on.
    const TexturedFillState wordState = State(target16, texture16, rows);
    EXPECT_FALSE(DabFiller(wordState).Direct());
    EXPECT_TRUE(FillsAlike(wordState, ActiveDabSpanKernels(), background16, x, y));
}

// The whole-dab kernel of every level against the scalar walk: odd and one-pixel targets, dabs
// over each border and corner, dabs taller than the rows one batch keeps, textures whose rows
// lie at no one step, and corners that saturate the edges.
TEST_F(DabFillerTest, EveryLevelFillsDabsAsTheScalarWalk)
{
    std::mt19937 random(29);
    // The 70 row target is there for tall dabs, while 64 x 3 and 1 x 1 leave little room between
    // the borders that clip a dab.
    const struct {
        int32_t width, height;
    } targets[] = {{1, 1}, {3, 5}, {17, 9}, {33, 70}, {64, 3}};
    const float widths[] = {0.3f, 1.0f, 1.7f, 4.0f, 9.5f, 31.0f, 80.0f};
    const float pi = 3.14159265f;
    // Both sides of the comparison go through DabFiller and differ just in the kernel table, so a
    // mismatch points at the level's kernel and not at the shared setup.
    const DabSpanKernels& scalar = *DabSpanKernelsAt(KERNEL_SCALAR);
    for (const auto& size : targets) {
        // Target lends its size and centre to the state and is not drawn into; the fills below go
        // to fresh copies of the background.
        FilledImage background(size.width, size.height, 32), target(size.width, size.height, 32);
        FillRandom(background, random);
        FilledImage opaque(32, 32, 32), soft(32, 32, 32);
        opaque.FillRaw(0xFF2080C0u);
        FillRandom(soft, random);
        SteppedTexture flipped(7, 13, 2, true, random);
        for (FilledImage* texture : {&opaque, &soft, flipped.store.get()}) {
            std::vector<uint8_t*> rows;
            TexturedFillState state = State(target, *texture, rows);
            // State has described the whole 9 x 13 store from the top. The state must show the 7
            // wide, bottom-up view instead, and the pointer is fetched again because the
            // assignment replaces what the vector holds.
            if (texture == flipped.store.get()) {
                state.texture = flipped.buffer;
                rows = flipped.rows;
                state.textureRows = rows.data();
            }
            // The same texture with one row moved, so no one step reaches every row.
            std::vector<uint8_t*> uneven = rows;
            // A copy of the last row in memory of its own. The texels stay the same and just the
            // address changes, so a kernel that reaches rows by a fixed step reads the wrong place
            // for that row, or must go by the row pointers.
            std::vector<uint8_t> spare(static_cast<size_t>(state.texture.width) * 4);
            std::memcpy(spare.data(), uneven.back(), spare.size());
            uneven.back() = spare.data();
            TexturedFillState unevenState = state;
            unevenState.textureRows = uneven.data();
            std::uniform_real_distribution<float> across(-6.0f, size.width + 6.0f), down(-6.0f, size.height + 6.0f);
            std::uniform_real_distribution<float> turn(-pi, pi);
            const float borders[][2] = {{0.0f, 0.0f},
                                        {static_cast<float>(size.width), 0.0f},
                                        {0.0f, static_cast<float>(size.height)},
                                        {static_cast<float>(size.width), static_cast<float>(size.height)},
                                        {size.width * 0.5f, 0.0f},
                                        {0.0f, size.height * 0.5f}};
            for (const DabSpanKernels* kernels : Levels()) {
                for (const TexturedFillState* fill : {&state, &unevenState}) {
                    for (float width : widths) {
                        for (int32_t trial = 0; trial < 16; ++trial) {
                            float centerX = across(random), centerY = down(random);
                            // The first six trials sit on the four corners and the middles of the
                            // top and left borders, the odd ones half a pixel further right: trial
                            // 1 on the 17 wide target is centred at (17.5, 0).
                            if (trial < 6) {
                                centerX = borders[trial][0] + (trial % 2 ? 0.5f : 0.0f);
                                centerY = borders[trial][1];
                            }
                            // Trials 0, 4, 8 and 12 leave 0 or 4 modulo 8, so the exact turns here
                            // are none and a half; the others are random.
                            const float angle =
                                trial % 4 == 0 ? pi * 0.25f * static_cast<float>(trial % 8) : turn(random);
                            float x[4], y[4];
                            Corners(*fill, centerX, centerY, width, angle, x, y);
                            FilledImage expected(size.width, size.height, 32), actual(size.width, size.height, 32);
                            std::memcpy(expected.buffer.pixels, background.buffer.pixels, size.width * size.height * 4);
                            std::memcpy(actual.buffer.pixels, background.buffer.pixels, size.width * size.height * 4);
                            TexturedFillState reference = *fill, fast = *fill;
                            reference.target = expected.buffer;
                            fast.target = actual.buffer;
                            DabFiller(reference, scalar).Fill(x, y);
                            DabFiller(fast, *kernels).Fill(x, y);
                            ASSERT_TRUE(SameBytes(expected.buffer, actual.buffer))
                                << size.width << " x " << size.height << " target, width " << width << " at "
                                << centerX << ", " << centerY << " turned " << angle;
                        }
                    }
                }
                // Corners far past the fixed-point range, slivers, a dab with no area, a crossed
                // quad and quads whose corner beside the top lies below the opposite one.
                const float far[][8] = {{-1e6f, 1e6f, 1e6f, -1e6f, 1e6f, 1e6f, -1e6f, -1e6f},
                                        {-3e4f, 2e-3f, 3e4f, -2e-3f, 0.5f, 3e4f, -0.5f, -3e4f},
                                        {-2.0f, 2.0f, 2.0f, -2.0f, 1e-3f, 1e-3f, -1e-3f, -1e-3f},
                                        {0.1f, 0.1f, 0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.2f},
                                        {-0.4f, 0.4f, -0.4f, 0.4f, 0.4f, -0.4f, -0.4f, 0.4f},
                                        {0.0f, 0.3f, -0.1f, -0.3f, 0.5f, -0.5f, 0.0f, 0.25f},
                                        {0.0f, 0.3f, -0.1f, -0.3f, 0.5f, 0.25f, 0.0f, -0.5f}};
                // A row holds four x values and then four y values, which is why dab and dab + 4
                // are passed as the two arrays. These quads are given straight in view units,
                // without Corners.
                for (const auto& dab : far) {
                    FilledImage expected(size.width, size.height, 32), actual(size.width, size.height, 32);
                    std::memcpy(expected.buffer.pixels, background.buffer.pixels, size.width * size.height * 4);
                    std::memcpy(actual.buffer.pixels, background.buffer.pixels, size.width * size.height * 4);
                    TexturedFillState reference = state, fast = state;
                    reference.target = expected.buffer;
                    fast.target = actual.buffer;
                    DabFiller(reference, scalar).Fill(dab, dab + 4);
                    DabFiller(fast, *kernels).Fill(dab, dab + 4);
                    ASSERT_TRUE(SameBytes(expected.buffer, actual.buffer)) << dab[0] << ", " << dab[4];
                }
            }
        }
    }
}

// The stamper as it was: the widths stepped by smoothstep at every dab and each dab a polygon
// through the context.
void ReferenceStroke(XGraphics& graphics, const QV_Vector2 points[4], float startWidth, float endWidth, float jitter,
                     float spacing)
{
    // Eases from one width to the other, flat at both ends. From 3 to 0.5 at s = 0.25 the weight
    // is 0.1875 - 0.03125 = 0.15625, giving a width of about 2.61.
    const auto smoothstep = [](float from, float to, float s) { return from + (to - from) * (3.0f * s * s - 2.0f * s * s * s); };
    // A NaN value fails the comparison and yields the least step, so 0 / 0 for a curve without
    // length and a zero width still moves t forward.
    const auto atLeast = [](double value, double least) { return value >= least ? value : least; };
    QV_Vector2 previous = points[0];
    double length = 0.0;
    // Estimates the curve's length as the sum of four chords. The last one ends on the control
    // point itself, not on an evaluated point that could be off by rounding.
    for (float t : {0.25f, 0.5f, 0.75f, 1.0f}) {
        const QV_Vector2 point = t == 1.0f ? points[3] : BezierPoint(points, t);
        const QV_Vector2 chord = point - previous;
        length += std::sqrt(static_cast<double>(chord.x) * chord.x + static_cast<double>(chord.y) * chord.y);
        previous = point;
    }
    // The smallest half step along t. With 2048 segments a dab advances t by at least 2/2048, so
    // the loop ends after at most 1024 rounds. The maximum with 1 prevents a division by zero.
    const double least = 1.0 / std::max(graphics.fMaxCurveSegments, 1);
    for (double t = 0.0; t < 1.0;) {
        const QV_Vector2 center = BezierPoint(points, static_cast<float>(t));
        const float width = smoothstep(startWidth, endWidth, static_cast<float>(t));
        // The way to the next dab is taken in two halves, the second using the width reached after
        // the first. Width 10, spacing 0.5 and length 100 give 10 * 0.5 * 0.5 / 100 = 0.025 a
        // half, so dabs lie 5 pixels apart.
        const double t1 = t + atLeast(width * spacing * 0.5 / length, least);
        const float width1 = smoothstep(startWidth, endWidth, static_cast<float>(t1));
        const double next = t1 + atLeast(width1 * spacing * 0.5 / length, least);
        // One number is drawn per round, before it is decided whether the dab is filled, so a
        // skipped dab also moves the generator on. Dividing by 2 to the 32 gives u below 1 and an
        // angle within half the jitter either way: u = 0.75 with a jitter of 6.2831855 gives about
        // 1.57.
        const double u = graphics.Random().NextInt() / 4294967296.0;
        const float angle = static_cast<float>(jitter * 0.5 * (2.0 * u - 1.0));
        // As t is below 1, this skips a dab just when its full step is longer than 1. Width 10,
        // spacing 0.5 and length 2 give halves of 1.25, next is 2.5, and the stroke ends without a
        // dab.
        if (next <= 2.0f) {
            // The same geometry as in Corners, here from the context's own target height and
            // centre.
            const float half = width * 1.25f / static_cast<float>(graphics.fTarget.height);
            const float c = std::cos(angle), s = std::sin(angle);
            const QV_Vector2 corner(half * (c - s), half * (s + c));
            const QV_Vector2 view((center.x - graphics.CenterX()) / graphics.CenterY(),
                                  (graphics.CenterY() - center.y) / graphics.CenterY());
            const QV_Vector2 corners[4] = {view + corner, view + QV_Vector2(-corner.y, corner.x), view - corner,
                                           view + QV_Vector2(corner.y, -corner.x)};
            float x[4], y[4];
            for (int32_t i = 0; i < 4; ++i) {
                x[i] = corners[i].x;
                y[i] = corners[i].y;
            }
            MeshPolygon dab = DabFiller::Polygon(x, y);
            graphics.FillMeshPolygon(dab, true);
        }
        t = next;
    }
}

TEST_F(DabFillerTest, StrokesStampTheDabsOfTheStamperAsItWasAndDrawAsOften)
{
    std::mt19937 random(21);
    FilledImage texture(32, 32, 32), background(90, 70, 32);
    FillRandom(texture, random);
    FillRandom(background, random);
    // Control points may lie up to 10 pixels outside the 90 x 70 target, so strokes can leave it
    // and come back.
    std::uniform_real_distribution<float> across(-10.0f, 100.0f), down(-10.0f, 80.0f);
    const struct {
        float startWidth, endWidth, spacing;
    } strokes[] = {{1.0f, 1.0f, 0.5f}, {10.0f, 10.0f, 0.5f}, {3.0f, 0.5f, 0.5f}, {0.7f, 7.0f, 1.5f}, {2.5f, 2.5f, 0.1f}};
    for (int32_t level = KERNEL_SCALAR; level <= BestKernelLevel(); ++level) {
        // Sets the level the strokes below are drawn under and keeps the one found, to be put back
        // after them.
        const KernelLevel previous = SetKernelLevel(static_cast<KernelLevel>(level));
        for (const auto& stroke : strokes) {
            for (int32_t trial = 0; trial < 6; ++trial) {
                QV_Vector2 points[4];
                for (QV_Vector2& point : points)
                    point = QV_Vector2(across(random), down(random));
                FilledImage expected(90, 70, 32), actual(90, 70, 32);
                std::memcpy(expected.buffer.pixels, background.buffer.pixels, 90 * 70 * 4);
                std::memcpy(actual.buffer.pixels, background.buffer.pixels, 90 * 70 * 4);
                XGraphics reference, stamper;
                // Drawn once and given to both contexts, so dab number n gets the same angle in
                // both strokes.
                const uint32_t seed = random();
                for (XGraphics* graphics : {&reference, &stamper}) {
                    graphics->SetTarget(graphics == &reference ? &expected.buffer : &actual.buffer);
                    graphics->SetTexture(&texture.buffer);
                    // The segment limit and the seed are set after BeginDraw, so nothing it does
                    // can change them before the stroke.
                    graphics->BeginDraw();
                    graphics->fMaxCurveSegments = 2048;
                    graphics->Random().Seed(seed);
                }
                // A jitter of 6.2831855 is a full turn, so the dabs take any angle from -pi to pi.
                ReferenceStroke(reference, points, stroke.startWidth, stroke.endWidth, 6.2831855f, stroke.spacing);
                stamper.StampBrushScreenBezier(points, stroke.startWidth, stroke.endWidth, false, 6.2831855f,
                                               stroke.spacing, -1.0f, 2.0f);
                ASSERT_TRUE(SameBytes(expected.buffer, actual.buffer))
                    << "level " << level << ", width " << stroke.startWidth << " to " << stroke.endWidth;
                // Equal next numbers show that both strokes drew equally often from the generator,
                // skipped dabs included. A stamper that left out a draw could match the pixels
                // here and still shift the angles of whatever is drawn next.
                EXPECT_EQ(reference.Random().NextInt(), stamper.Random().NextInt());
            }
        }
        SetKernelLevel(previous);
    }
}

} // namespace
