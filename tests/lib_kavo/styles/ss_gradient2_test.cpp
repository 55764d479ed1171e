// The gradient fill: channels, sorting, colour lookup and the grid renderer on small targets.
#include "lib_kavo/styles/ss_gradient2.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "framework/core/streams/qv_memstream.h"
#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "lib_kavo/draw/xgraphics.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/skeleton_fixtures.h"
#include "tests/support/test_images.h"

using test::FilledImage;

namespace {

const rgb_color kRed{255, 0, 0, 255};
const rgb_color kGreen{0, 255, 0, 255};
const rgb_color kBlue{0, 0, 255, 255};
const rgb_color kBlack{0, 0, 0, 255};

// A gradient with exactly the stops given, in that order.
std::unique_ptr<SS_Gradient2> WithStops(std::initializer_list<std::pair<float, rgb_color>> stops)
{
    auto gradient = std::make_unique<SS_Gradient2>();
    gradient->fStops.clear();
    for (const auto& stop : stops)
        gradient->AddStop(stop.first, stop.second);
    return gradient;
}

std::vector<float> Positions(const SS_Gradient2& gradient)
{
    std::vector<float> positions;
    for (int32_t i = 0; i < gradient.CountStops(); ++i)
        positions.push_back(gradient.StopAt(i)->fPosition.Value());
    return positions;
}

void ExpectColor(const QV_ColorVector& color, float r, float g, float b, float a, const char* what)
{
    EXPECT_NEAR(color.r, r, 1e-5f) << what;
    EXPECT_NEAR(color.g, g, 1e-5f) << what;
    EXPECT_NEAR(color.b, b, 1e-5f) << what;
    EXPECT_NEAR(color.a, a, 1e-5f) << what;
}

} // namespace

TEST(SS_Gradient2Test, ANewGradientRunsFromWhiteToBlackAndOffersTwoChannelsPerStop)
{
    SS_Gradient2 gradient;
    EXPECT_EQ(gradient.fKind, SS_Gradient2::KIND_LINEAR);
    EXPECT_FALSE(gradient.fAllowTransparency);
    ASSERT_EQ(gradient.CountStops(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        SS_Gradient2::ColorStop* stop = gradient.StopAt(i);
        EXPECT_EQ(stop->fPosition.CountKeys(), 1);
        EXPECT_EQ(stop->fPosition.GetKeyWhen(0), 0);
        EXPECT_EQ(stop->fColor.GetKeyWhen(0), 0);
        EXPECT_FLOAT_EQ(stop->fPosition.GetValue(0), static_cast<float>(i));
        float shade = i == 0 ? 1.0f : 0.0f;
        ExpectColor(stop->fColor.GetValue(0), shade, shade, shade, 1.0f, "default stop");
    }
    EXPECT_EQ(gradient.Extent(), 0.0f);

    ASSERT_EQ(gradient.CountChannels(), 4);
    EXPECT_EQ(gradient.Channel(0), &gradient.StopAt(0)->fPosition);
    EXPECT_EQ(gradient.Channel(1), &gradient.StopAt(0)->fColor);
    EXPECT_EQ(gradient.Channel(2), &gradient.StopAt(1)->fPosition);
    EXPECT_EQ(gradient.Channel(3), &gradient.StopAt(1)->fColor);
    EXPECT_EQ(gradient.Channel(4), nullptr);
    EXPECT_EQ(gradient.Channel(-1), nullptr);
    gradient.AddStop(0.5f, kRed);
    EXPECT_EQ(gradient.CountChannels(), 6);
    EXPECT_EQ(gradient.Channel(5), &gradient.StopAt(2)->fColor);
}

TEST(SS_Gradient2Test, DurationIsTheLastKeyOfAnyStopsChannel)
{
    SS_Gradient2 gradient;
    EXPECT_EQ(gradient.Duration(), 0);
    gradient.StopAt(1)->fColor.SetValue(48, kRed);
    EXPECT_EQ(gradient.Duration(), 48);
    gradient.StopAt(0)->fPosition.SetValue(60, 0.5f);
    EXPECT_EQ(gradient.Duration(), 60);
    gradient.AddStop(0.5f, kRed)->fColor.SetValue(30, kBlue);
    EXPECT_EQ(gradient.Duration(), 60);
}

TEST(SS_Gradient2Test, ACopyKeepsItsStopOrderUntilItsFirstFrame)
{
    std::unique_ptr<SS_Gradient2> original = WithStops({{0.0f, kRed}, {1.0f, kBlue}, {0.8f, kGreen}, {0.2f, kBlack}});
    QV_MemStream stream;
    stream.Open(256);
    stream.SetVersion(32);
    original->Save(stream);
    stream.Rewind();
    SS_Gradient2 copy;
    copy.SetFrame(3);
    ASSERT_TRUE(copy.Load(stream));
    EXPECT_EQ(copy.fCachedFrame, -1);
    EXPECT_EQ(Positions(copy), (std::vector<float>{0.0f, 1.0f, 0.8f, 0.2f}));
    copy.SetFrame(0);
    EXPECT_EQ(Positions(copy), (std::vector<float>{0.0f, 0.2f, 0.8f, 1.0f}));
    EXPECT_EQ(copy.StopAt(1)->fColor.Value().r, 0) << "the colours travel with their stops";
    EXPECT_EQ(copy.StopAt(2)->fColor.Value().g, 255);
}

TEST(SS_Gradient2Test, SetFrameSortsByThePositionsAtTheNewFrameOnly)
{
    // Stop 0 moves from 0.2 to 0.8 over ten frames and passes stop 1, which stays at 0.6.
    std::unique_ptr<SS_Gradient2> gradient = WithStops({{0.2f, kRed}, {0.6f, kBlue}, {1.0f, kBlack}});
    gradient->StopAt(0)->fPosition.SetValue(10, 0.8f);
    gradient->StopAt(0)->fPosition.SetKeyInterp(0, INTERP_LINEAR, 0.0f, 0.0f);
    gradient->SetFrame(0);
    EXPECT_EQ(gradient->fCachedFrame, 0);
    EXPECT_EQ(gradient->StopAt(0)->fColor.Value().r, 255);
    gradient->SetFrame(10);
    EXPECT_EQ(gradient->fCachedFrame, 10);
    ASSERT_EQ(gradient->StopAt(0)->fColor.Value().b, 255) << "the blue stop leads now";
    EXPECT_FLOAT_EQ(gradient->StopAt(1)->fPosition.Value(), 0.8f);
    EXPECT_EQ(gradient->StopAt(1)->fColor.Value().r, 255);

    // At the same frame nothing is set or sorted again, whatever the channels say.
    gradient->StopAt(0)->fPosition.SetValue(10, 0.95f);
    gradient->SetFrame(10);
    EXPECT_EQ(gradient->StopAt(0)->fColor.Value().b, 255);
    gradient->SetFrame(11);
    EXPECT_EQ(gradient->StopAt(0)->fColor.Value().r, 255);
    EXPECT_EQ(gradient->StopAt(1)->fColor.Value().b, 255);
}

TEST(SS_Gradient2Test, SortingKeepsStopsAtEqualPositionsInTheirOrder)
{
    std::unique_ptr<SS_Gradient2> gradient =
        WithStops({{0.5f, kRed}, {0.5f, kGreen}, {0.1f, kBlack}, {0.5f, kBlue}, {0.1f, kRed}});
    gradient->SortStops();
    EXPECT_EQ(Positions(*gradient), (std::vector<float>{0.1f, 0.1f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(gradient->StopAt(0)->fColor.Value().r, 0);
    EXPECT_EQ(gradient->StopAt(1)->fColor.Value().r, 255);
    EXPECT_EQ(gradient->StopAt(2)->fColor.Value().r, 255);
    EXPECT_EQ(gradient->StopAt(3)->fColor.Value().g, 255);
    EXPECT_EQ(gradient->StopAt(4)->fColor.Value().b, 255);
}

TEST(SS_Gradient2Test, ColorAtMixesNeighboursAndTwoStopsAtOnePlaceMakeAHardEdge)
{
    std::unique_ptr<SS_Gradient2> gradient =
        WithStops({{0.25f, kRed}, {0.5f, kGreen}, {0.5f, kBlue}, {1.0f, rgb_color{0, 0, 0, 51}}});
    struct Case {
        float s;
        float r, g, b, a;
    };
    const Case cases[] = {
        {-3.0f, 1, 0, 0, 1},      {0.0f, 1, 0, 0, 1},   {0.25f, 1, 0, 0, 1}, {0.375f, 0.5f, 0.5f, 0, 1},
        {0.4999f, 0.0004f, 0.9996f, 0, 1}, {0.5f, 0, 0, 1, 1}, {0.75f, 0, 0, 0.5f, 0.6f},
        {1.0f, 0, 0, 0, 0.2f},    {7.0f, 0, 0, 0, 0.2f},
    };
    for (const Case& c : cases) {
        QV_ColorVector color = gradient->ColorAt(c.s);
        EXPECT_NEAR(color.r, c.r, 1e-3f) << c.s;
        EXPECT_NEAR(color.g, c.g, 1e-3f) << c.s;
        EXPECT_NEAR(color.b, c.b, 1e-3f) << c.s;
        EXPECT_NEAR(color.a, c.a, 1e-3f) << c.s;
    }
    SS_Gradient2 none;
    none.fStops.clear();
    ExpectColor(none.ColorAt(0.5f), 1, 1, 1, 1, "no stops");
}

TEST(SS_Gradient2Test, OnlyTheAngleKindWrapsAboveOne)
{
    std::unique_ptr<SS_Gradient2> gradient = WithStops({{0.0f, kRed}, {1.0f, kBlue}});
    gradient->fKind = SS_Gradient2::KIND_ANGLE;
    rgb_color wrapped = gradient->ColorAtWrapped(1.25f);
    EXPECT_EQ(wrapped.r, 191);
    EXPECT_EQ(wrapped.b, 64);
    EXPECT_EQ(wrapped.a, 255);
    EXPECT_EQ(gradient->ColorAtWrapped(1.0f).b, 255) << "1 itself is the end";
    for (int32_t kind : {0, 1, 2}) {
        gradient->fKind = kind;
        EXPECT_EQ(gradient->ColorAtWrapped(1.25f).b, 255) << kind;
    }
}

TEST(SS_Gradient2Test, GridCellsAreAboutSixPixelsFinalAndSixteenInTheEditorWithAtLeastOne)
{
    struct Case {
        int32_t pixels;
        bool finalRender;
        int32_t cells;
    };
    const Case cases[] = {
        {1, true, 1},      {5, true, 1},     {6, true, 1},       {13, true, 2},   {120, true, 20},
        {3000, true, 500}, {3006, true, 500}, {50000, true, 500}, {0, true, 1},   {1, false, 1},
        {15, false, 1},    {32, false, 2},   {1599, false, 99},  {1600, false, 100}, {9000, false, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SS_Gradient2::GridCells(c.pixels, c.finalRender), c.cells) << c.pixels << " " << c.finalRender;
}

namespace {

// A 40 x 40 target in pixel units (world = pixels, y down) holding an opaque grey square over
// pixels 10 to 29, the shape's rectangle.
class SS_Gradient2RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildAlphaTables();
        KavoGlobals::CurveInterpretation = CURVE_INTERP_V7;
        target = std::make_unique<FilledImage>(40, 40, 32);
        scratch = std::make_unique<FilledImage>(40, 40, 32, test::ColorOf(9, 9, 9, 9));
        ASSERT_EQ(graphics.SetTarget(&target->buffer), 0);
        graphics.BeginDraw();
        for (int32_t y = 10; y < 30; ++y) {
            for (int32_t x = 10; x < 30; ++x)
                target->SetRaw(x, y, kGrey);
        }
        bounds.Include(QV_Vector2(10.0f, 10.0f));
        bounds.Include(QV_Vector2(30.0f, 30.0f));
    }

    void Render(SS_Gradient2& gradient, bool finalRender, K_Shape* shape = nullptr, KavoLayer* layer = nullptr,
                KavoDoc* document = nullptr, QV_Rect rect = QV_Rect(10, 10, 29, 29))
    {
        gradient.Render(&graphics, &target->buffer, rect, bounds, &scratch->buffer, document, layer, 1.0f, shape,
                        finalRender);
    }

    // The square as a shape of the mesh.
    K_Shape* MakeShape()
    {
        test::MakeCurve(mesh, {{10, 10}, {30, 10}, {30, 30}, {10, 30}}, true, K_Curve::PEAKED);
        K_Shape* shape = new K_Shape(0);
        for (int32_t i = 0; i < 4; ++i)
            shape->AppendEdge(0, i, 0);
        mesh.AddShape(shape);
        return shape;
    }

    int Red(int32_t x, int32_t y) const { return (target->Raw(x, y) >> 16) & 0xFF; }
    int Green(int32_t x, int32_t y) const { return (target->Raw(x, y) >> 8) & 0xFF; }
    int Blue(int32_t x, int32_t y) const { return target->Raw(x, y) & 0xFF; }
    int Alpha(int32_t x, int32_t y) const { return target->Raw(x, y) >> 24; }

    static constexpr uint32_t kGrey = 0xFF808080u;
    std::unique_ptr<FilledImage> target;
    std::unique_ptr<FilledImage> scratch;
    XGraphics graphics;
    QV_BoundingBox bounds;
    K_Mesh mesh;
};

} // namespace

TEST_F(SS_Gradient2RenderTest, ANewGradientIsWhiteAtTheFirstHandleAndBlackAtTheSecond)
{
    K_Shape* shape = MakeShape();
    shape->fEffectOffset.SetValue(0, QV_Vector2(-4.0f, -4.0f));
    shape->fEffectScale.SetValue(0, 0.8f);
    ASSERT_NEAR(shape->EffectHandle1().x, 16.0f, 1e-5f);
    ASSERT_NEAR(shape->EffectHandle2().y, 24.0f, 1e-5f);
    SS_Gradient2 gradient;
    Render(gradient, true, shape);
    EXPECT_EQ(Red(16, 15), 255);
    EXPECT_GE(Red(16, 16), 230);
    EXPECT_LE(Red(16, 24), 20);
    EXPECT_EQ(Red(16, 26), 0);
    EXPECT_NEAR(Red(16, 20), 128, 20);
    EXPECT_EQ(Alpha(16, 20), 255);
    // The editor's one cell blends its corner colours, lighter at the first handle's side.
    SetUp();
    Render(gradient, false, shape);
    EXPECT_GT(Red(16, 12), Red(16, 20));
    EXPECT_GT(Red(16, 20), Red(16, 28));
}

TEST_F(SS_Gradient2RenderTest, WithoutAShapeTheAxisCrossesTheBoundsByKind)
{
    // Pixels (column, row) along the middle row or column and the red they get from the new
    // white-to-black stops. The final render interpolates the parameter across a cell, so the
    // probes keep away from the middle cell, where radial and reflected parameters fold.
    struct Probe {
        int32_t x, y, red;
    };
    struct Case {
        int32_t kind;
        Probe probes[3];
    };
    const Case cases[] = {
        {SS_Gradient2::KIND_LINEAR, {{10, 20, 255}, {20, 20, 128}, {29, 20, 6}}},
        {SS_Gradient2::KIND_REFLECTED, {{10, 20, 0}, {12, 20, 51}, {28, 20, 51}}},
        {SS_Gradient2::KIND_RADIAL, {{20, 29, 13}, {29, 20, 25}, {16, 16, 117}}},
        // Round from the axis, which points down the target (y down): a quarter at the left,
        // half straight up, three quarters at the right.
        {SS_Gradient2::KIND_ANGLE, {{12, 20, 191}, {20, 13, 128}, {28, 20, 64}}},
    };
    for (const Case& c : cases) {
        SetUp();
        SS_Gradient2 gradient;
        gradient.fKind = c.kind;
        Render(gradient, true);
        for (const Probe& probe : c.probes)
            EXPECT_NEAR(Red(probe.x, probe.y), probe.red, 24) << "kind " << c.kind << " at " << probe.x << ","
                                                              << probe.y;
    }
}

TEST_F(SS_Gradient2RenderTest, TheAngleKindShowsNoSeamStreak)
{
    // The centre lies well above the square and the axis points straight down through it, so
    // the seam splits the square: the left half starts the turn, the right half ends it.
    K_Shape* shape = MakeShape();
    shape->fEffectOffset.SetValue(0, QV_Vector2(0.0f, -40.0f));
    SS_Gradient2 gradient;
    gradient.fKind = SS_Gradient2::KIND_ANGLE;
    Render(gradient, true, shape);
    int light = 0, dark = 0;
    for (int32_t y = 10; y < 30; ++y) {
        for (int32_t x = 10; x < 30; ++x) {
            int red = Red(x, y);
            EXPECT_TRUE(red < 48 || red > 207) << x << "," << y << " is " << red;
            light += red > 207;
            dark += red < 48;
        }
    }
    EXPECT_NEAR(light, 200, 20);
    EXPECT_NEAR(dark, 200, 20);
}

TEST_F(SS_Gradient2RenderTest, TheMergeKeepsTheShapesAlphaUnlessTransparencyIsAllowed)
{
    const rgb_color halfRed{255, 0, 0, 128};
    struct Case {
        bool finalRender;
        bool allow;
        // Inside the square: red and alpha.
        int insideRed, insideAlpha;
    };
    const Case cases[] = {
        {false, false, 192, 255},
        {false, true, 192, 255},
        {true, false, 192, 255},
        {true, true, 255, 128},
    };
    for (const Case& c : cases) {
        SetUp();
        std::unique_ptr<SS_Gradient2> gradient = WithStops({{0.0f, halfRed}, {1.0f, halfRed}});
        gradient->fAllowTransparency = c.allow;
        // The rectangle reaches past the square on every side, as the final render's margin does.
        Render(*gradient, c.finalRender, nullptr, nullptr, nullptr, QV_Rect(8, 8, 31, 31));
        const char* name = c.finalRender ? (c.allow ? "final, allowed" : "final") : "editor";
        EXPECT_NEAR(Red(20, 20), c.insideRed, 2) << name;
        EXPECT_NEAR(Green(20, 20), c.finalRender && c.allow ? 0 : 64, 1) << name;
        EXPECT_EQ(Alpha(20, 20), c.insideAlpha) << name;
        EXPECT_EQ(Alpha(9, 20), 0) << name << ": no coverage appears around the shape";
        if (!c.finalRender) {
            EXPECT_EQ(target->Raw(9, 20), 0u) << "the editor blends only where the shape is";
        }
        EXPECT_EQ(target->Raw(2, 2), 0u) << name << ": outside the rectangle nothing changes";
    }
}

TEST_F(SS_Gradient2RenderTest, TheEditorInterpolatesCornerColoursAndTheFinalRenderEachPixel)
{
    // A hard edge from red to blue in the middle.
    std::unique_ptr<SS_Gradient2> gradient = WithStops({{0.5f, kRed}, {0.5f, kBlue}});
    Render(*gradient, true);
    for (int32_t x = 10; x < 30; ++x) {
        bool blue = x >= 20;
        EXPECT_EQ(Red(x, 20), blue ? 0 : 255) << x;
        EXPECT_EQ(Blue(x, 20), blue ? 255 : 0) << x;
    }
    // One editor cell spans the square: the colours blend across it.
    SetUp();
    Render(*gradient, false);
    int mixed = 0;
    for (int32_t x = 10; x < 30; ++x)
        mixed += Red(x, 20) > 20 && Blue(x, 20) > 20;
    EXPECT_GT(mixed, 10);
}

TEST_F(SS_Gradient2RenderTest, ARectangleNarrowerThanACellStillGetsTheGradient)
{
    for (bool finalRender : {true, false}) {
        SetUp();
        bounds = QV_BoundingBox();
        bounds.Include(QV_Vector2(10.0f, 10.0f));
        bounds.Include(QV_Vector2(15.0f, 14.0f));
        SS_Gradient2 gradient;
        Render(gradient, finalRender, nullptr, nullptr, nullptr, QV_Rect(10, 10, 14, 13));
        EXPECT_GT(Red(11, 12), Red(14, 12)) << finalRender;
        EXPECT_GT(Red(11, 12), 160) << finalRender;
        EXPECT_LT(Red(14, 12), 96) << finalRender;
        EXPECT_EQ(target->Raw(20, 20), kGrey) << "the grid stays on the shape";
    }
}

TEST_F(SS_Gradient2RenderTest, HandlesThatCoincideGiveTheFirstStopsColourEverywhere)
{
    K_Shape* shape = MakeShape();
    shape->fEffectScale.SetValue(0, 0.0f);
    for (int32_t kind = 0; kind <= SS_Gradient2::KIND_ANGLE; ++kind) {
        for (bool finalRender : {true, false}) {
            SetUp();
            std::unique_ptr<SS_Gradient2> gradient = WithStops({{0.3f, kGreen}, {1.0f, kBlue}});
            gradient->fKind = kind;
            Render(*gradient, finalRender, shape);
            int green = 0;
            for (int32_t y = 10; y < 30; ++y) {
                for (int32_t x = 10; x < 30; ++x)
                    green += target->Raw(x, y) == 0xFF00FF00u;
            }
            EXPECT_EQ(green, 400) << "kind " << kind << (finalRender ? " final" : " editor");
        }
    }
}

TEST_F(SS_Gradient2RenderTest, CellsWithACornerBehindTheEyeAreLeftOutAndTheRestDrawn)
{
    SS_Gradient2 gradient;
    // Every grid point behind the eye: nothing is drawn.
    QV_Matrix behind;
    behind[15] = -1.0f;
    graphics.Push();
    graphics.ApplyMatrix(behind);
    Render(gradient, true);
    EXPECT_EQ(target->CountPixels(kGrey), 400);

    // Only the grid's top-left point (8.5, 8.5) lies behind the eye: w = (x + y - 17.5) / 7.17.
    // The placed points all project to pixels with x + y above 9, so the cells that keep their
    // corners never reach the target's top-left corner; a cell drawn with its unplaced corner
    // would reach out to it.
    SetUp();
    target->FillRaw(kGrey);
    std::unique_ptr<SS_Gradient2> green = WithStops({{0.0f, kGreen}, {1.0f, kGreen}});
    QV_Matrix tilted;
    tilted[3] = 1.0f / 7.17f;
    tilted[7] = 1.0f / 7.17f;
    tilted[15] = -17.5f / 7.17f;
    graphics.Push();
    graphics.ApplyMatrix(tilted);
    Render(*green, true, nullptr, nullptr, nullptr, QV_Rect(0, 0, 39, 39));
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x + y < 6; ++x)
            EXPECT_EQ(target->Raw(x, y), kGrey) << x << "," << y;
    }
    EXPECT_GT(target->CountPixels(0xFF00FF00u), 100) << "the other cells are drawn";
}

TEST_F(SS_Gradient2RenderTest, APreviewUsesTheCurrentValuesAndALayerItsFrame)
{
    std::unique_ptr<SS_Gradient2> gradient = WithStops({{0.0f, kGreen}, {1.0f, kBlack}});
    gradient->StopAt(0)->fColor.SetValue(10, kRed);
    gradient->SetFrame(10);
    Render(*gradient, true);
    EXPECT_EQ(Red(10, 20), 255) << "the preview keeps frame 10";
    EXPECT_EQ(gradient->fCachedFrame, 10);

    SetUp();
    MeshLayer layer;
    layer.SetCurFrame(0);
    Render(*gradient, true, nullptr, &layer);
    EXPECT_EQ(gradient->fCachedFrame, 0);
    EXPECT_EQ(Green(10, 20), 255) << "a layer sets its frame";
}

namespace {

// A parent whose one strong bone, resting at the square's centre, stands 5 pixels right of its
// rest place, and a vector layer in it that no single bone carries.
template <class Parent>
struct BonyParent {
    BonyParent()
    {
        K_Bone* bone = test::PlaceBone(parent.fSkeleton, -1, QV_Vector2(20.0f, 20.0f), test::kUp, 10.0f);
        bone->fStrength = 1000.0f;
        bone->fPos = QV_Vector2(25.0f, 20.0f);
        parent.fSkeleton.UpdateBoneMatrix(-1);
        layer = new MeshLayer;
        parent.AddLayer(layer);
        layer->SetLayerParentBone(-1);
    }

    Parent parent;
    MeshLayer* layer;
};

// The first column of the square at which the new linear gradient is darker than the grey
// square along row 20.
int32_t MiddleColumn(const FilledImage& image)
{
    for (int32_t x = 10; x < 30; ++x) {
        if (((image.Raw(x, 20) >> 16) & 0xFF) < 120)
            return x;
    }
    return -1;
}

} // namespace

TEST_F(SS_Gradient2RenderTest, TheGridFollowsTheParentSkeletonExceptInTheRestPoseWithoutABoneTool)
{
    SS_Gradient2 unmoved;
    Render(unmoved, true);
    const int32_t middle = MiddleColumn(*target);
    ASSERT_GE(middle, 20);
    ASSERT_LE(middle, 22);

    struct Case {
        int32_t frame;
        const char* tool;
        int32_t parentBone;
        bool follows;
    };
    const Case cases[] = {
        {0, "", -1, false},
        {0, "QV_ManipulateBones", -1, true},
        {0, "QV_OffsetBone", -1, true},
        {0, "QV_BoneStrength", -1, true},
        {0, "QV_BindLayer", -1, false},
        {5, "", -1, true},
        {5, "QV_BindLayer", -1, true},
        {5, "", 0, false},
    };
    for (const Case& c : cases) {
        SetUp();
        BonyParent<BoneLayer> bones;
        bones.layer->SetLayerParentBone(c.parentBone);
        KavoDoc document;
        document.fCurFrame = c.frame;
        document.fCurrentTool.Set(c.tool);
        SS_Gradient2 gradient;
        Render(gradient, true, nullptr, bones.layer, &document);
        EXPECT_EQ(MiddleColumn(*target), middle + (c.follows ? 5 : 0))
            << "frame " << c.frame << " tool '" << c.tool << "' bone " << c.parentBone;
    }

    // A switch layer carries its children's points too; a plain group does not.
    KavoDoc document;
    document.fCurFrame = 5;
    SetUp();
    BonyParent<SwitchLayer> switched;
    SS_Gradient2 gradient;
    Render(gradient, true, nullptr, switched.layer, &document);
    EXPECT_EQ(MiddleColumn(*target), middle + 5);
    SetUp();
    GroupLayer group;
    MeshLayer* grouped = new MeshLayer;
    group.AddLayer(grouped);
    Render(gradient, true, nullptr, grouped, &document);
    EXPECT_EQ(MiddleColumn(*target), middle);
}

TEST_F(SS_Gradient2RenderTest, TheBonesActOnTheLayersPlaceInItsParent)
{
    // The bone turns a quarter about the parent's origin; the layer stands at (20, 20) in it,
    // so a point p of the layer goes to L^-1 R (L p) and the gradient turns about (-20, -20).
    BonyParent<BoneLayer> bones;
    K_Bone* bone = bones.parent.fSkeleton.GetBone(0);
    bone->fAnimPos.SetValue(0, QV_Vector2(0.0f, 0.0f));
    bone->fPos = QV_Vector2(0.0f, 0.0f);
    bone->fAngle = 2.0f * test::kUp;
    bones.parent.fSkeleton.UpdateBoneMatrix(-1);
    bones.layer->fTranslation.SetValue(0, QV_Vector3(-20.0f, -20.0f, 0.0f));
    QV_Matrix layerMatrix;
    bones.layer->GetLayerTransform(5, layerMatrix, nullptr);
    QV_Vector2 origin(20.0f, 20.0f);
    layerMatrix.Transform(origin);
    ASSERT_NEAR(origin.x, 0.0f, 1e-4f);

    KavoDoc document;
    document.fCurFrame = 5;
    SS_Gradient2 gradient;
    Render(gradient, true, nullptr, bones.layer, &document);
    // Turned a quarter about the square's centre the left-to-right gradient runs downwards
    // (y down on the target); the square stays where it was.
    EXPECT_GE(Red(20, 10), 235);
    EXPECT_LE(Red(20, 29), 20);
    EXPECT_NEAR(Red(11, 20), 128, 20);
    EXPECT_NEAR(Red(28, 20), 128, 20);
}
