// QV_ScrollingView: the viewport and bars it builds, how content size sets the bars, scrolling
// by wheel, keys and bar with the viewport repainted, and resizing.
#include "tests/framework/gui/widgets/widgettestsupport.h"

#include "framework/gui/eventcodes.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "framework/gui/widgets/lists/qv_scrollingview.h"

using namespace windowtest;
using namespace viewtest;
using namespace widgettest;

namespace {

// Tests call MakeView first and Install second, because Install hands its content to the view's
// viewport. The content's origin is the scroll negated, so a view scrolled down by 32 has its
// content at y -32.
class ScrollingViews : public WindowTest {
protected:
    // A 200 x 150 scrolling view filling a window's layer: its viewport is 174 x 124.
    QV_ScrollingView* MakeView()
    {
        fWindow = MakeWindow();
        // Rect edges are inclusive, so 0 to 199 is 200 columns and 0 to 149 is 150 rows, the same
        // size as the view.
        fLayer = PlacedLayer(QV_Rect(0, 0, 199, 149));
        QV_ScrollingView* view = new QV_ScrollingView(200, 150, QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
        fLayer->AddView(view);
        fWindow->AddLayer(fLayer);
        return view;
    }

    // Installs red content of the size the way owners do.
    ProbeView* Install(QV_ScrollingView* view, int32_t width, int32_t height)
    {
        ProbeView* content = new ProbeView(&fViews, "content", QV_Rect(0, 0, width - 1, height - 1));
        content->fColor = kRed;
        // The content is both named in fContent and added to the viewport, and code that swaps it
        // must undo both. UpdateScrollBars comes last because it needs the content's size to set
        // the ranges.
        view->fContent = content;
        view->fViewport->AddChild(content);
        view->UpdateScrollBars();
        return content;
    }

    // Null until MakeView runs; the first test builds its view on the stack and uses neither the
    // window nor the layer.
    QV_Wnd* fWindow = nullptr;
    QV_Layer* fLayer = nullptr;
    Log fViews;
};

} // namespace

// Each bar is 18 pixels thick and a 4-pixel gap separates it from the viewport: columns 4 to 177
// are viewport, 178 to 181 gap, 182 to 199 bar. The bars share only pixel (182, 132).
TEST_F(ScrollingViews, PlaceTheViewportInsideTheMarginAndTheBarsAlongTwoEdgesOverlappingAtTheCorner)
{
    QV_ScrollingView view(200, 150, QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
    EXPECT_EQ(view.Size(), QV_Point(200, 150));
    // The margin is three quarters of max(spacing 2, 6).
    EXPECT_EQ(view.fViewport->Frame(), QV_Rect(4, 4, 177, 127));
    // These bounds are in the viewport's own coordinates, so they start at 0 and end at 177 - 4 =
    // 173 and 127 - 4 = 123.
    EXPECT_EQ(view.ViewportBounds(), QV_Rect(0, 0, 173, 123));
    EXPECT_EQ(view.fViewport->FollowFlags(), 15);
    EXPECT_EQ(view.fHScrollBar->Frame(), QV_Rect(0, 132, 182, 149));
    EXPECT_EQ(view.fVScrollBar->Frame(), QV_Rect(182, 0, 199, 132));
    EXPECT_EQ(view.fHScrollBar->FollowFlags(), 13);
    EXPECT_EQ(view.fVScrollBar->FollowFlags(), 14);
    EXPECT_EQ(view.fHScrollBar->fMessage, kHorizontalScrollChanged);
    EXPECT_EQ(view.fVScrollBar->fMessage, kVerticalScrollChanged);
    EXPECT_FALSE(view.fHScrollBar->IsEnabled()) << "nothing to scroll without content";
    EXPECT_FALSE(view.fVScrollBar->IsEnabled());
    EXPECT_FALSE(view.AcceptsFocus());
    EXPECT_EQ(view.fContent, nullptr);
}

// A bar's maximum is the content's extent less the viewport's, and at least 0: 300 - 124 = 176
// down, while 100 - 174 is negative and gives 0. An exact fit of 174 x 124 leaves both bars
// disabled, and one pixel more enables them.
TEST_F(ScrollingViews, ContentSizeSetsEachBar)
{
    QV_ScrollingView* view = MakeView();
    struct Case {
        int32_t width, height;
        bool horizontal, vertical;
        int32_t horizontalMaximum, verticalMaximum;
    };
    const Case cases[] = {
        { 100, 300, false, true, 0, 176 },
        { 400, 50, true, false, 226, 0 },
        { 174, 124, false, false, 0, 0 },
        { 175, 125, true, true, 1, 1 },
    };
    // The cases share one view, so a range left over from the case before would show: the vertical
    // maximum must fall from 176 to 0 in the second case.
    for (const Case& c : cases) {
        ProbeView* content = Install(view, c.width, c.height);
        EXPECT_EQ(view->fHScrollBar->IsEnabled(), c.horizontal) << c.width;
        EXPECT_EQ(view->fVScrollBar->IsEnabled(), c.vertical) << c.height;
        EXPECT_EQ(view->fHScrollBar->fMaximum, c.horizontalMaximum);
        EXPECT_EQ(view->fVScrollBar->fMaximum, c.verticalMaximum);
        // Once removed from the viewport the content is the test's to delete. fContent is cleared
        // as well, or the view would keep a pointer to the deleted object.
        view->fViewport->RemoveChild(content);
        delete content;
        view->fContent = nullptr;
    }
    Install(view, 400, 300);
    EXPECT_EQ(view->fHScrollBar->fArrowStep, 32);
    // A page is the viewport's extent less one arrow step, so 32 pixels stay in view from one page
    // to the next: 142 across and 92 down.
    EXPECT_EQ(view->fHScrollBar->fPageStep, 174 - 32);
    EXPECT_EQ(view->fVScrollBar->fArrowStep, 32);
    EXPECT_EQ(view->fVScrollBar->fPageStep, 124 - 32);
}

TEST_F(ScrollingViews, NarrowContentIsPinnedToTheLeftEdge)
{
    QV_ScrollingView* view = MakeView();
    ProbeView* content = Install(view, 400, 300);
    // This moves the content behind the bars' back and past both limits. UpdateScrollBars has to
    // take the position from the content and clamp it to 400 - 174 = 226 and 300 - 124 = 176.
    content->MoveTo(-300, -400);
    view->UpdateScrollBars();
    EXPECT_EQ(content->Origin(), QV_Point(-226, -176)) << "moved back inside the range";
    // Only the width changes. At 100 it is below the viewport's 174, so x returns to 0, while the
    // height still allows 176 and y stays put.
    content->SetSizeQuietly(100, 300);
    view->UpdateScrollBars();
    EXPECT_EQ(content->Origin(), QV_Point(0, -176));
    EXPECT_FALSE(view->fHScrollBar->IsEnabled());
}

TEST_F(ScrollingViews, TheWheelKeysAndBarsMoveTheContentBy32)
{
    QV_ScrollingView* view = MakeView();
    ProbeView* content = Install(view, 400, 500);
    struct Step {
        const char* what;
        float wheel;
        int32_t key;
        QV_Point origin;
    };
    // The steps build on each other, so their order matters. A wheel distance counts by its sign
    // alone: -2 moves the same 32 pixels as -1. A key of 0 marks a wheel step.
    const Step steps[] = {
        { "wheel down", -1.0f, 0, QV_Point(0, -32) },
        { "wheel down", -2.0f, 0, QV_Point(0, -64) },
        { "wheel up", 1.0f, 0, QV_Point(0, -32) },
        { "wheel up", 1.0f, 0, QV_Point(0, 0) },
        { "wheel up at the top", 1.0f, 0, QV_Point(0, 0) },
        { "key down", 0, KEY_DOWN, QV_Point(0, -32) },
        { "key up", 0, KEY_UP, QV_Point(0, 0) },
        { "key right", 0, KEY_RIGHT, QV_Point(-32, 0) },
        { "key right", 0, KEY_RIGHT, QV_Point(-64, 0) },
        { "key left", 0, KEY_LEFT, QV_Point(-32, 0) },
        { "another key", 0, 'a', QV_Point(-32, 0) },
    };
    for (const Step& step : steps) {
        if (step.key != 0) {
            view->KeyDown(step.key, 0);
        } else {
            // A fresh message for each step ensures that the mark read below was set by this wheel
            // call. It is expected even at the top, where the content doesn't move.
            QV_Message event;
            view->MouseWheel(step.wheel, 10, 10, 0, &event);
            bool handled = false;
            EXPECT_TRUE(event.GetBool("HandledMouseWheel", handled) && handled) << step.what;
        }
        EXPECT_EQ(content->Origin(), step.origin) << step.what;
        EXPECT_EQ(view->fScrollX, -step.origin.x) << step.what;
        EXPECT_EQ(view->fScrollY, -step.origin.y) << step.what;
    }
    EXPECT_EQ(view->fVScrollBar->fValue, 0);
    EXPECT_EQ(view->fHScrollBar->fValue, 32);

    // The bars report to the view the same way: the vertical bar's arrow after.
    view->fVScrollBar->MouseDown(5, view->fVScrollBar->Height() - 3, 1, 0, nullptr);
    // Three pixels above the bar's bottom end lies its arrow, so the press adds one step of 32 to
    // the vertical scroll and leaves the horizontal one at 32.
    view->fVScrollBar->MouseUp(5, view->fVScrollBar->Height() - 3, 1, 0, nullptr);
    EXPECT_EQ(content->Origin(), QV_Point(-32, -32));
}

TEST_F(ScrollingViews, AScrollRepaintsTheViewportOverTheBackgroundAndShowsIt)
{
    QV_ScrollingView* view = MakeView();
    view->fBackgroundColor = kBlue;
    Install(view, 100, 500);
    // Drops anything logged while the content was installed, so the comparison below sees just
    // what the scroll itself renders.
    fViews.clear();
    // A stale pixel inside the viewport, beside the narrow content.
    QV_PixelBuffer pixels;
    fLayer->BackImage().GetPixelBuffer(pixels);
    // The content covers columns 4 to 103 and the viewport reaches 177, so column 150 shows
    // background. The green pixel goes away only if the scroll repaints the background too, and
    // not just the content.
    FillImageRect(pixels, kGreen, 150, 50, 150, 50);

    view->KeyDown(KEY_DOWN, 0);
    EXPECT_EQ(fViews, (Log { "content render" }));
    // Both images are checked because the scroll must paint the layer's back image and also bring
    // the result to the window, with no render call from the test. The cast gives both list
    // elements one pointer type, which the braced list needs.
    for (const QV_BaseImage* image : { static_cast<const QV_BaseImage*>(&fLayer->BackImage()), &fWindow->ClientImage() }) {
        EXPECT_EQ(PixelAt(*image, 150, 50), Packed(kBlue));
        EXPECT_EQ(PixelAt(*image, 50, 50), Packed(kRed));
        EXPECT_EQ(PixelAt(*image, 4 + 173, 4 + 123), Packed(kBlue)) << "the viewport's last pixel";
    }
    // Column 178 is the first one right of the viewport, so blue here would mean that the repaint
    // ran over its edge.
    EXPECT_NE(PixelAt(fLayer->BackImage(), 178, 50), Packed(kBlue)) << "nothing outside the viewport";
}

TEST_F(ScrollingViews, ResizingShrinksTheRangeAndMovesTheContentBackInside)
{
    QV_ScrollingView* view = MakeView();
    ProbeView* content = Install(view, 100, 300);
    view->fVScrollBar->SetValue(176);
    // The test plays the bar's part: it sets the value, then sends the message the bar carries,
    // and the view moves the content to match the bar's value.
    view->SendWhat(kVerticalScrollChanged);
    EXPECT_EQ(content->Origin(), QV_Point(0, -176));

    // The viewport grows with the view from 124 to 224, so the range shrinks to 300 - 224 = 76.
    // The old scroll of 176 is beyond that, so bar, content and scroll all come back to 76.
    view->SetSize(200, 250);
    EXPECT_EQ(view->fViewport->Height(), 224);
    EXPECT_EQ(view->fVScrollBar->fMaximum, 76);
    EXPECT_EQ(view->fVScrollBar->fValue, 76);
    EXPECT_EQ(view->fVScrollBar->Frame(), QV_Rect(182, 0, 199, 232));
    EXPECT_EQ(content->Origin(), QV_Point(0, -76));

    // The viewport is now 374 high and taller than the content's 300, so nothing is left to scroll
    // and the content returns to the top.
    view->SetSize(200, 400);
    EXPECT_FALSE(view->fVScrollBar->IsEnabled());
    EXPECT_EQ(content->Origin(), QV_Point(0, 0));
    EXPECT_EQ(view->fScrollY, 0);
}

TEST_F(ScrollingViews, WithoutContentResizesLeaveBothBarsDisabledAndOtherMessagesPassUp)
{
    QV_ScrollingView* view = MakeView();
    view->SetSize(300, 300);
    EXPECT_FALSE(view->fHScrollBar->IsEnabled());
    EXPECT_FALSE(view->fVScrollBar->IsEnabled());
    // With fContent null the keys and the wheel must do nothing, and the wheel must also accept a
    // null event.
    view->KeyDown(KEY_DOWN, 0);
    view->MouseWheel(-1.0f, 5, 5, 0, nullptr);
    // Content installed afterwards starts at the top, with the thumb there too.
    ProbeView* content = Install(view, 100, 400);
    // The viewport is 274 high by now, which gives this content a range of 126. A scroll
    // remembered from the key or wheel above would therefore have room to show.
    EXPECT_EQ(content->Origin(), QV_Point(0, 0));
    EXPECT_EQ(view->fVScrollBar->fValue, 0);
    EXPECT_EQ(view->fScrollY, 0);

    std::vector<Call> calls;
    ProbeLayer* layer = new ProbeLayer(&calls, "probe", QV_Rect(0, 0, 99, 99));
    QV_ScrollingView* inLayer = new QV_ScrollingView(100, 100, QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
    layer->AddView(inLayer);
    // The view hands a message it doesn't know to its layer, which logs it, and keeps the bars'
    // messages to itself. The number of a logged message is in the call's x.
    inLayer->SendWhat(1234);
    inLayer->SendWhat(kVerticalScrollChanged);
    std::vector<int32_t> passed;
    for (const Call& call : calls) {
        if (call.what == "message")
            passed.push_back(call.x);
    }
    EXPECT_EQ(passed, (std::vector<int32_t> { 1234 }));
    // This layer was never added to a window, so the test deletes it itself.
    delete layer;
}

TEST_F(ScrollingViews, RenderingItselfPaintsTheSameBoxBarsAndContent)
{
    QV_ScrollingView* view = MakeView();
    view->fBackgroundColor = kBlue;
    // This size enables the horizontal bar (300 - 174 = 126) and leaves the vertical one disabled
    // (60 is below 124), so the pixel comparison covers a bar in each state.
    Install(view, 300, 60);
    // Both passes start on the same green, so a pixel that one of them leaves unpainted shows up
    // as a difference.
    Fill(fLayer, kGreen);
    fLayer->RenderViews();
    EXPECT_EQ(PixelAt(fLayer->BackImage(), 60, 2), Packed(kBlue)) << "the box inside its frame";
    EXPECT_EQ(PixelAt(fLayer->BackImage(), 60, 30), Packed(kRed)) << "the content";
    EXPECT_EQ(PixelAt(fLayer->BackImage(), 60, 100), Packed(kBlue)) << "the viewport below the content";
    QV_PixelBuffer pixels;
    fLayer->BackImage().GetPixelBuffer(pixels);
    std::vector<uint32_t> widgetSteps;
    for (int32_t y = 0; y < pixels.height; ++y) {
        for (int32_t x = 0; x < pixels.width; ++x)
            widgetSteps.push_back(PixelAt(pixels, x, y));
    }

    view->fRendersItself = true;
    Fill(fLayer, kGreen);
    fLayer->RenderViews();
    size_t differing = 0;
    for (int32_t y = 0; y < pixels.height; ++y) {
        // The pixel buffer was fetched before the second render and is read again here, so the
        // check relies on it still addressing the back image's memory. The saved pixels are in row
        // order, hence the index y * width + x.
        for (int32_t x = 0; x < pixels.width; ++x)
            differing += PixelAt(pixels, x, y) != widgetSteps[y * pixels.width + x];
    }
    EXPECT_EQ(differing, 0u);
}
