// QV_TabBar: tab metrics, which press selects which tab, the message, focus and drawing.
#include "framework/gui/widgets/tabs/qv_tabbar.h"

#include "tests/framework/gui/widgets/tabs/tabtestsupport.h"

using namespace tabtest;
using viewtest::Packed;
using viewtest::PixelAt;

namespace {

using TabBar = TabTest;

// A bar of the labels inside a parent that keeps what reaches it.
QV_TabBar* BarIn(ParentView& parent, std::initializer_list<const char*> labels)
{
    QV_TabBar* bar = new QV_TabBar;
    for (const char* label : labels)
        EXPECT_TRUE(bar->AddTab(label));
    parent.AddChild(bar);
    // Layout comes last because it sizes the bar from the tabs it holds; the tests then press at
    // positions worked out from their widths.
    bar->Layout();
    return bar;
}

} // namespace

TEST_F(TabBar, TheRowHeightAndTabWidthsComeFromTheLargeFont)
{
    const int32_t cases[][2] = { { 11, 18 }, { 16, 26 }, { 5, 9 } };
    for (const auto& c : cases) {
        // The font is changed before the bar is made, so the bar never sees the previous one.
        UseLargeFontOfAscent(c[0]);
        QV_TabBar bar;
        EXPECT_EQ(bar.TabRowHeight(), c[1]) << "ascent " << c[0];
    }
    UseLargeFontOfAscent(11);
    QV_TabBar bar;
    ASSERT_TRUE(bar.AddTab("Channels"));
    ASSERT_TRUE(bar.AddTab("Sequencer"));
    ASSERT_TRUE(bar.AddTab("Graph"));
    const int32_t w0 = LabelWidth("Channels") + 16, w1 = LabelWidth("Sequencer") + 16, w2 = LabelWidth("Graph") + 16;
    EXPECT_EQ(bar.TabWidth(0), w0);
    EXPECT_EQ(bar.TabWidth(1), w1);
    EXPECT_EQ(bar.TabWidth(2), w2);
    // Neighbouring tabs share 2 columns, so each tab after the first adds its width less 2, and 2
    // more are added for the whole bar. Three tabs 16 wide give 16 + 14 + 14 + 2 = 46.
    const QV_Point preferred(w0 + (w1 - 2) + (w2 - 2) + 2, 18);
    EXPECT_EQ(bar.PreferredSize(), preferred);
    bar.Layout();
    EXPECT_EQ(bar.Size(), preferred);
}

TEST_F(TabBar, APressInTheOverlapSelectsTheLeftTabOrNeitherAndAlwaysReachesTheParent)
{
    ParentView parent;
    QV_TabBar* bar = BarIn(parent, { "One", "Two", "Three" });
    const int32_t w = bar->TabWidth(0);
    const int32_t w1 = bar->TabWidth(1);
    struct Case {
        int32_t x, y;
        int32_t selected;   // -1: the selection stays
    };
    // A tab takes presses from 2 columns after its left edge up to its width less 2 after it. With
    // widths of 16, tab 0 starts at 1 and takes 3 to 15, tab 1 starts at 15 and takes 17 to 29,
    // and column 16 belongs to neither.
    const Case cases[] = {
        { w - 1, 5, 0 },           // the overlap's left column: the left tab
        { w, 5, -1 },              // its right column: neither
        { w + 1, 5, 1 },
        { 2, 5, -1 },              // the first tab's own edge
        { 3, 5, 0 },
        { w + w1 - 3, 5, 1 },      // the second overlap's left column
        { w + w1 - 2, 5, -1 },
        { 10, 17, 0 },             // the row's last line
        { 10, 18, -1 },            // below the row
        { 10, 40, -1 },
    };
    for (const Case& c : cases) {
        // No case picks tab 2, so finding it still selected means the press hit nothing. SelectTab
        // sends no message, and the lists are cleared before the press in any case.
        bar->SelectTab(2);
        parent.fPresses.clear();
        parent.fMessages.clear();
        bar->MouseDown(c.x, c.y, 1, 0, nullptr);
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // The press is passed on whether or not it hit a tab; the message below is sent only on a
        // hit.
        EXPECT_EQ(parent.fPresses, std::vector<std::string>{ std::to_string(c.x) + "," + std::to_string(c.y) });
        if (c.selected < 0) {
            EXPECT_EQ(bar->Selected(), 2);
            EXPECT_TRUE(parent.fMessages.empty());
        } else {
            EXPECT_EQ(bar->Selected(), c.selected);
            EXPECT_EQ(parent.fMessages, std::vector<int32_t>{ 7001 });
        }
    }
}

TEST_F(TabBar, ClickingTheSelectedTabSendsAgainWhileSelectTabIsSilentAndClamps)
{
    ParentView parent;
    QV_TabBar* bar = BarIn(parent, { "A", "B", "C" });
    bar->MouseDown(5, 5, 1, 0, nullptr);
    // Tab 0 is already selected, yet the press sends again. The message number is read at each
    // press, so the change to 4242 takes effect at once.
    bar->MouseDown(5, 5, 1, 0, nullptr);
    bar->fMessage = 4242;
    bar->MouseDown(5, 5, 1, 0, nullptr);
    EXPECT_EQ(parent.fMessages, (std::vector<int32_t>{ 7001, 7001, 4242 }));

    parent.fMessages.clear();
    // Each pair is the index asked for and the one expected. With three tabs the range is 0 to 2,
    // so -5 becomes 0 and 99 becomes 2.
    const int32_t cases[][2] = { { 1, 1 }, { -5, 0 }, { 2, 2 }, { 99, 2 }, { -1, 0 } };
    for (const auto& c : cases) {
        bar->SelectTab(c[0]);
        EXPECT_EQ(bar->Selected(), c[1]) << c[0];
    }
    EXPECT_TRUE(parent.fMessages.empty());
}

TEST_F(TabBar, ThirteenthTabIsRefusedAndABarWithoutTabsIgnoresSelectionAndLayout)
{
    QV_TabBar bar;
    bar.SetSize(50, 20);
    // Without tabs there is no last index to clamp to. The selection must stay 0 instead of
    // becoming -1, and Layout must keep the 50 by 20 size.
    bar.SelectTab(3);
    bar.Layout();
    EXPECT_EQ(bar.Selected(), 0);
    EXPECT_EQ(bar.Size(), QV_Point(50, 20));
    bar.MouseDown(5, 5, 1, 0, nullptr);

    for (int32_t i = 0; i < 12; ++i)
        EXPECT_TRUE(bar.AddTab("Tab"));
    // Twelve tabs are the limit. The refused one leaves the count alone, so selecting 20 ends at
    // index 11.
    EXPECT_FALSE(bar.AddTab("Thirteen"));
    EXPECT_EQ(bar.CountTabs(), 12);
    bar.SelectTab(20);
    EXPECT_EQ(bar.Selected(), 11);
}

TEST_F(TabBar, SelectingATabDropsTheKeyboardFocusAndRedrawsTheWholeLayer)
{
    QV_Wnd* window = MakeWindow();
    auto* layer = new windowtest::ProbeLayer(&fLog, "layer", QV_Rect(0, 0, 199, 149));
    window->AddLayer(layer);
    auto* field = new viewtest::ProbeView(&fViewLog, "field", QV_Rect(0, 60, 50, 80), true);
    layer->AddView(field);
    QV_TabBar* bar = new QV_TabBar;
    bar->AddTab("A");
    bar->AddTab("B");
    layer->AddView(bar);
    bar->Layout();

    // Pass 0 selects tab 1 by call and pass 1 selects tab 0 by a press, so the selection really
    // changes both times. The focus is given back at the start of each pass.
    for (int32_t pass = 0; pass < 2; ++pass) {
        field->SetFocus(true);
        ASSERT_EQ(layer->FocusView(), field);
        // Cleared after the focus is set, so that redraws caused by SetFocus are not counted with
        // those of the selection.
        fLog.clear();
        if (pass == 0)
            bar->SelectTab(1);
        else
            bar->MouseDown(5, 5, 1, 0, nullptr);
        EXPECT_EQ(layer->FocusView(), nullptr) << pass;
        EXPECT_FALSE(field->IsFocused());
        EXPECT_EQ(FocusedView, nullptr);
        // The click also sends the bar's message up to the layer, after the redraw.
        std::vector<windowtest::Call> redraws;
        for (const windowtest::Call& call : fLog) {
            if (call.what == "redraw")
                redraws.push_back(call);
        }
        ASSERT_EQ(redraws.size(), 1u) << pass;
        // A redraw entry keeps the rectangle's left and top in x and y, and its right and bottom
        // in where.
        EXPECT_EQ(QV_Rect(redraws[0].x, redraws[0].y, redraws[0].where.x, redraws[0].where.y), layer->Bounds());
    }
}

TEST_F(TabBar, TheSelectedTabIsDrawnLastOnTopInTheHighlight)
{
    viewtest::Log log;
    QV_Layer* layer = viewtest::PlacedLayer(QV_Rect(0, 0, 99, 39));
    QV_TabBar* bar = new QV_TabBar;
    for (int32_t i = 0; i < 3; ++i)
        bar->AddTab("");
    layer->AddView(bar);
    bar->Layout();
    // Empty labels: every tab is 16 wide; tab i spans 1 + 14 i to 15 + 14 i, its box one further.
    ASSERT_EQ(bar->Size(), QV_Point(46, 18));
    QV_PixelBuffer pixels;
    // The buffer is fetched once and read after each selection. It refers to the back image's own
    // pixels, so new drawing shows in it without fetching it again.
    layer->BackImage().GetPixelBuffer(pixels);

    bar->SelectTab(1);
    // Columns 8, 22 and 36 lie well inside tabs 0, 1 and 2, which start at 1, 15 and 29.
    EXPECT_EQ(PixelAt(pixels, 22, 10), Packed(kHighlight));
    EXPECT_EQ(PixelAt(pixels, 8, 10), Packed(kGradient));
    EXPECT_EQ(PixelAt(pixels, 36, 10), Packed(kGradient));
    // The column where tab 0's frame meets tab 1's box: the selected tab covers it.
    EXPECT_EQ(PixelAt(pixels, 17, 10), Packed(kHighlight));
    EXPECT_EQ(PixelAt(pixels, 60, 10), Packed(kBackground)) << "outside the bar the layer keeps its own";

    // The unselected tabs are drawn from right to left and the selected one last, so the order is
    // now 1, 0, 2 and tab 0's frame covers column 17.
    bar->SelectTab(2);
    // Unselected, tab 0 is drawn after tab 1 and overlaps it.
    EXPECT_EQ(PixelAt(pixels, 17, 10), Packed(kOutline));
    EXPECT_EQ(PixelAt(pixels, 22, 10), Packed(kGradient));
    EXPECT_EQ(PixelAt(pixels, 36, 10), Packed(kHighlight));
    delete layer;
}

TEST_F(TabBar, LabelsAreDrawnInsideTheirTabs)
{
    QV_Layer* layer = viewtest::PlacedLayer(QV_Rect(0, 0, 199, 39));
    QV_TabBar* bar = new QV_TabBar;
    bar->AddTab("HIH");
    bar->AddTab("");
    layer->AddView(bar);
    bar->Layout();
    QV_PixelBuffer pixels;
    layer->BackImage().GetPixelBuffer(pixels);
    // Inside each tab's frames: the selected first tab in the highlight, the second in the
    // gradient; only a label changes pixels there.
    auto inked = [&](int32_t left, int32_t right, const rgb_color& box) {
        int32_t count = 0;
        for (int32_t y = 4; y < bar->TabRowHeight() - 2; ++y) {
            for (int32_t x = left; x <= right; ++x)
                count += PixelAt(pixels, x, y) != Packed(box);
        }
        return count;
    };
    const int32_t w0 = bar->TabWidth(0);
    EXPECT_GT(inked(4, w0 - 3, kHighlight), 0) << "the first tab's label";
    // Tab 1 starts at w0 - 1 and is 16 wide, so these seven columns are clear of its frames and of
    // the overlap with tab 0.
    EXPECT_EQ(inked(w0 + 4, w0 + 10, kGradient), 0) << "an empty label draws nothing";
    delete layer;
}
