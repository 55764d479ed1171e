// The gradient fill's editor: its copy and controls, the bar's geometry and drawing, and the
// presses, drags, double presses and keys that edit the stops. Modal runs are driven by calls
// queued for the dialog's loop; the bar is pressed through the dialog's own mouse handlers in
// layer coordinates.
#include "app/ss_gradient2dlog.h"

#include "tests/framework/gui/dialogs/colorpickertestsupport.h"

#include "app/ss_gradientdlog.h"
#include "app/styleeditors.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/layout/qv_padview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace pickertest;

namespace {

const rgb_color kRed { 255, 0, 0, 255 };
const rgb_color kBlue { 0, 0, 255, 255 };
// Alpha 0 makes the colour components invisible, so the squares behind the bar and the boxes show
// through.
const rgb_color kClear { 0, 0, 0, 0 };

// The fixture's interface colours.
const rgb_color kBackground { 10, 10, 10, 255 };
// Differs from kRed (200 against 255), so with a tolerance of 0 a frame pixel cannot pass for a
// pixel of a red stop.
const rgb_color kOutline { 200, 0, 0, 255 };

// Notes the change messages that reach the dialog and runs a call once the widgets show their
// values, inside the modal loop.
class Editor : public SS_Gradient2Dlog {
public:
    // Takes the document before the parent window, while the base class takes them the other way
    // round.
    Editor(SS_Gradient2* effect, KavoDoc* document, QV_Wnd* parent)
        : SS_Gradient2Dlog(effect, rgb_color { 0, 0, 0, 255 }, rgb_color { 255, 255, 255, 255 }, 0.0f, parent,
                           document)
    {
    }
    void HandleMessage(QV_Message* message) override
    {
        // Noted before the base class handles it, so the count is right even when handling runs a
        // nested loop or sends further messages, as 8004 does with the change message.
        fHeard.push_back(message->fWhat);
        SS_Gradient2Dlog::HandleMessage(message);
    }
    // The base class goes first, so that the hook finds the widgets filled. toValues is false when
    // values go from the copy to the widgets, and only that direction starts the hook.
    void UpdateWidgets(bool toValues) override
    {
        SS_Gradient2Dlog::UpdateWidgets(toValues);
        if (!toValues && fOnShow) {
            // The hook is taken out of the member before it runs, so a further UpdateWidgets
            // cannot start it again. A moved-from std::function may still hold something, hence
            // the explicit null. The local keeps the closure alive during the call.
            auto hook = std::move(fOnShow);
            fOnShow = nullptr;
            hook(*this);
        }
    }
    // Counts from the dialog's creation and is never reset. A test that wants the effect of one
    // step takes the difference between before and after.
    int32_t Heard(int32_t what) const
    {
        int32_t count = 0;
        for (int32_t heard : fHeard)
            count += heard == what;
        return count;
    }

    // A press and a release in the marker strip, at the same x.
    void PressAt(int32_t x, int32_t modifiers = 0)
    {
        // 10 pixels below the bar's bottom row is well inside the marker strip, which takes
        // presses from 1 to 16 pixels below it.
        MouseDown(x, BarRect().bottom + 10, MOUSE_BUTTON_LEFT, modifiers, nullptr);
    }
    void ReleaseAt(int32_t x) { MouseUp(x, BarRect().bottom + 10, MOUSE_BUTTON_LEFT, 0, nullptr); }
    // Reads at the property's current frame, which the editor sets to the layer's. The index must
    // be below CountStops(), as the result of StopAt is used unchecked.
    float Position(int32_t stop) const { return fWorkCopy.StopAt(stop)->fPosition.Value(); }
    rgb_color Color(int32_t stop) const { return fWorkCopy.StopAt(stop)->fColor.Value(); }
    // One entry per stop in bar order, so a single comparison checks the number of stops as well
    // as the selection.
    std::vector<bool> Selected() const
    {
        std::vector<bool> selected;
        for (int32_t i = 0; i < fWorkCopy.CountStops(); ++i)
            selected.push_back(fWorkCopy.StopAt(i)->fSelected);
        return selected;
    }
    // Reads the image the dialog last drew into and draws nothing itself. A test that changes
    // something and then looks here therefore also proves that the dialog redrew.
    rgb_color BackPixel(int32_t x, int32_t y)
    {
        QV_PixelBuffer pixels;
        BackImage().GetPixelBuffer(pixels);
        return GetImagePixel(pixels, x, y);
    }

    std::vector<int32_t> fHeard;
    std::function<void(Editor&)> fOnShow;
};

// A gradient of the given stops, each keyed at frame 0 only.
struct Stop {
    float position;
    rgb_color color;
};
// Drops whatever stops the gradient held, so a test that loops can start each pass from the same
// ones even after OK has written to the effect.
void SetStops(SS_Gradient2& gradient, std::initializer_list<Stop> stops)
{
    gradient.fStops.clear();
    for (const Stop& stop : stops)
        gradient.AddStop(stop.position, stop.color);
}

// Leaves alpha out, since the tests use it for pixels already blended onto the dialog. The
// tolerance applies to each channel separately.
bool Near(const rgb_color& a, const rgb_color& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The effect and the document belong to the fixture and outlive the editors. Tests set up fEffect
// and the layer's frame first, call Run, and then look at what came back.
class SS_Gradient2DlogTest : public PickerTest {
protected:
    void SetUp() override
    {
        PickerTest::SetUp();
        fLayer = new MeshLayer;
        fDocument.AddLayer(fLayer);
        // The editor takes its frame from the selected layer. Without this, fLayer->SetCurFrame
        // would have no bearing on the copy.
        fDocument.SetSelLayer(fLayer);
    }
    void TearDown() override
    {
        ShapeStyleEditors::Installed = nullptr;
        PickerTest::TearDown();
    }

    // Shows the editor of fEffect modally; the check runs inside the loop with the dialog drawn,
    // then OK or Cancel ends it.
    int32_t Run(const std::function<void(Editor&)>& check, bool ok = false)
    {
        auto* editor = new Editor(&fEffect, &fDocument, fWindow);
        // Capturing check by reference is sound because DoModal returns before Run does, so the
        // caller's function outlives the loop that uses it.
        editor->fOnShow = [this, &check, ok](Editor& dialog) {
            QV_Wnd* window = dialog.Window();
            ASSERT_NE(window, nullptr);
            // At this point the widgets have just been filled. Posting puts the check off until
            // the dialog's loop takes calls from its queue.
            PostCall(window, [this, &dialog, &check, ok, window] {
                // The checks read pixels from the back image, so it has to be drawn before the
                // first of them.
                dialog.RenderViews();
                check(dialog);
                // Queued after the check, so OK takes the values that the check left. An ASSERT
                // that fails in the check returns from the check alone, and the dialog still gets
                // closed.
                InjectClick(window, ok ? dialog.fDefaultButton : dialog.fCancelButton);
                PostSafetyEnd(window);
            });
        };
        const int32_t result = editor->DoModal();
        // Several tests call Run in a loop. Emptying the queue here keeps leftover events of this
        // dialog from reaching the next one.
        Drain();
        return result;
    }

    KavoDoc fDocument;
    MeshLayer* fLayer = nullptr;
    SS_Gradient2 fEffect;
};

} // namespace

TEST_F(SS_Gradient2DlogTest, TheCopySelectsTheFirstStopAndStandsAtTheLayersFrame)
{
    SetStops(fEffect, { { 0.0f, kRed }, { 0.5f, kBlue }, { 1.0f, kClear } });
    fEffect.StopAt(1)->fPosition.SetValue(24, 0.75f);
    // Selected in the effect on purpose: the copy must start with the first stop selected and not
    // carry this selection over.
    fEffect.StopAt(2)->fSelected = true;
    // Has to come before the editor is built, because the copy is placed at the layer's frame in
    // the constructor.
    fLayer->SetCurFrame(12);
    Editor editor(&fEffect, &fDocument, fWindow);
    EXPECT_EQ(editor.fTitle, QV_String("Gradient"));
    EXPECT_EQ(editor.fStyle, &editor.fWorkCopy);
    // -1 stands for no stop, since 0 is the index of the first one.
    EXPECT_EQ(editor.fDragStop, -1);
    EXPECT_EQ(editor.fLastPressedStop, -1);
    ASSERT_EQ(editor.fWorkCopy.CountStops(), 3);
    EXPECT_EQ(editor.Selected(), (std::vector<bool> { true, false, false }));
    for (int32_t channel = 0; channel < editor.fWorkCopy.CountChannels(); ++channel)
        EXPECT_EQ(editor.fWorkCopy.Channel(channel)->GetCurFrame(), 12) << channel;
    // The keys are 0.5 at frame 0 and 0.75 at frame 24, so frame 12 gives 0.5 + 0.25 * 12 / 24 =
    // 0.625.
    EXPECT_FLOAT_EQ(editor.Position(1), 0.625f) << "the value half way to the key at 24";
    EXPECT_EQ(editor.fWorkCopy.StopAt(1)->fPosition.CountKeys(), 2) << "the keys came with the copy";
    // Adds a second key to the copy's stop. The effect's stop must still have one, which shows
    // that the two share no key list.
    editor.fWorkCopy.StopAt(0)->fColor.SetValue(12, kBlue);
    EXPECT_EQ(fEffect.StopAt(0)->fColor.CountKeys(), 1) << "the copy is the editor's own";
}

TEST_F(SS_Gradient2DlogTest, TheControlsComeInOrderAndShowTheKindAndTheTransparency)
{
    fEffect.fKind = SS_Gradient2::KIND_ANGLE;
    fEffect.fAllowTransparency = true;
    EXPECT_EQ(Run([](Editor& dialog) {
                  ASSERT_NE(dialog.fKindPopup, nullptr);
                  QV_View* column = dialog.fKindPopup->Parent();
                  ASSERT_NE(column, nullptr);
                  std::vector<QV_View*> views;
                  for (int32_t i = 0; i < column->CountChildren(); ++i)
                      views.push_back(column->ChildAt(i));
                  auto label = [](QV_View* view) {
                      auto* text = dynamic_cast<QV_StaticText*>(view);
                      return text ? std::string(text->fText.Buffer()) : std::string("<not a label>");
                  };
                  // The controls follow the preview's gap in the row.
                  auto at = std::find(views.begin(), views.end(), dialog.fKindPopup);
                  ASSERT_NE(at, views.begin());
                  EXPECT_EQ(label(*(at - 1)), "Type");
                  // Guards the indexing below, which reaches at[5]: popup, box, label, swatch,
                  // padding and bar make six views.
                  ASSERT_GE(views.end() - at, 6);
                  EXPECT_EQ(at[1], dialog.fTransparencyBox);
                  EXPECT_EQ(label(at[2]), "Color ");
                  EXPECT_EQ(at[3], dialog.fColorSwatch);
                  EXPECT_NE(dynamic_cast<QV_PadView*>(at[4]), nullptr);
                  EXPECT_EQ(at[4]->Height(), 8) << "8 pixels of padding between the swatch and the bar";
                  EXPECT_EQ(at[5], dialog.fBar);
                  // Each view has to end above the row where the next begins, so the order on
                  // screen is checked as well as the order of the children.
                  for (int32_t i = 0; i < 5; ++i)
                      EXPECT_LT(at[i]->WindowRect().bottom, at[i + 1]->WindowRect().top) << i;

                  EXPECT_EQ(dialog.fKindPopup->Width(), 128);
                  QV_Menu* menu = dialog.fKindPopup->Menu();
                  ASSERT_NE(menu, nullptr);
                  EXPECT_EQ(menu->Title(), QV_String("Type"));
                  const char* labels[] = { "Linear", "Radial", "Reflected", "Angle" };
                  ASSERT_EQ(menu->CountItems(), 4);
                  for (int32_t i = 0; i < 4; ++i) {
                      EXPECT_EQ(menu->LabelAt(i), QV_String(labels[i]));
                      // The code is 8000 plus the kind's number, so the order of the items must
                      // match the kind constants. KIND_ANGLE is 3 and gets code 8003.
                      EXPECT_EQ(menu->CodeAt(i), 8000 + i);
                      EXPECT_EQ(menu->IsCheckedAt(i), i == 3) << "item 8000 + kind is the checked one";
                  }
                  EXPECT_EQ(dialog.fKindPopup->Text(), QV_String("Angle"));
                  EXPECT_EQ(dialog.fTransparencyBox->fLabel, QV_String("Allow transparency"));
                  EXPECT_TRUE(dialog.fTransparencyBox->Value());
                  // The first code after the four kinds. The dialog gets this message when the
                  // swatch's colour is to go into the selected stops.
                  EXPECT_EQ(dialog.fColorSwatch->fMessage, 8004);
                  EXPECT_TRUE(Same(dialog.fColorSwatch->Value(), (rgb_color { 255, 255, 255, 255 })));
                  EXPECT_EQ(dialog.fBar->Width(), 256);
                  EXPECT_EQ(dialog.fBar->Height(), 24);
              }),
              MSG_CANCEL);
}

TEST_F(SS_Gradient2DlogTest, MarkersAndPositionsMapOntoTheBarRoundedAndClamped)
{
    Run([](Editor& dialog) {
        const QV_Rect bar = dialog.BarRect();
        // The rectangle includes its right and bottom edges: 256 columns give a difference of 255,
        // and position 1 falls on the last column itself.
        ASSERT_EQ(bar.right - bar.left, 255);
        const int32_t l = bar.left, r = bar.right;
        struct Marker {
            float position;
            int32_t x;
        };
        // A marker stands at left + position * 255, rounded. 0.5 gives 127.5 and so 128, 0.498
        // gives 126.99 and so 127. Positions outside 0 to 1 go to the nearer edge. NaN compares
        // false with everything, so it needs a case of its own and lands on the left.
        const Marker markers[] = {
            { 0.0f, l }, { 1.0f, r }, { 0.5f, l + 128 }, { 0.498f, l + 127 }, { 0.2f, l + 51 },
            { -0.3f, l }, { 1.7f, r }, { std::nanf(""), l },
        };
        for (const Marker& m : markers)
            EXPECT_EQ(dialog.MarkerX(m.position), m.x) << m.position;
        struct Place {
            int32_t x;
            float position;
        };
        // The inverse divides by 255, so column 51 is exactly 0.2. 255 / 2 is an integer division
        // giving column 127, or about 0.498, which MarkerX takes back to the same column. Columns
        // beside the bar are clamped.
        const Place places[] = {
            { l, 0.0f }, { r, 1.0f }, { l + 51, 0.2f }, { l - 5, 0.0f }, { r + 5, 1.0f }, { l + 255 / 2, 127.0f / 255.0f },
        };
        for (const Place& p : places)
            EXPECT_FLOAT_EQ(dialog.PositionAt(p.x), p.position) << p.x - l;
    });
}

TEST_F(SS_Gradient2DlogTest, TheBarShowsTheGradientOverSquaresFramedWithItsMarkers)
{
    // Red opaque at 0 (selected), transparent at 0.5, blue opaque at 1.
    SetStops(fEffect, { { 0.0f, kRed }, { 0.5f, kClear }, { 1.0f, kBlue } });
    Run([](Editor& dialog) {
        const QV_Rect bar = dialog.BarRect();
        const int32_t l = bar.left, t = bar.top, r = bar.right, b = bar.bottom;
        auto pixel = [&](int32_t x, int32_t y) { return dialog.BackPixel(x, y); };
        struct Case {
            const char* what;
            int32_t x, y;
            rgb_color color;
            int tolerance;
        };
        // The column of the middle marker, as 0.5 * 255 rounds up to 128. It also begins square
        // 16, a white one in the top row, so the pixels to its left lie in grey square 15.
        const int32_t middle = l + 128;
        // The clear pixels are taken just beside the transparent stop, where a little colour
        // remains. At column 129 the position is 0.506 and alpha about 3, which makes white 252,
        // hence the tolerances there. Frames, markers and boxes are solid and must match exactly.
        const Case cases[] = {
            { "the opaque start", l, t + 5, kRed, 0 },
            { "the opaque end", r, b, kBlue, 0 },
            { "clear: a white square at the top-left", middle + 1, t, rgb_color { 255, 255, 255, 255 }, 3 },
            { "clear: the grey square to its left", middle - 2, t, rgb_color { 128, 128, 128, 255 }, 6 },
            { "clear: grey below the white", middle + 1, t + 8, rgb_color { 128, 128, 128, 255 }, 3 },
            { "clear: white again", middle - 2, t + 8, rgb_color { 255, 255, 255, 255 }, 6 },
            { "the frame above", l + 40, t - 1, kOutline, 0 },
            { "the frame's corner", r + 1, b + 1, kOutline, 0 },
            { "the background beside the bar", l - 8, t + 3, kBackground, 0 },
            { "the background under the markers", l + 60, b + 19, kBackground, 0 },
            // Markers: the selected stop's triangle is filled, the others' only outlined.
            { "selected apex", l, b + 2, kOutline, 0 },
            { "selected triangle inside", l + 1, b + 5, kOutline, 0 },
            { "unselected apex", middle, b + 2, kOutline, 0 },
            { "unselected triangle's left side", middle - 3, b + 5, kOutline, 0 },
            { "unselected triangle's right side", middle + 3, b + 5, kOutline, 0 },
            { "unselected triangle hollow", middle, b + 5, kBackground, 0 },
            // The boxes: framed, with grey quarters at the top-left and the bottom-right under
            // the stop's colour.
            { "box frame", middle - 5, b + 7, kOutline, 0 },
            { "box frame bottom", middle + 5, b + 17, kOutline, 0 },
            { "clear box, top-left quarter", middle - 3, b + 9, rgb_color { 128, 128, 128, 255 }, 0 },
            { "clear box, top-right quarter", middle + 3, b + 9, rgb_color { 255, 255, 255, 255 }, 0 },
            { "clear box, bottom-left quarter", middle - 3, b + 15, rgb_color { 255, 255, 255, 255 }, 0 },
            { "clear box, bottom-right quarter", middle + 3, b + 15, rgb_color { 128, 128, 128, 255 }, 0 },
            { "opaque box", r - 3, b + 9, kBlue, 0 },
        };
        for (const Case& c : cases) {
            EXPECT_TRUE(Near(pixel(c.x, c.y), c.color, c.tolerance))
                << c.what << ": " << Text(pixel(c.x, c.y)) << " not " << Text(c.color);
        }
        // Every column is the gradient's colour at its position, blended over the squares.
        for (int32_t x = l; x <= r; ++x) {
            const rgb_color color = dialog.fWorkCopy.ColorAt(dialog.PositionAt(x)).AsColorStruct();
            // The squares are 8 pixels wide and begin with white at the bar's left. Column 100 is
            // in square 12 and white, column 126 in square 15 and grey. Row t + 3 lies in the
            // first row of squares.
            const int32_t grey = ((x - l) / 8) % 2 == 0 ? 255 : 128;
            // Ordinary blending by alpha: at alpha 255 the gradient's red remains, at 0 the
            // square's grey. The tolerance of 2 below allows for different rounding in the
            // drawing.
            const int expectedRed = (color.r * color.a + grey * (255 - color.a)) / 255;
            ASSERT_NEAR(pixel(x, t + 3).r, expectedRed, 2) << x - l;
        }
    });
}

TEST_F(SS_Gradient2DlogTest, PressesCountOnlyInTheMarkerStripAndAddStopsBesideTheMarkers)
{
    // The offsets are from the bar's left and bottom because its place depends on the layout.
    // dragged is the index expected in fDragStop, with -1 for a press that is ignored.
    struct Case {
        const char* what;
        int32_t dx;     // from the bar's left
        int32_t dy;     // from the bar's bottom
        int32_t stops;  // afterwards
        int32_t dragged;
    };
    // A marker's box reaches 5 pixels to either side of its stop, so the strip extends that far
    // past the bar: from -5 to 260, which is 255 + 5. Its rows are 1 to 16 below the bar. A stop
    // added at column 100 sorts between the two and gets index 1.
    const Case cases[] = {
        { "5 pixels left of the bar hits the first stop", -5, 10, 2, 0 },
        { "5 pixels right of the bar hits the last stop", 260, 10, 2, 1 },
        { "6 pixels left of the bar is no press of the strip", -6, 10, 2, -1 },
        { "6 pixels right of the bar neither", 261, 10, 2, -1 },
        { "the bar's bottom row is above the strip", 100, 0, 2, -1 },
        { "below the strip", 100, 17, 2, -1 },
        { "the strip's top row adds a stop", 100, 1, 3, 1 },
        { "the strip's bottom row too", 100, 16, 3, 1 },
    };
    for (const Case& c : cases) {
        SetStops(fEffect, { { 0.0f, kRed }, { 1.0f, kBlue } });
        Run([&](Editor& dialog) {
            const QV_Rect bar = dialog.BarRect();
            // Calls the handler directly, since PressAt has a fixed height and these cases vary
            // it.
            dialog.MouseDown(bar.left + c.dx, bar.bottom + c.dy, MOUSE_BUTTON_LEFT, 0, nullptr);
            EXPECT_EQ(dialog.fWorkCopy.CountStops(), c.stops) << c.what;
            EXPECT_EQ(dialog.fDragStop, c.dragged) << c.what;
            if (c.dragged < 0) {
                EXPECT_EQ(dialog.Selected(), (std::vector<bool> { true, false })) << c.what << ": nothing changed";
            } else {
                // A press that counts leaves exactly one stop selected, the one it hit or added,
                // and the same one is being dragged.
                std::vector<bool> selected(size_t(c.stops), false);
                selected[size_t(c.dragged)] = true;
                EXPECT_EQ(dialog.Selected(), selected) << c.what;
            }
        });
    }
}

TEST_F(SS_Gradient2DlogTest, ANewStopTakesTheGradientsColourThereAsKeysAtTheStopsFrame)
{
    SetStops(fEffect, { { 0.0f, kRed }, { 1.0f, kBlue } });
    fLayer->SetCurFrame(12);
    Run(
        [](Editor& dialog) {
            const QV_Rect bar = dialog.BarRect();
            // Column 51 is position 51 / 255 = 0.2. Between red and blue that gives red 255 * 0.8
            // = 204 and blue 255 * 0.2 = 51.
            dialog.PressAt(bar.left + 51);
            ASSERT_EQ(dialog.fWorkCopy.CountStops(), 3);
            EXPECT_EQ(dialog.fDragStop, 1) << "sorted in between";
            EXPECT_EQ(dialog.Selected(), (std::vector<bool> { false, true, false }));
            SS_Gradient2::ColorStop* stop = dialog.fWorkCopy.StopAt(1);
            EXPECT_FLOAT_EQ(stop->fPosition.GetValue(12), 0.2f);
            const rgb_color expected { 204, 0, 51, 255 };
            EXPECT_TRUE(Same(stop->fColor.GetValue(12).AsColorStruct(), expected))
                << Text(stop->fColor.GetValue(12).AsColorStruct());
            EXPECT_TRUE(Same(dialog.fColorSwatch->Value(), expected)) << "the swatch shows the new stop's colour";
            // The frames before hold the same stop, not one sliding in from position 0.
            EXPECT_FLOAT_EQ(stop->fPosition.GetValue(0), 0.2f);
            EXPECT_TRUE(Same(stop->fColor.GetValue(0).AsColorStruct(), expected));
            // The new stop must stand at the same frame as the others, or its Value() would be
            // read at another time than theirs.
            EXPECT_EQ(stop->fPosition.GetCurFrame(), 12);
            dialog.ReleaseAt(bar.left + 51);
            EXPECT_EQ(dialog.fDragStop, -1);
        },
        true);
    ASSERT_EQ(fEffect.CountStops(), 3) << "OK carries the new stop back";
    EXPECT_FLOAT_EQ(fEffect.StopAt(1)->fPosition.GetValue(12), 0.2f);
}

TEST_F(SS_Gradient2DlogTest, AltDuplicatesTheStopUnderThePressAndBesideEveryMarkerAddsOne)
{
    SetStops(fEffect, { { 0.0f, kRed }, { 0.5f, kBlue }, { 1.0f, kClear } });
    Run([](Editor& dialog) {
        const QV_Rect bar = dialog.BarRect();
        // Two pixels beside the marker at 128, so the press still hits it. The duplicate takes the
        // original's 0.5 and not the pressed column's 0.51.
        dialog.PressAt(bar.left + 130, MODIFIER_ALT);
        ASSERT_EQ(dialog.fWorkCopy.CountStops(), 4);
        // Equal positions keep their order: the copy follows its original.
        EXPECT_EQ(dialog.fDragStop, 2);
        EXPECT_EQ(dialog.Selected(), (std::vector<bool> { false, false, true, false }));
        EXPECT_FLOAT_EQ(dialog.Position(2), 0.5f);
        EXPECT_TRUE(Same(dialog.Color(2), kBlue));
        EXPECT_TRUE(Same(dialog.fColorSwatch->Value(), kBlue));
        // The copy is dragged off its original.
        dialog.MouseMoved(bar.left + 200, bar.bottom + 10, 0, nullptr);
        EXPECT_FLOAT_EQ(dialog.Position(1), 0.5f);
        EXPECT_FLOAT_EQ(dialog.Position(2), 200.0f / 255.0f);
        dialog.ReleaseAt(bar.left + 200);

        // Column 60 is more than 5 pixels away from the markers at 0 and 128. With nothing to
        // duplicate, Alt adds a stop as a plain press would.
        dialog.PressAt(bar.left + 60, MODIFIER_ALT);
        ASSERT_EQ(dialog.fWorkCopy.CountStops(), 5);
        EXPECT_EQ(dialog.fDragStop, 1);
        EXPECT_FLOAT_EQ(dialog.Position(1), 60.0f / 255.0f);
        dialog.ReleaseAt(bar.left + 60);
    });
}

TEST_F(SS_Gradient2DlogTest, DraggingPastANeighbourReordersAtOnceAndThePreviewFollowsEveryMove)
{
    SetStops(fEffect, { { 0.0f, kRed }, { 0.5f, kBlue }, { 1.0f, kClear } });
    Run([](Editor& dialog) {
        const QV_Rect bar = dialog.BarRect();
        dialog.PressAt(bar.left);
        const int32_t changesBefore = dialog.Heard(MSG_STYLE_CHANGED);
        struct Move {
            int32_t x;
            int32_t index;
        };
        // The neighbour is at column 128 and the last stop at 255. 100 is short of the neighbour,
        // 140 is past it and gives index 1. 400 is clamped to position 1, level with the last
        // stop, and stays before it. 20 brings the stop back to index 0.
        const Move moves[] = { { 100, 0 }, { 140, 1 }, { 250, 1 }, { 400, 1 }, { 20, 0 } };
        int32_t moved = 0;
        for (const Move& move : moves) {
            // 40 pixels below the bar is outside the strip. A drag that has begun goes on wherever
            // the mouse is.
            dialog.MouseMoved(bar.left + move.x, bar.bottom + 40, 0, nullptr);
            ++moved;
            EXPECT_EQ(dialog.fDragStop, move.index) << move.x;
            // The index changes during the drag, so the stop is recognised by its colour. Red is
            // used for no other stop here.
            EXPECT_TRUE(Same(dialog.Color(dialog.fDragStop), kRed)) << move.x << ": the dragged stop is followed";
            EXPECT_EQ(dialog.MarkerX(dialog.Position(dialog.fDragStop)), std::min(bar.left + move.x, bar.right))
                << "the marker stays under the mouse";
            // Exactly one change message per move, also for those that reorder the stops or are
            // clamped.
            EXPECT_EQ(dialog.Heard(MSG_STYLE_CHANGED), changesBefore + moved) << "10200 on every move";
            for (int32_t i = 1; i < dialog.fWorkCopy.CountStops(); ++i)
                EXPECT_LE(dialog.Position(i - 1), dialog.Position(i)) << move.x;
        }
        dialog.ReleaseAt(bar.left + 20);
        // The release ended the drag, so this move must leave the stop at column 20, where the
        // last one put it.
        dialog.MouseMoved(bar.left + 200, bar.bottom + 10, 0, nullptr);
        EXPECT_NEAR(dialog.Position(0), 20.0f / 255.0f, 1e-6f) << "a move after the release drags nothing";
    });
}

TEST_F(SS_Gradient2DlogTest, ASecondPressWithinASecondOpensThePickerAndOneAfterASecondAndAHalfOnlySelects)
{
    // One gap on either side of a second: 0.4 makes the two presses a pair, 1.5 makes the second a
    // new first press.
    for (float gap : { 0.4f, 1.5f }) {
        SetStops(fEffect, { { 0.0f, kRed }, { 1.0f, kBlue } });
        bool opened = false;
        Run(
            [&](Editor& dialog) {
                const QV_Rect bar = dialog.BarRect();
                QV_Wnd* window = dialog.Window();
                // Runs inside the picker's loop when one opens.
                PostCall(window, [&] {
                    QV_ColorPicker* picker = OpenPicker();
                    if (!picker)
                        return;
                    opened = true;
                    picker->fRed->SetValue(10);
                    picker->fGreen->SetValue(20);
                    picker->fBlue->SetValue(30);
                    picker->fAlpha->SetValue(40);
                    InjectClick(picker->Window(), picker->fDefaultButton);
                    PostSafetyEnd(picker->Window());
                });
                dialog.PressAt(bar.right);
                dialog.ReleaseAt(bar.right);
                windowtest::Advance(gap);
                dialog.PressAt(bar.right);
                EXPECT_EQ(dialog.fPressCount, gap < 1.0f ? 2 : 1) << gap;
                // Counted between press and release, since it is the release that opens the
                // picker. The second press alone must not have sent the colour yet.
                const int32_t colourMessages = dialog.Heard(8004);
                dialog.ReleaseAt(bar.right);
                // Can be checked right away: if the picker opened, ReleaseAt has come back only
                // after it was closed.
                EXPECT_EQ(opened, gap < 1.0f) << gap;
                EXPECT_EQ(dialog.Heard(8004) > colourMessages, gap < 1.0f) << gap;
                EXPECT_EQ(dialog.Selected(), (std::vector<bool> { false, true })) << gap;
            },
            true);
        // The picked colour has passed from the picker to the swatch, the selected stop and, by
        // OK, the effect. Alpha 40 must arrive as well.
        const rgb_color stored = fEffect.StopAt(1)->fColor.GetValue(0).AsColorStruct();
        if (gap < 1.0f) {
            EXPECT_TRUE(Same(stored, (rgb_color { 10, 20, 30, 40 }))) << Text(stored);
        } else {
            EXPECT_TRUE(Same(stored, kBlue)) << Text(stored);
        }
    }
}

TEST_F(SS_Gradient2DlogTest, TheSwatchsColourGoesIntoEverySelectedStopAtItsColourFrame)
{
    SetStops(fEffect, { { 0.0f, kRed }, { 0.5f, kBlue }, { 1.0f, kClear } });
    fLayer->SetCurFrame(12);
    Run(
        [](Editor& dialog) {
            dialog.fWorkCopy.StopAt(0)->fSelected = true;
            dialog.fWorkCopy.StopAt(2)->fSelected = true;
            // Sets the swatch without opening a picker. The message built below then stands for
            // the one the swatch sends when a colour has been chosen.
            dialog.fColorSwatch->SetValue(rgb_color { 1, 2, 3, 255 });
            const int32_t changes = dialog.Heard(MSG_STYLE_CHANGED);
            QV_Message message(8004);
            dialog.HandleMessage(&message);
            // Two stops change, but the preview is told once.
            EXPECT_EQ(dialog.Heard(MSG_STYLE_CHANGED), changes + 1) << "the preview follows";
            const QV_Rect bar = dialog.BarRect();
            // This pixel lies inside the first stop's marker box. The colour is opaque, so it
            // covers the box's grey and white quarters. RenderViews is not called in between.
            EXPECT_TRUE(Same(dialog.BackPixel(bar.left + 3, bar.bottom + 9), rgb_color { 1, 2, 3, 255 }))
                << "the first stop's box shows the colour: the bar was drawn again";
        },
        true);
    for (int32_t stop : { 0, 2 }) {
        EXPECT_TRUE(Same(fEffect.StopAt(stop)->fColor.GetValue(12).AsColorStruct(), (rgb_color { 1, 2, 3, 255 })))
            << stop;
        // The key at frame 0 and the new one at 12. The colour is added at the layer's frame and
        // does not replace the earlier key.
        EXPECT_EQ(fEffect.StopAt(stop)->fColor.CountKeys(), 2) << stop << ": keyed at frame 12";
    }
    EXPECT_TRUE(Same(fEffect.StopAt(0)->fColor.GetValue(0).AsColorStruct(), kRed));
    EXPECT_TRUE(Same(fEffect.StopAt(1)->fColor.GetValue(12).AsColorStruct(), kBlue)) << "not selected";
}

TEST_F(SS_Gradient2DlogTest, BackspaceAndDeleteRemoveTheFirstSelectedStopButNeverBelowTwo)
{
    SetStops(fEffect, { { 0.0f, kRed }, { 0.3f, kBlue }, { 0.6f, kClear }, { 1.0f, kRed } });
    Run(
        [](Editor& dialog) {
            // Takes away the selection the editor starts with, leaving the stops at 0.6 and 1.0
            // selected. The first of these is then not the first stop of the gradient.
            dialog.fWorkCopy.StopAt(0)->fSelected = false;
            dialog.fWorkCopy.StopAt(2)->fSelected = true;
            dialog.fWorkCopy.StopAt(3)->fSelected = true;
            const int32_t changes = dialog.Heard(MSG_STYLE_CHANGED);
            dialog.KeyDown(KEY_BACKSPACE, 0);
            ASSERT_EQ(dialog.fWorkCopy.CountStops(), 3);
            // One key press removes one stop even though two are selected, so 1.0 moves down to
            // index 2.
            EXPECT_FLOAT_EQ(dialog.Position(2), 1.0f) << "the stop at 0.6 went";
            EXPECT_EQ(dialog.Heard(MSG_STYLE_CHANGED), changes + 1);
            dialog.KeyDown('x', 0);
            EXPECT_EQ(dialog.fWorkCopy.CountStops(), 3) << "other keys remove nothing";
            // The stop at 1.0 is still selected and goes now, which leaves those at 0 and 0.3.
            dialog.KeyDown(KEY_DELETE, 0);
            ASSERT_EQ(dialog.fWorkCopy.CountStops(), 2);
            EXPECT_FLOAT_EQ(dialog.Position(1), 0.3f);
            // Two stops stay, whichever is selected and however often the key comes.
            dialog.PressAt(dialog.BarRect().left);
            dialog.ReleaseAt(dialog.BarRect().left);
            for (int32_t key : { KEY_DELETE, KEY_BACKSPACE, KEY_DELETE })
                dialog.KeyDown(key, 0);
            EXPECT_EQ(dialog.fWorkCopy.CountStops(), 2);
        },
        true);
    EXPECT_EQ(fEffect.CountStops(), 2);
}

TEST_F(SS_Gradient2DlogTest, ChoosingReflectedRedrawsThePreviewWithKindTwoAtOnce)
{
    Run([](Editor& dialog) {
        // The preview's disc, left of its centre: white near the start of a linear gradient,
        // dark far from the centre of a reflected one.
        const QV_Rect preview = dialog.PreviewRect();
        const int32_t x = preview.left + 40, y = preview.top + 90;
        const rgb_color before = dialog.BackPixel(x, y);
        EXPECT_GT(before.r, 180) << Text(before);
        // Sent to the popup and not to the dialog, so that the popup's own check mark is tested
        // along with the editor's copy.
        QV_Message choice(SS_Gradient2Dlog::MSG_KIND_REFLECTED);
        dialog.fKindPopup->DispatchMessage(&choice);
        EXPECT_EQ(dialog.fWorkCopy.fKind, SS_Gradient2::KIND_REFLECTED);
        EXPECT_TRUE(dialog.fKindPopup->Menu()->IsChecked(SS_Gradient2Dlog::MSG_KIND_REFLECTED));
        // Read without a call to RenderViews, so the dialog itself must have redrawn. The limits
        // 180 and 120 are far apart and do not depend on the exact shade.
        const rgb_color after = dialog.BackPixel(x, y);
        EXPECT_LT(after.r, 120) << Text(after);
    });
    EXPECT_EQ(fEffect.fKind, SS_Gradient2::KIND_LINEAR) << "Cancel keeps the kind";
}

// Each gradient editor edits its own effect type, so each command is tried with both effects. A
// command with the other gradient's effect must give null.
TEST_F(SS_Gradient2DlogTest, TheApplicationsTableOpensBothGradientEditorsForTheirOwnEffectsOnly)
{
    SS_Gradient gradient;
    SS_Gradient2 fill;
    InstallStyleEditors();
    QV_Dialog* made = MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_GRADIENT2, &fill, rgb_color {}, rgb_color {}, 0.0f,
                                      fWindow, &fDocument);
    EXPECT_NE(dynamic_cast<SS_Gradient2Dlog*>(made), nullptr);
    // These dialogs are not run modally, so the test deletes each one before it reuses the
    // pointer.
    delete made;
    made = MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_GRADIENT, &gradient, rgb_color {}, rgb_color {}, 0.0f, fWindow,
                           &fDocument);
    EXPECT_NE(dynamic_cast<SS_GradientDlog*>(made), nullptr);
    delete made;
    EXPECT_EQ(MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_GRADIENT, &fill, rgb_color {}, rgb_color {}, 0.0f, fWindow,
                              &fDocument),
              nullptr);
    EXPECT_EQ(MakeStyleEditor(SS_COMMAND_FIRST + SS_TYPE_GRADIENT2, &gradient, rgb_color {}, rgb_color {}, 0.0f,
                              fWindow, &fDocument),
              nullptr);
}

TEST_F(SS_Gradient2DlogTest, AKindNoMenuItemStandsForIsKeptUntilOneIsChosen)
{
    // A document written elsewhere may carry any number.
    fEffect.fKind = 7;
    EXPECT_EQ(Run(
                  [](Editor& dialog) {
                      // -1 means that no item is checked. Kind 7 would need code 8007, which the
                      // menu does not have.
                      EXPECT_EQ(dialog.fKindPopup->Menu()->FirstChecked(), -1);
                      // A change message makes the editor take its widgets' values into the copy.
                      // With no item checked there is no kind to take, and 7 has to stay.
                      QV_Message changed(MSG_STYLE_CHANGED);
                      dialog.HandleMessage(&changed);
                      EXPECT_EQ(dialog.fWorkCopy.fKind, 7);
                  },
                  true),
              MSG_OK);
    // OK stores the widgets' values once more, and the kind must come through that as well.
    EXPECT_EQ(fEffect.fKind, 7);
}
