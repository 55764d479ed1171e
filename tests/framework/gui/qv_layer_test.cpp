// QV_Layer with views: the back image, moving and resizing, fitting to views, attaching, the
// routing of mouse and key input to the views, and the keyboard focus.
#include "tests/framework/gui/viewtestsupport.h"

#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/qv_cursor.h"
#include "framework/gui/shellstate.h"
#include "platform/windows/platform_cursor.h"

using namespace windowtest;
using namespace viewtest;

namespace {

// Stands in for a text field being edited, which the key routing only asks about.
QV_TextControl* EditedField()
{
    // Only the address is used: it is not null and stays valid for the whole run. It must never be
    // dereferenced as a QV_TextControl.
    static int field;
    return reinterpret_cast<QV_TextControl*>(&field);
}

// Fixture for input routing. Events enter through the window as the platform would send them, the
// layer picks a view, and each ProbeView writes what it received into fViews in its own
// coordinates. Tests compare that log line by line, so both the receiver and the order count, and
// they clear it after their preparations.
class LayerViews : public WindowTest {
protected:
    // The text control and cursor switches are globals that would leak into later tests.
    // FocusedView is checked only after the base class has cleaned up, and then reset, so that one
    // failure does not carry over into the next test.
    void TearDown() override
    {
        ActiveTextControl = nullptr;
        DisableCursors = false;
        WindowTest::TearDown();
        EXPECT_EQ(FocusedView, nullptr) << "a deleted view must not stay the focused view";
        FocusedView = nullptr;
    }

    // A window with one full-size layer holding the views a, b (both take the focus) and c.
    QV_Layer* LayerWithViews()
    {
        fWindow = MakeWindow();
        QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 199, 149));
        // The views are 40 pixels square with gaps between them: x = 50 to 59 belongs to no view,
        // and several tests press there. A view's local point is the window point minus its
        // corner, so (20, 20) is (10, 10) in a.
        fA = new ProbeView(&fViews, "a", QV_Rect(10, 10, 49, 49), true);
        fB = new ProbeView(&fViews, "b", QV_Rect(60, 10, 99, 49), true);
        fC = new ProbeView(&fViews, "c", QV_Rect(110, 10, 149, 49));
        layer->AddView(fA);
        layer->AddView(fB);
        layer->AddView(fC);
        fWindow->AddLayer(layer);
        // Joining the window renders, attaches and refreshes the views, which would otherwise
        // stand at the start of every expected log.
        fViews.clear();
        return layer;
    }

    // Coordinates are those of the window's client area; the layer starts at (0, 0), so they are
    // layer coordinates too.
    void Press(int32_t x, int32_t y, int32_t button = MOUSE_BUTTON_LEFT)
    {
        fWindow->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, x, y, button));
    }
    void Release(int32_t x, int32_t y, int32_t button = MOUSE_BUTTON_LEFT)
    {
        fWindow->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_UP, x, y, button));
    }
    void Move(int32_t x, int32_t y) { fWindow->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_MOVED, x, y)); }

    Log fViews;
    QV_Wnd* fWindow = nullptr;
    ProbeView* fA = nullptr;
    ProbeView* fB = nullptr;
    ProbeView* fC = nullptr;
};

} // namespace

TEST_F(LayerViews, ANewLayerIsThirtyTwoSquareAndResizeTakesHeightFirstAndRefills)
{
    // Lies in no window, so the layer must create and refill its back image without one.
    QV_Layer layer;
    const uint32_t background = Packed(InterfaceColor(IC_WINDOW_BACKGROUND));
    EXPECT_EQ(layer.Frame(), QV_Rect(0, 0, 31, 31));
    ASSERT_EQ(layer.BackImage().Width(), 32);
    ASSERT_EQ(layer.BackImage().Height(), 32);
    EXPECT_EQ(PixelAt(layer.BackImage(), 0, 0), background);
    EXPECT_EQ(PixelAt(layer.BackImage(), 31, 31), background);

    Fill(&layer, kRed);
    layer.Resize(32, 32);
    EXPECT_EQ(PixelAt(layer.BackImage(), 5, 5), Packed(kRed)) << "the same size keeps what was drawn";

    // Height comes first: swapped arguments would give a frame of (0, 0, 9, 39).
    layer.Resize(10, 40);
    EXPECT_EQ(layer.Frame(), QV_Rect(0, 0, 39, 9)) << "height 10, width 40";
    EXPECT_EQ(layer.BackImage().Width(), 40);
    EXPECT_EQ(layer.BackImage().Height(), 10);
    // This pixel was red before the resize, so a new size discards what was drawn.
    EXPECT_EQ(PixelAt(layer.BackImage(), 5, 5), background);
    EXPECT_EQ(PixelAt(layer.BackImage(), 39, 9), background);
}

TEST_F(LayerViews, MoveToKeepsTheSizeCopiesTheImageAndRedrawsBothPlaces)
{
    QV_Wnd* window = MakeWindow();
    ProbeLayer* bottom = new ProbeLayer(&fLog, "bottom", QV_Rect(0, 0, 199, 149));
    Fill(bottom, kGreen);
    window->AddLayer(bottom);
    // 32 pixels wide and 22 high. After the move to (100, 50) the same size ends at 100 + 31 = 131
    // and 50 + 21 = 71.
    QV_Layer* moving = PlacedLayer(QV_Rect(10, 10, 41, 31));
    Fill(moving, kRed);
    window->AddLayer(moving);
    EXPECT_EQ(PixelAt(window->ClientImage(), 20, 20), Packed(kRed));
    // Adding the layers made the bottom one draw; clearing the log leaves only the drawing caused
    // by the move.
    fLog.clear();

    moving->MoveTo(100, 50);
    EXPECT_EQ(moving->Frame(), QV_Rect(100, 50, 131, 71));
    EXPECT_EQ(PixelAt(window->ClientImage(), 20, 20), Packed(kGreen)) << "the old place shows what lies below";
    EXPECT_EQ(PixelAt(window->ClientImage(), 110, 60), Packed(kRed));
    EXPECT_EQ(PixelAt(window->ClientImage(), 131, 71), Packed(kRed));
    // The window redraws the union of both frames, so the bottom layer draws that part.
    ASSERT_EQ(fLog.size(), 1u);
    // The log entry holds the drawn rectangle, its upper left corner in x and y and its lower
    // right one in "where". (10, 10) comes from the old frame and (131, 71) from the new.
    EXPECT_EQ(QV_Point(fLog[0].x, fLog[0].y), QV_Point(10, 10));
    EXPECT_EQ(fLog[0].where, QV_Point(131, 71));
}

TEST_F(LayerViews, FitToViewsSizesTheLayerByOneViewOrAMainViewAndOneOther)
{
    Log log;
    {
        QV_Layer layer;
        ProbeView* only = new ProbeView(&log, "only", QV_Rect(5, 7, 14, 16));
        only->SetPreferred(60, 40);
        layer.AddView(only);
        layer.FitToViews();
        // The single view is moved to the layer's origin and given its preferred size, so its
        // earlier place at (5, 7) no longer counts.
        EXPECT_EQ(only->Frame(), QV_Rect(0, 0, 59, 39));
        EXPECT_EQ(layer.Frame(), QV_Rect(0, 0, 59, 39));
        EXPECT_EQ(layer.BackImage().Width(), 60);
    }
    {
        QV_Layer layer;
        ProbeView* menuBar = new ProbeView(&log, "bar", QV_Rect(0, 0, 31, 19));
        layer.SetMainView(menuBar);
        ProbeView* content = new ProbeView(&log, "content", QV_Rect(3, 3, 12, 12));
        content->SetPreferred(200, 100);
        layer.AddView(content);
        layer.FitToViews();
        // The main view keeps its height of 20 and the content its preferred 200 by 100 below it,
        // which makes the layer 200 wide and 120 high. The main view is then widened to match.
        EXPECT_EQ(layer.Frame(), QV_Rect(0, 0, 199, 119));
        EXPECT_EQ(content->Frame(), QV_Rect(0, 20, 199, 119));
        EXPECT_EQ(menuBar->Frame(), QV_Rect(0, 0, 199, 19));
    }
    struct Case {
        const char* name;
        int views;
        bool withMain;
    };
    const Case unchanged[] = {
        { "no view", 0, false },
        { "two views without a main view", 2, false },
        { "a main view and two others", 3, true },
    };
    for (const Case& c : unchanged) {
        QV_Layer layer;
        // Height 70 and width 90, which is the frame (0, 0, 89, 69) expected after each case.
        layer.Resize(70, 90);
        for (int i = 0; i < c.views; ++i) {
            ProbeView* view = new ProbeView(&log, "v", QV_Rect(10 * i, 0, 10 * i + 9, 9));
            // Far larger than the layer, so if any view's preferred size were used the frame would
            // visibly change.
            view->SetPreferred(300, 300);
            // Only the first view can become the main view; the count in the table includes it.
            if (i == 0 && c.withMain)
                layer.SetMainView(view);
            else
                layer.AddView(view);
        }
        layer.FitToViews();
        EXPECT_EQ(layer.Frame(), QV_Rect(0, 0, 89, 69)) << c.name;
    }
}

TEST_F(LayerViews, AttachRendersThenAttachesDetachReversesAndRedrawRefreshesAfterCopying)
{
    // Looks at the window when it is refreshed: the copy must have happened already.
    class Witness : public ProbeView {
    public:
        using ProbeView::ProbeView;
        void Refresh() override
        {
            // Reads the client image at the moment of the refresh. Checking after RedrawRect
            // returns could not tell whether the copy came before or after it.
            fSeen = PixelAt(Window()->ClientImage(), 5, 5);
            ProbeView::Refresh();
        }
        uint32_t fSeen = 0;
    };
    QV_Wnd* window = MakeWindow();
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 199, 149));
    Witness* first = new Witness(&fViews, "first", QV_Rect(0, 0, 9, 9));
    ProbeView* second = new ProbeView(&fViews, "second", QV_Rect(20, 0, 29, 9));
    ProbeView* child = new ProbeView(&fViews, "child", QV_Rect(0, 0, 4, 4));
    second->AddChild(child);
    layer->AddView(first);
    layer->AddView(second);
    EXPECT_EQ(Lines(fViews, "first attached"), Log {}) << "no attaching off-window";

    fViews.clear();
    window->AddLayer(layer);
    // Each stage runs through the whole tree before the next begins: everything is rendered, then
    // everything attached, then everything refreshed. Within a stage a parent comes before its
    // children, and views keep the order in which they were added.
    EXPECT_EQ(Lines(fViews, ""), (Log { "first render", "second render", "child render", "first attached",
                                        "second attached", "child attached", "first refresh", "second refresh",
                                        "child refresh" }));

    fViews.clear();
    ProbeView* late = new ProbeView(&fViews, "late", QV_Rect(40, 0, 49, 9));
    // The layer is already in a window, so a view added now is attached at once, and so is a child
    // given to it afterwards. Neither is rendered or refreshed by that.
    layer->AddView(late);
    late->AddChild(new ProbeView(&fViews, "nested", QV_Rect(0, 0, 4, 4)));
    EXPECT_EQ(fViews, (Log { "late attached", "nested attached" }));

    Fill(layer, kBlue);
    fViews.clear();
    // Every view is refreshed, also those outside the rectangle, such as "late" at x = 40.
    layer->RedrawRect(0, 0, 9, 9);
    EXPECT_EQ(first->fSeen, Packed(kBlue));
    EXPECT_EQ(Lines(fViews, ""),
              (Log { "first refresh", "second refresh", "child refresh", "late refresh", "nested refresh" }));

    fViews.clear();
    window->RemoveLayer(layer);
    // Detaching runs in the same order as attaching, parents before their children.
    EXPECT_EQ(Lines(fViews, ""), (Log { "first detached", "second detached", "child detached", "late detached",
                                        "nested detached" }));
    // RemoveLayer hands the layer back, so whoever removed it has to delete it.
    delete layer;
}

TEST_F(LayerViews, APressOnTheGapReachesNoViewAndChangesNoFocus)
{
    QV_Layer* layer = LayerWithViews();
    // Gives a the focus beforehand, so that a press which wrongly clears or moves it can be
    // noticed.
    fA->SetFocus(true);
    fViews.clear();
    Press(55, 20);
    Release(55, 20);
    EXPECT_EQ(fViews, Log {});
    EXPECT_EQ(layer->FocusView(), fA);
    EXPECT_TRUE(fA->IsFocused());
    EXPECT_EQ(FocusedView, fA);
}

TEST_F(LayerViews, TheTargetKeepsTheMouseUntilNoButtonIsDown)
{
    QV_Layer* layer = LayerWithViews();
    Press(20, 20);
    // The first press makes the view under it the target, and later events go there wherever the
    // mouse is.
    EXPECT_EQ(layer->MouseTarget(), fA);
    Move(70, 20);
    Press(70, 20, MOUSE_BUTTON_RIGHT);
    Release(70, 20, MOUSE_BUTTON_RIGHT);
    // Releasing the right button does not end the capture, because the layer waits until all
    // buttons are up.
    EXPECT_EQ(layer->MouseTarget(), fA) << "the left button is still down";
    Release(75, 25);
    EXPECT_EQ(layer->MouseTarget(), nullptr);
    EXPECT_EQ(Lines(fViews, "b "), Log {}) << "b lay under the mouse but never got it";
    // Points stay relative to the target even outside it: the move to (70, 20) is (60, 10) for a,
    // whose corner is at (10, 10), and the last release at (75, 25) is (65, 15).
    EXPECT_EQ(Lines(fViews, "a "), (Log { "a focus on", "a down 10,10 b1", "a moved 60,10 m0", "a down 60,10 b2",
                                          "a up 60,10 b2", "a up 65,15 b1" }));
}

TEST_F(LayerViews, FocusFollowsThePressToAnEnabledViewThatTakesIt)
{
    QV_Layer* layer = LayerWithViews();
    fA->SetFocus(true);
    fViews.clear();
    Press(70, 20);
    Release(70, 20);
    // The focus changes hands before the press is delivered, old view first, so b is already
    // focused when it handles the button.
    EXPECT_EQ(Lines(fViews, ""), (Log { "a focus off", "b focus on", "b down 10,10 b1", "b up 10,10 b1" }));
    EXPECT_EQ(layer->FocusView(), fB);
    EXPECT_EQ(FocusedView, fB);
    EXPECT_FALSE(fA->IsFocused());

    fViews.clear();
    Press(120, 20);
    Release(120, 20);
    EXPECT_EQ(layer->FocusView(), fB) << "a view that takes no focus leaves it where it is";

    // A disabled view that takes the focus takes it from the other view but keeps none.
    fA->Enable(false);
    fViews.clear();
    Press(20, 20);
    Release(20, 20);
    // Being disabled does not keep the press and release away from a here; it only keeps the view
    // from receiving the focus.
    EXPECT_EQ(Lines(fViews, ""), (Log { "b focus off", "a down 10,10 b1", "a up 10,10 b1" }));
    EXPECT_EQ(layer->FocusView(), nullptr);
    EXPECT_FALSE(fA->IsFocused());
}

TEST_F(LayerViews, MovesWithoutATargetGoToEveryViewHoldingThePointWithItsCursor)
{
    QV_Layer* layer = LayerWithViews();
    // Overlaps both a and b. The point (40, 40) lies in a and in this view but not in b, so
    // exactly two views hold it.
    ProbeView* over = new ProbeView(&fViews, "over", QV_Rect(30, 30, 69, 69));
    layer->AddView(over);
    // The picture is empty, so there is no handle to show. The test needs only the object's
    // address, to see which cursor the window was given.
    QV_Cursor cursor(QV_BaseImage(), 0, 0);
    over->SetCursor(&cursor);
    fViews.clear();
    const int32_t shown = Platform::ShowCursorCalls();
    Move(40, 40);
    // Each view that gets the move becomes the hover view in turn, and the one before is told.
    EXPECT_EQ(fViews, (Log { "a moved 30,30 m0", "a moved 30,30 m0 empty", "over moved 10,10 m0" }));
    EXPECT_EQ(fWindow->Cursor(), &cursor);
    EXPECT_GT(Platform::ShowCursorCalls(), shown);

    DisableCursors = true;
    const int32_t before = Platform::ShowCursorCalls();
    Move(41, 41);
    EXPECT_EQ(fWindow->Cursor(), &cursor);
    // The point is still in both views, so without the switch this move would be expected to call
    // the platform again.
    EXPECT_EQ(Platform::ShowCursorCalls(), before) << "\"DisableCursors\" keeps every cursor call away";
}

TEST_F(LayerViews, TheWheelGoesToTheTargetElseTheViewUnderThePoint)
{
    LayerWithViews();
    // The event is built in a lambda because the amount has to be set on top of what Mouse() fills
    // in.
    fWindow->WindowProcedure([] {
        Platform::NativeEvent wheel = Mouse(Platform::NATIVE_MOUSE_WHEEL, 70, 20);
        wheel.wheel = 2.0f;
        return wheel;
    }());
    EXPECT_EQ(fViews, (Log { "b wheel 10,10 d2" }));
    Press(20, 20);
    fViews.clear();
    Platform::NativeEvent wheel = Mouse(Platform::NATIVE_MOUSE_WHEEL, 70, 20);
    wheel.wheel = -1.0f;
    fWindow->WindowProcedure(wheel);
    // The pointer is over b, but a has been the target since the press, so it gets the wheel at 70
    // - 10 = 60, outside its own width.
    EXPECT_EQ(fViews, (Log { "a wheel 60,10 d-1" })) << "the pressed view keeps the wheel";
}

TEST_F(LayerViews, DroppedFilesAndValuesGoToTheViewUnderThePoint)
{
    LayerWithViews();
    Platform::NativeEvent drop;
    drop.kind = Platform::NATIVE_DROP_FILE;
    drop.path = "/tmp/picture.png";
    drop.x = 75;
    drop.y = 30;
    fWindow->WindowProcedure(drop);
    drop.x = 55;
    fWindow->WindowProcedure(drop);
    // Only the first drop is logged: (75, 30) is (15, 20) in b, while x = 55 falls into the gap,
    // where the file goes to nobody.
    EXPECT_EQ(fViews, (Log { "b file 15,20 /tmp/picture.png" }));

    fViews.clear();
    // The press makes c the mouse target. The dragged value still goes to a, the view under the
    // release point, which receives it at (25 - 10, 15 - 10) = (15, 5).
    Press(120, 20);
    fWindow->SetDrag(77);
    Release(25, 15);
    EXPECT_EQ(Lines(fViews, "a "), (Log { "a dropped 15,5 v77" }));
}

TEST_F(LayerViews, TheViewTheMouseLeftGetsOneEmptyMoveAtTheLastMousePosition)
{
    QV_Layer* layer = LayerWithViews();
    Move(20, 20);
    EXPECT_EQ(layer->HoverView(), fA);
    fViews.clear();
    Move(55, 30);
    // The view is told where the mouse is now, in its own coordinates, although that point lies
    // outside it: (55, 30) becomes (45, 20).
    EXPECT_EQ(fViews, (Log { "a moved 45,20 m0 empty" }));
    EXPECT_EQ(layer->HoverView(), nullptr);

    // While a button is down the view is not told.
    Move(20, 20);
    // No view lies at this point, so there is no target; what matters is that a button is down
    // while the hover view changes from a to b.
    Press(150, 100);
    fViews.clear();
    layer->SetHoverView(fB);
    EXPECT_EQ(fViews, Log {});
    Release(150, 100);

    // Off-window the view is told at (-1, -1).
    QV_Layer loose;
    ProbeView* first = new ProbeView(&fViews, "first", QV_Rect(0, 0, 9, 9));
    ProbeView* second = new ProbeView(&fViews, "second", QV_Rect(10, 0, 19, 9));
    loose.AddView(first);
    loose.AddView(second);
    loose.SetHoverView(first);
    fViews.clear();
    loose.SetHoverView(second);
    loose.SetHoverView(second);
    // One line for three calls: the first had no earlier view to tell, the second told "first",
    // and the third set the view that was already current.
    EXPECT_EQ(fViews, (Log { "first moved -1,-1 m0 empty" }));
}

TEST_F(LayerViews, RemoveViewDropsTheFocusWhicheverViewGoesAndKeepsTheOrder)
{
    QV_Layer* layer = LayerWithViews();
    ProbeView* inner = new ProbeView(&fViews, "inner", QV_Rect(2, 2, 9, 9));
    fC->AddChild(inner);
    fA->SetFocus(true);
    Move(115, 15);
    // Hovering goes down to the innermost view: inner covers x and y from 112 to 119 and 12 to 19
    // in the window, which contains (115, 15).
    EXPECT_EQ(layer->HoverView(), inner);
    fViews.clear();

    layer->RemoveView(fB);
    EXPECT_EQ(layer->FocusView(), nullptr) << "b was not the focus view, yet the focus goes";
    EXPECT_FALSE(fA->IsFocused());
    EXPECT_EQ(FocusedView, nullptr);
    // The hover view is dropped only if it is the removed view or lies inside it. Unlike the
    // focus, it survives the removal of b and goes with c below.
    EXPECT_EQ(layer->HoverView(), inner) << "b holds no hover view";
    EXPECT_EQ(Lines(fViews, ""), (Log { "b detached", "a focus off" }));
    // RemoveView cuts the link to the layer but leaves the view alive, so the caller must delete
    // it, as the end of this test does.
    EXPECT_EQ(fB->Layer(), nullptr);
    ASSERT_EQ(layer->CountViews(), 2);
    EXPECT_EQ(layer->ViewAt(0), fA);
    EXPECT_EQ(layer->ViewAt(1), fC);

    layer->RemoveView(fC);
    EXPECT_EQ(layer->HoverView(), nullptr) << "c holds the hover view";
    EXPECT_EQ(layer->CountViews(), 1);
    // Neither was deleted: the sanitizer would report the second deletion.
    delete fB;
    delete fC;
}

TEST_F(LayerViews, ControlKeysGoToTheMainViewFirstExceptClipboardKeysOfAnEditedField)
{
    QV_Layer* layer = LayerWithViews();
    ProbeView* menuBar = new ProbeView(&fViews, "bar", QV_Rect(0, 0, 199, 9));
    layer->SetMainView(menuBar);
    fB->SetFocus(true);
    fViews.clear();

    fWindow->KeyDown('n', MODIFIER_CONTROL);
    // 110 is the code of 'n' and m2 the control modifier. The main view being asked first does not
    // use up the key: the focus view gets it as well.
    EXPECT_EQ(fViews, (Log { "bar key 110 m2", "b key 110 m2" }));

    fViews.clear();
    fWindow->KeyDown('v', MODIFIER_CONTROL);
    EXPECT_EQ(fViews, (Log { "bar key 118 m2", "b key 118 m2" })) << "no field is being edited";

    // From here on a field counts as being edited, and only the presence of the pointer matters.
    // TearDown sets it back to null.
    ActiveTextControl = EditedField();
    fViews.clear();
    fWindow->KeyDown('v', MODIFIER_CONTROL);
    fWindow->KeyDown('n', 0);
    fWindow->KeyDown('n', MODIFIER_CONTROL);
    // Control with 'v' now skips the main view, a plain 'n' never goes there, and control with 'n'
    // is no clipboard key, so it still reaches the main view first.
    EXPECT_EQ(fViews, (Log { "b key 118 m2", "b key 110 m0", "bar key 110 m2", "b key 110 m2" }));

    // A dialog above without a main view of its own uses the one below it.
    QV_Layer* dialog = PlacedLayer(QV_Rect(20, 20, 119, 99));
    ProbeView* field = new ProbeView(&fViews, "field", QV_Rect(0, 0, 49, 9), true);
    dialog->AddView(field);
    fWindow->AddLayer(dialog);
    // The focus moves into the dialog, so the key ends at its field, even though the main view
    // that is asked first belongs to the layer below.
    field->SetFocus(true);
    fViews.clear();
    fWindow->KeyDown('n', MODIFIER_CONTROL);
    EXPECT_EQ(fViews, (Log { "bar key 110 m2", "field key 110 m2" }));
}

TEST_F(LayerViews, AFocusViewThatLostItsFlagIsForgottenAndTheKeyDropped)
{
    QV_Layer* layer = LayerWithViews();
    fA->SetFocus(true);
    // The focus moves to a view of another window's layer.
    QV_Wnd* other = MakeWindow();
    QV_Layer* otherLayer = PlacedLayer(QV_Rect(0, 0, 99, 99));
    ProbeView* elsewhere = new ProbeView(&fViews, "elsewhere", QV_Rect(0, 0, 9, 9), true);
    otherLayer->AddView(elsewhere);
    other->AddLayer(otherLayer);
    // FocusedView is one pointer for all windows, while each layer also remembers a focus view of
    // its own. Moving the focus elsewhere clears a's flag but does not reach into a's layer.
    elsewhere->SetFocus(true);
    EXPECT_FALSE(fA->IsFocused());
    EXPECT_EQ(FocusedView, elsewhere);
    EXPECT_EQ(layer->FocusView(), fA) << "the layer still names it";

    fViews.clear();
    // The key finds a focus view whose flag is off. The layer then forgets it and delivers the key
    // to nobody, instead of sending it to a view that no longer has the focus.
    fWindow->KeyDown('k', 0);
    EXPECT_EQ(fViews, Log {});
    EXPECT_EQ(layer->FocusView(), nullptr);
    other->DestroyWindow();
}

TEST_F(LayerViews, AShortcutThatClosesItsLayerEndsTheKeyThere)
{
    // A menu bar whose shortcut closes and deletes the very layer routing the key.
    class ClosingBar : public QV_View {
    public:
        void KeyDown(int32_t, int32_t) override
        {
            // Kept in a local variable because the layer and its views, this one among them, are
            // gone once it is deleted; nothing after that may use a member.
            QV_Layer* layer = FindLayer();
            // The window has to let go of the layer before it is deleted, or it would keep a
            // pointer to freed memory.
            layer->Window()->RemoveLayer(layer);
            delete layer;
        }
    };
    QV_Layer* layer = LayerWithViews();
    layer->SetMainView(new ClosingBar);
    // With a focused, the key would normally go on to it after the main view, which is the step
    // that must not happen here.
    fA->SetFocus(true);
    fViews.clear();
    // After the main view returns, the routing must notice that its layer is gone before it
    // touches the layer or the focus view.
    fWindow->KeyDown('w', MODIFIER_CONTROL);
    EXPECT_EQ(fWindow->CountLayers(), 0);
    EXPECT_EQ(Lines(fViews, "a key"), Log {}) << "the focus view went with its layer";
}

TEST_F(LayerViews, ARemovedMainViewIsNoLongerAsked)
{
    QV_Layer* layer = LayerWithViews();
    ProbeView* menuBar = new ProbeView(&fViews, "bar", QV_Rect(0, 0, 199, 9));
    layer->SetMainView(menuBar);
    layer->RemoveView(menuBar);
    // The view is really deleted, so a main view pointer left in the layer would be followed into
    // freed memory by the key below.
    delete menuBar;
    EXPECT_EQ(layer->MainView(), nullptr);
    fB->SetFocus(true);
    fViews.clear();
    fWindow->KeyDown('n', MODIFIER_CONTROL);
    EXPECT_EQ(fViews, (Log { "b key 110 m2" }));
}

TEST_F(LayerViews, TopLevelViewsFollowTheirLayerWhenTheWindowIsResized)
{
    fWindow = MakeWindow();
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 199, 149),
                                  new QV_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM));
    // Given no follow flags, it keeps its place and size, as the check after the resize shows.
    ProbeView* pinned = new ProbeView(&fViews, "pinned", QV_Rect(10, 10, 29, 29));
    ProbeView* corner = new ProbeView(&fViews, "corner", QV_Rect(150, 100, 189, 139), false,
                                      QV_View::FOLLOW_RIGHT | QV_View::FOLLOW_BOTTOM);
    ProbeView* content = new ProbeView(&fViews, "content", QV_Rect(0, 40, 199, 89), false,
                                       QV_View::FOLLOW_LEFT | QV_View::FOLLOW_RIGHT | QV_View::FOLLOW_TOP);
    layer->AddView(pinned);
    layer->AddView(corner);
    layer->AddView(content);
    fWindow->AddLayer(layer);
    Platform::NativeEvent size;
    size.kind = Platform::NATIVE_SIZE;
    // For a size event x and y carry the new client width and height. The layer was 200 by 150, so
    // it grows by 60 and 20.
    size.x = 260;
    size.y = 170;
    fWindow->WindowProcedure(size);
    EXPECT_EQ(layer->Frame(), QV_Rect(0, 0, 259, 169));
    EXPECT_EQ(pinned->Frame(), QV_Rect(10, 10, 29, 29));
    // Following only right and bottom moves the view without resizing it: 150 + 60 = 210 and 100 +
    // 20 = 120, still 40 by 40.
    EXPECT_EQ(corner->Frame(), QV_Rect(210, 120, 249, 159));
    // Following left and right stretches the width from 200 to 260; without the bottom flag the
    // height stays 50.
    EXPECT_EQ(content->Frame(), QV_Rect(0, 40, 259, 89));
    EXPECT_EQ(Lines(fViews, "content resized"), (Log { "content resized 200x50 to 260x50" }));
}
