// QV_BaseWidget: messages to the target or up the chain, the cached background and its place
// when the widget is cut off, painting and redrawing, resizing and enabling.
#include "tests/framework/gui/widgets/widgettestsupport.h"

#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/eventcodes.h"

using namespace windowtest;
using namespace viewtest;
using namespace widgettest;

namespace {

class Widgets : public WindowTest {
protected:
    // The widgets write here, while the layers write to the inherited fLog. A test can then clear
    // or compare one without the other.
    Log fPaints;
};

} // namespace

TEST_F(Widgets, MessagesGoToTheTargetWhenSetElseUpTheViewChain)
{
    QV_Wnd* window = MakeWindow();
    ProbeLayer* dialog = new ProbeLayer(&fLog, "dialog", QV_Rect(0, 0, 99, 99));
    QV_View* panel = new QV_View;
    ProbeWidget* button = new ProbeWidget(&fPaints, "button", QV_Rect(2, 2, 21, 11));
    panel->AddChild(button);
    dialog->AddView(panel);
    window->AddLayer(dialog);
    // Putting the dialog on the window may have logged calls of its own; clearing them leaves just
    // the two messages sent below.
    fLog.clear();

    // Both ways of sending, by number and by record, must climb from the button through the panel
    // to the dialog, where the message number is found in x.
    button->SendWhat(42);
    QV_Message record(43);
    button->DispatchMessage(&record);
    ASSERT_EQ(Input().size(), 2u);
    EXPECT_EQ(Input()[0].x, 42);
    EXPECT_EQ(Input()[1].x, 43);

    Recorder target;
    button->fTarget = &target;
    fLog.clear();
    fPaints.clear();
    button->SendWhat(44);
    button->DispatchMessage(&record);
    EXPECT_EQ(target.fWhats, (std::vector<int32_t> { 44, 43 }));
    EXPECT_TRUE(Input().empty()) << "the dialog hears nothing of a widget with a target";
    EXPECT_EQ(Lines(fPaints, "button message"), Log {}) << "nor does the widget itself";

    // The widget's own timers tick the widget, never its target.
    button->SendWhat(kTimerTick);
    QV_Message second(kSecondTimerTick);
    button->DispatchMessage(&second);
    EXPECT_EQ(target.fWhats.size(), 2u);
    EXPECT_EQ(Lines(fPaints, "button message"), (Log { "button message -1004", "button message -1005" }));
}

TEST_F(Widgets, RenderTakesTheBackgroundAtTheWidgetsSizeBeforeDrawingThenRendersTheChildren)
{
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 99, 79));
    ProbeWidget* widget = new ProbeWidget(&fPaints, "widget", QV_Rect(10, 20, 39, 34));
    ProbeWidget* child = new ProbeWidget(&fPaints, "child", QV_Rect(2, 2, 5, 5));
    ProbeWidget* plain = new ProbeWidget(&fPaints, "plain", QV_Rect(50, 50, 59, 59), false);
    widget->AddChild(child);
    layer->AddView(widget);
    layer->AddView(plain);
    // The pattern's colour depends on the position, so a background copied from the wrong place
    // would show up in the comparisons below.
    FillPattern(layer);
    widget->fColor = kGreen;
    EXPECT_EQ(widget->fBackground.Width(), -1) << "empty until the first render";

    layer->RenderViews();
    EXPECT_EQ(fPaints, (Log { "widget draw", "child draw", "plain draw" }));
    // Inclusive edges again: columns 10 to 39 make 30, rows 20 to 34 make 15. Background pixel (0,
    // 0) is thus layer pixel (10, 20), and (29, 14) is (39, 34).
    ASSERT_EQ(widget->fBackground.Width(), 30);
    EXPECT_EQ(widget->fBackground.Height(), 15);
    QV_PixelBuffer background;
    widget->fBackground.GetPixelBuffer(background);
    EXPECT_EQ(background.depth, 32);
    EXPECT_EQ(PixelAt(background, 0, 0), Packed(PatternColor(10, 20)));
    EXPECT_EQ(PixelAt(background, 29, 14), Packed(PatternColor(39, 34)));
    EXPECT_EQ(PixelAt(layer->BackImage(), 10, 20), Packed(kGreen)) << "the widget drew after the copy";
    EXPECT_EQ(plain->fBackground.Width(), -1) << "a widget that keeps no background";

    // A later render takes the background again; what the widget drew is not part of it.
    FillPattern(layer);
    layer->RenderViews();
    widget->fBackground.GetPixelBuffer(background);
    EXPECT_EQ(PixelAt(background, 5, 5), Packed(PatternColor(15, 25)));
    delete layer;
}

TEST_F(Widgets, AHiddenWidgetRendersNeitherItselfNorItsChildren)
{
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 99, 79));
    QV_View* panel = new QV_View;
    panel->SetSize(40, 40);
    // The panel is 40 wide and this widget starts at column 50, so the parent cuts off all of it.
    // The child lies inside the widget and is hidden with it.
    ProbeWidget* outside = new ProbeWidget(&fPaints, "outside", QV_Rect(50, 0, 69, 19));
    ProbeWidget* child = new ProbeWidget(&fPaints, "child", QV_Rect(0, 0, 9, 9));
    outside->AddChild(child);
    panel->AddChild(outside);
    layer->AddView(panel);

    layer->RenderViews();
    // A direct redraw must respect the clipping as well as a render does: it neither draws nor
    // takes a background.
    outside->Redraw(true);
    EXPECT_TRUE(fPaints.empty());
    EXPECT_EQ(outside->fBackground.Width(), -1);
    EXPECT_EQ(child->fBackground.Width(), -1);
    delete layer;
}

TEST_F(Widgets, AWidgetCutOffByItsParentKeepsItsBackgroundWhereItBelongs)
{
    // The panel at (20, 10) cuts 10 columns off the widget's left and 5 rows off its top.
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 99, 79));
    ProbeWidget* panel = new ProbeWidget(&fPaints, "panel", QV_Rect(20, 10, 69, 49), false);
    // On the layer the widget covers (10, 5) to (39, 24), and the panel lets (20, 10) to (39, 24)
    // show. The background keeps the full 30 by 20 size, so the first visible pixel sits at (10,
    // 5) in it, not at (0, 0).
    ProbeWidget* widget = new ProbeWidget(&fPaints, "widget", QV_Rect(-10, -5, 19, 14));
    panel->AddChild(widget);
    layer->AddView(panel);
    FillPattern(layer);
    layer->RenderViews();

    QV_PixelBuffer background;
    widget->fBackground.GetPixelBuffer(background);
    ASSERT_EQ(background.width, 30);
    EXPECT_EQ(PixelAt(background, 10, 5), Packed(PatternColor(20, 10)));
    EXPECT_EQ(PixelAt(background, 29, 19), Packed(PatternColor(39, 24)));

    // Something else paints over the widget; its redraw restores exactly what lay there.
    Fill(layer, kRed);
    // No colour is set on the probe, so its own drawing leaves the restored pixels as they are.
    // Restoring the background from its corner would shift the pattern by 10 columns and 5 rows.
    widget->Redraw(false);
    for (int32_t y = 10; y <= 24; ++y) {
        for (int32_t x = 20; x <= 39; ++x)
            ASSERT_EQ(PixelAt(layer->BackImage(), x, y), Packed(PatternColor(x, y))) << x << "," << y;
    }
    EXPECT_EQ(PixelAt(layer->BackImage(), 40, 10), Packed(kRed)) << "nothing beyond the widget";
    EXPECT_EQ(PixelAt(layer->BackImage(), 20, 25), Packed(kRed));
    delete layer;
}

TEST_F(Widgets, EveryPaintRestoresTheBackgroundSetsFontAndToleranceAndRedrawCanShowIt)
{
    QV_Wnd* window = MakeWindow();
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 99, 79));
    ProbeWidget* widget = new ProbeWidget(&fPaints, "widget", QV_Rect(10, 10, 29, 19));
    QV_Font* font = QV_Font::CreateBuiltin(4);
    widget->fFont = font;
    layer->AddView(widget);
    // The blue must be there before AddLayer, because the first render takes it as the widget's
    // background.
    Fill(layer, kBlue);
    window->AddLayer(layer);
    EXPECT_EQ(widget->fFontSeen, font);
    EXPECT_EQ(widget->fToleranceSeen, 2.0f);

    // Red now covers the layer but not the cached background. If Draw found red in the corner, the
    // restore would have been skipped or made too late.
    Fill(layer, kRed);
    widget->fColor = kGreen;
    widget->Redraw(false);
    EXPECT_EQ(widget->fCornerSeen, Packed(kBlue)) << "Draw starts on the restored background";
    EXPECT_EQ(PixelAt(layer->BackImage(), 10, 10), Packed(kGreen));
    EXPECT_EQ(PixelAt(window->ClientImage(), 10, 10), Packed(kBlue)) << "not yet on the window";

    // Passing true also copies the result to the window. The widget's last column is 29, so column
    // 30 keeps the blue.
    widget->Redraw(true);
    EXPECT_EQ(PixelAt(window->ClientImage(), 10, 10), Packed(kGreen));
    EXPECT_EQ(PixelAt(window->ClientImage(), 29, 19), Packed(kGreen));
    EXPECT_EQ(PixelAt(window->ClientImage(), 30, 19), Packed(kBlue)) << "only the widget's rectangle is copied";
    delete font;
}

TEST_F(Widgets, ResizedRemakesABackgroundThatHoldsPixelsAtTheNewSizeAndOldDepth)
{
    struct Case {
        const char* name;
        bool caches;
        int32_t depth;   // 0: the background stays empty
        int32_t width;   // what it has afterwards, -1 empty
        int32_t height;
        int32_t depthAfter;
    };
    // Each row starts from a 20 by 10 background, or none if the depth is 0, and resizes the
    // widget to 40 by 25. An empty background stays empty, and a widget that keeps none leaves
    // even one allocated by hand at 20 by 10.
    const Case cases[] = {
        { "cached", true, 32, 40, 25, 32 },
        { "cached in 16 bits", true, 16, 40, 25, 16 },
        { "not taken yet", true, 0, -1, -1, 0 },
        { "not cached", false, 32, 20, 10, 32 },
    };
    for (const Case& c : cases) {
        ProbeWidget widget(&fPaints, "widget", QV_Rect(0, 0, 19, 9), c.caches);
        QV_View* child = new QV_View(QV_View::FOLLOW_RIGHT);
        child->MoveTo(15, 0);
        widget.AddChild(child);
        if (c.depth)
            widget.fBackground.Allocate(20, 10, c.depth);
        widget.SetSize(40, 25);
        // The child follows the right edge: the widget grows from 20 to 40 columns, so the child
        // moves from 15 to 15 + 20 = 35.
        EXPECT_EQ(child->Origin(), QV_Point(35, 0)) << c.name << ": the children follow first";
        EXPECT_EQ(widget.fBackground.Width(), c.width) << c.name;
        EXPECT_EQ(widget.fBackground.Height(), c.height) << c.name;
        QV_PixelBuffer pixels;
        widget.fBackground.GetPixelBuffer(pixels);
        // An empty background has no pixels, so its depth is not compared.
        if (c.width > 0) {
            EXPECT_EQ(pixels.depth, c.depthAfter) << c.name;
        }
    }
}

TEST_F(Widgets, AQuietlyResizedWidgetTakesItsBackgroundAtItsNewSizeAtTheNextRender)
{
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 99, 79));
    ProbeWidget* widget = new ProbeWidget(&fPaints, "widget", QV_Rect(0, 0, 19, 9));
    layer->AddView(widget);
    FillPattern(layer);
    layer->RenderViews();
    // The background taken by the first render was 20 by 10. The next render must notice the new
    // size and not reuse it; pixel (29, 11), checked below, lies outside the old one.
    widget->SetSizeQuietly(30, 12);
    layer->RenderViews();
    EXPECT_EQ(widget->fBackground.Width(), 30);
    EXPECT_EQ(widget->fBackground.Height(), 12);
    EXPECT_EQ(PixelAt(widget->fBackground, 29, 11), Packed(PatternColor(29, 11)));
    delete layer;
}

TEST_F(Widgets, EnablingRedrawsAWidgetWithoutChildrenAndOnlyTheChildrenOfOneWithChildren)
{
    QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 99, 79));
    ProbeWidget* group = new ProbeWidget(&fPaints, "group", QV_Rect(0, 0, 59, 39));
    group->AddChild(new ProbeWidget(&fPaints, "first", QV_Rect(2, 2, 11, 11)));
    group->AddChild(new ProbeWidget(&fPaints, "second", QV_Rect(20, 2, 29, 11)));
    ProbeWidget* single = new ProbeWidget(&fPaints, "single", QV_Rect(70, 0, 79, 9));
    layer->AddView(group);
    layer->AddView(single);
    layer->RenderViews();
    fPaints.clear();

    // The group's own name must be missing from the log, although its state changes. The single
    // widget has no children to show the change for it, so it draws itself.
    group->Enable(false);
    EXPECT_EQ(fPaints, (Log { "first draw", "second draw" }));
    EXPECT_FALSE(group->IsEnabled());
    fPaints.clear();
    single->Enable(false);
    EXPECT_EQ(fPaints, (Log { "single draw" }));
    delete layer;
}
