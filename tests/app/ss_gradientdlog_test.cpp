// The two-colour gradient's editor: its widgets, the document's frame it shows and stores at,
// and what OK writes back. Modal runs are driven by calls queued for the dialog's loop.
#include "app/ss_gradientdlog.h"

#include "tests/framework/gui/dialogs/dialogtestsupport.h"

#include "app/styleeditors.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace dialogtest;

namespace {

// Compares all four channels exactly, alpha included, so a swatch or key that keeps its colour but
// drops its alpha fails the check.
bool Same(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Reaches the dialog at the moment its widgets have been filled, which code outside DoModal cannot
// do because that call blocks until the dialog closes.
class Editor : public SS_GradientDlog {
public:
    Editor(SS_Gradient* effect, KavoDoc* document, QV_Wnd* parent)
        : SS_GradientDlog(effect, rgb_color { 0, 0, 0, 255 }, rgb_color {}, 0.0f, parent, document)
    {
    }
    void UpdateWidgets(bool toValues) override
    {
        // The base class goes first so that the hook finds the widgets already loaded from the
        // style's values.
        SS_GradientDlog::UpdateWidgets(toValues);
        if (!toValues && fOnShow) {
            // The hook is taken out and the member cleared before the call, so it runs once even
            // if the widgets are refreshed again during it. The explicit nullptr matters because a
            // moved-from std::function has an unspecified state.
            auto hook = std::move(fOnShow);
            fOnShow = nullptr;
            hook(*this);
        }
    }
    std::function<void(Editor&)> fOnShow;
};

// The document stands at frame 20 while its current layer shows frame 5.
class SS_GradientDlogTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        auto* layer = new MeshLayer;
        fDocument.AddLayer(layer);
        fDocument.SetSelLayer(layer);
        layer->SetCurFrame(5);
        // The two frames must differ, or reading at the wrong one would go unnoticed. The angle
        // keys below are 0.5 at frame 0 and 1.5 at frame 40, so frame 20 lies halfway and gives
        // 1.0, while a linear reading at frame 5 would give 0.625.
        fDocument.fCurFrame = 20;
        fEffect.fAngle.SetValue(0, 0.5f);
        fEffect.fAngle.SetValue(40, 1.5f);
        fEffect.fColor1.SetValue(20, rgb_color { 200, 100, 50, 25 });
        fEffect.fRadial = true;
    }

    // Runs the dialog to its end: check is called from the modal loop, then OK or Cancel is
    // pressed. Capturing check by reference works because DoModal does not return before the
    // dialog is done.
    int32_t Run(const std::function<void(Editor&)>& check, bool ok)
    {
        auto* editor = new Editor(&fEffect, &fDocument, fWindow);
        editor->fOnShow = [this, &check, ok](Editor& dialog) {
            QV_Wnd* window = dialog.Window();
            // A failing ASSERT returns from this lambda alone, not from Run.
            ASSERT_NE(window, nullptr);
            PostCall(window, [&dialog, &check, ok, window, this] {
                check(dialog);
                // Clicked after check has run, so OK stores whatever values check put into the
                // widgets.
                InjectClick(window, ok ? dialog.fDefaultButton : dialog.fCancelButton);
                PostSafetyEnd(window);
            });
        };
        const int32_t result = editor->DoModal();
        // The editor is not touched once DoModal has returned; the result is all that is kept.
        Drain();
        return result;
    }

    KavoDoc fDocument;
    SS_Gradient fEffect;
};

} // namespace

TEST_F(SS_GradientDlogTest, ItShowsItsWidgetsInOrderWithTheValuesOfTheDocumentsFrame)
{
    EXPECT_EQ(Run(
                  [](Editor& dialog) {
                      EXPECT_EQ(dialog.fTitle, QV_String("Gradient"));
                      // The widgets edit the dialog's own copy, which is why Cancel can leave the
                      // effect as it was.
                      EXPECT_EQ(dialog.fStyle, &dialog.fWorkCopy);
                      ASSERT_NE(dialog.fAngleWidget, nullptr);
                      ASSERT_NE(dialog.fRadialBox, nullptr);
                      // Labels above the angle and the two swatches; the check box has its own.
                      QV_View* column = dialog.fAngleWidget->Parent();
                      // Gathers the static texts from the column that holds the angle widget. The
                      // search below ignores their order and tolerates further labels.
                      std::vector<std::string> labels;
                      for (int32_t i = 0; i < column->CountChildren(); ++i) {
                          if (auto* text = dynamic_cast<QV_StaticText*>(column->ChildAt(i)))
                              labels.push_back(text->fText.Buffer());
                      }
                      for (const char* label : { "Angle", "Color 1", "Color 2" })
                          EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label;
                      const QV_View* order[] = { dialog.fAngleWidget, dialog.fColor1Swatch, dialog.fColor2Swatch,
                                                 dialog.fRadialBox };
                      // Each widget has to end strictly above the top of the next, so overlapping
                      // or touching rows fail as well as swapped ones.
                      for (int32_t i = 1; i < 4; ++i)
                          EXPECT_LT(order[i - 1]->WindowRect().bottom, order[i]->WindowRect().top) << i;
                      EXPECT_EQ(dialog.fRadialBox->fLabel, QV_String("Radial gradient"));

                      // Frame 20 of the document, not frame 5 of the layer.
                      EXPECT_NEAR(dialog.fAngleWidget->Value(), 1.0f, 1e-5f);
                      EXPECT_TRUE(Same(dialog.fColor1Swatch->Value(), (rgb_color { 200, 100, 50, 25 })))
                          << "with its alpha";
                      // SetUp gives the second colour no key, so this is the effect's own default,
                      // opaque black.
                      EXPECT_TRUE(Same(dialog.fColor2Swatch->Value(), (rgb_color { 0, 0, 0, 255 })));
                      EXPECT_TRUE(dialog.fRadialBox->Value());
                      EXPECT_EQ(dialog.fWorkCopy.fAngle.GetCurFrame(), 0) << "the copy's frames are left alone";
                      EXPECT_TRUE(dialog.OnValidate());
                  },
                  false),
              MSG_CANCEL);
    // Storing the angle at frame 20 would have added a third key beside those at 0 and 40.
    EXPECT_EQ(fEffect.fAngle.CountKeys(), 2) << "Cancel leaves the effect alone";
}

// Covers three kinds of store at frame 20: the angle gains a key between two others, the first
// colour's existing key is replaced, and the second colour gets a value where the test had set
// none.
TEST_F(SS_GradientDlogTest, OKStoresEveryWidgetAtTheDocumentsFrame)
{
    EXPECT_EQ(Run(
                  [](Editor& dialog) {
                      dialog.fAngleWidget->SetValue(2.0f);
                      dialog.fColor1Swatch->SetValue(rgb_color { 1, 2, 3, 4 });
                      dialog.fColor2Swatch->SetValue(rgb_color { 9, 8, 7, 255 });
                      dialog.fRadialBox->SetValue(false);
                  },
                  true),
              MSG_OK);
    EXPECT_FLOAT_EQ(fEffect.fAngle.GetValue(20), 2.0f);
    EXPECT_FLOAT_EQ(fEffect.fAngle.GetValue(0), 0.5f) << "the other keys stay";
    EXPECT_FLOAT_EQ(fEffect.fAngle.GetValue(40), 1.5f);
    EXPECT_TRUE(Same(fEffect.fColor1.GetValue(20).AsColorStruct(), (rgb_color { 1, 2, 3, 4 })));
    EXPECT_TRUE(Same(fEffect.fColor2.GetValue(20).AsColorStruct(), (rgb_color { 9, 8, 7, 255 })));
    // The default at frame 0 survives, so the new colour went in at frame 20 and did not replace
    // the value for the whole track.
    EXPECT_TRUE(Same(fEffect.fColor2.GetValue(0).AsColorStruct(), (rgb_color { 0, 0, 0, 255 })));
    // The radial flag is a plain bool without keys, so it holds for all frames.
    EXPECT_FALSE(fEffect.fRadial);
}
