// The switch layer in the editing view and in a render: which child is drawn, in which mode, and
// how the rendered child reaches the target.
#include "lib_kavo/layers/switch/switchlayer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kavo/kavoglobals.h"
#include "tests/lib_kavo/layers/kavolayer_render_fixture.h"

namespace {

using test::SameColor;

// Hangs recording probes under a switch layer and checks which of them a draw or a render reaches,
// in which mode, and what pixels arrive. A test adds children, keys a name at frame 0, then calls
// Draw for the editing view or Render for the output and reads the probes' records. In the view
// the layer being edited can take the place of the keyed child; the render goes by the key alone.
// Records pile up across calls, so probes have to be told to forget before a second step is judged
// by them.
const rgb_color kClear = {0, 0, 0, 0};

// Records the modes it is drawn in and the mask level it sees; renders fRect in fColor.
class Probe : public KavoLayer {
public:
    explicit Probe(int32_t type = LT_UNKNOWN) : fType(type) {}
    int32_t LayerType() const override { return fType; }
    void Draw(KavoDoc*, XGraphics* graphics, const QV_PixelBuffer&, int32_t* drawMode, KavoLayer*, int32_t*,
              RenderSettings*) override
    {
        // The probe reads the mode without writing to it, so a changed mode seen by the caller was
        // set by a layer above the probe.
        fModes.push_back(*drawMode);
        fMaskLevel = graphics->fMaskLevel;
    }
    int32_t CountRenderItems() override { return 1; }
    void RenderItem(KavoDoc* doc, XGraphics*, const QV_PixelBuffer& pixels, const QV_PixelBuffer&, int32_t,
                    RenderSettings*) override
    {
        fRenderedWidths.push_back(pixels.width);
        // A canvas-sized image carries the margin on both sides and a frame-sized one has none, so
        // half the extra width is the shift into the frame. For a 28-pixel image and a 20-pixel
        // document it is 4, which moves the left edge of fRect from 4 to 8. The same shift serves
        // both axes because the margin is equal all round.
        const int32_t inset = (pixels.width - doc->Width()) / 2;
        // Adding 127 before the division rounds to the nearest value: at alpha 255 a 200 stays
        // 200, at alpha 128 it becomes 100.
        const auto premultiplied = [this](uint8_t value) { return static_cast<uint8_t>((value * fColor.a + 127) / 255); };
        FillImageRect(pixels, rgb_color {premultiplied(fColor.r), premultiplied(fColor.g), premultiplied(fColor.b), fColor.a},
                      fRect.left + inset, fRect.top + inset, fRect.right + inset, fRect.bottom + inset);
    }
    bool Drawn() const { return !fModes.empty(); }
    bool Rendered() const { return !fRenderedWidths.empty(); }
    // The mask level is not reset here; it holds the value of the latest draw.
    void Forget()
    {
        fModes.clear();
        fRenderedWidths.clear();
    }

    int32_t fType;
    std::vector<int32_t> fModes;
    // -1 stands for not drawn yet, so a check for level 0 cannot pass on a probe that no draw has
    // reached.
    int32_t fMaskLevel = -1;
    std::vector<int32_t> fRenderedWidths;
    QV_Rect fRect = QV_Rect(4, 4, 9, 9);
    rgb_color fColor = {200, 100, 50, 255};
};

// A 20 x 16 frame on a canvas with a 4-pixel margin; doc > mouth (switch) > children.
class SwitchDraw : public test::LayerRenderTest {
protected:
    void SetUp() override
    {
        LayerRenderTest::SetUp();
        SetUpFrame(20, 16, 4);
        // The quality flags are global to the process. They are saved here and put back in
        // TearDown so that a test that sets a bit does not alter the tests after it.
        fSavedFlags = KavoGlobals::QualityFlags;
        fMouth = new SwitchLayer;
        fDoc.AddLayer(fMouth);
    }
    void TearDown() override { KavoGlobals::QualityFlags = fSavedFlags; }

    // The order of the calls is the order of the children, which matters because the last child is
    // the fallback for an unknown name. Without a group the probe becomes a direct child of the
    // switch.
    Probe* Child(const char* name, GroupLayer* group = nullptr, int32_t type = LT_UNKNOWN)
    {
        auto* child = new Probe(type);
        child->SetName(name);
        (group ? group : fMouth)->AddLayer(child);
        return child;
    }
    void Key(const char* name)
    {
        fMouth->SetValue(0, name);
        fMouth->SetCurFrame(0);
    }
    // The mode the caller sees afterwards.
    int32_t Draw(int32_t mode, KavoLayer* current)
    {
        int32_t editState = 0;
        fMouth->Draw(&fDoc, &fGraphics, Buffer(fScratch), &mode, current, &editState, nullptr);
        return mode;
    }
    void Render(const QV_PixelBuffer& target)
    {
        // The probes are reached through the switch's own item count, so a child that the switch
        // does not count is not rendered.
        for (int32_t item = 0; item < fMouth->CountRenderItems(); ++item)
            fMouth->RenderItem(&fDoc, &fGraphics, target, Buffer(fScratch), item, &fSettings);
    }
    void ForgetAll(std::initializer_list<Probe*> probes)
    {
        for (Probe* probe : probes)
            probe->Forget();
    }

    SwitchLayer* fMouth = nullptr;
    int32_t fSavedFlags = 0;
};

TEST_F(SwitchDraw, TheKeyedChildIsTheOneDrawnAndRenderedAndTheLastWhenNoneIsNamed)
{
    Probe* rest = Child("rest");
    Probe* first = Child("MBP");
    Probe* twin = Child("MBP");
    Probe* last = Child("AI");
    struct Case {
        const char* key;
        Probe* shown;
    };
    // Of two children with the same name the first is shown. Names compare by case, so "mbp"
    // matches nothing and falls back to the last child, just as "nobody" does.
    const Case cases[] = {{"rest", rest}, {"MBP", first}, {"AI", last}, {"nobody", last}, {"", last}, {"mbp", last}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Key(c.key);
        ForgetAll({rest, first, twin, last});
        EXPECT_EQ(Draw(0, nullptr), 0);
        Render(Buffer(fTarget));
        // Comparing pointers rather than names is what tells the two children called "MBP" apart.
        for (Probe* probe : {rest, first, twin, last}) {
            EXPECT_EQ(probe->Drawn(), probe == c.shown) << probe->Name();
            EXPECT_EQ(probe->Rendered(), probe == c.shown) << probe->Name();
        }
    }
    EXPECT_EQ(fMouth->CountRenderItems(), 1);
}

TEST_F(SwitchDraw, ASwitchWithoutChildrenDrawsAndRendersNothing)
{
    FillImage(Buffer(fTarget), kClear);
    EXPECT_EQ(Draw(0, nullptr), 0);
    // With no child to draw, the mode has to come back as it went in, for the overlay pass as well
    // as the plain one.
    EXPECT_EQ(Draw(2, nullptr), 2);
    Render(Buffer(fTarget));
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 20; ++x)
            ASSERT_EQ(PixelOf(fTarget, x, y).a, 0) << x << "," << y;
    }
}

TEST_F(SwitchDraw, TheChildBeingEditedIsDrawnWhateverTheKeySaysButTheRenderFollowsTheKey)
{
    Probe* keyed = Child("rest");
    Probe* edited = Child("MBP");
    auto* group = new GroupLayer;
    group->SetName("AI");
    fMouth->AddLayer(group);
    Probe* inner = Child("teeth", group);
    Key("rest");

    fDoc.SetSelLayer(edited);
    EXPECT_EQ(Draw(0, edited), 3) << "the layers after the current one see mode 3";
    EXPECT_FALSE(keyed->Drawn());
    ASSERT_EQ(edited->fModes.size(), 1u);
    // The child holding the current layer receives mode 1, although the switch was entered with 0
    // and leaves with 3.
    EXPECT_EQ(edited->fModes[0], 1);
    Render(Buffer(fTarget));
    EXPECT_TRUE(keyed->Rendered());
    EXPECT_FALSE(edited->Rendered());

    // A current layer deeper down brings its child of the switch.
    ForgetAll({keyed, edited, inner});
    fDoc.SetSelLayer(inner);
    EXPECT_EQ(Draw(0, inner), 3);
    EXPECT_FALSE(keyed->Drawn());
    EXPECT_FALSE(edited->Drawn());
    ASSERT_EQ(inner->fModes.size(), 1u);
    EXPECT_EQ(inner->fModes[0], 1);
    Render(Buffer(fTarget));
    EXPECT_TRUE(keyed->Rendered());
    EXPECT_FALSE(inner->Rendered());
}

TEST_F(SwitchDraw, TheOverlayPassReachesOnlyTheChildHoldingTheCurrentLayer)
{
    Probe* keyed = Child("rest");
    Probe* edited = Child("MBP");
    // This probe only reports the group type and is no GroupLayer, so it tests a choice made by
    // LayerType.
    Probe* groupKind = Child("AI", nullptr, LT_GROUP);
    Key("rest");
    fDoc.SetSelLayer(edited);
    EXPECT_EQ(Draw(2, edited), 2);
    EXPECT_FALSE(keyed->Drawn());
    EXPECT_FALSE(groupKind->Drawn()) << "a group-type child that is not shown stays out";
    ASSERT_EQ(edited->fModes.size(), 1u);
    EXPECT_EQ(edited->fModes[0], 2);

    // The switch itself current: its decorations only.
    ForgetAll({keyed, edited, groupKind});
    fDoc.SetSelLayer(fMouth);
    Draw(2, fMouth);
    EXPECT_FALSE(keyed->Drawn());
    EXPECT_FALSE(edited->Drawn());
    EXPECT_FALSE(groupKind->Drawn());
}

TEST_F(SwitchDraw, OnionSkinsShowTheKeyedChildEvenWhileAnotherIsEdited)
{
    Probe* keyed = Child("rest");
    Probe* edited = Child("MBP");
    Key("rest");
    fDoc.SetSelLayer(edited);
    // Mode 8 ignores the selection: the keyed child is drawn although "MBP" is both selected and
    // current.
    EXPECT_EQ(Draw(8, edited), 8);
    EXPECT_EQ(keyed->fModes, std::vector<int32_t> {8});
    EXPECT_FALSE(edited->Drawn());

    // Mode 9 on the switch itself draws its content as mode 8, then gives 9 back.
    ForgetAll({keyed, edited});
    fDoc.SetSelLayer(fMouth);
    EXPECT_EQ(Draw(9, fMouth), 9);
    EXPECT_EQ(keyed->fModes, std::vector<int32_t> {8});
    EXPECT_FALSE(edited->Drawn());
}

TEST_F(SwitchDraw, ASwitchNeverMasksItsChildren)
{
    // Bit 0x40 is set both globally and on the layer, so neither flag word can be the reason that
    // no mask appears.
    KavoGlobals::QualityFlags |= 0x40;
    fMouth->qualityFlags |= 0x40;
    Probe* shown = Child("rest");
    Key("rest");
    for (int32_t mask : {GROUP_MASK_SHOW_ALL, GROUP_MASK_HIDE_ALL}) {
        SCOPED_TRACE(mask);
        fMouth->fGroupMask = mask;
        shown->Forget();
        Draw(0, nullptr);
        EXPECT_EQ(shown->fMaskLevel, 0) << "no mask level pushed";
        FillImage(Buffer(fTarget), kClear);
        Render(Buffer(fTarget));
        // Pixel (6, 6) lies inside the probe's rectangle, which starts at (4, 4), and (12, 12)
        // lies beyond it. Even with GROUP_MASK_HIDE_ALL the first keeps the full colour.
        EXPECT_TRUE(SameColor(PixelOf(fTarget, 6, 6), shown->fColor)) << PixelOf(fTarget, 6, 6);
        EXPECT_EQ(PixelOf(fTarget, 12, 12).a, 0);
        EXPECT_LE(fMouth->fMaskImage.Width(), 0) << "no mask image made";
    }
}

TEST_F(SwitchDraw, ARenderedChildWithAnImageOfItsOwnIsCompositedByItsBlendMode)
{
    Probe* shown = Child("rest");
    Key("rest");
    shown->fAlpha.SetValue(0, 0.5f);
    shown->SetCurFrame(0);
    // The render may borrow this context while it composites the child; the check for null after
    // each render shows that the settings hold one again.
    fSettings.fAuxGraphics = std::make_unique<XGraphics>();
    struct Case {
        const char* name;
        QV_BaseImage* target;
        int32_t x, y;
    };
    // Both points name the same spot of the frame: (6, 6) plus the 4-pixel margin is (10, 10) on
    // the canvas.
    const Case cases[] = {{"frame-sized target", &fTarget, 6, 6}, {"canvas-sized target", &fCanvas, 10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown->Forget();
        FillImage(Buffer(*c.target), kClear);
        Render(Buffer(*c.target));
        ASSERT_EQ(shown->fRenderedWidths, std::vector<int32_t> {28}) << "an image of the canvas's size";
        EXPECT_NE(fSettings.fAuxGraphics, nullptr) << "the auxiliary context is given back";
        const rgb_color inside = PixelOf(*c.target, c.x, c.y);
        // Half of the premultiplied colour 200, 100, 50, 255 is 100, 50, 25, 127.5; the tolerance
        // of 1 allows for either rounding of the alpha.
        EXPECT_TRUE(SameColor(inside, rgb_color {100, 50, 25, 128}, 1)) << inside;
        EXPECT_EQ(PixelOf(*c.target, c.x - 3, c.y - 3).a, 0) << "not shifted";
    }

    // Alpha goes back to full, so that the blend mode alone accounts for the result.
    shown->fAlpha.SetValue(0, 1.0f);
    shown->SetCurFrame(0);
    shown->SetBlendingMode(BM_MULTIPLY);
    FillImage(Buffer(fTarget), rgb_color {100, 100, 100, 255});
    Render(Buffer(fTarget));
    // Multiply gives 100 * 200 / 255 = 78.4, 100 * 100 / 255 = 39.2 and 100 * 50 / 255 = 19.6 over
    // the opaque grey.
    EXPECT_TRUE(SameColor(PixelOf(fTarget, 6, 6), rgb_color {78, 39, 20, 255}, 2)) << PixelOf(fTarget, 6, 6);
}

TEST_F(SwitchDraw, AHiddenKeyedChildLeavesTheRenderEmptyRatherThanShowingAnother)
{
    Probe* keyed = Child("rest");
    Probe* other = Child("AI");
    keyed->fVisibility.SetValue(0, false);
    keyed->SetCurFrame(0);
    Key("rest");
    // "AI" is the last child and would be the fallback for an unknown name; a name that matches a
    // hidden child must not lead there.
    Render(Buffer(fTarget));
    EXPECT_FALSE(keyed->Rendered());
    EXPECT_FALSE(other->Rendered());
}

} // namespace
