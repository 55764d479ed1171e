// The widget factories of the script module: each widget made from the script's arguments.
#include "scripting/gui/widgetfactories.h"

#include "framework/gui/dialogs/qv_popupdialog.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/labels/qv_divider.h"
#include "framework/gui/widgets/labels/qv_dynamictext.h"
#include "framework/gui/widgets/buttons/qv_radiobutton.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/lists/qv_textlist.h"
#include "framework/core/application/alert.h"
#include "tests/framework/gui/widgets/buttons/clickwidgettestsupport.h"

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace GuiFactory;

// Runs the factories under the click widget fixture and clears the shared state they may touch:
// the loaded pictures and the recorded alerts.
class WidgetFactories : public clicktest::ClickWidgetTest {
protected:
    void TearDown() override
    {
        // The image button case looks up a resource picture, so loaded pictures are released here,
        // before the base fixture is torn down.
        ReleaseResourceImages();
        ClearRecordedAlerts();
        ClickWidgetTest::TearDown();
    }
};

// Goes through a table with one row for each factory. A row makes its widget and checks the fields
// that its arguments should have set; the loop does what is common to all rows: tracing, ownership
// and follow flags.
TEST_F(WidgetFactories, EachFactoryMakesItsWidgetFromTheScriptsArguments)
{
    struct Case {
        // Printed with any failure through SCOPED_TRACE, since every row shares the same lines of
        // the loop.
        const char* factory;
        // Returns the widget as a plain QV_View, which lets factories of different types share one
        // table.
        std::function<QV_View*()> make;
        // Follow flags where the constructor takes them, -1 where it does not.
        int32_t follow;
        // Casts the view back to its own type. static_cast does not check this at run time, so the
        // type named here has to be the one the row's make returns.
        std::function<void(QV_View*)> check;
    };
    const Case cases[] = {
        { "StaticText", [] { return StaticText("Hello"); }, -1,
          [](QV_View* view) { EXPECT_STREQ(static_cast<QV_StaticText*>(view)->fText.Buffer(), "Hello"); } },
        { "DynamicText", [] { return DynamicText("Frame 1", 120); }, -1,
          [](QV_View* view) {
              QV_DynamicText* text = static_cast<QV_DynamicText*>(view);
              EXPECT_STREQ(text->fText.Buffer(), "Frame 1");
              EXPECT_EQ(text->fAlignment, 0) << "left-aligned";
              // The given width is a lower bound for this widget, whereas the list below is
              // checked for exactly 200 by 100.
              EXPECT_GE(text->Width(), 120);
          } },
        { "Divider", [] { return Divider(true); }, -1,
          [](QV_View* view) { EXPECT_TRUE(static_cast<QV_Divider*>(view)->fVertical); } },
        { "Button", [] { return Button("A", 17); }, 3,
          [](QV_View* view) {
              QV_Button* button = static_cast<QV_Button*>(view);
              EXPECT_STREQ(button->fLabel.Buffer(), "A");
              EXPECT_EQ(button->fMessage, 17);
              EXPECT_FALSE(button->fIsDefault);
              EXPECT_LT(button->Width(), 64) << "no minimum width: a one-letter label stays narrow";
          } },
        { "CheckBox", [] { return CheckBox("Loop", 18); }, 3,
          [](QV_View* view) {
              QV_CheckBox* box = static_cast<QV_CheckBox*>(view);
              EXPECT_STREQ(box->fLabel.Buffer(), "Loop");
              EXPECT_EQ(box->fMessage, 18);
          } },
        { "RadioButton", [] { return RadioButton("Left", 19); }, -1,
          [](QV_View* view) {
              QV_RadioButton* radio = static_cast<QV_RadioButton*>(view);
              EXPECT_STREQ(radio->fLabel.Buffer(), "Left");
              EXPECT_EQ(radio->fMessage, 19);
          } },
        { "TextControl", [] { return TextControl(90, "2.5", 20, FIELD_FLOAT); }, -1,
          [](QV_View* view) {
              QV_TextControl* field = static_cast<QV_TextControl*>(view);
              EXPECT_STREQ(field->Value(), "2.5");
              // The arguments are width, text, message code and kind. Distinct codes across the
              // rows make a mixed-up argument easy to spot.
              EXPECT_EQ(field->fMessage, 20);
              EXPECT_EQ(field->fKind, FIELD_FLOAT);
          } },
        { "PopupMenu", [] { return PopupMenu(110, true); }, 3,
          [](QV_View* view) { EXPECT_TRUE(static_cast<QV_PopupMenu*>(view)->fShowsChoice); } },
        { "PopupDialog", [] { return PopupDialog("More", true, 21); }, -1,
          [](QV_View* view) {
              QV_PopupDialog* popup = static_cast<QV_PopupDialog*>(view);
              EXPECT_STREQ(popup->fLabel.Buffer(), "More");
              // fSticky is compared as a number: the flag true is stored as 1, and the next test
              // expects 0 for false.
              EXPECT_EQ(popup->fSticky, 1);
              EXPECT_EQ(popup->fCode, 21);
          } },
        { "TextList", [] { return TextList(200, 100, 5); }, -1,
          [](QV_View* view) {
              QV_TextList* list = static_cast<QV_TextList*>(view);
              EXPECT_EQ(list->Width(), 200);
              EXPECT_EQ(list->Height(), 100);
              EXPECT_EQ(list->fMessage, 5);
          } },
        { "ColorSwatch", [] { return ColorSwatch(true, 22); }, -1,
          [](QV_View* view) {
              QV_ColorSwatch* swatch = static_cast<QV_ColorSwatch*>(view);
              const rgb_color color = swatch->Value();
              // The factory takes no colour, so a new swatch starts as opaque white, with all four
              // channels at 255.
              EXPECT_EQ(color.r, 255);
              EXPECT_EQ(color.g, 255);
              EXPECT_EQ(color.b, 255);
              EXPECT_EQ(color.a, 255);
              EXPECT_TRUE(swatch->fWithAlpha);
              EXPECT_EQ(swatch->fMessage, 22);
          } },
        { "AngleWidget", [] { return AngleWidget(23); }, -1,
          [](QV_View* view) { EXPECT_EQ(static_cast<QV_AngleWidget*>(view)->fMessage, 23); } },
        { "ImageButton", [] { return ImageButton("missing_tool", "Pick a tool", true, 24); }, 3,
          [](QV_View* view) {
              QV_Button* button = static_cast<QV_Button*>(view);
              // The picture is looked up again under the same name, and the button has to hold the
              // very result that lookup gives.
              EXPECT_EQ(button->fImage, GetResourceImage("missing_tool")) << "the named interface picture";
              EXPECT_STREQ(button->fToolTipText.Buffer(), "Pick a tool");
              EXPECT_TRUE(button->fIsToggle);
              EXPECT_EQ(button->fMessage, 24);
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factory);
        // The factories hand over a widget without a parent, so the test owns it and it is deleted
        // before the next row is made.
        std::unique_ptr<QV_View> view(c.make());
        // A null widget ends the whole test here, since the checks below would read through it.
        ASSERT_NE(view, nullptr);
        // Rows marked -1 are left out of this check, whatever flags their widgets have.
        if (c.follow >= 0) {
            EXPECT_EQ(view->FollowFlags(), c.follow);
        }
        c.check(view.get());
    }
}

// Complements the table, which passes true for every one of these flags. A factory that ignored
// its argument and always set the flag would pass there and fail here.
TEST_F(WidgetFactories, MenuAndFalseFlagsAreTakenAsGiven)
{
    std::unique_ptr<QV_Menu> menu(Menu("Effects"));
    EXPECT_STREQ(menu->Title().Buffer(), "Effects");

    std::unique_ptr<QV_Divider> divider(Divider(false));
    EXPECT_FALSE(divider->fVertical);
    std::unique_ptr<QV_PopupMenu> popup(PopupMenu(80, false));
    EXPECT_FALSE(popup->fShowsChoice);
    std::unique_ptr<QV_PopupDialog> popupDialog(PopupDialog("Less", false, 3));
    EXPECT_EQ(popupDialog->fSticky, 0);
    std::unique_ptr<QV_ColorSwatch> swatch(ColorSwatch(false, 0));
    EXPECT_FALSE(swatch->fWithAlpha);
    // The colour is fully opaque even when the swatch offers no alpha, so alpha 255 does not
    // depend on the flag.
    EXPECT_EQ(swatch->Value().a, 255);
}

} // namespace
