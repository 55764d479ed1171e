// The Shadows and Motion Blur tabs of the Layer Settings dialog: what they show of the
// layer's channels, which boxes OK writes and with what, their enabling, the ranges of typed
// fields, and what an untouched OK leaves alone.
#include "tests/app/dialogs/layerdlogtestsupport.h"

#include "app/dialogs/layerdlogmotionblur.h"
#include "app/dialogs/layerdlogshadows.h"
#include "framework/gui/widgets/fields/qv_angleknob.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/tabs/qv_tabview.h"
#include "lib_kavo/layers/vector/meshlayer.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace layerdlogtest;

namespace {

using S = LayerDlogShadows;
using M = LayerDlogMotionBlur;

// Channels hold lengths as fractions of the frame height: 12 pixels at a height of 480 are 0.025.
// A test that gives the document another shape must pass its height here.
float Pixels(float pixels, float height = kFrameHeight)
{
    return pixels / height;
}

// Filled serves the checks of what is shown, while the tests of typing, clicking and OK go through
// Run. BoxChannels lets a test ask whether a box was written whole or not at all.
class ShadowTabs : public LayerSettingsTest {
protected:
    // Fills a dialog outside any window, noting what it sends itself.
    std::unique_ptr<Dialog> Filled(KavoLayer* layer)
    {
        auto dialog = std::make_unique<Dialog>(nullptr, nullptr, &fDoc, layer);
        // Set before UpdateWidgets, because the messages of interest go out during the filling.
        // The callback holds this, so the dialog must not outlive the fixture.
        dialog->fOnSend = [this](int32_t what) { fSent.push_back(what); };
        dialog->UpdateWidgets(false);
        return dialog;
    }
    static S* Shadows(LayerDlog& dialog) { return static_cast<S*>(dialog.Page(LayerDlog::TAB_SHADOWS)); }
    static M* Blur(LayerDlog& dialog) { return static_cast<M*>(dialog.Page(LayerDlog::TAB_MOTION_BLUR)); }

    // Every channel of the shadow or the shading box.
    static std::vector<AnimChannel*> BoxChannels(KavoLayer& layer, S::Box box)
    {
        // Both boxes have the same six parts: the switch, angle, offset, blur, spread and colour.
        // The spread is the expansion for the shadow and the contraction for the shading. The
        // pointers lead into the layer and are valid as long as it is.
        if (box == S::BOX_SHADOW)
            return { &layer.fLayerShadow, &layer.fShadowAngle,     &layer.fShadowOffset,
                     &layer.fShadowBlur,  &layer.fShadowExpansion, &layer.fShadowColor };
        return { &layer.fLayerShading, &layer.fShadingAngle,       &layer.fShadingOffset,
                 &layer.fShadingBlur,  &layer.fShadingContraction, &layer.fShadingColor };
    }
};

} // namespace

TEST_F(ShadowTabs, FillingShowsPixelsOfTheFrameHeightHeldWithinTheFieldsAndTheDialInDegrees)
{
    // The height of 480 is what turns the stored fractions back into the pixels expected below.
    fDoc.SetShape(640, 480);
    auto* layer = Add(new MeshLayer);
    // The offset of 2 and the document's frame 8 add up to layer frame 10, where the keys are set.
    // A dialog that read the channels at frame 8 would ignore the timing offset.
    layer->SetTimingOffset(2);
    fDoc.SetCurFrame(8);
    // Frame 10 is the layer frame; frame 0 holds other values.
    const int32_t at = 10;
    layer->fLayerShadow.SetValue(at, true);
    // 5.497787 radians are 315 degrees, and the shading's 1.5707964 are 90.
    layer->fShadowAngle.SetValue(at, 5.497787f);
    // A thirtieth of 480 is 16 pixels.
    layer->fShadowOffset.SetValue(at, 1.0f / 30.0f);
    // 300 pixels lie beyond the field's limit, so it shows 256. The expansion of 40 below is held
    // to 30 in the same way.
    layer->fShadowBlur.SetValue(at, Pixels(300.0f, 480.0f));
    layer->fShadowExpansion.SetValue(at, Pixels(40.0f, 480.0f));
    layer->fShadowColor.SetValue(at, rgb_color { 10, 20, 30, 128 });
    layer->fShadingAngle.SetValue(at, 1.5707964f);
    layer->fShadingOffset.SetValue(at, Pixels(12.0f, 480.0f));
    // 7.5 pixels are shown rounded to 8, and the contraction of 31 on the next line is held to 30.
    layer->fShadingBlur.SetValue(at, Pixels(7.5f, 480.0f));
    layer->fShadingContraction.SetValue(at, Pixels(31.0f, 480.0f));
    layer->fShadingColor.SetValue(at, rgb_color { 200, 150, 100, 50 });
    layer->fPerspectiveShadow.SetValue(at, true);
    layer->fPerspectiveBlur.SetValue(at, Pixels(1000.0f, 480.0f));
    layer->fPerspectiveScale.SetValue(at, 0.75f);
    layer->fPerspectiveShear.SetValue(at, -0.25f);
    layer->fPerspectiveColor.SetValue(at, rgb_color { 1, 2, 3, 4 });
    layer->fMotionBlur.SetValue(at, true);
    layer->fMotionBlurFrames.SetValue(at, 6.0f);
    layer->fMotionBlurSkip.SetValue(at, 2.0f);
    layer->fMotionBlurAlphaStart.SetValue(at, 0.9f);
    layer->fMotionBlurAlphaEnd.SetValue(at, 0.125f);
    layer->fMotionBlurRadius.SetValue(at, Pixels(300.0f, 480.0f));

    std::unique_ptr<Dialog> dialog = Filled(layer);
    S* shadows = Shadows(*dialog);
    // The lengths are listed in the order of S::Length: offset, blur, spread.
    struct Shown {
        S::Box box;
        const char* lengths[S::LENGTH_COUNT];
        const char* degrees;
        rgb_color color;
    } boxes[] = {
        { S::BOX_SHADOW, { "16", "256", "30" }, "315", { 10, 20, 30, 128 } },
        { S::BOX_SHADING, { "12", "8", "30" }, "90", { 200, 150, 100, 50 } },
    };
    for (const Shown& box : boxes) {
        for (int32_t i = 0; i < S::LENGTH_COUNT; ++i)
            EXPECT_STREQ(shadows->LengthField(box.box, static_cast<S::Length>(i))->Value(), box.lengths[i])
                << box.box << " " << i;
        EXPECT_STREQ(shadows->Direction(box.box)->fDegrees->Value(), box.degrees) << box.box;
        EXPECT_TRUE(pickertest::Same(shadows->Swatch(box.box)->Value(), box.color)) << box.box;
    }
    EXPECT_TRUE(shadows->OnBox(S::BOX_SHADOW)->Value());
    // The shading switch got no value, so its box is unchecked, yet the fields above were filled
    // from its channels. Filling doesn't depend on the switch.
    EXPECT_FALSE(shadows->OnBox(S::BOX_SHADING)->Value());
    EXPECT_NEAR(shadows->Direction(S::BOX_SHADOW)->Value(), 5.497787f, 1e-5);
    EXPECT_TRUE(shadows->PerspectiveBox()->Value());
    EXPECT_STREQ(shadows->PerspectiveBlurField()->Value(), "256");
    EXPECT_FLOAT_EQ(shadows->PerspectiveScaleField()->FloatValue(), 0.75f);
    EXPECT_FLOAT_EQ(shadows->PerspectiveShearField()->FloatValue(), -0.25f);
    EXPECT_TRUE(pickertest::Same(shadows->PerspectiveSwatch()->Value(), rgb_color { 1, 2, 3, 4 }));

    M* blur = Blur(*dialog);
    EXPECT_TRUE(blur->OnBox()->Value());
    // Opacities are shown in whole percent, so 0.9 gives 90 and 0.125, being 12.5 percent, rounds
    // to 13. The radius of 300 is shown as stored, unlike the shadow blur, which is held to 256
    // when filled.
    const char* const motion[M::FIELD_COUNT] = { "6", "2", "90", "13", "300" };
    for (int32_t i = 0; i < M::FIELD_COUNT; ++i)
        EXPECT_STREQ(blur->NumberField(static_cast<M::Field>(i))->Value(), motion[i]) << i;

    // Each box's check box message went out once it was filled, so its controls follow it.
    for (int32_t what : { S::kShadowToggled, S::kShadingToggled, S::kPerspectiveToggled, M::kMotionBlurToggled })
        EXPECT_NE(std::find(fSent.begin(), fSent.end(), what), fSent.end()) << what;
    EXPECT_TRUE(shadows->Direction(S::BOX_SHADOW)->IsEnabled());
    EXPECT_TRUE(shadows->LengthField(S::BOX_SHADOW, S::LENGTH_BLUR)->IsEnabled());
    // The shading controls are disabled while holding values, and those of the three checked boxes
    // are enabled.
    EXPECT_FALSE(shadows->Direction(S::BOX_SHADING)->IsEnabled());
    EXPECT_FALSE(shadows->Swatch(S::BOX_SHADING)->IsEnabled());
    EXPECT_FALSE(shadows->LengthField(S::BOX_SHADING, S::LENGTH_SPREAD)->IsEnabled());
    EXPECT_TRUE(shadows->PerspectiveScaleField()->IsEnabled());
    EXPECT_TRUE(blur->NumberField(M::FIELD_RADIUS)->IsEnabled());
}

TEST_F(ShadowTabs, EachCheckBoxEnablesExactlyTheControlsOfItsBox)
{
    auto* layer = Add(new MeshLayer);
    // One row for each call of note, in the order the calls ran. It outlives the dialog and is
    // checked after Run.
    std::vector<std::vector<bool>> seen;
    EXPECT_EQ(Run(layer,
                  [&](Dialog& dialog) {
                      S* shadows = Shadows(dialog);
                      M* blur = Blur(dialog);
                      // The page pointers are captured by value because copies of this lambda are
                      // queued and run after the function that creates it has returned.
                      auto note = [&seen, shadows, blur] {
                          // Samples controls from all four boxes: two of the shadow, one of the
                          // shading, two of the perspective shadow and one of the motion blur.
                          seen.push_back({ shadows->Direction(S::BOX_SHADOW)->IsEnabled(),
                                           shadows->Swatch(S::BOX_SHADOW)->IsEnabled(),
                                           shadows->LengthField(S::BOX_SHADING, S::LENGTH_OFFSET)->IsEnabled(),
                                           shadows->PerspectiveShearField()->IsEnabled(),
                                           shadows->PerspectiveSwatch()->IsEnabled(),
                                           blur->NumberField(M::FIELD_SKIP)->IsEnabled() });
                      };
                      note();
                      dialog.TabView()->SelectTab(1);
                      // Posted and not called, so that it takes its turn in the queue behind what
                      // was injected before it. A direct call would read the controls before a
                      // click had been handled.
                      PostCall(dialog.Window(), note);
                      InjectClick(dialog.Window(), shadows->OnBox(S::BOX_SHADOW));
                      PostCall(dialog.Window(), note);
                      InjectClick(dialog.Window(), shadows->OnBox(S::BOX_SHADING));
                      InjectClick(dialog.Window(), shadows->PerspectiveBox());
                      // The motion blur box shows once its tab is chosen, behind what was queued.
                      PostCall(dialog.Window(), [this, &dialog, blur, note] {
                          // Everything from here is queued in turn, which keeps the order: select
                          // the tab, click, note the state, then cancel. Cancelling sooner could
                          // close the dialog before the last row was taken.
                          dialog.TabView()->SelectTab(2);
                          InjectClick(dialog.Window(), blur->OnBox());
                          PostCall(dialog.Window(), note);
                          PostCall(dialog.Window(), [&dialog] { PressCancel(dialog); });
                      });
                  }),
              MSG_CANCEL);
    // Guards the indexing below.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::vector<bool>(6, false));
    // The click on the shadow box enables its own two controls and leaves the other four as they
    // were.
    EXPECT_EQ(seen[2], (std::vector<bool> { true, true, false, false, false, false }));
    EXPECT_EQ(seen[3], std::vector<bool>(6, true));
}

TEST_F(ShadowTabs, ABoxIsWrittenWholeAtTheEffectsFrameWhenOneOfItsValuesChanged)
{
    auto* layer = Add(new MeshLayer);
    // With animated effects on, the changed box is expected as keys at the current frame, 10,
    // while the starting values lie at frame 0.
    layer->SetAnimatedLayerEffects(true);
    layer->fShadingColor.SetValue(0, rgb_color { 0, 0, 0, 255 });
    layer->fShadingOffset.SetValue(0, Pixels(5.0f));
    layer->fPerspectiveScale.SetValue(0, 1.0f);
    fDoc.SetCurFrame(10);
    EXPECT_EQ(Run(layer,
                  [&](Dialog& dialog) {
                      S* shadows = Shadows(dialog);
                      dialog.TabView()->SelectTab(1);
                      // The swatch is set directly in a queued call, in place of picking a colour
                      // by hand. It is the one real change made to the shading box.
                      PostCall(dialog.Window(), [shadows] {
                          shadows->Swatch(S::BOX_SHADING)->SetValue(rgb_color { 90, 80, 70, 60 });
                      });
                      // The nearest float to this is about 1.00000012 and not 1, so a test for
                      // exact equality would take it for a change and write the perspective box.
                      Type(dialog, shadows->PerspectiveScaleField(), "1.0000001");
                      PressOk(dialog);
                  }),
              MSG_OK);
    // Just the colour was changed, but all six channels must have a key, since a box is stored as
    // a unit.
    for (AnimChannel* channel : BoxChannels(*layer, S::BOX_SHADING))
        EXPECT_TRUE(channel->HasKey(10)) << channel->ChannelType();
    // The shadow box on the same tab was not changed, so none of its channels may gain a key.
    for (AnimChannel* channel : BoxChannels(*layer, S::BOX_SHADOW))
        EXPECT_FALSE(channel->HasKey(10)) << channel->ChannelType();
    EXPECT_TRUE(pickertest::Same(layer->fShadingColor.GetValue(10).AsColorStruct(), rgb_color { 90, 80, 70, 60 }));
    // What was left alone keeps the layer's value.
    EXPECT_FLOAT_EQ(layer->fShadingOffset.GetValue(10), Pixels(5.0f));
    EXPECT_FALSE(layer->fPerspectiveScale.HasKey(10)) << "within the tolerance of the number shown";
    EXPECT_FALSE(layer->fMotionBlur.HasKey(10));
}

TEST_F(ShadowTabs, AnUncheckedBoxStillComparesAndStoresItsDisabledControls)
{
    auto* layer = Add(new MeshLayer);
    // The shadow has to be on at the start, or its fields would be disabled and take no typing.
    layer->fLayerShadow.SetValue(0, true);
    layer->fShadowAngle.SetValue(0, 0.0f);
    bool disabled = false;
    EXPECT_EQ(Run(layer,
                  [&](Dialog& dialog) {
                      S* shadows = Shadows(dialog);
                      dialog.TabView()->SelectTab(1);
                      // Both values are typed before the click that turns the box off, because
                      // afterwards the fields are disabled.
                      Type(dialog, shadows->LengthField(S::BOX_SHADOW, S::LENGTH_OFFSET), "20");
                      Type(dialog, shadows->Direction(S::BOX_SHADOW)->fDegrees, "90");
                      InjectClick(dialog.Window(), shadows->OnBox(S::BOX_SHADOW));
                      // Queued behind the click, so it sees the controls after the box was turned
                      // off and before OK closes the dialog.
                      PostCall(dialog.Window(), [&disabled, shadows] {
                          disabled = !shadows->LengthField(S::BOX_SHADOW, S::LENGTH_OFFSET)->IsEnabled() &&
                                     !shadows->Direction(S::BOX_SHADOW)->IsEnabled();
                      });
                      PressOk(dialog);
                  }),
              MSG_OK);
    EXPECT_TRUE(disabled);
    EXPECT_FALSE(layer->fLayerShadow.GetValue(0));
    // The offset is stored as 20 divided by the frame height, so multiplying gives the pixels
    // back. The 90 degrees typed are stored as half of pi.
    EXPECT_NEAR(layer->fShadowOffset.GetValue(0) * kFrameHeight, 20.0f, 1e-3);
    EXPECT_NEAR(layer->fShadowAngle.GetValue(0), QV_AngleKnob::kPi / 2.0f, 1e-4);
}

TEST_F(ShadowTabs, MotionBlurIsWrittenAsOneBoxFramesAsTypedOpacitiesInPercentTheRadiusInPixels)
{
    auto* layer = Add(new MeshLayer);
    EXPECT_EQ(Run(layer,
                  [&](Dialog& dialog) {
                      M* blur = Blur(dialog);
                      dialog.TabView()->SelectTab(2);
                      // The box comes first: it is off on a new layer, and its fields take typing
                      // only once it is on.
                      InjectClick(dialog.Window(), blur->OnBox());
                      // In the order of M::Field: frames, skip, start opacity, end opacity,
                      // radius. Frames and skip are stored as typed, 75 and 10 percent become 0.75
                      // and 0.1, and 40 pixels are divided by the frame height.
                      const char* const typed[M::FIELD_COUNT] = { "8", "3", "75", "10", "40" };
                      for (int32_t i = 0; i < M::FIELD_COUNT; ++i)
                          Type(dialog, blur->NumberField(static_cast<M::Field>(i)), typed[i]);
                      PressOk(dialog);
                  }),
              MSG_OK);
    EXPECT_TRUE(layer->fMotionBlur.GetValue(0));
    EXPECT_FLOAT_EQ(layer->fMotionBlurFrames.GetValue(0), 8.0f);
    EXPECT_FLOAT_EQ(layer->fMotionBlurSkip.GetValue(0), 3.0f);
    EXPECT_FLOAT_EQ(layer->fMotionBlurAlphaStart.GetValue(0), 0.75f);
    EXPECT_FLOAT_EQ(layer->fMotionBlurAlphaEnd.GetValue(0), 0.1f);
    EXPECT_FLOAT_EQ(layer->fMotionBlurRadius.GetValue(0), Pixels(40.0f));
}

TEST_F(ShadowTabs, TypedFieldsOutOfRangeAreCorrectedAndTheFirstOkRefused)
{
    // The field is given as a function because its widget exists only once the case's dialog has
    // been built. The rows go past an upper limit, some by just one, such as 31 against 30, except
    // for the frame count, where 0 is raised to the lower limit of 1.
    struct Case {
        LayerDlog::Tab tab;
        std::function<QV_TextControl*(LayerDlog&)> field;
        const char* typed;
        const char* corrected;
    } cases[] = {
        { LayerDlog::TAB_SHADOWS, [](LayerDlog& d) { return Shadows(d)->LengthField(S::BOX_SHADOW, S::LENGTH_OFFSET); },
          "2000", "1024" },
        { LayerDlog::TAB_SHADOWS, [](LayerDlog& d) { return Shadows(d)->LengthField(S::BOX_SHADING, S::LENGTH_BLUR); },
          "300", "256" },
        { LayerDlog::TAB_SHADOWS, [](LayerDlog& d) { return Shadows(d)->LengthField(S::BOX_SHADOW, S::LENGTH_SPREAD); },
          "31", "30" },
        { LayerDlog::TAB_MOTION_BLUR, [](LayerDlog& d) { return Blur(d)->NumberField(M::FIELD_FRAMES); }, "0", "1" },
        { LayerDlog::TAB_MOTION_BLUR, [](LayerDlog& d) { return Blur(d)->NumberField(M::FIELD_SKIP); }, "1025", "1024" },
        { LayerDlog::TAB_MOTION_BLUR, [](LayerDlog& d) { return Blur(d)->NumberField(M::FIELD_END_OPACITY); }, "101",
          "100" },
        { LayerDlog::TAB_MOTION_BLUR, [](LayerDlog& d) { return Blur(d)->NumberField(M::FIELD_RADIUS); }, "300", "256" },
    };
    for (const Case& c : cases) {
        auto* layer = Add(new MeshLayer);
        // Fields of a box that is off take no typing.
        layer->fLayerShadow.SetValue(0, true);
        // The shading and motion blur need the same, so all three boxes are on whichever field the
        // case types into.
        layer->fLayerShading.SetValue(0, true);
        layer->fMotionBlur.SetValue(0, true);
        // The counter carries over from one dialog to the next, so it is cleared to let each case
        // count its own beeps.
        dialogtest::Beeps() = 0;
        std::string afterFirst;
        EXPECT_EQ(Run(layer,
                      [&](Dialog& dialog) {
                          QV_TextControl* field = c.field(dialog);
                          dialog.TabView()->SelectTab(c.tab);
                          Type(dialog, field, c.typed);
                          // This OK meets the value out of range: it beeps, corrects the field and
                          // leaves the dialog open. The second finds a valid value, closes the
                          // dialog and adds no beep, hence the count of 1.
                          PressOk(dialog);
                          // Queued between the two presses, so it reads the field after the
                          // correction and before the dialog closes.
                          PostCall(dialog.Window(), [&afterFirst, field] { afterFirst = field->Value(); });
                          PressOk(dialog);
                      }),
                  MSG_OK)
            << c.typed;
        EXPECT_EQ(dialogtest::Beeps(), 1) << c.typed;
        EXPECT_EQ(afterFirst, c.corrected) << c.typed;
    }
}

TEST_F(ShadowTabs, AnUntouchedOkKeepsValuesTheFieldsCannotShowAsTheyAre)
{
    // In these cases the field can't show the stored value exactly. An OK that compared the field
    // with the layer's raw value would find a difference, such as 256 against 300 pixels of blur,
    // and overwrite it. The comparison has to be with what the field showed for that value.
    struct Case {
        const char* name;
        std::function<void(KavoLayer&)> set;
    } cases[] = {
        { "shadow angle -0.5", [](KavoLayer& l) { l.fShadowAngle.SetValue(0, -0.5f); } },
        { "shading angle beyond a turn", [](KavoLayer& l) { l.fShadingAngle.SetValue(0, 7.0f); } },
        { "shadow blur 300 px", [](KavoLayer& l) { l.fShadowBlur.SetValue(0, Pixels(300.0f)); } },
        { "shading contraction 40 px", [](KavoLayer& l) { l.fShadingContraction.SetValue(0, Pixels(40.0f)); } },
        { "shadow offset between pixels", [](KavoLayer& l) { l.fShadowOffset.SetValue(0, 0.01234f); } },
        { "shadow colour between bytes",
          [](KavoLayer& l) {
              // The components fall between byte values: 0.1234 times 255 is about 31.47. A swatch
              // working in bytes can't give the same vector back.
              QV_ColorVector color;
              color.Set(0.1234f, 0.5f, 0.3333f, 0.77f);
              l.fShadowColor.SetValue(0, color);
          } },
        { "perspective blur 1000 px", [](KavoLayer& l) { l.fPerspectiveBlur.SetValue(0, Pixels(1000.0f)); } },
        { "perspective scale of many decimals", [](KavoLayer& l) { l.fPerspectiveScale.SetValue(0, 0.123456f); } },
        { "motion blur radius 300 px", [](KavoLayer& l) { l.fMotionBlurRadius.SetValue(0, Pixels(300.0f)); } },
        { "motion blur frames 0", [](KavoLayer& l) { l.fMotionBlurFrames.SetValue(0, 0.0f); } },
        { "motion blur skip 0 and opacity 2", [](KavoLayer& l) {
              // Both values lie outside what the fields suggest: a skip of zero, and an opacity
              // that would be 200 percent.
              l.fMotionBlurSkip.SetValue(0, 0.0f);
              l.fMotionBlurAlphaStart.SetValue(0, 2.0f);
          } },
    };
    for (const Case& c : cases) {
        // Each case builds its layer in the document it is handed and sets the value before adding
        // the layer, so the value is part of the state that OK must keep.
        ExpectUntouchedOkKeeps(c.name, [&c](KavoDoc& doc) {
            auto* layer = new MeshLayer;
            c.set(*layer);
            doc.AddLayer(layer);
            return layer;
        });
    }
}

TEST_F(ShadowTabs, AnglesAreComparedAsWholeDegreesWithinOneTurn)
{
    // Angles are rounded to the nearest degree and brought into 0 to 359. So -0.5 radians, about
    // -28.65 degrees, gives 331, and 7.0, about 401.07, gives 41. 6.2831 is about 359.995, which
    // rounds to 360 and must come out as 0. NaN gives 0 as well, so an angle that is no number
    // still has a defined result.
    struct Case {
        float radians;
        int32_t degrees;
    } cases[] = {
        { 0.0f, 0 }, { -0.5f, 331 }, { 5.497787f, 315 }, { 6.2831f, 0 }, { 7.0f, 41 }, { -7.0f, 319 }, { NAN, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(S::WrappedDegrees(c.radians), c.degrees) << c.radians;
}
