// LayerDlogMotionBlur: building, filling and storing the motion blur box.
#include "app/dialogs/layerdlogmotionblur.h"

#include "app/dialogs/layerdlog.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

using MotionBlur = LayerDlogMotionBlur;

// The fields show what the channel holds, however large; only typed values are held.
constexpr int32_t kUnlimited = 1000000;

// Ties a field to its channel through a pointer to member, so Fill and Store can treat the five
// channels in one loop.
struct FieldRow {
    const char* label;
    AnimVal KavoLayer::*channel;
    // 1: whole frames; 100: percent; -1: pixels of the frame height.
    float scale;
    // The limits are in the units shown, so an opacity runs to 100 here while its channel runs to
    // 1.
    int32_t minimum;
    int32_t maximum;
};

// Indexed by Field, so the order must match that enum; the constructor lists the five labels in
// the same order.
const FieldRow kRows[MotionBlur::FIELD_COUNT] = {
    { "/Dialogs/LayerSettings/MotionBlurTab/FrameCount=Frame count", &KavoLayer::fMotionBlurFrames, 1.0f, 1, 1024 },
    { "/Dialogs/LayerSettings/MotionBlurTab/FrameSkip=Frame skip", &KavoLayer::fMotionBlurSkip, 1.0f, 1, 1024 },
    { "/Dialogs/LayerSettings/MotionBlurTab/StartOpacity=Start opacity (%)", &KavoLayer::fMotionBlurAlphaStart, 100.0f,
      0, 100 },
    { "/Dialogs/LayerSettings/MotionBlurTab/EndOpacity=End opacity (%)", &KavoLayer::fMotionBlurAlphaEnd, 100.0f, 0,
      100 },
    { "/Dialogs/LayerSettings/MotionBlurTab/BlurRadius=Blur radius", &KavoLayer::fMotionBlurRadius, -1.0f, 0, 256 },
};

} // namespace

LayerDlogMotionBlur::LayerDlogMotionBlur(LayerDlog& dialog)
    : LayerDlogPage(dialog)
{
    QV_LayoutView* box = AddBox(fView, "/Dialogs/LayerSettings/MotionBlurTab/MotionBlur=Motion Blur (animated)");
    fOn = AddCheckBox(box, "/Dialogs/LayerSettings/MotionBlurTab/MotionBlurOn=Motion blur on", kMotionBlurToggled);
    PushLabelledColumn(box, { kRows[0].label, kRows[1].label, kRows[2].label, kRows[3].label, kRows[4].label });
    for (int32_t i = 0; i < FIELD_COUNT; ++i)
        fFields[i] = AddNumberField(box);
    box->Pop();
    box->Pop();
}

// The factor from channel to field. A negative scale stands for the frame height: at a height of
// 720 a stored radius of 0.05 shows as 36, and a typed 72 is stored as 0.1.
float LayerDlogMotionBlur::Scale(Field field) const
{
    return kRows[field].scale < 0.0f ? FrameHeight() : kRows[field].scale;
}

// Reads the channels at the layer's frame and keeps the whole numbers shown, which Store needs to
// recognise an untouched field.
void LayerDlogMotionBlur::Fill()
{
    KavoLayer* layer = Layer();
    const int32_t frame = LayerFrame();
    fShownOn = layer->fMotionBlur.GetValue(frame);
    fOn->SetValue(fShownOn);
    for (int32_t i = 0; i < FIELD_COUNT; ++i) {
        const auto field = static_cast<Field>(i);
        fShown[i] = Shown((layer->*kRows[i].channel).GetValue(frame), Scale(field), kUnlimited);
        ShowNumber(fFields[i], fShown[i]);
    }
    fDialog.SendWhat(kMotionBlurToggled);
}

// With nothing changed, no channel is written, so pressing OK adds no keys. One change writes the
// switch and all five channels at the effects frame.
void LayerDlogMotionBlur::Store()
{
    bool changed = fOn->Value() != fShownOn;
    for (int32_t i = 0; i < FIELD_COUNT; ++i)
        changed = changed || fFields[i]->IntValue() != fShown[i];
    if (!changed)
        return;
    KavoLayer* layer = Layer();
    const int32_t layerFrame = LayerFrame();
    const int32_t effectsFrame = EffectsFrame();
    layer->fMotionBlur.SetValue(effectsFrame, fOn->Value());
    for (int32_t i = 0; i < FIELD_COUNT; ++i) {
        AnimVal& channel = layer->*kRows[i].channel;
        const int32_t value = fFields[i]->IntValue();
        // An untouched field passes on the channel's exact value instead of the shown one: an
        // opacity of 0.333 shows as 33 and would otherwise come back as 0.33. The value is read at
        // the layer's frame but written at the effects frame.
        channel.SetValue(effectsFrame, value != fShown[i] ? static_cast<float>(value) / Scale(static_cast<Field>(i))
                                                          : channel.GetValue(layerFrame));
    }
}

bool LayerDlogMotionBlur::Validate()
{
    bool valid = true;
    // The check comes before the && so that a bad field does not keep the later ones from being
    // checked.
    for (int32_t i = 0; i < FIELD_COUNT; ++i)
        valid = ValidateTyped(fFields[i], kRows[i].minimum, kRows[i].maximum) && valid;
    return valid;
}

bool LayerDlogMotionBlur::HandleMessage(QV_Message* message)
{
    if (message->fWhat != kMotionBlurToggled)
        return false;
    // Switching the blur off only disables the fields; Store still reads their numbers.
    for (QV_TextControl* field : fFields)
        field->Enable(fOn->Value());
    return true;
}
