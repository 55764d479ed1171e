// The two-colour gradient: its defaults and channel queries, and what FilterImage does to the
// pixels of small shapes, linear at several angles, radial, translucent and animated.
#include "lib_kavo/styles/ss_gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/support/test_images.h"

using test::ColorOf;
using test::FilledImage;

namespace {

constexpr float kPi = 3.1415927f;
const rgb_color kRed = ColorOf(255, 0, 0);
const rgb_color kBlue = ColorOf(0, 0, 255);
const rgb_color kShapeColor = ColorOf(0, 200, 0);

struct Pixel {
    int r, g, b, a;
};

uint32_t Raw(rgb_color c)
{
    return (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b);
}

std::vector<uint32_t> PixelsOf(const FilledImage& image)
{
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < image.buffer.height; ++y)
        for (int32_t x = 0; x < image.buffer.width; ++x)
            pixels.push_back(image.Raw(x, y));
    return pixels;
}

// A shape image of the given size, opaque green everywhere (or, with a disc, only inside the
// disc that touches its four sides), and scratch of the same size full of junk.
class GradientRenderTest : public ::testing::Test {
protected:
    void SetUp() override { BuildAlphaTables(); }

    void Make(int32_t width, int32_t height, bool disc = false)
    {
        image = std::make_unique<FilledImage>(width, height, 32);
        scratch = std::make_unique<FilledImage>(width, height, 32, ColorOf(9, 99, 199, 77));
        const float cx = (width - 1) * 0.5f, cy = (height - 1) * 0.5f;
        const float radius = std::min(width, height) * 0.5f;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const bool inside = !disc || std::hypot(x - cx, y - cy) < radius;
                if (inside)
                    image->SetRaw(x, y, Raw(kShapeColor));
            }
        }
    }

    // Through the base Render, as the vector layer calls it.
    void Render(SS_Gradient& gradient, KavoLayer* layer = nullptr)
    {
        const QV_Rect whole(0, 0, image->buffer.width - 1, image->buffer.height - 1);
        gradient.Render(nullptr, &image->buffer, whole, QV_BoundingBox(), &scratch->buffer, &document, layer, 1.0f,
                        nullptr, true);
    }

    Pixel At(int32_t x, int32_t y) const
    {
        const uint32_t raw = image->Raw(x, y);
        return Pixel { int(raw >> 16 & 255), int(raw >> 8 & 255), int(raw & 255), int(raw >> 24) };
    }
    // The pixel is the colour within the tolerance, alpha included.
    ::testing::AssertionResult Near(int32_t x, int32_t y, rgb_color c, int tolerance) const
    {
        const Pixel p = At(x, y);
        if (std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance
            && std::abs(p.b - c.b) <= tolerance && std::abs(p.a - c.a) <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << x << "," << y << ") is " << p.r << "," << p.g << "," << p.b
                                             << "," << p.a;
    }

    KavoDoc document;
    std::unique_ptr<FilledImage> image;
    std::unique_ptr<FilledImage> scratch;
};

} // namespace

TEST(SS_GradientTest, DefaultsAndTheChannelsHiddenFromTheTimeline)
{
    SS_Gradient gradient;
    EXPECT_EQ(gradient.StyleType(), SS_TYPE_GRADIENT);
    EXPECT_FLOAT_EQ(gradient.fAngle.GetValue(0), 4.712389f);
    EXPECT_EQ(Raw(gradient.fColor1.GetValue(0).AsColorStruct()), 0xFFFFFFFFu);
    EXPECT_EQ(Raw(gradient.fColor2.GetValue(0).AsColorStruct()), 0xFF000000u);
    EXPECT_FALSE(gradient.fRadial);
    EXPECT_EQ(gradient.CountChannels(), 0);
    EXPECT_EQ(gradient.Channel(0), nullptr);
    EXPECT_FLOAT_EQ(gradient.Extent(), 0.0f);
    EXPECT_FALSE(gradient.IsPositionDependent());
    EXPECT_FALSE(gradient.HasEditorPreview());

    // The duration is the longest of the three channels, whichever one it is.
    EXPECT_EQ(gradient.Duration(), 0);
    gradient.fColor2.SetValue(30, kRed);
    EXPECT_EQ(gradient.Duration(), 30);
    gradient.fAngle.SetValue(12, 1.0f);
    EXPECT_EQ(gradient.Duration(), 30);
    gradient.fColor1.SetValue(48, kBlue);
    EXPECT_EQ(gradient.Duration(), 48);
}

TEST_F(GradientRenderTest, ALinearGradientRunsFromColourOneToColourTwoAlongTheAngle)
{
    // Where colour 1 and colour 2 lie: the opposite edges of the shape's image.
    enum Side { LEFT, RIGHT, TOP, BOTTOM };
    struct Case {
        const char* what;
        int32_t width, height;
        float angle;
        Side first, second;
    };
    const Case cases[] = {
        { "0 degrees", 40, 30, 0.0f, LEFT, RIGHT },
        { "0 degrees, odd size", 41, 31, 0.0f, LEFT, RIGHT },
        { "90 degrees", 40, 30, kPi / 2.0f, BOTTOM, TOP },
        { "180 degrees", 40, 30, kPi, RIGHT, LEFT },
        { "270 degrees, the default", 40, 30, 4.712389f, TOP, BOTTOM },
        { "90 degrees, tall", 17, 50, kPi / 2.0f, BOTTOM, TOP },
    };
    for (const Case& c : cases) {
        Make(c.width, c.height);
        SS_Gradient gradient;
        gradient.fAngle.SetValue(0, c.angle);
        gradient.fColor1.SetValue(0, kRed);
        gradient.fColor2.SetValue(0, kBlue);
        Render(gradient);
        const int32_t right = c.width - 1, bottom = c.height - 1;
        const int32_t middleX = c.width / 2, middleY = c.height / 2;
        auto point = [&](Side side) {
            switch (side) {
            case LEFT: return std::make_pair(0, middleY);
            case RIGHT: return std::make_pair(right, middleY);
            case TOP: return std::make_pair(middleX, 0);
            default: return std::make_pair(middleX, bottom);
            }
        };
        // The outer pixel's centre lies half a pixel in: a step of the gradient at most.
        const int tolerance = 255 / std::min(c.width, c.height) + 2;
        EXPECT_TRUE(Near(point(c.first).first, point(c.first).second, kRed, tolerance)) << c.what;
        EXPECT_TRUE(Near(point(c.second).first, point(c.second).second, kBlue, tolerance)) << c.what;
        // Half way the two mix evenly, and the shape stays opaque everywhere.
        const Pixel middle = At(middleX, middleY);
        EXPECT_NEAR(middle.r, 128, 12) << c.what;
        EXPECT_NEAR(middle.b, 128, 12) << c.what;
        EXPECT_EQ(image->CountPixels(0), 0) << c.what;
        for (int32_t y = 0; y < c.height; ++y) {
            for (int32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(At(x, y).a, 255) << c.what << " at " << x << "," << y;
        }
    }
}

TEST_F(GradientRenderTest, ColoursAlongTheAngleAreEvenAcrossAndChangeSteadilyAlong)
{
    Make(64, 32);
    SS_Gradient gradient;
    gradient.fAngle.SetValue(0, 0.0f);
    Render(gradient);
    for (int32_t x = 0; x < 64; ++x) {
        // White to black: 255 at the left pixel edge, 0 at the right one, sampled at centres.
        const int expected = int(std::lround(255.0 * (1.0 - (x + 0.5) / 64.0)));
        for (int32_t y : { 0, 15, 31 })
            ASSERT_NEAR(At(x, y).r, expected, 2) << x << "," << y;
    }
}

TEST_F(GradientRenderTest, ARadialGradientIgnoresTheAngleAndRunsFromTheCentreToTheCorners)
{
    Make(48, 48);
    SS_Gradient gradient;
    gradient.fRadial = true;
    gradient.fColor1.SetValue(0, kRed);
    gradient.fColor2.SetValue(0, kBlue);
    gradient.fAngle.SetValue(0, 0.0f);
    Render(gradient);
    const std::vector<uint32_t> first = PixelsOf(*image);

    Make(48, 48);
    gradient.fAngle.SetValue(0, 1.1f);
    Render(gradient);
    EXPECT_EQ(PixelsOf(*image), first) << "an angle key changes nothing while radial";

    EXPECT_TRUE(Near(23, 23, kRed, 12));
    EXPECT_TRUE(Near(24, 24, kRed, 12));
    for (int32_t x : { 0, 47 })
        for (int32_t y : { 0, 47 })
            EXPECT_TRUE(Near(x, y, kBlue, 12)) << "corner " << x << "," << y;
    // Straight up from the centre lies a spoke of the fan, where the colour runs exactly with
    // the distance over half the diagonal.
    const float radius = std::sqrt(2.0f) * 24.0f;
    for (int32_t y : { 20, 12, 4, 0 }) {
        const float share = (24.0f - (y + 0.5f)) / radius;
        EXPECT_NEAR(At(24, y).b, 255.0f * share, 3.0f) << y;
        EXPECT_NEAR(At(24, y).r, 255.0f * (1.0f - share), 3.0f) << y;
    }
    // Up and to the right at 45 degrees lies a spoke too (every fifth of the forty).
    const float diagonal = std::hypot(13.5f, 13.5f) / radius;
    EXPECT_NEAR(At(37, 10).b, 255.0f * diagonal, 3.0f);
    // The fan is even all round: pixel centres 19.5 pixels from the centre (which lies on the
    // corner between pixels 23 and 24) up, left, down and right have the same colour.
    EXPECT_NEAR(At(24, 4).b, At(4, 23).b, 2);
    EXPECT_NEAR(At(24, 4).b, At(23, 43).b, 2);
    EXPECT_NEAR(At(24, 4).b, At(43, 24).b, 2);
}

TEST_F(GradientRenderTest, NothingIsAddedOutsideTheShapeAndItKeepsItsOwnAlpha)
{
    for (bool radial : { false, true }) {
        Make(40, 40, true);
        // The disc's edge pixels are translucent, as anti-aliased shapes are.
        image->SetRaw(20, 0, 0x80000000u | (Raw(kShapeColor) & 0xFFFFFFu));
        const std::vector<uint32_t> before = PixelsOf(*image);
        SS_Gradient gradient;
        gradient.fRadial = radial;
        Render(gradient);
        int changed = 0;
        for (int32_t y = 0; y < 40; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                const uint32_t old = before[size_t(y * 40 + x)];
                ASSERT_EQ(image->Raw(x, y) >> 24, old >> 24) << radial << " at " << x << "," << y;
                changed += (old >> 24) != 0 && image->Raw(x, y) != old;
            }
        }
        EXPECT_GT(changed, 1000) << "the shape took the gradient's colours";
    }
}

TEST_F(GradientRenderTest, AColourWithAlphaZeroLeavesTheShapesOwnColourWhereItDominates)
{
    Make(40, 30);
    SS_Gradient gradient;
    gradient.fAngle.SetValue(0, 0.0f);
    gradient.fColor1.SetValue(0, ColorOf(255, 0, 0, 0));
    gradient.fColor2.SetValue(0, kBlue);
    Render(gradient);
    EXPECT_TRUE(Near(0, 15, kShapeColor, 8));
    EXPECT_TRUE(Near(39, 15, kBlue, 10));
    const Pixel middle = At(20, 15);
    EXPECT_GT(middle.g, 60) << "half way the shape still shows through";
    EXPECT_GT(middle.b, 60);
}

TEST_F(GradientRenderTest, TheChannelsAreReadAtTheDocumentsFrameWhateverFrameTheLayerShows)
{
    auto* layer = new MeshLayer;
    document.AddLayer(layer);
    SS_Gradient gradient;
    gradient.fColor1.SetValue(0, kRed);
    gradient.fColor2.SetValue(0, kBlue);
    gradient.fAngle.SetValue(10, 0.0f);
    gradient.fAngle.SetValue(20, kPi);
    struct Case {
        int32_t documentFrame, layerFrame;
        int32_t redColumn;
    };
    for (const Case& c : { Case { 10, 20, 0 }, Case { 20, 10, 39 }, Case { 10, 10, 0 }, Case { 20, 20, 39 } }) {
        document.fCurFrame = c.documentFrame;
        layer->SetCurFrame(c.layerFrame);
        gradient.fAngle.SetCurFrame(c.layerFrame);
        Make(40, 30);
        Render(gradient, layer);
        EXPECT_TRUE(Near(c.redColumn, 15, kRed, 12)) << c.documentFrame << " / " << c.layerFrame;
        EXPECT_TRUE(Near(39 - c.redColumn, 15, kBlue, 12)) << c.documentFrame << " / " << c.layerFrame;
    }
}

TEST_F(GradientRenderTest, UnusableInputLeavesTheShapeAlone)
{
    struct Case {
        const char* what;
        int32_t width, height;
        float angle;
        bool withScratch;
    };
    const Case cases[] = {
        { "an angle that is not a number", 20, 20, std::nanf(""), true },
        { "an infinite angle", 20, 20, INFINITY, true },
        { "a shape one row high", 20, 1, 0.0f, true },
        { "no scratch", 20, 20, 0.0f, false },
    };
    for (const Case& c : cases) {
        Make(c.width, c.height);
        SS_Gradient gradient;
        gradient.fAngle.SetValue(0, c.angle);
        const QV_Rect whole(0, 0, c.width - 1, c.height - 1);
        gradient.FilterImage(&image->buffer, whole, c.withScratch ? &scratch->buffer : nullptr, &document, 1.0f);
        EXPECT_EQ(image->CountPixels(Raw(kShapeColor)), c.width * c.height) << c.what;
    }
    // A rectangle partly outside the image is cut to it; one wholly outside does nothing.
    Make(20, 20);
    SS_Gradient gradient;
    gradient.FilterImage(&image->buffer, QV_Rect(30, 30, 50, 50), &scratch->buffer, &document, 1.0f);
    EXPECT_EQ(image->CountPixels(Raw(kShapeColor)), 400);
    gradient.FilterImage(&image->buffer, QV_Rect(10, -5, 40, 9), &scratch->buffer, &document, 1.0f);
    EXPECT_EQ(image->CountPixels(Raw(kShapeColor)), 400 - 10 * 10);
}

TEST_F(GradientRenderTest, TheRadialFanLeavesNoCornerWithoutTheRimColour)
{
    // The fan's forty sides fall short of half the diagonal by about 0.3 %: more than a pixel
    // for a shape this large, whose corners lie half way between two spokes.
    Make(1172, 1000);
    SS_Gradient gradient;
    gradient.fRadial = true;
    gradient.fColor1.SetValue(0, kRed);
    gradient.fColor2.SetValue(0, kBlue);
    Render(gradient);
    for (int32_t x : { 0, 1, 1170, 1171 }) {
        for (int32_t y : { 0, 999 })
            EXPECT_TRUE(Near(x, y, kBlue, 1)) << "corner pixel " << x << "," << y;
    }
}
