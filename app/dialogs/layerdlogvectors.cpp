// LayerDlogVectors: building, filling and storing the noise settings, and their enabling.
#include "app/dialogs/layerdlogvectors.h"

#include "app/dialogs/layerdlog.h"
#include "app/dialogs/noisepreview.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

// Carries a vector layer's noise and curve settings to the tab's widgets and back. Fill loads the
// widgets, then sends a toggle message so that HandleMessage enables what the noise boxes allow.
// Validate holds the typed numbers to their ranges, and Store writes the values to the layer
// without checking them again, so it relies on Validate having passed. Both stop the preview's
// animation, but only Validate may start it again.
constexpr int32_t kSpacing = 8;
constexpr int32_t kIndent = 16;
// Noise lengths are shown as the layer holds them; a typed one is held to the range.
constexpr int32_t kUnlimited = 1000000;
constexpr int32_t kLargestNoise = NoisePreview::kLargestNoise;

// The cast is unchecked: the page must be used only for a layer that is a MeshLayer, and Fill and
// Store use the result directly.
MeshLayer* Vector(KavoLayer* layer)
{
    return static_cast<MeshLayer*>(layer);
}

} // namespace

LayerDlogVectors::LayerDlogVectors(LayerDlog& dialog)
    : LayerDlogPage(dialog)
{
    QV_LayoutView* box = AddBox(fView, "/Dialogs/LayerSettings/VectorTab/NoiseSettings=Noise Settings");
    box->PushH(QV_View::ALIGN_LEFT, kSpacing);
    box->PushV(QV_View::ALIGN_TOP, kSpacing);
    fNoisyOutlines = AddCheckBox(box, "/Dialogs/LayerSettings/VectorTab/NoisyOutlines=Noisy outlines", kNoisyOutlinesToggled);
    fNoisyFills = AddCheckBox(box, "/Dialogs/LayerSettings/VectorTab/NoisyFills=Noisy fills", kNoisyFillsToggled);
    fAnimated = AddCheckBox(box, "/Dialogs/LayerSettings/VectorTab/AnimatedNoise=Animated noise", kAnimatedNoiseToggled);
    fExtraSketchy = AddCheckBox(box, "/Dialogs/LayerSettings/VectorTab/ExtraSketchy=Extra sketchy", kExtraSketchyToggled);
    PushLabelledColumn(box, { "/Dialogs/LayerSettings/VectorTab/Offset=Offset (pixels)",
                              "/Dialogs/LayerSettings/VectorTab/Scale=Scale (pixels)",
                              "/Dialogs/LayerSettings/VectorTab/LineCount=Line count" });
    fOffset = AddNumberField(box);
    fScale = AddNumberField(box);
    fLineCount = AddNumberField(box);
    box->Pop();
    box->Pop();
    box->Pop();
    // The preview is given a positive rate in every case: without a document, or with a rate of
    // zero or less, it runs at 24.
    const float fps = Document() && Document()->Fps() > 0.0f ? Document()->Fps() : 24.0f;
    // Made after the boxes and fields, so the page handed to it already has them.
    fPreview = new NoisePreview(*this, fps);
    box->AddChild(fPreview, QV_View::ALIGN_TOP);
    box->Pop();

    fView->PushH(QV_View::ALIGN_LEFT, kSpacing);
    fView->AddPadding(kIndent);
    fView->PushV(QV_View::ALIGN_TOP, kSpacing);
    fGapFilling = AddCheckBox(fView, "/Dialogs/LayerSettings/VectorTab/GapFilling=Gap filling");
    fLegacyCurves = AddCheckBox(fView, "/Dialogs/LayerSettings/VectorTab/LegacyCurves=Legacy curves");
    fView->Pop();
    fView->Pop();
}

void LayerDlogVectors::Fill()
{
    MeshLayer* layer = Vector(Layer());
    fNoisyOutlines->SetValue(layer->fNoisyLines);
    fNoisyFills->SetValue(layer->fNoisyShapes);
    fAnimated->SetValue(layer->fAnimatedNoise);
    fExtraSketchy->SetValue(layer->fExtraSketchy);
    ShowNumber(fOffset, ShownPixels(layer->fNoiseAmp, kUnlimited));
    ShowNumber(fScale, ShownPixels(layer->fNoiseScale, kUnlimited));
    // The layer holds the lines beyond the first and the field shows the total: 2 extra lines
    // appear as 3, and Store takes the one off again.
    ShowNumber(fLineCount, Shown(static_cast<float>(layer->fExtraLines) + 1.0f, 1.0f, kUnlimited));
    fGapFilling->SetValue(layer->fGapFilling);
    // Only interpretation 0 ticks the box. A layer with interpretation 2 shows it clear and keeps
    // 2 if the box is left alone; ticking it stores 0. The state shown is kept so that Store can
    // tell whether the box was changed.
    fShownLegacyCurves = layer->Mesh().CurveInterpretation() == 0;
    fLegacyCurves->SetValue(fShownLegacyCurves);
    // Must come after the noise boxes are set, since the handler works out the enabling from their
    // values.
    fDialog.SendWhat(kNoisyOutlinesToggled);
}

void LayerDlogVectors::Store()
{
    MeshLayer* layer = Vector(Layer());
    layer->fNoisyLines = fNoisyOutlines->Value();
    layer->fNoisyShapes = fNoisyFills->Value();
    layer->fAnimatedNoise = fAnimated->Value();
    layer->fExtraSketchy = fExtraSketchy->Value();
    // The layer holds noise lengths as fractions of the frame height: 18 typed with a height of
    // 720 is stored as 0.025. Fill shows whole pixels, so writing back an untouched field could
    // shift the value slightly.
    if (Typed(fOffset))
        layer->fNoiseAmp = static_cast<float>(fOffset->IntValue()) / FrameHeight();
    if (Typed(fScale))
        layer->fNoiseScale = static_cast<float>(fScale->IntValue()) / FrameHeight();
    if (Typed(fLineCount))
        layer->fExtraLines = fLineCount->IntValue() - 1;
    layer->fGapFilling = fGapFilling->Value();
    // An interpretation other than the two the box stands for stays until the box is changed.
    if (fLegacyCurves->Value() != fShownLegacyCurves)
        layer->Mesh().SetCurveInterpretation(fLegacyCurves->Value() ? 0 : 1);
    fPreview->StopAnimation();
}

bool LayerDlogVectors::Validate()
{
    // Remembered so that a preview that was already still is not started by the check.
    const bool running = fPreview->fAnimating;
    fPreview->StopAnimation();
    bool valid = ValidateTyped(fOffset, 1, kLargestNoise);
    // The call stands before the && so that each field is checked even when an earlier one has
    // failed; with the operands swapped, the first failure would skip the rest.
    valid = ValidateTyped(fScale, 1, kLargestNoise) && valid;
    valid = ValidateTyped(fLineCount, 1, NoisePreview::kMostLines) && valid;
    if (running)
        fPreview->StartAnimation();
    return valid;
}

bool LayerDlogVectors::HandleMessage(QV_Message* message)
{
    // The range test needs the four toggle codes to stay consecutive. Which one came does not
    // matter, as the state is worked out afresh from the boxes.
    if (message->fWhat < kNoisyOutlinesToggled || message->fWhat > kExtraSketchyToggled)
        return false;
    const bool outlines = fNoisyOutlines->Value();
    // With only fills ticked, animation, offset and scale are enabled, while line count and extra
    // sketchy stay disabled because they need outlines. Disabling leaves the values alone, and
    // Store still writes the boxes.
    const bool noisy = outlines || fNoisyFills->Value();
    fAnimated->Enable(noisy);
    fOffset->Enable(noisy);
    fScale->Enable(noisy);
    fLineCount->Enable(outlines);
    fExtraSketchy->Enable(outlines);
    return true;
}
