// The progress panel: where it stands, its bar, how the callback ends it, what it lets through
// while an operation runs, and how it is drawn.
#include "app/dialogs/genericprogress.h"

#include "tests/framework/gui/windowtestsupport.h"

#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/labels/qv_progressbar.h"
#include "platform/windows/platform_events.h"

using namespace windowtest;

namespace {

// Notes the keys that reach it.
class KeyLayer : public QV_Layer {
public:
    void KeyDown(int32_t key, int32_t) override { fKeys.push_back(key); }
    std::vector<int32_t> fKeys;
};

class GenericProgressTest : public WindowTest {
protected:
    // Whatever panel a test leaves behind is still the current one and is deleted here, before the
    // base class tears down. If the panel has already ended, Current() is null and the delete does
    // nothing.
    void TearDown() override
    {
        delete GenericProgress::Current();
        WindowTest::TearDown();
    }
    static QV_Wnd* Window(int32_t width, int32_t height)
    {
        // The rectangle's right and bottom edges are inclusive, hence the minus one: a width of
        // 800 spans 0 to 799.
        return new QV_Wnd(0, "Test", true, nullptr, QV_Rect(0, 0, width - 1, height - 1));
    }
    // This reads what was last drawn into the layer's back image, so the layer must have been
    // rendered first. The bytes lie in the order blue, green, red, alpha and are swapped into
    // rgb_color's order.
    static rgb_color Pixel(QV_Layer& layer, int32_t x, int32_t y)
    {
        QV_PixelBuffer back;
        layer.BackImage().GetPixelBuffer(back);
        const uint8_t* p = back.PixelAt(x, y);
        return {p[2], p[1], p[0], p[3]};
    }
    // Both ends are included. Packing each colour into an integer lets two rows be compared as
    // plain vectors.
    static std::vector<uint32_t> Row(QV_Layer& layer, int32_t y, int32_t from, int32_t to)
    {
        std::vector<uint32_t> row;
        for (int32_t x = from; x <= to; ++x)
            row.push_back(PackColor(Pixel(layer, x, y)));
        return row;
    }
};

TEST_F(GenericProgressTest, StandsInTheMiddleOfTheClientAreaUnclamped)
{
    struct Case {
        int32_t width, height, x, y;
    };
    // Each position is half of the space left around a 400 by 72 panel: (800 - 400) / 2 = 200 and
    // (600 - 72) / 2 = 264. A smaller window gives negative values, (300 - 400) / 2 = -50, and a
    // single spare pixel rounds to 0.
    for (const Case& c : {Case{800, 600, 200, 264}, Case{300, 50, -50, -11}, Case{401, 73, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        QV_Wnd* window = Window(c.width, c.height);
        auto* panel = new GenericProgress("Insert Text", window);
        EXPECT_EQ(GenericProgress::Current(), panel);
        EXPECT_EQ(panel->Window(), nullptr) << "the caller pushes it";
        EXPECT_EQ(panel->Frame().left, c.x);
        EXPECT_EQ(panel->Frame().top, c.y);
        EXPECT_EQ(panel->Width(), 400);
        EXPECT_EQ(panel->Height(), 72);
        ASSERT_EQ(panel->CountViews(), 2);
        EXPECT_EQ(panel->ViewAt(0)->Frame().left, 16) << "in the window: the panel's x + 16";
        EXPECT_EQ(panel->ViewAt(0)->Frame().top, 16);
        EXPECT_EQ(panel->ViewAt(1), panel->Bar());
        EXPECT_EQ(panel->Bar()->Frame().left, 16);
        EXPECT_EQ(panel->Bar()->Frame().top, 32);
        // 16 + 368 + 16 = 400, so the bar keeps the same margin on the right as on the left.
        EXPECT_EQ(panel->Bar()->Width(), 368);
        EXPECT_EQ(panel->Title(), "Insert Text");
        // The panel was never added to the window, so the test deletes it itself, which also
        // clears Current() for the next case.
        delete panel;
        EXPECT_EQ(GenericProgress::Current(), nullptr);
        window->DestroyWindow();
    }
}

TEST_F(GenericProgressTest, OnlyADoneCallOnAPanelInAWindowEndsIt)
{
    QV_Wnd* window = Window(800, 600);
    auto* panel = new GenericProgress("Import", window);
    window->AddLayer(panel);
    const int32_t layers = window->CountLayers();
    // Even 1.0 and 7.0 leave the panel up: the done flag ends it, not the fraction. The bar stores
    // 7.0 as given.
    for (float fraction : {0.0f, 0.5f, 1.0f, 7.0f}) {
        GenericProgress::SetProgress(false, fraction);
        ASSERT_EQ(GenericProgress::Current(), panel);
        EXPECT_FLOAT_EQ(panel->Bar()->fProgress, fraction);
    }
    EXPECT_EQ(window->CountLayers(), layers);
    GenericProgress::SetProgress(true, 1.0f);
    EXPECT_EQ(GenericProgress::Current(), nullptr);
    EXPECT_EQ(window->CountLayers(), layers - 1);

    // Later calls return at once: the waiting repaint stays queued.
    Platform::NativeEvent paint;
    paint.kind = Platform::NATIVE_PAINT;
    ASSERT_TRUE(Platform::InjectNativeEvent(paint));
    GenericProgress::SetProgress(false, 0.5f);
    GenericProgress::SetProgress(true, 1.0f);
    Platform::Event event;
    // With no current panel, SetProgress must not touch the event queue, so the paint injected
    // above is still there to be taken.
    ASSERT_TRUE(Platform::TakeWindowEvent(&event));
    EXPECT_EQ(event.native.kind, Platform::NATIVE_PAINT);

    // This panel is current but was never added to a window. The done call neither ends it nor
    // stores the 1.0, and TearDown deletes it.
    auto* loose = new GenericProgress("Loose", window);
    GenericProgress::SetProgress(true, 1.0f);
    EXPECT_EQ(GenericProgress::Current(), loose) << "a panel in no window is left alone";
    EXPECT_FLOAT_EQ(loose->Bar()->fProgress, 0.0f);
}

TEST_F(GenericProgressTest, FractionsBeyondTheEndsDrawAnEmptyOrFullBar)
{
    QV_Wnd* window = Window(800, 600);
    auto* panel = new GenericProgress("Import", window);
    window->AddLayer(panel);
    // The bar starts at row 32 of the panel, so this is its middle row. Columns 17 to 382 leave
    // out one pixel at each end of the bar, which spans 16 to 383.
    const int32_t y = 32 + panel->Bar()->Height() / 2;
    auto barRow = [&](float fraction) {
        // SetProgress draws before it returns, so the row can be read straight away without a
        // separate render.
        GenericProgress::SetProgress(false, fraction);
        return Row(*panel, y, 17, 382);
    };
    EXPECT_EQ(barRow(-0.5f), barRow(0.0f));
    EXPECT_EQ(barRow(1.5f), barRow(1.0f));
    // Without this check the two comparisons above would also pass if the bar were never drawn.
    EXPECT_NE(barRow(0.0f), barRow(1.0f));
}

TEST_F(GenericProgressTest, WhileShownOnlyRepaintsAndSizesGoThrough)
{
    QV_Wnd* window = Window(800, 600);
    auto* keys = new KeyLayer;
    keys->Resize(600, 800);
    window->AddLayer(keys);
    auto* panel = new GenericProgress("Insert Text", window);
    window->AddLayer(panel);
    // The variable's address serves as the record, so the last check can tell that this very
    // record came back.
    int posted = 0;
    ASSERT_TRUE(Platform::PostRecord(&posted));
    Platform::NativeEvent key;
    key.kind = Platform::NATIVE_KEY_DOWN;
    key.key = 'q';
    // The key is addressed to the window holding the key layer, so an empty list there means that
    // the progress calls discarded it.
    key.window = window->NativeId();
    ASSERT_TRUE(Platform::InjectNativeEvent(key));
    for (int i = 0; i < 4; ++i)
        GenericProgress::SetProgress(false, 0.25f * i);
    EXPECT_TRUE(keys->fKeys.empty()) << "input is dropped";
    GenericProgress::SetProgress(true, 1.0f);
    Platform::Event event;
    ASSERT_EQ(Platform::GetEvent(&event), 1);
    EXPECT_EQ(event.kind, Platform::EVENT_RECORD) << "the posted record waits for the loop";
    EXPECT_EQ(event.record, &posted);
}

TEST_F(GenericProgressTest, DrawsABevelWithInnerLinesAndAnOutline)
{
    // Each part gets its own strong colour, so a sampled pixel shows which part was drawn there.
    InterfaceColor(IC_BOX_GRADIENT1) = {200, 0, 0, 255};
    InterfaceColor(IC_BOX_GRADIENT2) = {0, 0, 200, 255};
    InterfaceColor(IC_WIDGET_SHADOW) = {0, 90, 0, 255};
    InterfaceColor(IC_WIDGET_HIGHLIGHT) = {250, 250, 0, 255};
    InterfaceColor(IC_WIDGET_OUTLINE) = {0, 0, 0, 255};
    QV_Wnd* window = Window(800, 600);
    auto* shown = new GenericProgress("Import", window);
    GenericProgress& panel = *shown;
    panel.RenderViews();
    const rgb_color top = Pixel(panel, 300, 3);
    // Rows 3 and 68 both lie three rows in from the edge of the 72-row panel, inside the outline
    // and the bevel lines. The gradient may already be blending there, so the checks use bounds
    // and not exact colours.
    const rgb_color bottom = Pixel(panel, 300, 68);
    EXPECT_GT(top.r, 150);
    EXPECT_LT(top.b, 50);
    EXPECT_GT(bottom.b, 150);
    EXPECT_LT(bottom.r, 50);
    EXPECT_EQ(PackColor(Pixel(panel, 300, 1)), PackColor(InterfaceColor(IC_WIDGET_HIGHLIGHT)));
    EXPECT_EQ(PackColor(Pixel(panel, 1, 60)), PackColor(InterfaceColor(IC_WIDGET_HIGHLIGHT)));
    // Row 70 and column 398 are one pixel in from the last row, 71, and the last column, 399,
    // mirroring the highlight at row 1 and column 1.
    EXPECT_EQ(PackColor(Pixel(panel, 300, 70)), PackColor(InterfaceColor(IC_WIDGET_SHADOW)));
    EXPECT_EQ(PackColor(Pixel(panel, 398, 60)), PackColor(InterfaceColor(IC_WIDGET_SHADOW)));
    const rgb_color edge = Pixel(panel, 300, 0);
    EXPECT_LT(edge.r + edge.g + edge.b, top.r) << "the outline darkens the edge";
}

} // namespace
