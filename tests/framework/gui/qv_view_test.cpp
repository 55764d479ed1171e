// QV_View: sizes and layout, following the parent, the tree and its conversions, focus and
// enabling, drawing into the layer's image, cursors, and views deleted anywhere in a tree.
#include "tests/framework/gui/viewtestsupport.h"

#include "framework/graphics/context/qv_graphics.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/qv_cursor.h"
#include "framework/gui/shellstate.h"
#include "framework/gui/tabbinglayer.h"
#include "platform/windows/platform_cursor.h"

#include <vector>

using namespace windowtest;
using namespace viewtest;

namespace {

// Fixture for tests that build small trees of probe views, change them or send them mouse events,
// then compare the log, the frames or the layer's pixels with worked-out values. Cursor
// suppression and the focused view are globals, so TearDown resets both; otherwise one test's
// state would reach the next.
class Views : public WindowTest {
protected:
    void TearDown() override
    {
        // Reset here rather than in the test that sets it, so it happens even when that test ends
        // early.
        DisableCursors = false;
        WindowTest::TearDown();
        // Looked at after the base TearDown, so a focus pointer that outlives the test's windows
        // shows up as a failure. The assignment after it keeps that failure from spreading to
        // later tests.
        EXPECT_EQ(FocusedView, nullptr);
        FocusedView = nullptr;
    }

    // Probe views append one line per notice in call order, so comparing the whole log checks the
    // order as well as the content. Tests clear it after building their tree to drop the notices
    // of the setup.
    Log fViews;
};

} // namespace

// The follow values are separate bits, so they can be combined with |. The alignments are plain
// numbers in which the horizontal and vertical names share values: left and top are 0, right and
// bottom 2.
TEST_F(Views, TheFollowAndAlignmentConstantsHaveTheirFixedValues)
{
    EXPECT_EQ(QV_View::FOLLOW_LEFT, 1);
    EXPECT_EQ(QV_View::FOLLOW_TOP, 2);
    EXPECT_EQ(QV_View::FOLLOW_RIGHT, 4);
    EXPECT_EQ(QV_View::FOLLOW_BOTTOM, 8);
    EXPECT_EQ(QV_View::ALIGN_LEFT, 0);
    EXPECT_EQ(QV_View::ALIGN_TOP, 0);
    EXPECT_EQ(QV_View::ALIGN_CENTER, 1);
    EXPECT_EQ(QV_View::ALIGN_RIGHT, 2);
    EXPECT_EQ(QV_View::ALIGN_BOTTOM, 2);
    EXPECT_EQ(QV_View::ALIGN_FILL, 3);
    QV_View view;
    // Right and bottom are the last pixels inside, so (0, 0, 31, 31) is 32 x 32.
    EXPECT_EQ(view.Frame(), QV_Rect(0, 0, 31, 31));
    // -1 in both directions means no preferred size yet; the first SetSize replaces it.
    EXPECT_EQ(view.PreferredSize(), QV_Point(-1, -1));
    EXPECT_EQ(view.Alignment(), QV_View::ALIGN_CENTER);
    EXPECT_TRUE(view.IsEnabled());
    EXPECT_EQ(view.MinSize(), QV_Point(1, 1));
    EXPECT_EQ(view.MaxSize(), QV_Point(64000, 64000));
}

// The first SetSize stores 40 x 30 as the preferred size as well, and the later ones change the
// frame alone. ResetSize overwrites both.
TEST_F(Views, TheFirstSizeBecomesThePreferredSizeUntilResetSize)
{
    QV_View view;
    view.SetSize(40, 30);
    EXPECT_EQ(view.Frame(), QV_Rect(0, 0, 39, 29));
    EXPECT_EQ(view.PreferredSize(), QV_Point(40, 30));
    view.SetSize(50, 60);
    EXPECT_EQ(view.PreferredSize(), QV_Point(40, 30)) << "set once, kept";
    view.ResetSize(70, 80);
    EXPECT_EQ(view.PreferredSize(), QV_Point(70, 80));
    EXPECT_EQ(view.Size(), QV_Point(70, 80));
    // ResetSize does not reopen the preferred size for the next SetSize: shrinking to 10 x 10
    // still leaves 70 x 80.
    view.SetSize(10, 10);
    EXPECT_EQ(view.PreferredSize(), QV_Point(70, 80));
}

TEST_F(Views, ChildrenFollowTheirParentsSizeByTheirFlags)
{
    struct Case {
        int32_t flags;
        QV_Rect after;   // for a child at (10, 20, 29, 39) when the parent grows by 30 x 10
    };
    using V = QV_View;
    // An edge moves with the parent's growth when its flag is set. Right alone shifts the child by
    // 30 (10 to 40, 29 to 59); left and right together hold the left edge and stretch the width
    // from 20 to 50. Without any flag the child stays where it is, as with left and top.
    const Case cases[] = {
        { V::FOLLOW_LEFT | V::FOLLOW_TOP, QV_Rect(10, 20, 29, 39) },
        { V::FOLLOW_RIGHT | V::FOLLOW_TOP, QV_Rect(40, 20, 59, 39) },
        { V::FOLLOW_LEFT | V::FOLLOW_RIGHT | V::FOLLOW_TOP, QV_Rect(10, 20, 59, 39) },
        { V::FOLLOW_LEFT | V::FOLLOW_BOTTOM, QV_Rect(10, 30, 29, 49) },
        { V::FOLLOW_LEFT | V::FOLLOW_TOP | V::FOLLOW_BOTTOM, QV_Rect(10, 20, 29, 49) },
        { V::FOLLOW_LEFT | V::FOLLOW_TOP | V::FOLLOW_RIGHT | V::FOLLOW_BOTTOM, QV_Rect(10, 20, 59, 49) },
        { 0, QV_Rect(10, 20, 29, 39) },
    };
    QV_View parent;
    // The parent gets its size before it has children. From its initial 32 x 32 this step would
    // otherwise count as growth by 68 x 48 and move them.
    parent.SetSize(100, 80);
    // Filled in the order of the cases, so the same index finds a child and its expected frame.
    // The parent owns the children.
    std::vector<ProbeView*> children;
    for (const Case& c : cases) {
        children.push_back(new ProbeView(&fViews, "child", QV_Rect(10, 20, 29, 39), false, c.flags));
        parent.AddChild(children.back());
    }
    parent.SetSize(130, 90);
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(children[i]->Frame(), cases[i].after) << "flags " << cases[i].flags;
    // A stretched child is sized through SetSize, so it lays out its own children in turn.
    EXPECT_EQ(Lines(fViews, "child resized 20x20 to 50x30").size(), 1u);
}

// Layout has three outcomes: a single child goes to the origin at its preferred size and the
// parent takes that size too, a view without children takes its own preferred size, and with two
// or more children nothing is moved.
TEST_F(Views, LayoutWithOneChildFitsBothToTheChildsPreferredSize)
{
    QV_View parent;
    parent.SetSize(100, 100);
    // Starts off the origin and at 10 x 10, so both the move to (0, 0) and the change to 40 x 25
    // can be seen.
    ProbeView* child = new ProbeView(&fViews, "child", QV_Rect(7, 8, 16, 17));
    child->SetPreferred(40, 25);
    parent.AddChild(child);
    fViews.clear();
    parent.Layout();
    EXPECT_EQ(child->Frame(), QV_Rect(0, 0, 39, 24));
    EXPECT_EQ(parent.Size(), QV_Point(40, 25));
    // The frame did change, but Layout sends no resize notice, unlike a SetSize from a following
    // parent.
    EXPECT_EQ(Lines(fViews, "child resized"), Log {}) << "quietly";

    ProbeView alone(&fViews, "alone", QV_Rect(0, 0, 9, 9));
    alone.SetPreferred(33, 44);
    alone.Layout();
    EXPECT_EQ(alone.Size(), QV_Point(33, 44));
    EXPECT_EQ(Lines(fViews, "alone resized"), Log {});

    // With more children nothing is placed.
    parent.AddChild(new ProbeView(&fViews, "second", QV_Rect(50, 50, 59, 59)));
    // Moved away from the origin first: a Layout that still placed the child would put it back at
    // (0, 0).
    child->MoveTo(3, 3);
    parent.Layout();
    EXPECT_EQ(child->Origin(), QV_Point(3, 3));
}

// The origins add up along the chain: 10 + 3 + 5 = 18 across and 20 + 4 + 6 = 30 down give the
// inner view's corner in the layer. Window coordinates add the layer's own (100, 50) on top.
TEST_F(Views, ConversionsAddTheOriginsOfEveryAncestorAndTheLayer)
{
    QV_View* top = new QV_View;
    top->MoveTo(10, 20);
    QV_View* middle = new QV_View;
    middle->MoveTo(3, 4);
    QV_View* inner = new QV_View;
    inner->MoveTo(5, 6);
    inner->SetSize(8, 9);
    top->AddChild(middle);
    middle->AddChild(inner);
    // Outside a layer nothing converts.
    EXPECT_EQ(inner->FindLayer(), nullptr);
    EXPECT_EQ(inner->Window(), nullptr);
    // The ancestors' origins are not added either while there is no layer; each conversion hands
    // its argument back unchanged.
    EXPECT_EQ(inner->LocalToWindow(QV_Point(1, 1)), QV_Point(1, 1));
    EXPECT_EQ(inner->WindowToLocal(QV_Point(1, 1)), QV_Point(1, 1));
    EXPECT_EQ(inner->LocalToLayer(QV_Point(1, 1)), QV_Point(1, 1));
    EXPECT_EQ(inner->LayerToLocal(QV_Point(1, 1)), QV_Point(1, 1));
    EXPECT_EQ(inner->RectToWindow(QV_Rect(0, 0, 7, 8)), QV_Rect(0, 0, 7, 8));

    QV_Layer* layer = PlacedLayer(QV_Rect(100, 50, 199, 149));
    layer->AddView(top);
    EXPECT_EQ(inner->FindLayer(), layer);
    // The layer's origin is not part of WindowRect: corner (18, 30) and size 8 x 9 end at (25,
    // 38). RectToWindow is the one that includes it.
    EXPECT_EQ(inner->WindowRect(), QV_Rect(18, 30, 25, 38));
    EXPECT_EQ(inner->LocalToLayer(QV_Point(1, 2)), QV_Point(19, 32));
    EXPECT_EQ(inner->LayerToLocal(QV_Point(19, 32)), QV_Point(1, 2));
    // 1 + 18 + 100 = 119 and 2 + 30 + 50 = 82; WindowToLocal must undo exactly this.
    EXPECT_EQ(inner->LocalToWindow(QV_Point(1, 2)), QV_Point(119, 82));
    EXPECT_EQ(inner->WindowToLocal(QV_Point(119, 82)), QV_Point(1, 2));
    EXPECT_EQ(inner->RectToWindow(QV_Rect(0, 0, 7, 8)), QV_Rect(118, 80, 125, 88));
    EXPECT_EQ(inner->RectToLayer(inner->Bounds()), inner->WindowRect());
    // The layer was never added to a window, so the test deletes it, and the three views go with
    // it.
    delete layer;
}

TEST_F(Views, DisablingAFocusedViewDropsItsFocusBeforeTellingItAndChildrenGoFirst)
{
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 99, 99));
    ProbeView* panel = new ProbeView(&fViews, "panel", QV_Rect(0, 0, 99, 99));
    ProbeView* field = new ProbeView(&fViews, "field", QV_Rect(5, 5, 50, 15), true);
    ProbeView* label = new ProbeView(&fViews, "label", QV_Rect(5, 20, 50, 30));
    layer->AddView(panel);
    panel->AddChild(field);
    panel->AddChild(label);
    // Focus is kept in two places, the layer's FocusView and the global FocusedView, and both have
    // to change together.
    field->SetFocus(true);
    ASSERT_EQ(layer->FocusView(), field);
    ASSERT_EQ(FocusedView, field);
    fViews.clear();

    // Enable runs through the children in the order they were added and tells the panel last. The
    // field loses its focus before its own notice, so it never hears that it is disabled while
    // still focused.
    panel->Enable(false);
    EXPECT_EQ(fViews, (Log { "field focus off", "field disabled", "label disabled", "panel disabled" }));
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(field->IsEnabled());
    EXPECT_EQ(layer->FocusView(), nullptr);
    EXPECT_EQ(FocusedView, nullptr);

    // A disabled view takes no focus from its layer.
    layer->SetFocusView(field);
    EXPECT_EQ(layer->FocusView(), nullptr);
    // Enabling the panel reaches its children too, which is why the field can take the focus again
    // on the next line.
    panel->Enable(true);
    layer->SetFocusView(field);
    EXPECT_EQ(layer->FocusView(), field);
    EXPECT_TRUE(field->IsFocused());
    field->SetFocus(false);
    EXPECT_EQ(layer->FocusView(), nullptr);
    EXPECT_EQ(FocusedView, nullptr);
    // A view that takes no focus ignores SetFocus.
    label->SetFocus(true);
    // The label was created without the focus argument that the field got.
    EXPECT_FALSE(label->IsFocused());
    delete layer;
}

// Hover, mouse child and focus are pointers held by the layer and the panel, not by the removed
// view. RemoveChild has to clear all three, since the caller may delete the view right afterwards.
TEST_F(Views, RemoveChildLetsGoOfHoverDetachesAndForgetsMouseAndFocusWithoutDeleting)
{
    QV_Wnd* window = MakeWindow();
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 199, 149));
    ProbeView* panel = new ProbeView(&fViews, "panel", QV_Rect(0, 0, 199, 149));
    ProbeView* field = new ProbeView(&fViews, "field", QV_Rect(10, 10, 59, 29), true);
    ProbeView* other = new ProbeView(&fViews, "other", QV_Rect(10, 40, 59, 59));
    layer->AddView(panel);
    panel->AddChild(field);
    panel->AddChild(other);
    window->AddLayer(layer);
    // (20, 20) lies in the field, which covers (10, 10) to (59, 29). The press makes it the
    // panel's mouse child and, as it takes focus, the layer's focus view.
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 20, 20));
    ASSERT_EQ(panel->MouseChild(), field);
    ASSERT_EQ(layer->FocusView(), field);
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_UP, 20, 20));
    // Moves follow the hover only after the release; (20, 45) is inside the other view.
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_MOVED, 20, 45));
    ASSERT_EQ(layer->HoverView(), other);
    // Pressing the field again sets up the mixed state for the removal: the field has the press
    // and the focus, while the other view is still the hover view.
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 20, 20));
    fViews.clear();

    panel->RemoveChild(field);
    EXPECT_EQ(layer->HoverView(), nullptr) << "whichever view it was";
    EXPECT_EQ(panel->MouseChild(), nullptr);
    EXPECT_EQ(layer->FocusView(), nullptr);
    EXPECT_EQ(FocusedView, nullptr);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(field->Parent(), nullptr);
    EXPECT_EQ(field->FindLayer(), nullptr);
    ASSERT_EQ(panel->CountChildren(), 1);
    EXPECT_EQ(panel->ChildAt(0), other);
    // With a button down the hover view is not told; the child is detached and loses the focus.
    EXPECT_EQ(fViews, (Log { "field detached", "field focus off" }));
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_UP, 20, 20));
    // RemoveChild hands the view back to the caller, so the test has to delete it.
    delete field;
}

// Visible sizes follow from the overlaps. The child is 40 x 30 and starts 10 pixels left of and
// above the panel, which leaves 30 x 20.
TEST_F(Views, TheLayerImageIsClippedToEveryAncestorAndToTheLayer)
{
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 99, 79));
    ProbeView* panel = new ProbeView(&fViews, "panel", QV_Rect(20, 10, 69, 49));
    ProbeView* child = new ProbeView(&fViews, "child", QV_Rect(-10, -10, 29, 19));
    panel->AddChild(child);
    EXPECT_EQ(child->LayerImage(), nullptr) << "in no layer";
    layer->AddView(panel);

    const QV_PixelBuffer* image = child->LayerImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 30);
    EXPECT_EQ(image->height, 20);
    QV_PixelBuffer back;
    layer->BackImage().GetPixelBuffer(back);
    // Equal addresses show that the view's image points into the layer's back image instead of
    // copying it. The first visible pixel is the panel's corner, (20, 10).
    EXPECT_EQ(image->pixels, back.PixelAt(20, 10));

    // Half beyond the layer's right edge.
    ProbeView* edge = new ProbeView(&fViews, "edge", QV_Rect(80, 70, 119, 89));
    // The view spans columns 80 to 119 and rows 70 to 89, and the layer ends at column 99 and row
    // 79, so 20 x 10 remain.
    layer->AddView(edge);
    image = edge->LayerImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 20);
    EXPECT_EQ(image->height, 10);

    // Wholly outside its parent, or outside the layer: nothing shows.
    ProbeView* hidden = new ProbeView(&fViews, "hidden", QV_Rect(60, 0, 69, 9));
    // The panel is 50 wide, so a child starting at 60 is outside it. In the layer it would begin
    // at (80, 10) and fit, so it is the parent alone that hides it.
    panel->AddChild(hidden);
    EXPECT_EQ(hidden->LayerImage(), nullptr);
    EXPECT_EQ(hidden->PrepareGraphics(), nullptr);
    // The layer's last column is 99; at 100 not even one column is left.
    edge->MoveTo(100, 0);
    EXPECT_EQ(edge->LayerImage(), nullptr);
    delete layer;
}

TEST_F(Views, PrepareGraphicsPutsTheViewsCornerAtItsOriginEvenWhenItIsCutOff)
{
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 99, 79));
    ProbeView* panel = new ProbeView(&fViews, "panel", QV_Rect(20, 10, 69, 49));
    ProbeView* child = new ProbeView(&fViews, "child", QV_Rect(-10, -10, 29, 19));
    layer->AddView(panel);
    panel->AddChild(child);
    // A known background, so that pixels the drawing must not touch can be told apart.
    Fill(layer, kBlue);
    QV_Graphics* graphics = child->PrepareGraphics();
    ASSERT_NE(graphics, nullptr);
    graphics->SetColor(kRed);
    // FillRect takes inclusive corners, so this is one pixel. The child's (10, 10) is the panel's
    // (0, 0), since -10 + 10 = 0, and thus (20, 10) in the layer.
    graphics->FillRect(10, 10, 10, 10);
    EXPECT_EQ(PixelAt(layer->BackImage(), 20, 10), Packed(kRed)) << "the parent's pixel (0, 0)";
    // Drawing stays inside the visible part: the child's (0, 0) lies outside the panel.
    graphics->FillRect(0, 0, 9, 9);
    // Unclipped, the fill would cover (10, 0) to (19, 9) in the layer; this is its last pixel,
    // just outside the panel.
    EXPECT_EQ(PixelAt(layer->BackImage(), 19, 9), Packed(kBlue));
    EXPECT_EQ(PixelAt(layer->BackImage(), 21, 11), Packed(kBlue));

    // Any earlier drawing state of the shared context is gone.
    QV_Graphics* again = panel->PrepareGraphics();
    // Both views get the same context object. A pointer from an earlier PrepareGraphics therefore
    // draws for whichever view asked last.
    ASSERT_EQ(again, graphics);
    EXPECT_EQ(graphics->CurrentTransform().fElements[12], 0.0f);
    // The panel's (1, 1) is (21, 11) in the layer. It turns black rather than red, so the colour
    // set for the child is gone.
    graphics->FillRect(1, 1, 1, 1);
    EXPECT_EQ(PixelAt(layer->BackImage(), 21, 11), 0xFF000000u);
    delete layer;
}

TEST_F(Views, SetCursorShowsTheCursorWhenTheMouseIsOverTheViewUnlessCursorsAreDisabled)
{
    QV_Wnd* window = MakeWindow();
    QV_Layer* layer = PlacedLayer(QV_Rect(10, 10, 109, 109));
    ProbeView* view = new ProbeView(&fViews, "view", QV_Rect(20, 20, 39, 39));
    layer->AddView(view);
    window->AddLayer(layer);
    QV_Cursor cursor(QV_BaseImage(), 0, 0);

    // The view covers (30, 30) to (49, 49) in the window: the layer's (10, 10) plus its own (20,
    // 20). This point misses even the layer.
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_MOVED, 5, 5));
    int32_t calls = Platform::ShowCursorCalls();
    view->SetCursor(&cursor);
    EXPECT_EQ(view->Cursor(), &cursor);
    EXPECT_EQ(window->Cursor(), nullptr) << "the mouse is elsewhere";
    EXPECT_EQ(Platform::ShowCursorCalls(), calls);

    // Cleared first so that setting the same cursor again is a change. The count is taken after
    // the move, so it leaves out any call the move itself made.
    view->SetCursor(nullptr);
    window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_MOVED, 30, 30));
    calls = Platform::ShowCursorCalls();
    view->SetCursor(&cursor);
    EXPECT_EQ(window->Cursor(), &cursor);
    EXPECT_EQ(Platform::ShowCursorCalls(), calls + 1);

    DisableCursors = true;
    view->SetCursor(nullptr);
    view->SetCursor(&cursor);
    // Neither the clearing nor the setting reaches the platform; the count stays where the last
    // enabled call left it.
    EXPECT_EQ(Platform::ShowCursorCalls(), calls + 1);
}

TEST_F(Views, AViewDeletedDeepInATreeLeavesNoPointerBehind)
{
    // A text-like field nested two levels down has the focus, the hover and the press; its
    // branch is deleted without the layer being asked. Then Tab and mouse input follow, which
    // the address sanitizer watches.
    struct Case {
        const char* name;
        // Read only when deleteField is false.
        bool removeFirst;   // the branch is removed from its parent, then deleted
        bool deleteField;   // the field itself rather than its panel
    };
    const Case cases[] = {
        { "the field deleted in place", false, true },
        { "its panel deleted in place", false, false },
        { "its panel removed, then deleted", true, false },
    };
    for (const Case& c : cases) {
        QV_Wnd* window = MakeWindow();
        TabbingLayer* layer = new TabbingLayer;
        PlacedLayer(QV_Rect(0, 0, 199, 149), layer);
        ProbeView* top = new ProbeView(&fViews, "top", QV_Rect(0, 0, 199, 149));
        ProbeView* panel = new ProbeView(&fViews, "panel", QV_Rect(10, 10, 109, 69));
        ProbeView* field = new ProbeView(&fViews, "field", QV_Rect(5, 5, 54, 24), true);
        ProbeView* next = new ProbeView(&fViews, "next", QV_Rect(10, 100, 59, 119), true);
        layer->AddView(top);
        top->AddChild(panel);
        panel->AddChild(field);
        top->AddChild(next);
        window->AddLayer(layer);
        // The field covers (15, 15) to (64, 34), the panel's (10, 10) plus its own (5, 5). The
        // move makes it the hover view and the press adds focus and mouse child.
        window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_MOVED, 20, 20));
        window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 20, 20));
        ASSERT_EQ(layer->FocusView(), field) << c.name;
        ASSERT_EQ(layer->HoverView(), field) << c.name;
        // Each level remembers its direct child, not the field. Deleting the field concerns the
        // panel's pointer, deleting the panel concerns the top view's.
        ASSERT_EQ(top->MouseChild(), panel) << c.name;

        if (c.deleteField) {
            delete field;
            // A view deleted in place takes itself out of its parent's list, with no RemoveChild
            // before it.
            EXPECT_EQ(panel->CountChildren(), 0) << c.name;
        } else {
            if (c.removeFirst)
                top->RemoveChild(panel);
            delete panel;
            EXPECT_EQ(top->CountChildren(), 1) << c.name;
        }
        EXPECT_EQ(layer->FocusView(), nullptr) << c.name;
        EXPECT_EQ(layer->HoverView(), nullptr) << c.name;
        EXPECT_EQ(FocusedView, nullptr) << c.name;

        // The button is still down here, so the move and the release go through the path that
        // would follow a remembered mouse child.
        window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_MOVED, 25, 25));
        window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_UP, 25, 25));
        window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_MOVED, 30, 30));
        // Tab starts from no focus view at all and must find the one view left that takes focus.
        window->KeyDown(KEY_TAB, 0);
        EXPECT_EQ(layer->FocusView(), next) << c.name;
        window->KeyDown('x', 0);
        window->DestroyWindow();
    }
}

// The two plain views do nothing with the message, so it climbs from child to top and ends in the
// layer, which records it once with the message's number as x.
TEST_F(Views, UnhandledMessagesGoUpToTheParentThenTheLayer)
{
    QV_Wnd* window = MakeWindow();
    ProbeLayer* layer = new ProbeLayer(&fLog, "layer", QV_Rect(0, 0, 99, 99));
    QV_View* top = new QV_View;
    QV_View* child = new QV_View;
    layer->AddView(top);
    top->AddChild(child);
    window->AddLayer(layer);
    fLog.clear();
    QV_Message message(1234);
    child->HandleMessage(&message);
    ASSERT_EQ(Input().size(), 1u);
    EXPECT_EQ(Input()[0].what, "message");
    EXPECT_EQ(Input()[0].x, 1234);
    // A free view drops it.
    QV_View loose;
    loose.HandleMessage(&message);
    EXPECT_EQ(Input().size(), 1u);
}

namespace {

// The hook's record of destroyed objects.
std::vector<const void*> gDestroyed;

// The hook is a plain function pointer without a context argument, so the record has to be a
// global.
void RecordDestroyed(const void* object)
{
    gDestroyed.push_back(object);
}

} // namespace

TEST_F(Views, EveryViewAndLayerTellsTheHookOfItsDestructionWhoeverDeletesIt)
{
    // The hook is shared by the whole program, so the earlier one is kept and put back at the end.
    void (*saved)(const void*) = GuiObjectDestroyedHook;
    GuiObjectDestroyedHook = RecordDestroyed;
    gDestroyed.clear();
    QV_Layer* layer = new QV_Layer;
    QV_View* top = new QV_View;
    QV_View* child = new QV_View;
    QV_View* grandchild = new QV_View;
    layer->AddView(top);
    top->AddChild(child);
    child->AddChild(grandchild);
    QV_View* alone = new QV_View;
    // Taken before the delete. Afterwards the addresses are compared and never followed.
    const std::vector<const void*> aloneOnly = { alone };
    delete alone;
    EXPECT_EQ(gDestroyed, aloneOnly);
    gDestroyed.clear();
    // The layer deletes its view, each view its children: none is missed.
    const std::vector<const void*> expected = { layer, top, child, grandchild };
    delete layer;
    // The order is parent before child, so each object reports before it deletes what it owns.
    EXPECT_EQ(gDestroyed, expected);
    GuiObjectDestroyedHook = saved;
    gDestroyed.clear();
}
