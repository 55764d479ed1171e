// TabbingLayer: Tab and Shift+Tab move the focus through the focusable views, children before
// their parent, and wrap around at either end.
#include "tests/framework/gui/viewtestsupport.h"

#include "framework/gui/eventcodes.h"
#include "framework/gui/tabbinglayer.h"

using namespace windowtest;
using namespace viewtest;

namespace {

// The layer is not put in a window: keys go straight to its KeyDown, so the tests see the tabbing
// rule alone.
class Tabbing : public WindowTest {
protected:
    void TearDown() override
    {
        delete fLayer;
        WindowTest::TearDown();
        // This global outlives the test and could otherwise still point at one of its deleted
        // views.
        FocusedView = nullptr;
    }

    QV_View* Focus() const { return fLayer->FocusView(); }
    void Tab() { fLayer->KeyDown(KEY_TAB, 0); }
    void ShiftTab() { fLayer->KeyDown(KEY_TAB, MODIFIER_SHIFT); }

    // Adds the view to the parent, or to the layer itself when parent is null. All views share one
    // frame, so the tab order can only come from the order and nesting of the views, not from
    // their positions.
    ProbeView* Add(QV_View* parent, const char* name, bool focusable)
    {
        ProbeView* view = new ProbeView(&fViews, name, QV_Rect(0, 0, 9, 9), focusable);
        if (parent)
            parent->AddChild(view);
        else
            fLayer->AddView(view);
        return view;
    }

    Log fViews;
    TabbingLayer* fLayer = new TabbingLayer;
};

} // namespace

TEST_F(Tabbing, TabWrapsFromTheLastToTheFirstAndShiftTabBack)
{
    ProbeView* first = Add(nullptr, "first", true);
    ProbeView* label = Add(nullptr, "label", false);
    ProbeView* last = Add(nullptr, "last", true);
    (void)label;
    Tab();
    EXPECT_EQ(Focus(), first) << "no focus yet: from the start";
    Tab();
    EXPECT_EQ(Focus(), last);
    Tab();
    EXPECT_EQ(Focus(), first);
    EXPECT_FALSE(last->IsFocused());
    EXPECT_EQ(FocusedView, first);
    ShiftTab();
    EXPECT_EQ(Focus(), last);
    ShiftTab();
    EXPECT_EQ(Focus(), first);
    EXPECT_EQ(Lines(fViews, "label"), Log {}) << "a view that takes no focus is never asked to";
}

TEST_F(Tabbing, WithNoFocusableViewNothingGetsTheFocus)
{
    Add(nullptr, "label", false);
    ProbeView* off = Add(nullptr, "off", true);
    // This view would accept the focus but is disabled, so both conditions have to be checked
    // before a view is chosen.
    off->Enable(false);
    Tab();
    EXPECT_EQ(Focus(), nullptr);
    ShiftTab();
    EXPECT_EQ(Focus(), nullptr);
    EXPECT_EQ(FocusedView, nullptr);
}

TEST_F(Tabbing, ChildrenComeBeforeTheirParentAndTheFocusedViewIsPassedOver)
{
    // group (focusable) holds a and b; c stands beside it.
    ProbeView* group = Add(nullptr, "group", true);
    ProbeView* a = Add(group, "a", true);
    ProbeView* b = Add(group, "b", true);
    ProbeView* c = Add(nullptr, "c", true);
    std::vector<QV_View*> order;
    // Four steps visit every view once; the fifth shows the wrap from c back to a.
    for (int i = 0; i < 5; ++i) {
        Tab();
        order.push_back(Focus());
    }
    EXPECT_EQ(order, (std::vector<QV_View*> { a, b, group, c, a }));
    for (QV_View* view : { a, b, group, c })
        EXPECT_EQ(view->IsFocused(), view == a);

    // A single focusable view gets the focus back after a full round.
    delete group;
    // The focus was on a, a child of the deleted group. The layer has to forget it, or Focus()
    // would return a dangling pointer.
    EXPECT_EQ(Focus(), nullptr);
    c->SetFocus(true);
    fViews.clear();
    Tab();
    EXPECT_EQ(Focus(), c);
    // The search goes all the way round and ends at c again, which loses the focus before it
    // regains it.
    EXPECT_EQ(fViews, (Log { "c focus off", "c focus on" }));
}

TEST_F(Tabbing, APlainLayerPassesTabToTheFocusView)
{
    QV_Layer plain;
    ProbeView* field = new ProbeView(&fViews, "field", QV_Rect(0, 0, 9, 9), true);
    plain.AddView(field);
    field->SetFocus(true);
    fViews.clear();
    plain.KeyDown(KEY_TAB, 0);
    plain.KeyUp(KEY_TAB, 0);
    // The -3 is KEY_TAB as the probe prints it: without tabbing, the key is ordinary input for the
    // focused view.
    EXPECT_EQ(fViews, (Log { "field key -3 m0", "field keyup -3" }));
}
