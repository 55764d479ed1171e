// LayerDlogShadows: building, filling and storing the shadow, shading and perspective shadow
// boxes, and their enabling.
#include "app/dialogs/layerdlogshadows.h"

#include <cmath>

#include "app/dialogs/layerdlog.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/core/values/rgb_color.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/widgetmetrics.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

constexpr int32_t kSpacing = 8;
constexpr int32_t kSwatchWidth = 64;
constexpr int32_t kSwatchHeight = 32;
constexpr int32_t kPadWidth = 8;
constexpr int32_t kGapWidth = 32;
// Offsets are shown as they are; only the validation of a typed one holds them.
constexpr int32_t kUnlimited = 1000000;
// These limits are in pixels, as the fields show them, while the channels hold fractions of the
// frame height.
constexpr int32_t kOffsetLimit = 1024;
constexpr int32_t kBlurLimit = 256;
constexpr int32_t kSpreadLimit = 30;
constexpr float kNumberTolerance = 0.000001f;
constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;

using Shadows = LayerDlogShadows;

// One row describes everything in which the shadow and shading boxes differ. The pointers to
// members name channels of KavoLayer without a layer at hand, so the same build, fill and store
// code serves both boxes, applying them to the current layer with ->*.
struct AngledRows {
    int32_t message;
    const char* title;
    const char* on;
    const char* spreadLabel;
    const char* colorLabel;
    const char* directionLabel;
    AnimBool KavoLayer::*onChannel;
    AnimVal KavoLayer::*angle;
    AnimVal KavoLayer::*lengths[Shadows::LENGTH_COUNT];
    AnimColor KavoLayer::*color;
};

// The rows are indexed by Box and the lengths inside them by Length, so both must keep the order
// of those enums. A swapped row would show and write the other box's channels.
const AngledRows kAngledRows[Shadows::BOX_COUNT] = {
    { Shadows::kShadowToggled, "/Dialogs/LayerSettings/ShadowTab/LayerShadow=Layer Shadow (animated)",
      "/Dialogs/LayerSettings/ShadowTab/ShadowOn=Shadow on", "/Dialogs/LayerSettings/ShadowTab/Expansion=Expansion",
      "/Dialogs/LayerSettings/ShadowTab/ShadowColor=Shadow color",
      "/Dialogs/LayerSettings/ShadowTab/ShadowDirection=Shadow direction", &KavoLayer::fLayerShadow,
      &KavoLayer::fShadowAngle, { &KavoLayer::fShadowOffset, &KavoLayer::fShadowBlur, &KavoLayer::fShadowExpansion },
      &KavoLayer::fShadowColor },
    { Shadows::kShadingToggled, "/Dialogs/LayerSettings/ShadowTab/LayerShading=Layer Shading (animated)",
      "/Dialogs/LayerSettings/ShadowTab/ShadingOn=Shading on",
      "/Dialogs/LayerSettings/ShadowTab/Contraction=Contraction",
      "/Dialogs/LayerSettings/ShadowTab/ShadingColor=Shading color",
      "/Dialogs/LayerSettings/ShadowTab/ShadingDirection=Shading direction", &KavoLayer::fLayerShading,
      &KavoLayer::fShadingAngle,
      { &KavoLayer::fShadingOffset, &KavoLayer::fShadingBlur, &KavoLayer::fShadingContraction },
      &KavoLayer::fShadingColor },
};

// What a length field may show and, once typed, hold.
const int32_t kShownLimits[Shadows::LENGTH_COUNT] = { kUnlimited, kBlurLimit, kSpreadLimit };
// An offset that comes to 1500 pixels is shown as 1500 and kept if left alone, but a typed 1500 is
// held to 1024. For blur and spread the two limits agree.
const int32_t kTypedLimits[Shadows::LENGTH_COUNT] = { kOffsetLimit, kBlurLimit, kSpreadLimit };

QV_ColorSwatch* AddSwatch(QV_LayoutView* column)
{
    // Shadows are usually translucent: the swatch keeps alpha.
    auto* swatch = new QV_ColorSwatch(true, rgb_color { 0, 0, 0, 255 }, 0);
    swatch->SetSize(kSwatchWidth, kSwatchHeight);
    column->AddChild(swatch, QV_View::ALIGN_LEFT);
    return swatch;
}

// The colour the box writes: the swatch's when it was changed, else the channel's own, which
// may hold more than bytes do.
void StoreColor(AnimColor& channel, int32_t layerFrame, int32_t effectsFrame, const rgb_color& shown,
                const rgb_color& chosen)
{
    // The comparison is made on packed colours. When they match, the channel's value at the layer
    // frame is copied over without passing through the swatch, so no precision is lost.
    if (PackColor(shown) == PackColor(chosen))
        channel.SetValue(effectsFrame, channel.GetValue(layerFrame));
    else
        channel.SetValue(effectsFrame, chosen);
}

} // namespace

int32_t LayerDlogShadows::WrappedDegrees(float radians)
{
    // Infinity and NaN have no direction, and converting them to an integer below would be
    // undefined, so they count as 0.
    if (!std::isfinite(radians))
        return 0;
    // Reducing to one turn first keeps the later conversion within int32_t even for a very large
    // angle. fmod keeps the sign, so the result lies between -360 and 360, both excluded.
    const double degrees = std::fmod(static_cast<double>(radians) * 180.0 / kPi, 360.0);
    const auto whole = static_cast<int32_t>(std::round(degrees));
    // Brings negative angles and a rounded full turn into range: -90 becomes 270, and 359.7,
    // rounded to 360, becomes 0.
    return ((whole % 360) + 360) % 360;
}

LayerDlogShadows::LayerDlogShadows(LayerDlog& dialog)
    : LayerDlogPage(dialog)
{
    // A row: the two angled boxes in a column, the perspective box beside them.
    fView->PushH(QV_View::ALIGN_FILL, kSpacing);
    fView->PushV(QV_View::ALIGN_TOP, kSpacing);
    BuildAngledBox(fView, BOX_SHADOW);
    BuildAngledBox(fView, BOX_SHADING);
    fView->Pop();
    BuildPerspectiveBox();
    fView->Pop();
}

// Labels, fields and swatch stand in three columns of one row, with the direction in a second row
// below. The fields line up with their labels only by order, so the labels must follow Length:
// offset, blur, spread. Each push needs its pop here, or the controls that follow land in the
// wrong column.
void LayerDlogShadows::BuildAngledBox(QV_LayoutView* column, Box which)
{
    const AngledRows& rows = kAngledRows[which];
    AngledBox& box = fBoxes[which];
    QV_LayoutView* inner = AddBox(column, rows.title);
    inner->PushH(QV_View::ALIGN_LEFT, kSpacing);
    inner->PushV(QV_View::ALIGN_TOP, kSpacing);
    box.on = AddCheckBox(inner, rows.on, rows.message);
    for (const char* label : { "/Dialogs/LayerSettings/ShadowTab/Offset=Offset", "/Dialogs/LayerSettings/ShadowTab/Blur=Blur",
                               rows.spreadLabel })
        inner->AddChild(new QV_StaticText(Localize(label)), QV_View::ALIGN_LEFT);
    inner->Pop();
    inner->PushV(QV_View::ALIGN_TOP, kSpacing);
    // Puts the fields beside their labels, below the check box.
    auto* pad = new QV_View(kFollow);
    // As tall as a standard widget, to take up the check box's place in the column of fields.
    pad->SetSize(kPadWidth, StandardWidgetHeight());
    inner->AddChild(pad, QV_View::ALIGN_LEFT);
    for (int32_t i = 0; i < LENGTH_COUNT; ++i)
        box.lengths[i] = AddNumberField(inner);
    inner->Pop();
    inner->AddPadding(kGapWidth);
    inner->PushV(QV_View::ALIGN_TOP, kSpacing);
    inner->AddChild(new QV_StaticText(Localize(rows.colorLabel)), QV_View::ALIGN_LEFT);
    box.color = AddSwatch(inner);
    inner->Pop();
    // Closes the row itself, after the pop of the swatch's column, so that the direction starts a
    // new row beneath it.
    inner->Pop();
    inner->PushH(QV_View::ALIGN_LEFT, kSpacing);
    inner->AddChild(new QV_StaticText(Localize(rows.directionLabel)), QV_View::ALIGN_CENTER);
    box.direction = new QV_AngleWidget(0);
    inner->AddChild(box.direction, QV_View::ALIGN_CENTER);
    inner->Pop();
}

void LayerDlogShadows::BuildPerspectiveBox()
{
    QV_LayoutView* inner = AddBox(fView, "/Dialogs/LayerSettings/ShadowTab/3DShadow=3D Shadow (animated)");
    fPerspective.on = AddCheckBox(inner, "/Dialogs/LayerSettings/ShadowTab/PerspectiveShadowOn=Perspective shadow on",
                                  kPerspectiveToggled);
    PushLabelledColumn(inner, { "/Dialogs/LayerSettings/ShadowTab/Blur=Blur", "/Dialogs/LayerSettings/ShadowTab/Scale=Scale",
                                "/Dialogs/LayerSettings/ShadowTab/Shear=Shear", "/Dialogs/LayerSettings/ShadowTab/Color=Color" });
    fPerspective.blur = AddNumberField(inner);
    // Scale and shear are shown as the plain numbers their channels hold, not as pixels, hence
    // float fields instead of the whole-number field the blur uses.
    for (QV_TextControl** field : { &fPerspective.scale, &fPerspective.shear }) {
        *field = new QV_TextControl(48, "", 0, FIELD_FLOAT);
        inner->AddChild(*field, QV_View::ALIGN_LEFT);
    }
    fPerspective.color = AddSwatch(inner);
    // The two pops close the column and the row that PushLabelledColumn() left open.
    inner->Pop();
    inner->Pop();
}

// Values are read at the layer frame, while Store() writes them at the effects frame. The shown
// values recorded here are the baseline for deciding what changed, so Fill() must run before
// Store().
void LayerDlogShadows::Fill()
{
    const int32_t frame = LayerFrame();
    FillAngledBox(BOX_SHADOW, frame);
    FillAngledBox(BOX_SHADING, frame);
    FillPerspectiveBox(frame);
}

void LayerDlogShadows::FillAngledBox(Box which, int32_t frame)
{
    KavoLayer* layer = Layer();
    const AngledRows& rows = kAngledRows[which];
    AngledBox& box = fBoxes[which];
    box.shownOn = (layer->*rows.onChannel).GetValue(frame);
    box.on->SetValue(box.shownOn);
    const float angle = (layer->*rows.angle).GetValue(frame);
    box.direction->SetValue(angle);
    // The baseline is kept in whole wrapped degrees, so an angle of -90 degrees and a widget
    // reporting 270 compare as equal.
    box.shownDegrees = WrappedDegrees(angle);
    for (int32_t i = 0; i < LENGTH_COUNT; ++i) {
        box.shownLengths[i] = ShownPixels((layer->*rows.lengths[i]).GetValue(frame), kShownLimits[i]);
        ShowNumber(box.lengths[i], box.shownLengths[i]);
    }
    box.color->SetValue((layer->*rows.color).GetValue(frame).AsColorStruct());
    // Read back from the swatch instead of the channel, so that later comparisons set one swatch
    // value against another and a loss of precision in the swatch does not look like a change.
    box.shownColor = box.color->Value();
    // Sends the check box's own message, which HandleMessage() answers by enabling or disabling
    // the box's controls, so they match the state just filled in.
    fDialog.SendWhat(rows.message);
}

// Blur goes through pixels like the other lengths. Scale and shear keep both the exact number and
// the field's text, because NumberChanged() needs the two.
void LayerDlogShadows::FillPerspectiveBox(int32_t frame)
{
    KavoLayer* layer = Layer();
    fPerspective.shownOn = layer->fPerspectiveShadow.GetValue(frame);
    fPerspective.on->SetValue(fPerspective.shownOn);
    fPerspective.shownBlur = ShownPixels(layer->fPerspectiveBlur.GetValue(frame), kBlurLimit);
    ShowNumber(fPerspective.blur, fPerspective.shownBlur);
    fPerspective.shownScale = layer->fPerspectiveScale.GetValue(frame);
    fPerspective.scale->SetValue(fPerspective.shownScale);
    fPerspective.shownShear = layer->fPerspectiveShear.GetValue(frame);
    fPerspective.shear->SetValue(fPerspective.shownShear);
    // The fields show a few decimals of a number that may hold more: an untouched one is
    // told apart by its text.
    fPerspective.shownScaleText.Set(fPerspective.scale->Value());
    fPerspective.shownShearText.Set(fPerspective.shear->Value());
    fPerspective.color->SetValue(layer->fPerspectiveColor.GetValue(frame).AsColorStruct());
    fPerspective.shownColor = fPerspective.color->Value();
    fDialog.SendWhat(kPerspectiveToggled);
}

// Both tests must hold. If a third is shown as 0.33, the untouched text means no change although
// the numbers differ. If 0.5 is retyped as 0.50, the text differs but the number does not, so that
// is no change either.
bool LayerDlogShadows::PerspectiveControls::NumberChanged(QV_TextControl* field, const QV_String& shownText, float shown)
{
    return shownText != field->Value() && std::fabs(field->FloatValue() - shown) > kNumberTolerance;
}

// Compares against what Fill() recorded, in the units shown: whole degrees, whole pixels and
// packed colours. A turn that stays within the same rounded degree therefore does not count as a
// change.
bool LayerDlogShadows::AngledBoxChanged(Box which)
{
    AngledBox& box = fBoxes[which];
    if (box.on->Value() != box.shownOn || WrappedDegrees(box.direction->Value()) != box.shownDegrees)
        return true;
    for (int32_t i = 0; i < LENGTH_COUNT; ++i) {
        if (box.lengths[i]->IntValue() != box.shownLengths[i])
            return true;
    }
    return PackColor(box.color->Value()) != PackColor(box.shownColor);
}

bool LayerDlogShadows::PerspectiveBoxChanged()
{
    PerspectiveControls& box = fPerspective;
    return box.on->Value() != box.shownOn || box.blur->IntValue() != box.shownBlur ||
           box.ScaleChanged() || box.ShearChanged() ||
           PackColor(box.color->Value()) != PackColor(box.shownColor);
}

// Each box is judged on its own, so editing the shadow writes nothing to the shading or
// perspective channels. A box left as shown gets no new value at the effects frame.
void LayerDlogShadows::Store()
{
    const int32_t layerFrame = LayerFrame();
    const int32_t effectsFrame = EffectsFrame();
    for (Box which : { BOX_SHADOW, BOX_SHADING }) {
        if (AngledBoxChanged(which))
            StoreAngledBox(which, layerFrame, effectsFrame);
    }
    if (PerspectiveBoxChanged())
        StorePerspectiveBox(layerFrame, effectsFrame);
}

// Once anything in the box has changed, all its channels get a value at the effects frame. Members
// left alone are copied from the layer frame, the frame they were shown at.
void LayerDlogShadows::StoreAngledBox(Box which, int32_t layerFrame, int32_t effectsFrame)
{
    KavoLayer* layer = Layer();
    const AngledRows& rows = kAngledRows[which];
    AngledBox& box = fBoxes[which];
    (layer->*rows.onChannel).SetValue(effectsFrame, box.on->Value());
    AnimVal& angle = layer->*rows.angle;
    const bool turned = WrappedDegrees(box.direction->Value()) != box.shownDegrees;
    // An angle not turned by at least a rounded degree is copied from the channel in radians,
    // which keeps the fraction of a degree that the comparison drops.
    angle.SetValue(effectsFrame, turned ? box.direction->Value() : angle.GetValue(layerFrame));
    for (int32_t i = 0; i < LENGTH_COUNT; ++i) {
        AnimVal& length = layer->*rows.lengths[i];
        const int32_t value = box.lengths[i]->IntValue();
        // A typed 54 at a frame height of 1080 is stored as 0.05. An untouched length must not
        // take that way: 0.0512 is 55.296 pixels and shows as 55, which would come back as about
        // 0.0509.
        length.SetValue(effectsFrame, value != box.shownLengths[i] ? static_cast<float>(value) / FrameHeight()
                                                                  : length.GetValue(layerFrame));
    }
    StoreColor(layer->*rows.color, layerFrame, effectsFrame, box.shownColor, box.color->Value());
}

// Follows the same rule as the angled boxes, member by member. Only the blur is divided by the
// frame height; scale and shear are stored as typed.
void LayerDlogShadows::StorePerspectiveBox(int32_t layerFrame, int32_t effectsFrame)
{
    KavoLayer* layer = Layer();
    PerspectiveControls& box = fPerspective;
    layer->fPerspectiveShadow.SetValue(effectsFrame, box.on->Value());
    const int32_t blur = box.blur->IntValue();
    layer->fPerspectiveBlur.SetValue(effectsFrame, blur != box.shownBlur ? static_cast<float>(blur) / FrameHeight()
                                                                         : layer->fPerspectiveBlur.GetValue(layerFrame));
    layer->fPerspectiveScale.SetValue(effectsFrame, box.ScaleChanged() ? box.scale->FloatValue()
                                                                       : layer->fPerspectiveScale.GetValue(layerFrame));
    layer->fPerspectiveShear.SetValue(effectsFrame, box.ShearChanged() ? box.shear->FloatValue()
                                                                       : layer->fPerspectiveShear.GetValue(layerFrame));
    StoreColor(layer->fPerspectiveColor, layerFrame, effectsFrame, box.shownColor, box.color->Value());
}

bool LayerDlogShadows::Validate()
{
    bool valid = true;
    for (const AngledBox& box : fBoxes) {
        // ValidateTyped() stands before the && so that it runs for each field even after one has
        // failed. With the operands swapped, the first correction would stop the later fields from
        // being checked.
        for (int32_t i = 0; i < LENGTH_COUNT; ++i)
            valid = ValidateTyped(box.lengths[i], 0, kTypedLimits[i]) && valid;
    }
    return valid;
}

// The message only says which box to update; the new state is read from the check box. That is why
// the messages sent while filling work just like those of a click.
bool LayerDlogShadows::HandleMessage(QV_Message* message)
{
    switch (message->fWhat) {
    case kShadowToggled:
        EnableAngledBox(BOX_SHADOW);
        return true;
    case kShadingToggled:
        EnableAngledBox(BOX_SHADING);
        return true;
    case kPerspectiveToggled:
        EnablePerspectiveBox();
        return true;
    default:
        return false;
    }
}

// The check box itself is left enabled so the effect can be turned on again. Disabling does not
// clear anything: the fields keep their values, and Store() still compares and writes them.
void LayerDlogShadows::EnableAngledBox(Box which)
{
    AngledBox& box = fBoxes[which];
    const bool on = box.on->Value();
    box.direction->Enable(on);
    for (QV_TextControl* field : box.lengths)
        field->Enable(on);
    box.color->Enable(on);
}

void LayerDlogShadows::EnablePerspectiveBox()
{
    const bool on = fPerspective.on->Value();
    // The element type is spelled out because the controls are pointers to different classes, from
    // which a plain braced list could not deduce a common type.
    for (QV_View* control : std::initializer_list<QV_View*> { fPerspective.blur, fPerspective.scale, fPerspective.shear,
                                                              fPerspective.color })
        control->Enable(on);
}
