// The effect editors' base: its views, the live preview, the frame around it, the working copy
// and how EditDialog ends. A probe effect with one channel and a probe editor with one number
// field stand in for the real effects; modal runs are driven by queued native events.
#include "app/styledlog.h"

#include "tests/app/effecteditortest.h"

#include "app/styleeditors.h"
#include "framework/core/application/alert.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/core/values/qv_boundingbox.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/layout/qv_padview.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/k_shapestyle.h"

#include <cmath>
#include <functional>
#include <string>

using namespace dialogtest;

namespace {

// The last test needs a type for which the application's own table has no editor, so this number
// must stay outside the types that table handles.
constexpr int32_t kProbeType = 40;

// What the probe effect saw of its last Render, and what the probe editor went through. It
// outlives the editor and its copy.
struct Probe {
    // A running count. Tests note it before an action and compare afterwards, because showing the
    // dialog may already have rendered.
    int32_t renders = 0;
    int32_t viewMode = -1;
    int32_t targetHeight = 0;
    bool graphicsSet = false;
    // Kept as an address for comparison with the dialog's own buffers. It is not read through, so
    // it may outlive the image.
    const uint8_t* image = nullptr;
    const uint8_t* scratch = nullptr;
    QV_Rect rect;
    QV_BoundingBox bounds;
    KavoDoc* document = nullptr;
    bool layerNull = false;
    float scale = 0.0f;
    bool shapeNull = false;
    bool finalRender = false;
    // Stays -1 until Load runs, which shows whether the working copy was filled through a stream
    // and with which version.
    int32_t loadVersion = -1;
    // Paint a green block at the image's top-left corner and a dot at world (0.5, 0.5).
    bool paint = false;
    bool editorDeleted = false;
    QV_LayoutView* controlsLayout = nullptr;
};

// The smallest effect the editor base can work with: one channel that is saved and loaded, and a
// Render that reports its arguments to the Probe. It draws something only if a test turns on
// paint.
class ProbeEffect : public K_ShapeStyle {
public:
    ProbeEffect() = default;

    int32_t StyleType() const override { return kProbeType; }
    bool Load(QV_IoStream& stream) override
    {
        // The version is noted before the channel is read. The editor's constructor hands over the
        // probe before it copies, so the copying itself is observed.
        if (fProbe)
            fProbe->loadVersion = stream.Version();
        return fAmount.Load(stream, true);
    }
    void Save(QV_IoStream& stream) override { SaveChannel(stream, fAmount); }
    int32_t CountChannels() const override { return 1; }
    AnimChannel* Channel(int32_t index) override { return index == 0 ? &fAmount : nullptr; }
    void Render(XGraphics* graphics, QV_PixelBuffer* image, QV_Rect rect, QV_BoundingBox bounds,
                QV_PixelBuffer* scratch, KavoDoc* document, KavoLayer* layer, float scale, K_Shape* shape,
                bool finalRender) override
    {
        // An effect without a probe renders nothing, so the pointer can be left null.
        if (!fProbe)
            return;
        Probe& probe = *fProbe;
        probe.renders++;
        probe.graphicsSet = graphics != nullptr;
        // A missing graphics context is recorded as -1, so the failure appears as a wrong value in
        // the test instead of a crash here.
        probe.viewMode = graphics ? graphics->fViewMode : -1;
        probe.targetHeight = graphics ? graphics->Height() : 0;
        probe.image = image ? image->pixels : nullptr;
        probe.scratch = scratch ? scratch->pixels : nullptr;
        probe.rect = rect;
        probe.bounds = bounds;
        probe.document = document;
        probe.layerNull = layer == nullptr;
        probe.scale = scale;
        probe.shapeNull = shape == nullptr;
        probe.finalRender = finalRender;
        if (probe.paint && image && graphics) {
            // The corners are inclusive, so this covers 10 by 10 pixels. The tests sample it at
            // (4, 4), well inside the block and outside the disc.
            FillImageRect(*image, rgb_color { 0, 255, 0, 255 }, 0, 0, 9, 9);
            graphics->SetColor(0, 0, 255, 255);
            // The dot goes through the graphics context in world units, while the block above goes
            // straight into the pixels. Together they show that both routes end in the same
            // preview.
            graphics->FillDot(6.0f, 0.5f, 0.5f);
        }
    }

    AnimVal fAmount;
    // Not owned.
    Probe* fProbe = nullptr;
};

// An editor of one number field (0 to 100) for the probe's channel.
class ProbeEditor : public StyleDlog {
public:
    using ShowHook = std::function<void(ProbeEditor&)>;

    // The base receives the address of fWorkCopy before that member is constructed, so it may
    // store the pointer but not use it yet.
    ProbeEditor(ProbeEffect* effect, rgb_color shapeColor, rgb_color backColor, float lineWidth, QV_Wnd* parent,
                KavoDoc* document, ShowHook onShow = nullptr)
        : StyleDlog(parent, "Probe", document, shapeColor, backColor, lineWidth, &fWorkCopy), fEffect(effect),
          fOnShow(std::move(onShow))
    {
        // Must precede the copy, or Load would have no probe to report to. The stream carries just
        // the channel, so CopyEffect does not bring this pointer along.
        fWorkCopy.fProbe = effect->fProbe;
        CopyEffect(*effect, fWorkCopy);
        // Moves the copy's channel to the frame of the document's layer, so the field shows and
        // edits the value there. With the layer at frame 24, a changed field sets a key at 24.
        SetChannelsToCurrentFrame(fWorkCopy, document);
    }
    ~ProbeEditor() override
    {
        // The flag lives in the Probe, outside the editor, so a test can still read it after the
        // editor has been deleted.
        if (fWorkCopy.fProbe)
            fWorkCopy.fProbe->editorDeleted = true;
    }

    void AddControls(QV_LayoutView* layout) override
    {
        if (fWorkCopy.fProbe)
            fWorkCopy.fProbe->controlsLayout = layout;
        // The group opened here must be closed by the Pop below, because the layout belongs to the
        // base, which places its own views in it too.
        layout->PushV(QV_View::ALIGN_LEFT, 2);
        fField = new QV_TextControl(48, "", MSG_STYLE_CHANGED, FIELD_UINT);
        layout->AddChild(fField, QV_View::ALIGN_LEFT);
        layout->Pop();
    }
    // Works in both directions: true stores the field in the copy's channel, false shows the
    // channel in the field. The test's hook hangs on the second direction.
    void UpdateWidgets(bool toValues) override
    {
        if (toValues) {
            // Sets the value at the current frame only, so keys at other frames survive the edit.
            fWorkCopy.fAmount.SetValue(fWorkCopy.fAmount.GetCurFrame(), fField->FloatValue());
            return;
        }
        // The field holds whole numbers, so an interpolated value is rounded to the nearest one,
        // not cut off.
        fField->SetValue(static_cast<int32_t>(std::lround(fWorkCopy.fAmount.Value())));
        if (fOnShow) {
            // The hook is moved out and the member cleared before the call. If the hook causes
            // another update of the widgets, it cannot run a second time.
            ShowHook hook = std::move(fOnShow);
            fOnShow = nullptr;
            hook(*this);
        }
    }
    // Brings the text into 0 to 100 before it is stored: an entry of 500 becomes 100.
    bool OnValidate() override { return ValidateFloat(fField, 0.0f, 100.0f); }
    // The reverse of the copy in the constructor, and the one place where this editor writes to
    // the edited effect.
    void ApplyToStyle() override { CopyEffect(fWorkCopy, *fEffect); }

    // Not owned. The effect belongs to the test and must live until the editor is gone, since OK
    // writes to it.
    ProbeEffect* fEffect;
    ProbeEffect fWorkCopy;
    QV_TextControl* fField = nullptr;
    ShowHook fOnShow;
};

uint32_t PixelAt(QV_BaseImage& image, int32_t x, int32_t y)
{
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    // Rows are rowBytes apart, which need not equal the width times four. The cast assumes 32 bits
    // per pixel, and x and y are not checked against the size.
    return reinterpret_cast<const uint32_t*>(buffer.pixels + int64_t(y) * buffer.rowBytes)[x];
}

uint32_t Rgb(uint32_t pixel)
{
    // Drops the alpha byte, so colours can be compared whatever alpha the drawing left in the
    // image.
    return pixel & 0x00FFFFFFu;
}

uint32_t Channel(uint32_t pixel, int32_t shift)
{
    // The shift picks the channel: 16 for red, 8 for green, 0 for blue.
    return (pixel >> shift) & 0xFFu;
}

uint32_t Word(rgb_color color)
{
    // Builds the same layout that PixelAt reads, alpha in the top byte. For example, (40, 80, 120,
    // 255) becomes 0xFF285078.
    return (uint32_t(color.a) << 24) | (uint32_t(color.r) << 16) | (uint32_t(color.g) << 8) | color.b;
}

// The preview pixel (x, y) of the dialog's back image.
uint32_t PreviewPixel(StyleDlog& dialog, int32_t x, int32_t y)
{
    const QV_Rect preview = dialog.PreviewRect();
    return PixelAt(dialog.BackImage(), preview.left + x, preview.top + y);
}

// The white coverage of an anti-aliased FillOval of the inset rectangle on black, drawn on
// its own context as the preview draws its disc.
void DrawReferenceDisc(QV_BaseImage& image)
{
    // The fatal assertions need a function that returns void, which is why the image is passed in
    // to be filled.
    ASSERT_EQ(image.Allocate(StyleDlog::kPreviewSize, StyleDlog::kPreviewSize, 32), 0);
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    XGraphics graphics;
    ASSERT_EQ(graphics.SetTarget(&buffer), 0);
    graphics.SetAntialiasedShapes(true);
    FillImage(buffer, rgb_color { 0, 0, 0, 255 });
    graphics.SetBezierTolerance(2.0f);
    graphics.SetSmoothing(true);
    graphics.SetColor(255, 255, 255, 255);
    // The corners are inclusive: 32 to 147 is 116 pixels, which leaves 32 free on either side of
    // the 180. The ring and bounds tests build on the same numbers.
    graphics.FillOval(32, 32, 147, 147);
}

// A document whose current layer stands at a frame, with one state to undo, which OK must drop.
struct FramedDocument : effecteditortest::FramedDocument {
    explicit FramedDocument(int32_t frame) : effecteditortest::FramedDocument(frame) { document.PrepUndo(layer); }
};

std::string Saved(K_ShapeStyle& effect)
{
    QV_MemStream stream;
    stream.Open(0);
    stream.SetVersion(32);
    effect.Save(stream);
    // The size must be taken after Save and the position set back to 0 before Read, or nothing
    // would be read. The string holds raw bytes, zeros included, so two results are compared over
    // their full length.
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    stream.Seek(0);
    stream.Read(&text[0], static_cast<int32_t>(text.size()));
    return text;
}

class StyleDlogTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Both objects are members of the fixture, so they outlive the editors that point at them.
        fEffect.fProbe = &fProbe;
    }
    void TearDown() override
    {
        ShapeStyleEditors::Installed = nullptr;
        DialogTest::TearDown();
    }

    // Shows the editor modally; check runs inside the loop, then Cancel ends it (or the safety
    // record, which the test reports).
    int32_t RunEditor(rgb_color shape, rgb_color back, float lineWidth, const std::function<void(ProbeEditor&)>& check,
                      KavoDoc* document = nullptr)
    {
        // Capturing by reference works because DoModal does not return until the loop has ended,
        // so the arguments of this call are still alive when the hook and the posted call use
        // them.
        auto* editor = new ProbeEditor(&fEffect, shape, back, lineWidth, fWindow, document, [&](ProbeEditor& dialog) {
            QV_Wnd* window = dialog.Window();
            ASSERT_NE(window, nullptr);
            // The check is posted so that it runs from the modal loop, after the hook's widget
            // update has finished. RenderViews first brings the back image up to date, since most
            // checks read their pixels there.
            PostCall(window, [&dialog, &check] {
                dialog.RenderViews();
                check(dialog);
            });
            InjectClick(window, dialog.fCancelButton);
            PostSafetyEnd(window);
        });
        // The result is the message that ended the loop. A test that gets something other than
        // MSG_CANCEL knows that the click did not close the dialog.
        return editor->DoModal();
    }

public:
    // Ends the editor's loop with a click on the button, or with the safety record.
    void EndBy(QV_Wnd* window, const QV_View* button)
    {
        // This method is public because MakeProbeEditor, a free function, calls it through a
        // fixture pointer.
        InjectClick(window, button);
        PostSafetyEnd(window);
    }

protected:
    Probe fProbe;
    ProbeEffect fEffect;
};

} // namespace

TEST_F(StyleDlogTest, ConstructionStoresTheFieldsWithATransparentBackgroundAndNoPreviewYet)
{
    KavoDoc document;
    auto* editor = new ProbeEditor(&fEffect, rgb_color { 1, 2, 3, 4 }, rgb_color { 5, 6, 7, 255 }, 2.5f, fWindow,
                                   &document);
    EXPECT_EQ(editor->fDoc, &document);
    EXPECT_EQ(Word(editor->fShapeColor), Word(rgb_color { 1, 2, 3, 4 }));
    // The background was passed with alpha 255, so the expected 0 cannot simply be the stored
    // argument.
    EXPECT_EQ(Word(editor->fBackColor), Word(rgb_color { 5, 6, 7, 0 })) << "the alpha is forced to 0";
    EXPECT_FLOAT_EQ(editor->fLineWidth, 2.5f);
    EXPECT_EQ(editor->fStyle, &editor->fWorkCopy);
    EXPECT_EQ(editor->fPreviewView, nullptr);
    // A width of -1 marks an image without pixels. PrepareToShow below is what allocates them.
    EXPECT_EQ(editor->fPreviewImage.Width(), -1);
    EXPECT_EQ(editor->fScratchImage.Width(), -1);
    EXPECT_EQ(editor->fTitle, QV_String("Probe"));
    EXPECT_EQ(editor->fParentWnd, fWindow);
    // Built but never shown: the images' pixels go with the editor (a leak fails the run).
    editor->PrepareToShow();
    EXPECT_EQ(editor->fPreviewImage.Width(), StyleDlog::kPreviewSize);
    // An editor that was prepared but not run is still owned by the test, so it is deleted here.
    delete editor;
    EXPECT_TRUE(fProbe.editorDeleted);
}

TEST_F(StyleDlogTest, PrepareToShowBuildsThePreviewTheControlsAndTheButtons)
{
    const int32_t result = RunEditor(rgb_color { 0, 0, 0, 255 }, rgb_color {}, 0.0f, [&](ProbeEditor& dialog) {
        // The dialog has one root view. The preview, the controls and the buttons all sit inside
        // this column.
        ASSERT_EQ(dialog.CountViews(), 1);
        auto* top = dynamic_cast<QV_LayoutView*>(dialog.ViewAt(0));
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(top->IsColumn());
        EXPECT_EQ(top->Spacing(), 8);
        EXPECT_EQ(top->HorizontalMargin(), 8);
        EXPECT_EQ(top->VerticalMargin(), 8);
        EXPECT_EQ(fProbe.controlsLayout, top) << "AddControls gets the top layout";

        ASSERT_NE(dialog.fPreviewView, nullptr);
        EXPECT_NE(dynamic_cast<QV_PadView*>(dialog.fPreviewView), nullptr);
        EXPECT_EQ(dialog.fPreviewView->Alignment(), QV_View::ALIGN_CENTER);
        const QV_Rect preview = dialog.PreviewRect();
        EXPECT_EQ(preview, dialog.fPreviewView->WindowRect());
        // Rectangles include their right and bottom edges, hence the + 1. With the left edge at 8,
        // a width of 180 puts the right edge at 187.
        EXPECT_EQ(preview.right - preview.left + 1, 180);
        EXPECT_EQ(preview.bottom - preview.top + 1, 180);
        EXPECT_EQ(preview.left, 8) << "the border";
        // The gap of 24 lies between two spacings of 8 of the row.
        const QV_Rect field = dialog.fField->WindowRect();
        // With the preview's right edge at 187, the field starts at 188 + 8 + 24 + 8 = 228.
        EXPECT_EQ(field.left, preview.right + 1 + 8 + 24 + 8);

        auto* ok = dynamic_cast<QV_Button*>(dialog.fDefaultButton);
        auto* cancel = dynamic_cast<QV_Button*>(dialog.fCancelButton);
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(ok->fLabel, QV_String("OK"));
        EXPECT_EQ(ok->fMessage, MSG_OK);
        EXPECT_TRUE(ok->fIsDefault);
        EXPECT_EQ(cancel->fLabel, QV_String("Cancel"));
        EXPECT_EQ(cancel->fMessage, MSG_CANCEL);
        EXPECT_FALSE(cancel->fIsDefault);
        const QV_Rect okRect = ok->WindowRect(), cancelRect = cancel->WindowRect();
        EXPECT_GE(okRect.right - okRect.left + 1, 64);
        EXPECT_GE(cancelRect.right - cancelRect.left + 1, 64);
        EXPECT_EQ(cancelRect.left, okRect.right + 1 + 8) << "OK, then Cancel";
        // The column's margin of 8 separates its inclusive right edge from that of Cancel.
        EXPECT_EQ(cancelRect.right, top->WindowRect().right - 8) << "right-aligned";
        EXPECT_GT(okRect.top, preview.bottom);

        // The preview and the scratch image must match in size and depth, because the effect
        // receives both for the same rectangle.
        for (QV_BaseImage* image : { &dialog.fPreviewImage, &dialog.fScratchImage }) {
            QV_PixelBuffer buffer;
            ASSERT_EQ(image->GetPixelBuffer(buffer), 0);
            EXPECT_EQ(buffer.width, 180);
            EXPECT_EQ(buffer.height, 180);
            EXPECT_EQ(buffer.depth, 32);
        }
    });
    EXPECT_EQ(result, MSG_CANCEL);
    EXPECT_TRUE(fProbe.editorDeleted);
}

TEST_F(StyleDlogTest, AFillPreviewsAsTheDiscThatFillOvalDrawsAndATinyWidthStillCountsAsAFill)
{
    QV_BaseImage reference;
    // The reference does not depend on the line width, so one drawing serves both runs. The width
    // of 0.5e-6 checks that the choice between disc and ring allows for a small tolerance and is
    // not a plain comparison with zero.
    DrawReferenceDisc(reference);
    // White over black: every preview pixel's red is the disc's coverage.
    for (float width : { 0.0f, 0.5e-6f }) {
        int32_t mismatches = 0;
        const int32_t result = RunEditor(rgb_color { 255, 255, 255, 255 }, rgb_color { 0, 0, 0, 255 }, width,
                                         [&](ProbeEditor& dialog) {
                                             for (int32_t y = 0; y < 180; ++y) {
                                                 for (int32_t x = 0; x < 180; ++x) {
                                                     // White on black leaves equal channels, so the
                                                     // reference's red is compared with both red and
                                                     // green of the preview.
                                                     const uint32_t want = Channel(PixelAt(reference, x, y), 16);
                                                     const uint32_t got = PreviewPixel(dialog, x, y);
                                                     // Mismatches are counted instead of reported one by
                                                     // one, since a shifted disc could fail for thousands
                                                     // of the 32400 pixels.
                                                     if (Channel(got, 16) != want || Channel(got, 8) != want)
                                                         ++mismatches;
                                                 }
                                             }
                                         });
        EXPECT_EQ(result, MSG_CANCEL);
        EXPECT_EQ(mismatches, 0) << "line width " << width;
    }
}

TEST_F(StyleDlogTest, ALineWidthPreviewsAsARingOfThatWidthOnTheSameEllipse)
{
    // The centre line is the circle of radius 57.5 around (89.5, 89.5), pixel x covering x to
    // x + 1; the ring reaches 5 pixels to either side. The angles keep clear of the points where
    // the quarter arcs meet.
    const int32_t result = RunEditor(rgb_color { 255, 255, 255, 255 }, rgb_color { 0, 0, 0, 255 }, 10.0f,
                                     [&](ProbeEditor& dialog) {
        struct Sample {
            float radius;
            bool covered;
        };
        // A width of 10 covers radii 52.5 to 62.5. The samples at 55 and 60 lie 2.5 pixels inside
        // those edges, while 50.5 and 64.5 lie 2 pixels outside, so edge smoothing and rounding to
        // whole pixels do not reach them.
        const Sample samples[] = { { 57.5f, true }, { 55.0f, true }, { 60.0f, true }, { 50.5f, false },
                                   { 64.5f, false }, { 20.0f, false }, { 0.0f, false } };
        for (float angle : { 0.4f, 1.2f, 2.0f, 2.7f, 3.6f, 4.4f, 5.2f, 5.9f }) {
            for (const Sample& sample : samples) {
                // Rounding down finds the pixel that contains the point. At angle 0.4 and radius
                // 57.5 the point is about (142.5, 111.9), which lies in pixel (142, 111).
                const int32_t x = static_cast<int32_t>(std::floor(89.5f + sample.radius * std::cos(angle)));
                const int32_t y = static_cast<int32_t>(std::floor(89.5f + sample.radius * std::sin(angle)));
                // Red equals the ring's coverage here because the shape is white and the
                // background black. The limits of 250 and 5 leave room for small blending
                // differences.
                const uint32_t red = Channel(PreviewPixel(dialog, x, y), 16);
                if (sample.covered)
                    EXPECT_GE(red, 250u) << "radius " << sample.radius << " angle " << angle;
                else
                    EXPECT_LE(red, 5u) << "radius " << sample.radius << " angle " << angle;
            }
        }
        // The ring's left edge along the centre row: exactly 10 pixels around x = 32.
        for (int32_t x = 20; x < 45; ++x)
            EXPECT_EQ(Channel(PreviewPixel(dialog, x, 89), 16) >= 250u, x >= 27 && x <= 36) << x;
    });
    EXPECT_EQ(result, MSG_CANCEL);
}

TEST_F(StyleDlogTest, TheBackgroundAndTheShapeAlphaShowThroughAndWithoutAnEffectOnlyTheSampleIsDrawn)
{
    fProbe.paint = true;
    const rgb_color back { 40, 80, 120, 255 };
    struct Case {
        uint8_t shapeAlpha;
        uint32_t greenLow, greenHigh;
    };
    // At alpha 128, the green block of 255 over a background green of 80 gives about 128 + 40 =
    // 168, which lies within 160 to 170. At full alpha nothing of the background may remain.
    for (const Case& test : { Case { 255, 255, 255 }, Case { 128, 160, 170 } }) {
        RunEditor(rgb_color { 200, 0, 0, test.shapeAlpha }, back, 0.0f, [&](ProbeEditor& dialog) {
            // This point is near the lower left corner, clear of the block, the dot and the disc,
            // so it must show the plain background.
            EXPECT_EQ(Rgb(PreviewPixel(dialog, 20, 170)), Rgb(Word(back))) << "outside the disc and the effect";
            const uint32_t block = PreviewPixel(dialog, 4, 4);
            EXPECT_GE(Channel(block, 8), test.greenLow);
            EXPECT_LE(Channel(block, 8), test.greenHigh) << "the effect at alpha " << int(test.shapeAlpha);
            // A point 50 pixels below the centre is inside the disc of radius 58 and far from the
            // blue dot, so it shows the sample shape alone.
            const uint32_t disc = PreviewPixel(dialog, 90, 140);
            if (test.shapeAlpha == 255) {
                EXPECT_EQ(Rgb(disc), 0xC80000u);
            } else {
                // Half of (200, 0, 0) over half of (40, 80, 120).
                EXPECT_NEAR(double(Channel(disc, 16)), 120.0, 2.0);
                EXPECT_NEAR(double(Channel(disc, 8)), 40.0, 2.0);
                EXPECT_NEAR(double(Channel(disc, 0)), 60.0, 2.0);
            }
        });
    }

    // No effect: the plain disc, nothing at the corner where the effect would paint.
    auto* editor = new ProbeEditor(&fEffect, rgb_color { 200, 0, 0, 255 }, back, 0.0f, fWindow, nullptr,
                                   [&](ProbeEditor& dialog) {
                                       // Clearing the pointer frees nothing, because it refers to
                                       // the editor's own member. It happens before the posted
                                       // check, which then draws without an effect.
                                       dialog.fStyle = nullptr;
                                       PostCall(dialog.Window(), [&dialog, back, this] {
                                           // Earlier drawing may have rendered the effect already,
                                           // so the test compares counts instead of expecting
                                           // zero.
                                           const int32_t rendersBefore = fProbe.renders;
                                           dialog.RenderViews();
                                           EXPECT_EQ(fProbe.renders, rendersBefore);
                                           EXPECT_EQ(Rgb(PreviewPixel(dialog, 4, 4)), Rgb(Word(back)));
                                           EXPECT_EQ(Rgb(PreviewPixel(dialog, 90, 90)), 0xC80000u);
                                       });
                                       InjectClick(dialog.Window(), dialog.fCancelButton);
                                       PostSafetyEnd(dialog.Window());
                                   });
    EXPECT_EQ(editor->DoModal(), MSG_CANCEL);
}

TEST_F(StyleDlogTest, TheEffectRendersInWorldUnitsOfNinetyPixelsOnThePrivateImages)
{
    fProbe.paint = true;
    KavoDoc document;
    // Both kinds of sample are run because the bounds passed to the effect must grow with the line
    // width.
    for (float lineWidth : { 0.0f, 10.0f }) {
        const int32_t result = RunEditor(rgb_color { 255, 255, 255, 255 }, rgb_color { 0, 0, 0, 255 }, lineWidth,
                                         [&](ProbeEditor& dialog) {
            // Makes sure that the values checked below come from a real Render call and are not
            // the Probe's defaults.
            ASSERT_GT(fProbe.renders, 0);
            QV_PixelBuffer preview, scratch;
            dialog.fPreviewImage.GetPixelBuffer(preview);
            dialog.fScratchImage.GetPixelBuffer(scratch);
            EXPECT_TRUE(fProbe.graphicsSet);
            EXPECT_EQ(fProbe.viewMode, VIEW_FRAME);
            EXPECT_EQ(fProbe.targetHeight, 180);
            // Comparing addresses proves that the effect works on the dialog's own two images and
            // not on copies or on the back image.
            EXPECT_EQ(fProbe.image, preview.pixels);
            EXPECT_EQ(fProbe.scratch, scratch.pixels);
            EXPECT_EQ(fProbe.rect, QV_Rect(0, 0, 179, 179));
            // Half the extent in pixels, 58 plus half the line width, divided by 90 pixels per
            // unit. A fill gives 116 / 180, about 0.644, and a width of 10 gives 126 / 180 = 0.7.
            const float s = (116.0f + lineWidth) / 180.0f;
            EXPECT_FLOAT_EQ(fProbe.bounds.fMin.x, -s);
            EXPECT_FLOAT_EQ(fProbe.bounds.fMin.y, -s);
            EXPECT_FLOAT_EQ(fProbe.bounds.fMax.x, s);
            EXPECT_FLOAT_EQ(fProbe.bounds.fMax.y, s);
            EXPECT_FLOAT_EQ(fProbe.bounds.fMin.z, 0.0f);
            EXPECT_FLOAT_EQ(fProbe.bounds.fMax.z, 0.0f);
            EXPECT_EQ(fProbe.document, &document);
            EXPECT_TRUE(fProbe.layerNull);
            EXPECT_FLOAT_EQ(fProbe.scale, 1.0f);
            EXPECT_TRUE(fProbe.shapeNull);
            EXPECT_TRUE(fProbe.finalRender);
            // World (0.5, 0.5) is 45 pixels right of and above the centre.
            EXPECT_EQ(Rgb(PreviewPixel(dialog, 135, 44)), 0x0000FFu);
            // The same distance below the centre must not be blue, which shows that the world's y
            // axis points up while pixel rows count down.
            EXPECT_NE(Rgb(PreviewPixel(dialog, 135, 135)), 0x0000FFu);
        }, &document);
        EXPECT_EQ(result, MSG_CANCEL);
    }
}

TEST_F(StyleDlogTest, ChangeMessagesClampTheFieldStoreItAndRedrawWithoutClosing)
{
    for (int32_t what : { int32_t(MSG_STYLE_CHANGED), int32_t(MSG_STYLE_CHANGED_OTHER) }) {
        // Both runs share one Probe, and the first editor has set this flag by the time the second
        // run starts.
        fProbe.editorDeleted = false;
        const int32_t result =
            RunEditor(rgb_color { 255, 255, 255, 255 }, rgb_color {}, 0.0f, [&](ProbeEditor& dialog) {
                // A pixel of the preview spoilt on purpose comes back with the redraw.
                const QV_Rect preview = dialog.PreviewRect();
                QV_PixelBuffer back;
                dialog.BackImage().GetPixelBuffer(back);
                // The pixel is spoilt in the window's back image, not in the preview image, so it
                // recovers only if the redraw is carried through to the window.
                FillImageRect(back, rgb_color { 1, 2, 3, 255 }, preview.left + 90, preview.top + 90,
                              preview.left + 90, preview.top + 90);
                const int32_t rendersBefore = fProbe.renders;
                // Out of range on purpose. The handler has to clamp before it stores, so the field
                // and the copy must both end at 100.
                dialog.fField->SetValue("500");
                QV_Message message(what);
                dialog.HandleMessage(&message);
                EXPECT_STREQ(dialog.fField->Value(), "100") << what;
                EXPECT_FLOAT_EQ(dialog.fWorkCopy.fAmount.Value(), 100.0f);
                // One message must cause exactly one render: none would leave the preview stale,
                // and two would be wasted work.
                EXPECT_EQ(fProbe.renders, rendersBefore + 1);
                EXPECT_EQ(Rgb(PreviewPixel(dialog, 90, 90)), 0xFFFFFFu);
                EXPECT_FALSE(fProbe.editorDeleted) << "the dialog stays open";
                EXPECT_EQ(Beeps(), 0) << "no refusal while editing";
            });
        EXPECT_EQ(result, MSG_CANCEL) << what;
    }
}

TEST_F(StyleDlogTest, TheSunkenFrameLiesOneAndTwoPixelsOutsideThePreview)
{
    const int32_t result = RunEditor(rgb_color { 255, 255, 255, 255 }, rgb_color {}, 0.0f, [&](ProbeEditor& dialog) {
        const QV_Rect p = dialog.PreviewRect();
        // The edges are sampled at their middles, away from the corners where lines of different
        // colours meet.
        const int32_t midX = (p.left + p.right) / 2, midY = (p.top + p.bottom) / 2;
        QV_BaseImage& back = dialog.BackImage();
        const uint32_t shadow = Word(InterfaceColor(IC_WIDGET_SHADOW));
        const uint32_t highlight = Word(InterfaceColor(IC_WIDGET_HIGHLIGHT));
        const uint32_t outline = Word(InterfaceColor(IC_WIDGET_OUTLINE));
        struct Case {
            int32_t x, y;
            uint32_t colour;
            const char* where;
        };
        // Dark lines at the top and left with light ones at the bottom and right make the preview
        // look sunken. Swapping the two colours would make it look raised.
        const Case cases[] = {
            { midX, p.top - 1, shadow, "top" },          { p.left - 1, midY, shadow, "left" },
            { midX, p.bottom + 1, highlight, "bottom" }, { p.right + 1, midY, highlight, "right" },
            { midX, p.top - 2, outline, "outline top" }, { p.left - 2, midY, outline, "outline left" },
            { midX, p.bottom + 2, outline, "outline bottom" }, { p.right + 2, midY, outline, "outline right" },
            { p.left - 2, p.top - 2, outline, "outline corner" },
        };
        for (const Case& test : cases)
            EXPECT_EQ(Rgb(PixelAt(back, test.x, test.y)), Rgb(test.colour)) << test.where;
        // Three pixels out is the plain window background again, which limits the frame to two
        // pixels.
        EXPECT_EQ(Rgb(PixelAt(back, midX, p.top - 3)), Rgb(Word(InterfaceColor(IC_WINDOW_BACKGROUND))));
    });
    EXPECT_EQ(result, MSG_CANCEL);
}

TEST_F(StyleDlogTest, NothingIsDrawnWithoutABackImageOrWithThePreviewOutsideIt)
{
    // A layer whose back image has no pixels gives no graphics context.
    auto* editor = new ProbeEditor(&fEffect, rgb_color { 255, 255, 255, 255 }, rgb_color {}, 0.0f, fWindow,
                                   nullptr);
    // Creates the views, the images and the back image without running a modal loop, so the test
    // can then take the back image away.
    editor->PrepareToShow();
    // Alerts recorded earlier are dropped, so the count of zero at the end speaks for the drawing
    // below.
    ClearRecordedAlerts();
    editor->BackImage().Free();
    ASSERT_EQ(editor->BeginDrawing(), nullptr);
    QV_PixelBuffer preview;
    ASSERT_EQ(editor->fPreviewImage.GetPixelBuffer(preview), 0);
    // A marker colour that neither the sample nor the effect would produce. Finding it unchanged
    // afterwards shows that drawing stopped before it touched the preview image.
    FillImage(preview, rgb_color { 9, 9, 9, 255 });
    editor->RenderViews();
    EXPECT_EQ(fProbe.renders, 0);
    EXPECT_EQ(PixelAt(editor->fPreviewImage, 90, 90), 0xFF090909u) << "the preview was not drawn";

    // A back image that ends before the preview begins.
    editor->Resize(4, 4);
    ASSERT_EQ(editor->BackImage().Width(), 4);
    // The preview now starts at (50, 50), while the back image covers 0 to 3 in both directions,
    // so the two do not overlap at all.
    editor->fPreviewView->MoveTo(50, 50);
    editor->RenderPreview();
    editor->RenderViews();
    // Still zero after both situations, so the effect is skipped too and not just the copy to the
    // window.
    EXPECT_EQ(fProbe.renders, 0);
    EXPECT_EQ(RecordedAlertCount(), 0);
    delete editor;
}

TEST_F(StyleDlogTest, TheCopyIsAtTheLayerFrameAndOKCarriesEveryKeyBack)
{
    FramedDocument framed(24);
    // These two keys and the sixty at frames 100 to 159 make 62. Frame 24 has no key of its own
    // and takes its value from the keys around it.
    fEffect.fAmount.SetValue(0, 10.0f);
    fEffect.fAmount.SetValue(48, 30.0f);
    // Enough keys that the record outgrows the copy's starting buffer.
    for (int32_t frame = 100; frame < 160; ++frame)
        fEffect.fAmount.SetValue(frame, float(frame));
    // Read from the effect itself, so the test does not depend on how the channel interpolates
    // between two keys.
    const float shownAt24 = fEffect.fAmount.GetValue(24);

    auto* editor = new ProbeEditor(&fEffect, rgb_color { 0, 0, 0, 255 }, rgb_color {}, 0.0f, fWindow,
                                   &framed.document, [&](ProbeEditor& dialog) {
                                       EXPECT_EQ(dialog.fWorkCopy.fAmount.GetCurFrame(), 24);
                                       EXPECT_EQ(dialog.fField->IntValue(), std::lround(shownAt24));
                                       // The edit is posted and therefore runs in the modal loop,
                                       // ahead of the click on OK queued below.
                                       PostCall(dialog.Window(), [&dialog] {
                                           dialog.fField->SetValue("77");
                                           QV_Message message(MSG_STYLE_CHANGED);
                                           dialog.HandleMessage(&message);
                                       });
                                       InjectClick(dialog.Window(), dialog.fDefaultButton);
                                       PostSafetyEnd(dialog.Window());
                                   });
    // Checked before DoModal, which shows that the copy is made while the editor is constructed.
    EXPECT_EQ(fProbe.loadVersion, 32);
    EXPECT_EQ(fEffect.fAmount.CountKeys(), 62) << "the edited effect is untouched while editing";
    EXPECT_EQ(editor->DoModal(), MSG_OK);
    EXPECT_TRUE(fProbe.editorDeleted);
    // The 62 keys plus the one that the edit set at frame 24. A lower count would mean that keys
    // were lost on the way through the copy and back.
    EXPECT_EQ(fEffect.fAmount.CountKeys(), 63);
    EXPECT_FLOAT_EQ(fEffect.fAmount.GetValue(0), 10.0f);
    EXPECT_FLOAT_EQ(fEffect.fAmount.GetValue(24), 77.0f);
    EXPECT_FLOAT_EQ(fEffect.fAmount.GetValue(48), 30.0f);
    EXPECT_FLOAT_EQ(fEffect.fAmount.GetValue(159), 159.0f);
}

namespace {

// How the editor that the model opens in the EditDialog tests ends.
struct EditRun {
    // Gives the editor's hook access to EndBy, which belongs to the running test's fixture.
    StyleDlogTest* fixture = nullptr;
    bool pressOk = false;
    bool changeValue = false;
};
// Global because the editor table holds plain function pointers, so MakeProbeEditor cannot be
// given the test's settings as captures. It must be filled in before EditDialog is called.
EditRun gEditRun;

QV_Dialog* MakeProbeEditor(int32_t command, K_ShapeStyle* effect, rgb_color shapeColor, rgb_color backColor,
                           float lineWidth, QV_Wnd* parentWnd, KavoDoc* document)
{
    // Refusing other commands is also what justifies the cast below: just the probe's type leads
    // to this command.
    if (command != SS_COMMAND_FIRST + kProbeType)
        return nullptr;
    return new ProbeEditor(static_cast<ProbeEffect*>(effect), shapeColor, backColor, lineWidth, parentWnd, document,
                           [](ProbeEditor& dialog) {
                               // The text is set without sending a change message, so the new
                               // value reaches the effect only if OK itself reads the field.
                               if (gEditRun.changeValue)
                                   dialog.fField->SetValue("42");
                               gEditRun.fixture->EndBy(dialog.Window(), gEditRun.pressOk ? dialog.fDefaultButton
                                                                                         : dialog.fCancelButton);
                           });
}

} // namespace

TEST_F(StyleDlogTest, EditDialogOKDropsTheUndoHistoryAndMarksTheDocumentWhileCancelLeavesEverything)
{
    // Static: the installed editors outlive the test, which leaves them in place.
    static const ShapeStyleEditors editors { MakeProbeEditor, ShowStyleEditor };
    ShapeStyleEditors::Installed = &editors;
    struct Case {
        bool pressOk;
        bool changeValue;
        float valueAfter;
    };
    // The three cases are a cancelled change, OK without a change, and OK with a change. The
    // middle one pins down that OK alone drops the history, even if the value stays at 5.
    for (const Case& test : { Case { false, true, 5.0f }, Case { true, false, 5.0f }, Case { true, true, 42.0f } }) {
        FramedDocument framed(0);
        ProbeEffect effect;
        Probe probe;
        effect.fProbe = &probe;
        effect.fAmount.SetValue(0, 5.0f);
        // The serialized effect is kept so that Cancel can be checked against the whole record and
        // not just against the value at frame 0.
        const std::string before = Saved(effect);
        // Without a state to undo at the start, the later check that OK dropped the history would
        // prove nothing.
        ASSERT_TRUE(framed.document.IsUndoable());
        gEditRun = EditRun { this, test.pressOk, test.changeValue };
        // Blocks until the editor closes and returns no result, so the outcome is read from the
        // effect, the document and the probe.
        effect.EditDialog(rgb_color { 0, 0, 0, 255 }, rgb_color { 255, 255, 255, 255 }, 0.0f, fWindow,
                          &framed.document);
        EXPECT_TRUE(probe.editorDeleted) << "the dialog window deleted the editor";
        EXPECT_FLOAT_EQ(effect.fAmount.GetValue(0), test.valueAfter);
        if (test.pressOk) {
            EXPECT_FALSE(framed.document.IsUndoable()) << "OK, changed " << test.changeValue;
            EXPECT_FALSE(framed.document.CanRedo());
            EXPECT_TRUE(framed.document.fDirty);
        } else {
            // Equal bytes show that the cancelled change to 42 stayed in the working copy.
            EXPECT_EQ(Saved(effect), before);
            EXPECT_TRUE(framed.document.IsUndoable()) << "Cancel keeps the history";
            EXPECT_FALSE(framed.document.fDirty);
        }
    }
}

TEST_F(StyleDlogTest, TheApplicationsEditorTableOpensNothingForAnEffectWithoutAnEditor)
{
    InstallStyleEditors();
    ASSERT_NE(ShapeStyleEditors::Installed, nullptr);
    EXPECT_EQ(MakeStyleEditor(SS_COMMAND_FIRST + kProbeType, &fEffect, rgb_color {}, rgb_color {}, 0.0f, fWindow,
                              nullptr),
              nullptr);
    // MakeStyleEditor may return null, as just shown, so showing a null dialog has to be accepted
    // and must report that nothing was confirmed.
    EXPECT_FALSE(ShowStyleEditor(nullptr));
    FramedDocument framed(0);
    // No editor is made, so this call returns without a modal loop and needs no queued click to
    // end it. It must count as a cancel: the document stays unmarked and keeps its history.
    fEffect.EditDialog(rgb_color {}, rgb_color {}, 0.0f, fWindow, &framed.document);
    EXPECT_FALSE(framed.document.fDirty);
    EXPECT_TRUE(framed.document.IsUndoable());
    // The one window left is the fixture's own, which served as the parent.
    EXPECT_EQ(QV_Wnd::CountWindows(), 1) << "no dialog window was made";
}
