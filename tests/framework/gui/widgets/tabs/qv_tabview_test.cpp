// QV_TabView: its size from tabs and pages, switching and placing pages, ownership of pages,
// presses, focus and drawing.
#include "framework/gui/widgets/tabs/qv_tabview.h"

#include "tests/framework/gui/widgets/tabs/tabtestsupport.h"

using namespace tabtest;
using viewtest::Log;
using viewtest::Packed;
using viewtest::PixelAt;
using viewtest::ProbeView;

namespace {

using TabView = TabTest;

// A page that says when it is deleted.
class Page : public ProbeView {
public:
    // QV_Rect's right and bottom edges are inclusive, so a width of 30 gives the columns 0 .. 29.
    // The counter behind deleted must outlive the page, because the destructor writes to it; null
    // means nobody counts.
    Page(Log* log, const char* name, int32_t width, int32_t height, int* deleted = nullptr)
        : ProbeView(log, name, QV_Rect(0, 0, width - 1, height - 1)), fDeleted(deleted)
    {
    }
    ~Page() override
    {
        if (fDeleted)
            ++*fDeleted;
    }
    int* fDeleted;
};

} // namespace

// Width and height may come from different pages: here 150 from the wide page and 70 from the
// narrow one. The box adds 8 on each side of the page, hence 16 both ways, and the tab row adds 18
// to the height, so the view becomes 166 x 104.
TEST_F(TabView, ThePreferredSizeHoldsTheRowAndTheLargestPageAndLayoutLaysOutEveryPage)
{
    Log& log = fViewLog;
    QV_TabView view;
    Page* narrow = new Page(&log, "narrow", 30, 70);
    Page* wide = new Page(&log, "wide", 32, 32);
    // The preferred size differs from the 32 x 32 it was made with, so the check after Layout can
    // tell whether the page was laid out before the view measured it.
    wide->SetPreferred(150, 40);
    ASSERT_TRUE(view.AddTab("General", narrow));
    ASSERT_TRUE(view.AddTab("Colours", wide));
    // Each tab is its label plus 16, and neighbouring tabs overlap by 2 pixels, so two tabs lose 2
    // once.
    const int32_t row = LabelWidth("General") + 16 + LabelWidth("Colours") + 16 - 2;
    // If a font made the row wider than 150, the row would decide the width and the size expected
    // below would not hold.
    ASSERT_LT(row, 150);
    view.Layout();
    EXPECT_EQ(wide->Size(), QV_Point(150, 40)) << "the page laid itself out first";
    EXPECT_EQ(view.Size(), QV_Point(150 + 16, 70 + 18 + 16));

    // A row wider than every page decides the width.
    QV_TabView tabs;
    tabs.AddTab("A fairly long label", new Page(&log, "p", 10, 10));
    tabs.AddTab("And another long one", new Page(&log, "q", 10, 12));
    // TabWidth already holds the label's padding, so just the overlap of 2 comes off. The height
    // still comes from the taller page: 12 + 18 + 16 = 46.
    const int32_t longRow = tabs.TabWidth(0) + tabs.TabWidth(1) - 2;
    EXPECT_EQ(tabs.PreferredSize(), QV_Point(longRow + 16, 12 + 18 + 16));
}

// Just the selected page is a child of the view; the hidden one has no parent but still belongs to
// the view, which deletes both in the end. The counter shared by the two pages shows that
// switching deletes nothing.
TEST_F(TabView, SwitchingPagesKeepsTheirSizesCentresNarrowOnesAndDetachesWithoutDeleting)
{
    Log& log = fViewLog;
    QV_Wnd* window = MakeWindow();
    QV_Layer* layer = viewtest::PlacedLayer(QV_Rect(0, 0, 199, 149));
    window->AddLayer(layer);
    QV_TabView* view = new QV_TabView;
    int deleted = 0;
    Page* first = new Page(&log, "first", 100, 50, &deleted);
    Page* second = new Page(&log, "second", 41, 30, &deleted);
    view->AddTab("One", first);
    view->AddTab("Two", second);
    layer->AddView(view);
    view->Layout();
    ASSERT_EQ(view->Size(), QV_Point(116, 50 + 18 + 16));
    EXPECT_EQ(view->CountChildren(), 1);
    EXPECT_EQ(view->ChildAt(0), first);
    // The widest page fills the box: x starts at the border of 8 and y at 18 + 8 = 26, and the
    // inclusive edges are 8 + 99 = 107 and 26 + 49 = 75.
    EXPECT_EQ(first->Frame(), QV_Rect(8, 26, 107, 75));

    // Drops the lines logged while the view was built and laid out, so the counts below belong to
    // this one switch.
    log.clear();
    view->SelectTab(1);
    EXPECT_EQ(view->CountChildren(), 1);
    EXPECT_EQ(view->ChildAt(0), second);
    EXPECT_EQ(first->Parent(), nullptr);
    // (116 - 41 - 16) / 2 = 29, so x = 37.
    EXPECT_EQ(second->Frame(), QV_Rect(37, 26, 77, 55));
    EXPECT_EQ(first->Size(), QV_Point(100, 50));
    EXPECT_EQ(viewtest::Lines(log, "first detached").size(), 1u);
    EXPECT_EQ(viewtest::Lines(log, "second attached").size(), 1u);
    EXPECT_EQ(deleted, 0);

    view->SelectTab(0);
    EXPECT_EQ(first->Frame(), QV_Rect(8, 26, 107, 75));
    EXPECT_EQ(second->Size(), QV_Point(41, 30));
    // RemoveView hands the view back, so the test has to delete it. That must happen before the
    // test returns: the pages count into a local variable, which would be gone by the time
    // tear-down destroys the window.
    layer->RemoveView(view);
    delete view;
    EXPECT_EQ(deleted, 2) << "the shown page and the hidden one, each once";
}

// A press changes the selection if it hits a tab, and in either case it travels on to the parent,
// so the parent counts all seven presses. No message goes with it.
TEST_F(TabView, APressSelectsItsTabAndGoesOnToTheParentButSendsNothing)
{
    Log& log = fViewLog;
    ParentView parent;
    QV_TabView* view = new QV_TabView;
    view->AddTab("One", new Page(&log, "a", 40, 40));
    view->AddTab("Two", new Page(&log, "b", 40, 40));
    parent.AddChild(view);
    view->Layout();
    const int32_t w = view->TabWidth(0);
    struct Case {
        int32_t x, y, selected;
    };
    // The row starts at 8: tab 0 takes 10 .. w + 6, tab 1 from w + 8.
    const Case cases[] = {
        { w + 6, 5, 0 }, { w + 7, 5, 0 }, { w + 8, 5, 1 }, { 9, 5, 1 }, { 10, 5, 0 }, { w + 20, 18, 0 }, { w + 20, 17, 1 },
    };
    // The cases share one view and depend on their order, since a press that misses keeps the
    // selection before it. So w + 7, between the tabs, leaves 0, and 9, left of the first tab,
    // leaves the 1 chosen just before. At w + 20 the row ends with y = 17: 18 misses and keeps 0,
    // 17 hits and gives 1.
    for (const Case& c : cases) {
        view->MouseDown(c.x, c.y, 1, 0, nullptr);
        EXPECT_EQ(view->Selected(), c.selected) << c.x << "," << c.y;
    }
    EXPECT_EQ(parent.fPresses.size(), std::size(cases));
    EXPECT_TRUE(parent.fMessages.empty());
}

TEST_F(TabView, AddingRefusesAThirteenthTabAndATabViewWithoutTabsDoesNothing)
{
    Log& log = fViewLog;
    QV_TabView view;
    // With no tabs there is nothing to measure, so Layout has to leave this size alone; the check
    // below would catch it shrinking to an empty box.
    view.SetSize(60, 60);
    view.Layout();
    view.SelectTab(0);
    view.SelectTab(-1);
    view.MouseDown(12, 5, 1, 0, nullptr);
    EXPECT_EQ(view.Size(), QV_Point(60, 60));
    EXPECT_EQ(view.CountChildren(), 0);
    EXPECT_EQ(view.Selected(), 0);

    EXPECT_FALSE(view.AddTab("None", nullptr));
    for (int32_t i = 0; i < 12; ++i)
        ASSERT_TRUE(view.AddTab("Tab", new Page(&log, "page", 10, 10)));
    // A refused page stays with the caller, which is why this one can live on the stack. Were the
    // view to keep it, it would later delete an object that was not made with new.
    Page extra(&log, "extra", 10, 10);
    EXPECT_FALSE(view.AddTab("Thirteen", &extra));
    EXPECT_EQ(view.CountTabs(), 12);
    // An index past the end is brought down to the last tab, here 11, and not ignored.
    view.SelectTab(40);
    EXPECT_EQ(view.Selected(), 11);
}

TEST_F(TabView, SelectingATabTakesTheFocusFromAFieldOnThePageAndRedrawsTheLayer)
{
    Log& log = fViewLog;
    QV_Wnd* window = MakeWindow();
    auto* layer = new windowtest::ProbeLayer(&fLog, "layer", QV_Rect(0, 0, 199, 149));
    window->AddLayer(layer);
    QV_TabView* view = new QV_TabView;
    Page* page = new Page(&log, "page", 80, 40);
    ProbeView* field = new ProbeView(&log, "field", QV_Rect(2, 2, 40, 20), true);
    page->AddChild(field);
    view->AddTab("One", page);
    view->AddTab("Two", new Page(&log, "other", 80, 40));
    layer->AddView(view);
    view->Layout();

    // Tab 0 selects the page that is already shown, and tab 1 really switches. Both have to drop
    // the focus and redraw, so reselecting must not return early.
    for (int32_t tab : { 0, 1 }) {
        // Puts the field's page back on the layer before the field takes the focus; in the second
        // pass the field would otherwise depend on what the first one left shown.
        view->SelectTab(0);
        field->SetFocus(true);
        ASSERT_EQ(layer->FocusView(), field);
        // Clears the redraws caused by the two calls above, so that exactly one entry is left for
        // the selection under test.
        fLog.clear();
        view->SelectTab(tab);
        // The whole layer is drawn again.
        ASSERT_EQ(fLog.size(), 1u);
        EXPECT_EQ(fLog[0].what, "redraw");
        // ProbeLayer logs a redraw with left and top in x and y, and right and bottom in where.
        EXPECT_EQ(QV_Rect(fLog[0].x, fLog[0].y, fLog[0].where.x, fLog[0].where.y), layer->Bounds());
        EXPECT_EQ(layer->FocusView(), nullptr) << tab;
        EXPECT_FALSE(field->IsFocused()) << tab;
        EXPECT_EQ(FocusedView, nullptr);
    }
}

TEST_F(TabView, TheSelectedTabOpensIntoThePageBox)
{
    Log& log = fViewLog;
    // This layer is put on no window, so tear-down does not reach it and the test deletes it at
    // the end.
    QV_Layer* layer = viewtest::PlacedLayer(QV_Rect(0, 0, 99, 79));
    QV_TabView* view = new QV_TabView;
    Page* page = new Page(&log, "page", 40, 20);
    page->fColor = viewtest::kRed;
    view->AddTab("", page);
    view->AddTab("", new Page(&log, "other", 40, 20));
    layer->AddView(view);
    // The row of 16 + 16 - 2 = 30 is narrower than the page of 40, so the page decides the width:
    // 40 + 16 = 56. The height is 20 + 18 + 16 = 54.
    view->Layout();
    // Tabs of 16 from x = 8: tab 0 spans 8 .. 22 (box to 23), tab 1 22 .. 36; the row is 18 high.
    ASSERT_EQ(view->Size(), QV_Point(56, 54));
    QV_PixelBuffer pixels;
    layer->BackImage().GetPixelBuffer(pixels);

    EXPECT_EQ(PixelAt(pixels, 15, 10), Packed(kTabBackground)) << "the selected tab's box";
    EXPECT_EQ(PixelAt(pixels, 29, 10), Packed(kGradient));
    // Rows 18 and 19 lie just below the tab row, where the box's top edge would run. Under the
    // selected tab the shadow stays at its two sides, x = 8 and 23, and the background passes
    // between them into the box.
    for (int32_t y : { 18, 19 }) {
        EXPECT_EQ(PixelAt(pixels, 8, y), Packed(kShadow)) << y;
        EXPECT_EQ(PixelAt(pixels, 9, y), Packed(kTabBackground)) << y;
        EXPECT_EQ(PixelAt(pixels, 22, y), Packed(kTabBackground)) << y;
        EXPECT_EQ(PixelAt(pixels, 23, y), Packed(kShadow)) << y;
    }
    EXPECT_EQ(PixelAt(pixels, 30, 18), Packed(kOutline)) << "under the other tab the box stays closed";
    // The page starts at (8, 26), so x = 4 is in the border beside it, while (10, 30) below is
    // inside the page.
    EXPECT_EQ(PixelAt(pixels, 4, 40), Packed(kTabBackground)) << "inside the box, beside the page";
    EXPECT_EQ(PixelAt(pixels, 10, 30), Packed(viewtest::kRed)) << "the page draws after the box";
    delete layer;
}
