// The Vectors tab of the Layer Settings dialog and its noise preview: what the tab shows and
// stores, what the noise boxes enable, typed ranges checked around the preview, and the
// preview's frames on the test clock, seen through a context that records every shape.
#include "tests/app/dialogs/layerdlogtestsupport.h"

#include "app/dialogs/layerdlogvectors.h"
#include "app/dialogs/noisepreview.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/qv_layer.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/tabs/qv_tabview.h"
#include "lib_kavo/layers/vector/meshlayer.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace layerdlogtest;

namespace {

using V = LayerDlogVectors;

// One filled shape as the context held it when the shape ended.
struct Shape {
    // When this is false the seed does not count: Same ignores it and Seeds reports -1.
    bool noise;
    int32_t seed;
    int32_t amplitude;
    int32_t scale;
    rgb_color color;
};

// Keeps what each EndShape saw and collapses the shapes of one stroke or fill.
class RecordingGraphics : public QV_Graphics {
public:
    RecordingGraphics()
    {
        // EndShape still passes each shape to the base class, which needs somewhere to draw, so
        // the recorder gets an image of the preview's size as its target.
        fImage.Allocate(NoisePreview::kWidth, NoisePreview::kHeight, 32);
        fBuffer = BufferOf(fImage);
        SetTarget(&fBuffer);
    }
    bool EndShape() override
    {
        const Shape shape { fEdgeNoise, fNoiseSeed, fNoiseAmplitude, fNoiseScale, fColor };
        // Only neighbouring shapes are merged, and amplitude and scale are not compared.
        // Successive noisy outlines stay apart through their seeds, but plain passes of one colour
        // in a row fold into one entry.
        const bool same = !fShapes.empty() && Same(fShapes.back(), shape);
        if (!same)
            fShapes.push_back(shape);
        return QV_Graphics::EndShape();
    }
    // The passes in the colour, in order.
    std::vector<Shape> In(int32_t colorIndex) const
    {
        // Colour tells the two kinds of pass apart: Fills asks for the selection colour and
        // Outlines for the text colour.
        std::vector<Shape> passes;
        for (const Shape& shape : fShapes) {
            if (pickertest::Same(shape.color, InterfaceColor(colorIndex)))
                passes.push_back(shape);
        }
        return passes;
    }

private:
    static bool Same(const Shape& a, const Shape& b)
    {
        return a.noise == b.noise && (!a.noise || a.seed == b.seed) && pickertest::Same(a.color, b.color);
    }

    QV_BaseImage fImage;
    QV_PixelBuffer fBuffer;
    std::vector<Shape> fShapes;
};

std::vector<Shape> Fills(const NoisePreview::Frame& frame)
{
    // DrawNoise needs nothing but a context and a frame, so a frame the preview has shown can be
    // drawn again here on a fresh recorder without ticking the preview.
    RecordingGraphics graphics;
    NoisePreview::DrawNoise(graphics, frame);
    return graphics.In(IC_SELECTION);
}

std::vector<Shape> Outlines(const NoisePreview::Frame& frame)
{
    RecordingGraphics graphics;
    NoisePreview::DrawNoise(graphics, frame);
    return graphics.In(IC_TEXT);
}

std::vector<int32_t> Seeds(const std::vector<Shape>& passes)
{
    // Turns the passes into a list that compares in one step. -1 stands for a plain pass, as the
    // noisy passes in these tests have seeds of 0 or more.
    std::vector<int32_t> seeds;
    for (const Shape& pass : passes)
        seeds.push_back(pass.noise ? pass.seed : -1);
    return seeds;
}

// Fixture for the Vectors tab. Some tests run the dialog modally through Run. Others use Placed,
// which puts a preview on the test's window, and step it with Tick, so that every drawn frame can
// be counted and inspected.
class VectorsTab : public LayerSettingsTest {
protected:
    void SetUp() override
    {
        LayerSettingsTest::SetUp();
        // Ticks a tenth of a second apart, which the test clock steps exactly.
        fDoc.SetFps(10.0f);
    }
    void TearDown() override
    {
        // The preview was built on a page of fDialog, so it is taken off the window and deleted
        // before the dialog goes. The base class cleans up last, as the view is still attached to
        // its window until then.
        if (fPreview) {
            fBottom->RemoveView(fPreview);
            delete fPreview;
        }
        fDialog.reset();
        LayerSettingsTest::TearDown();
    }

    // A dialog filled outside any window whose page drives a preview placed on the test's
    // window, so that the window's timer runs it.
    V* Placed(MeshLayer* layer)
    {
        fDialog = std::make_unique<LayerDlog>(nullptr, &fDoc, layer);
        fDialog->UpdateWidgets(false);
        V* page = Page(*fDialog);
        // The fixture owns this preview, and it is separate from the one the page returns from
        // Preview(). It reads its settings from the page's controls, so a test can change a
        // control and see the effect at the next tick.
        fPreview = new NoisePreview(*page, fDoc.Fps());
        fBottom->AddView(fPreview);
        return page;
    }
    static V* Page(LayerDlog& dialog) { return static_cast<V*>(dialog.Page(LayerDlog::TAB_VECTORS)); }
    static void Tick(int32_t count = 1)
    {
        for (int32_t i = 0; i < count; ++i) {
            // At 10 frames per second one step of 0.1 makes exactly one frame due, so a count of n
            // draws n frames.
            windowtest::Advance(0.1f);
            QV_Wnd::SendDueTicks();
        }
    }
    static MeshLayer* Noisy(MeshLayer* layer, bool lines, bool shapes, bool animated)
    {
        layer->fNoisyLines = lines;
        layer->fNoisyShapes = shapes;
        layer->fAnimatedNoise = animated;
        // Noise is stored as a fraction of the document's height, so these are 4 and 20 pixels at
        // 400. Two extra lines make three outlines in all.
        layer->fNoiseAmp = 4.0f / kFrameHeight;
        layer->fNoiseScale = 20.0f / kFrameHeight;
        layer->fExtraLines = 2;
        return layer;
    }

    std::unique_ptr<LayerDlog> fDialog;
    NoisePreview* fPreview = nullptr;
};

} // namespace

TEST_F(VectorsTab, ItShowsTheNoiseInPixelsTheLineCountAndTheCurveInterpretation)
{
    // The second case rounds 2.5 pixels up to "3". The line count shown is one more than the
    // stored extra lines, so 4 shows as "5" and 0 as "1". A curve interpretation of 0 ticks the
    // legacy box and 1 clears it.
    struct Case {
        float amp;
        float scale;
        int32_t extraLines;
        int32_t interpretation;
        const char* shown[3];
        bool legacy;
    } cases[] = {
        { 10.0f / kFrameHeight, 30.0f / kFrameHeight, 4, 0, { "10", "30", "5" }, true },
        { 2.5f / kFrameHeight, 0.0f, 0, 1, { "3", "0", "1" }, false },
    };
    for (const Case& c : cases) {
        auto* layer = Add(new MeshLayer);
        layer->fNoisyLines = true;
        layer->fExtraSketchy = true;
        layer->fGapFilling = true;
        layer->fNoiseAmp = c.amp;
        layer->fNoiseScale = c.scale;
        layer->fExtraLines = c.extraLines;
        layer->Mesh().SetCurveInterpretation(c.interpretation);
        LayerDlog dialog(nullptr, &fDoc, layer);
        dialog.UpdateWidgets(false);
        V* page = Page(dialog);
        EXPECT_STREQ(page->OffsetField()->Value(), c.shown[0]);
        EXPECT_STREQ(page->ScaleField()->Value(), c.shown[1]);
        EXPECT_STREQ(page->LineCountField()->Value(), c.shown[2]);
        EXPECT_EQ(page->LegacyCurvesBox()->Value(), c.legacy);
        EXPECT_TRUE(page->NoisyOutlinesBox()->Value() && page->ExtraSketchyBox()->Value() && page->GapFillingBox()->Value());
        EXPECT_FALSE(page->NoisyFillsBox()->Value() || page->AnimatedBox()->Value());
    }
}

TEST_F(VectorsTab, TheNoiseBoxesEnableWhatNeedsThem)
{
    // Either kind of noise enables the animation, offset and scale controls, but the line count
    // and extra sketchy belong to outlines and stay disabled when only fills are noisy.
    struct Case {
        bool lines;
        bool shapes;
        // Animated noise, offset, scale, line count, extra sketchy.
        std::vector<bool> enabled;
    } cases[] = {
        { false, false, { false, false, false, false, false } },
        { true, false, { true, true, true, true, true } },
        { false, true, { true, true, true, false, false } },
        { true, true, { true, true, true, true, true } },
    };
    for (const Case& c : cases) {
        LayerDlog dialog(nullptr, &fDoc, Noisy(Add(new MeshLayer), c.lines, c.shapes, false));
        dialog.UpdateWidgets(false);
        V* page = Page(dialog);
        const std::vector<bool> enabled { page->AnimatedBox()->IsEnabled(), page->OffsetField()->IsEnabled(),
                                          page->ScaleField()->IsEnabled(), page->LineCountField()->IsEnabled(),
                                          page->ExtraSketchyBox()->IsEnabled() };
        EXPECT_EQ(enabled, c.enabled) << c.lines << c.shapes;
    }
}

TEST_F(VectorsTab, OkStoresTheBoxesAndTheTypedNumbers)
{
    auto* layer = Noisy(Add(new MeshLayer), true, false, false);
    // Each box clicked below starts cleared, so a single click must set it. The curve
    // interpretation starts at 1 for the same reason, and ticking the legacy box turns it into 0.
    layer->fExtraSketchy = false;
    layer->fGapFilling = false;
    layer->Mesh().SetCurveInterpretation(1);
    EXPECT_EQ(Run(layer,
                  [&](Dialog& dialog) {
                      V* page = Page(dialog);
                      // The page must be in front before the clicks and typing are queued, or they
                      // would not land on its controls.
                      dialog.TabView()->SelectTab(3);
                      for (QV_CheckBox* box : { page->NoisyFillsBox(), page->AnimatedBox(), page->ExtraSketchyBox(),
                                                page->GapFillingBox(), page->LegacyCurvesBox() })
                          InjectClick(dialog.Window(), box);
                      Type(dialog, page->OffsetField(), "12");
                      Type(dialog, page->ScaleField(), "40");
                      Type(dialog, page->LineCountField(), "3");
                      PressOk(dialog);
                  }),
              MSG_OK);
    EXPECT_TRUE(layer->fNoisyLines);
    EXPECT_TRUE(layer->fNoisyShapes);
    EXPECT_TRUE(layer->fAnimatedNoise);
    EXPECT_TRUE(layer->fExtraSketchy);
    EXPECT_TRUE(layer->fGapFilling);
    // Pixels are divided by the document's height on the way back: 12 / 400 = 0.03 and 40 / 400 =
    // 0.1. The line count loses its one again, so 3 is stored as 2.
    EXPECT_FLOAT_EQ(layer->fNoiseAmp, 12.0f / kFrameHeight);
    EXPECT_FLOAT_EQ(layer->fNoiseScale, 40.0f / kFrameHeight);
    EXPECT_EQ(layer->fExtraLines, 2);
    EXPECT_EQ(layer->Mesh().CurveInterpretation(), 0);
}

TEST_F(VectorsTab, TypedNumbersOutOfRangeAreCorrectedWithThePreviewStoppedAndStartedAgain)
{
    auto* layer = Noisy(Add(new MeshLayer), true, true, true);
    std::vector<std::string> corrected;
    // The starting values are the opposite of what is expected, so the test fails if the posted
    // call never runs.
    bool refused = false;
    bool runningAfter = false;
    int32_t framesAfter = -1;
    EXPECT_EQ(Run(layer,
                  [&](Dialog& dialog) {
                      V* page = Page(dialog);
                      dialog.TabView()->SelectTab(3);
                      Type(dialog, page->OffsetField(), "0");
                      Type(dialog, page->ScaleField(), "2000");
                      Type(dialog, page->LineCountField(), "40");
                      PostCall(dialog.Window(), [&, page] {
                          // The ticks give the preview a frame count above zero, without which the
                          // zero read after validation would not prove a restart. If the assertion
                          // fails it leaves just this call and skips the cancel, and the safety
                          // end queued by Run closes the dialog.
                          Tick(3);
                          ASSERT_GT(page->Preview()->fFrameCount, 0);
                          refused = !dialog.OnValidate();
                          corrected = { page->OffsetField()->Value(), page->ScaleField()->Value(),
                                        page->LineCountField()->Value() };
                          runningAfter = page->Preview()->fAnimating;
                          // A started animation counts its frames afresh.
                          framesAfter = page->Preview()->fFrameCount;
                          PressCancel(dialog);
                      });
                  }),
              MSG_CANCEL);
    EXPECT_TRUE(refused);
    // The field limits show here: an offset of 0 rises to 1, a scale of 2000 drops to 1024 and 40
    // lines drop to 16. OnValidate corrects the fields but still refuses, so the user sees the new
    // numbers before they are stored.
    EXPECT_EQ(corrected, (std::vector<std::string> { "1", "1024", "16" }));
    EXPECT_TRUE(runningAfter);
    EXPECT_EQ(framesAfter, 0);
}

TEST_F(VectorsTab, StoringStopsThePreview)
{
    auto* layer = Noisy(Add(new MeshLayer), true, false, true);
    bool runningBefore = false;
    bool runningAfter = true;
    EXPECT_EQ(Run(layer,
                  [&](Dialog& dialog) {
                      V* page = Page(dialog);
                      dialog.TabView()->SelectTab(3);
                      PostCall(dialog.Window(), [&, page] {
                          runningBefore = page->Preview()->fAnimating;
                          // Store is called directly while the dialog is open, so the stop can be
                          // put down to storing and not to the dialog closing. Cancel then ends
                          // the loop.
                          page->Store();
                          runningAfter = page->Preview()->fAnimating;
                          PressCancel(dialog);
                      });
                  }),
              MSG_CANCEL);
    EXPECT_TRUE(runningBefore);
    EXPECT_FALSE(runningAfter);
}

TEST_F(VectorsTab, StillNoiseDrawsTheSameFrameEveryTickWithOutlinesSevenSeedsApart)
{
    V* page = Placed(Noisy(Add(new MeshLayer), true, true, false));
    ASSERT_TRUE(fPreview->fAnimating);
    for (int32_t tick = 1; tick <= 3; ++tick) {
        Tick();
        // The count rises although the picture stays the same, so still noise is redrawn on each
        // tick with the seed held at 0. The fill uses the frame's seed, and outline i uses the
        // seed plus 7 * i: 0, 7 and 14.
        EXPECT_EQ(fPreview->DrawnTicks(), tick);
        const NoisePreview::Frame& frame = fPreview->Shown();
        EXPECT_EQ(frame.seed, 0);
        EXPECT_EQ(frame.offset, 4);
        EXPECT_EQ(frame.scale, 20);
        EXPECT_EQ(Seeds(Fills(frame)), (std::vector<int32_t> { 0 }));
        EXPECT_EQ(Seeds(Outlines(frame)), (std::vector<int32_t> { 0, 7, 14 }));
        const std::vector<Shape> outlines = Outlines(frame);
        EXPECT_EQ(outlines.front().amplitude, 4);
        EXPECT_EQ(outlines.front().scale, 20);
    }
    (void)page;
}

TEST_F(VectorsTab, AnimatedNoiseAdvancesTheSeedEachTickAndStartsAgainAfter1024)
{
    Placed(Noisy(Add(new MeshLayer), true, true, true));
    Tick();
    EXPECT_EQ(fPreview->Shown().seed, 1);
    EXPECT_EQ(Seeds(Fills(fPreview->Shown())), (std::vector<int32_t> { 1 }));
    EXPECT_EQ(Seeds(Outlines(fPreview->Shown())), (std::vector<int32_t> { 1, 8, 15 }));
    Tick();
    EXPECT_EQ(fPreview->Shown().seed, 2);
    // Two ticks have passed, so 1022 more bring the seed to 1024, the highest it reaches. The next
    // tick goes to 0, not 1, while the tick count runs on to 1 + 1 + 1022 + 1 = 1025.
    Tick(1022);
    EXPECT_EQ(fPreview->Shown().seed, 1024);
    Tick();
    EXPECT_EQ(fPreview->Shown().seed, 0);
    EXPECT_EQ(fPreview->DrawnTicks(), 1025);
}

TEST_F(VectorsTab, TheLineCountTypedWhileRunningIsHeldToSixteenOutlines)
{
    V* page = Placed(Noisy(Add(new MeshLayer), true, false, false));
    // Setting the field skips validation, so the limit has to come from the preview itself when it
    // reads the text at the next tick. The last of 16 outlines has seed 15 * 7 = 105.
    page->LineCountField()->SetValue("40");
    Tick();
    EXPECT_EQ(fPreview->Shown().lines, 16);
    const std::vector<int32_t> seeds = Seeds(Outlines(fPreview->Shown()));
    ASSERT_EQ(seeds.size(), 16u);
    EXPECT_EQ(seeds.back(), 105);
    EXPECT_EQ(Seeds(Fills(fPreview->Shown())), (std::vector<int32_t> { -1 })) << "the fill is plain";
}

TEST_F(VectorsTab, WithoutNoiseOnePlainOutlineIsDrawnOverAPlainFill)
{
    V* page = Placed(Noisy(Add(new MeshLayer), true, true, true));
    // The boxes are cleared after the preview was placed, and the next tick must follow them even
    // though animated noise is still ticked. The frame's line count is checked on its own, because
    // the recorder would fold several plain outlines into one.
    page->NoisyOutlinesBox()->SetValue(false);
    page->NoisyFillsBox()->SetValue(false);
    Tick();
    EXPECT_EQ(fPreview->Shown().lines, 1);
    EXPECT_EQ(Seeds(Fills(fPreview->Shown())), (std::vector<int32_t> { -1 }));
    EXPECT_EQ(Seeds(Outlines(fPreview->Shown())), (std::vector<int32_t> { -1 }));
}

TEST_F(VectorsTab, ATickThatCannotHaveTheWindowsMutexDrawsNothing)
{
    Placed(Noisy(Add(new MeshLayer), true, true, true));
    Tick();
    ASSERT_EQ(fPreview->DrawnTicks(), 1);
    std::atomic<bool> held { false };
    std::atomic<bool> release { false };
    QV_Wnd* window = fWindow;
    // The lock has to be held by a different thread from the one that draws. The holder sets its
    // flag after it has the lock, and the test waits for that flag, so DrawFrame is certain to
    // find the window taken.
    std::thread holder([&] {
        window->Lock();
        held = true;
        while (!release)
            std::this_thread::yield();
        window->ReleaseLock();
    });
    while (!held)
        std::this_thread::yield();
    // A tick that reaches the preview while another thread holds the window.
    fPreview->DrawFrame(nullptr, 0, 0.0f, 0.0f);
    // The skipped tick leaves the seed alone as well as the count, so the animation resumes at 2
    // with no gap.
    EXPECT_EQ(fPreview->DrawnTicks(), 1);
    EXPECT_EQ(fPreview->Shown().seed, 1);
    // The holder spins until this is set, so joining it first would never return.
    release = true;
    holder.join();
    fPreview->DrawFrame(nullptr, 0, 0.0f, 0.0f);
    EXPECT_EQ(fPreview->DrawnTicks(), 2);
    EXPECT_EQ(fPreview->Shown().seed, 2);

    // Off a window there is no mutex to take.
    fBottom->RemoveView(fPreview);
    fPreview->DrawFrame(nullptr, 0, 0.0f, 0.0f);
    EXPECT_EQ(fPreview->DrawnTicks(), 2);
    // The view goes back because TearDown removes it from fBottom before deleting it.
    fBottom->AddView(fPreview);
}

TEST_F(VectorsTab, AnUntouchedOkKeepsNoiseTheFieldsShowRoundedOrOutOfRange)
{
    // Each case holds a value that would change if OK wrote the fields back. An offset of 0.012346
    // is 4.94 pixels and shows as 5, which would return as 0.0125. Extra lines of 39 and -1 mean
    // 40 and 0 lines, outside the typed range of 1 to 16, and interpretation 2 is neither of the
    // two values the box stands for.
    struct Case {
        const char* name;
        float amp;
        float scale;
        int32_t extraLines;
        int32_t interpretation;
    } cases[] = {
        { "a noise offset of 0", 0.0f, 0.05f, 0, 1 },
        { "noise between whole pixels", 0.012346f, 0.098765f, 5, 1 },
        { "forty lines", 0.01f, 0.05f, 39, 0 },
        { "no lines and a curve interpretation of no box", 0.01f, 0.05f, -1, 2 },
    };
    for (const Case& c : cases) {
        ExpectUntouchedOkKeeps(c.name, [&c](KavoDoc& doc) {
            auto* layer = new MeshLayer;
            layer->fNoisyLines = true;
            layer->fNoiseAmp = c.amp;
            layer->fNoiseScale = c.scale;
            layer->fExtraLines = c.extraLines;
            layer->Mesh().SetCurveInterpretation(c.interpretation);
            doc.AddLayer(layer);
            return layer;
        });
    }
}
