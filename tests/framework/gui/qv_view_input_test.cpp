// QV_View's mouse dispatch: the view that got a press keeps the moves and the releases until
// its last button is up, the wheel reaches only the view under it, and moves mark the hover
// view; base operations pass events up to the parent.
#include "tests/framework/gui/viewtestsupport.h"

#include "framework/gui/eventcodes.h"
#include "framework/gui/qv_cursor.h"

using namespace windowtest;
using namespace viewtest;

namespace {

// A window whose only layer holds a panel at (20, 10) with a child at (10, 10, 49, 29) in it.
class ViewDispatch : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        fWindow = MakeWindow();
        fLayer = PlacedLayer(QV_Rect(0, 0, 199, 149));
        fPanel = new ProbeView(&fViews, "panel", QV_Rect(20, 10, 119, 89));
        fChild = new ProbeView(&fViews, "child", QV_Rect(10, 10, 49, 29));
        fLayer->AddView(fPanel);
        fPanel->AddChild(fChild);
        fWindow->AddLayer(fLayer);
        fViews.clear();
    }

    void Send(Platform::NativeEventKind kind, int32_t x, int32_t y, int32_t button = MOUSE_BUTTON_LEFT)
    {
        fWindow->WindowProcedure(Mouse(kind, x, y, button));
    }

    Log fViews;
    QV_Wnd* fWindow = nullptr;
    QV_Layer* fLayer = nullptr;
    ProbeView* fPanel = nullptr;
    ProbeView* fChild = nullptr;
};

} // namespace

TEST_F(ViewDispatch, TheChildKeepsAMoveFarOutsideTheWindowAndTheRelease)
{
    Send(Platform::NATIVE_MOUSE_DOWN, 35, 25);
    Send(Platform::NATIVE_MOUSE_MOVED, 900, -300);
    Send(Platform::NATIVE_MOUSE_UP, 900, -300);
    EXPECT_EQ(fViews, (Log { "child down 5,5 b1", "child moved 870,-320 m0", "child up 870,-320 b1" }));
    EXPECT_EQ(fPanel->MouseChild(), nullptr);
    EXPECT_EQ(fLayer->MouseTarget(), nullptr);
}

TEST_F(ViewDispatch, AnotherButtonDuringAPressKeepsTheSameMouseChild)
{
    Send(Platform::NATIVE_MOUSE_DOWN, 35, 25);
    EXPECT_EQ(fPanel->MouseChild(), fChild);
    // The right button goes down and up over the panel itself, outside the child.
    Send(Platform::NATIVE_MOUSE_DOWN, 100, 80, MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(fPanel->MouseChild(), fChild);
    Send(Platform::NATIVE_MOUSE_UP, 100, 80, MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(fPanel->MouseChild(), fChild) << "the left button is still down";
    Send(Platform::NATIVE_MOUSE_UP, 100, 80);
    EXPECT_EQ(fPanel->MouseChild(), nullptr);
    EXPECT_EQ(fViews, (Log { "child down 5,5 b1", "child down 70,60 b2", "child up 70,60 b2", "child up 70,60 b1" }));

    // The next press goes where it lands.
    fViews.clear();
    Send(Platform::NATIVE_MOUSE_DOWN, 100, 80);
    Send(Platform::NATIVE_MOUSE_UP, 100, 80);
    EXPECT_EQ(fViews, (Log { "panel down 80,70 b1", "panel up 80,70 b1" }));
}

TEST_F(ViewDispatch, TheWheelOverAChildReachesThatChildOnly)
{
    Platform::NativeEvent wheel = Mouse(Platform::NATIVE_MOUSE_WHEEL, 35, 25);
    wheel.wheel = 3.0f;
    fWindow->WindowProcedure(wheel);
    wheel.x = 100;
    wheel.y = 80;
    fWindow->WindowProcedure(wheel);
    EXPECT_EQ(fViews, (Log { "child wheel 5,5 d3", "panel wheel 80,70 d3" }));
}

TEST_F(ViewDispatch, MovesReachTheDeepestViewUnderTheMouseAndMarkItAsHovered)
{
    QV_Cursor cursor(QV_BaseImage(), 0, 0);
    fChild->SetCursor(&cursor);
    Send(Platform::NATIVE_MOUSE_MOVED, 35, 25);
    EXPECT_EQ(fLayer->HoverView(), fChild);
    EXPECT_EQ(fWindow->Cursor(), &cursor);
    Send(Platform::NATIVE_MOUSE_MOVED, 100, 80);
    EXPECT_EQ(fLayer->HoverView(), fPanel);
    EXPECT_EQ(fWindow->Cursor(), nullptr);
    EXPECT_EQ(fViews, (Log { "child moved 5,5 m0", "child moved 70,60 m0 empty", "panel moved 80,70 m0" }));

    // While the panel holds a press, the window keeps showing its cursor wherever the mouse goes.
    QV_Cursor panelCursor(QV_BaseImage(), 0, 0);
    fPanel->SetCursor(&panelCursor);
    Send(Platform::NATIVE_MOUSE_DOWN, 35, 25);
    Send(Platform::NATIVE_MOUSE_MOVED, 150, 120);
    EXPECT_EQ(fWindow->Cursor(), &panelCursor);
    Send(Platform::NATIVE_MOUSE_UP, 150, 120);
}

TEST_F(ViewDispatch, BaseMouseOperationsPassTheEventUpInTheParentsCoordinates)
{
    // A plain view in the child's place forwards press, move and release to the panel.
    fPanel->RemoveChild(fChild);
    delete fChild;
    fPanel->AddChild(new QV_View);
    fPanel->ChildAt(0)->MoveTo(10, 10);
    fViews.clear();
    Send(Platform::NATIVE_MOUSE_DOWN, 35, 25);
    Send(Platform::NATIVE_MOUSE_MOVED, 36, 26);
    Platform::NativeEvent wheel = Mouse(Platform::NATIVE_MOUSE_WHEEL, 36, 26);
    wheel.wheel = 1.0f;
    fWindow->WindowProcedure(wheel);
    Send(Platform::NATIVE_MOUSE_UP, 37, 27);
    EXPECT_EQ(fViews, (Log { "panel down 15,15 b1", "panel moved 16,16 m0", "panel up 17,17 b1" }))
        << "the wheel is not passed up";
}

TEST_F(ViewDispatch, DropsPassDownToTheChildUnderThePoint)
{
    fPanel->QV_View::FileDropped("/tmp/a.velm", 15, 15, 0);
    fPanel->QV_View::Dropped(5, 15, 15, 0);
    fPanel->QV_View::Dropped(5, 90, 70, 0);
    EXPECT_EQ(fViews, (Log { "child file 5,5 /tmp/a.velm", "child dropped 5,5 v5" }));
}
