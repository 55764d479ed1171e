// EffectFieldEditors: building the rows' widgets and moving values between them and the fields.
#include "app/effectfieldeditors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/styledlog.h"
#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

// Ties rows of widgets to an effect's fields, whether a field is an animated channel or a plain
// value. The small helpers hide that difference: they test what the field is and then use the
// channel or the value behind the pointer. Bind fills fRows, AddControls makes the widgets, and
// after that Transfer moves values in either direction and Validate checks the ranges. That order
// matters, as a row's widget is null until AddControls has run. The fields refer to the editor's
// copy of the effect, which has to stay alive as long as values are moved.
AnimVal* Numbers(const KavoFieldRef& field)
{
    AnimChannel* channel = field.Channel();
    return channel && channel->ChannelType() == CHANNEL_VAL ? static_cast<AnimVal*>(channel) : nullptr;
}

// A number field: a channel's current value, or the plain value.
bool IsNumber(const KavoFieldRef& field)
{
    return Numbers(field) || field.kind == KavoFieldKind::kFloat;
}

// Only a number row shows a whole number field.
int32_t* Whole(const KavoFieldRef& field)
{
    return field.kind == KavoFieldKind::kInt ? static_cast<int32_t*>(field.value) : nullptr;
}

float NumberOf(const KavoFieldRef& field, EffectFieldFrame read, int32_t frame)
{
    // Callers test IsNumber first: a field that is no channel is read as a float here without a
    // look at its kind.
    if (AnimVal* numbers = Numbers(field))
        return read == EffectFieldFrame::kAtFrame ? numbers->GetValue(frame) : numbers->Value();
    return *static_cast<float*>(field.value);
}

// A channel is keyed at the frame.
void SetNumber(const KavoFieldRef& field, int32_t frame, float value)
{
    if (AnimVal* numbers = Numbers(field))
        numbers->SetValue(frame, value);
    else
        *static_cast<float*>(field.value) = value;
}

AnimColor* Colors(const KavoFieldRef& field)
{
    AnimChannel* channel = field.Channel();
    return channel && channel->ChannelType() == CHANNEL_COLOR ? static_cast<AnimColor*>(channel) : nullptr;
}

// A colour channel or a plain colour.
bool IsColor(const KavoFieldRef& field)
{
    return Colors(field) || field.kind == KavoFieldKind::kColor;
}

rgb_color ColorOf(const KavoFieldRef& field, EffectFieldFrame read, int32_t frame)
{
    if (AnimColor* colors = Colors(field))
        return read == EffectFieldFrame::kAtFrame ? colors->GetValue(frame).AsColorStruct() : colors->Value();
    // Unlike NumberOf, this copes with a field that is no colour, because AddControls asks for a
    // swatch's first colour without testing IsColor. Such a field gives a value-initialised
    // rgb_color.
    return field.kind == KavoFieldKind::kColor ? *static_cast<rgb_color*>(field.value) : rgb_color{};
}

void SetColor(const KavoFieldRef& field, int32_t frame, rgb_color color)
{
    if (AnimColor* colors = Colors(field))
        colors->SetValue(frame, color);
    else
        *static_cast<rgb_color*>(field.value) = color;
}

bool* Flag(const KavoFieldRef& field)
{
    return field.kind == KavoFieldKind::kFlag ? static_cast<bool*>(field.value) : nullptr;
}

// Without a document a length shows as stored.
float NearestFrameHeight(const KavoDoc* document)
{
    // The height of 1 also keeps ToLength from dividing by zero when a document has no height.
    return document && document->Height() > 0 ? static_cast<float>(document->Height()) : 1.0f;
}

int32_t ToPixels(float length, EffectPixels rounding, const KavoDoc* document)
{
    if (rounding == EFFECT_PIXELS_ROUNDED)
        return StyleDlog::LengthToPixels(length, document);
    // At a frame height of 1080 a length of 0.5 gives 540 pixels, and ToLength turns 540 back into
    // 0.5.
    const float pixels = length * NearestFrameHeight(document);
    // Tested before the rounding, because a NaN, an infinity or a number beyond int32_t has no
    // usable whole value; the limit of 1e9 lies well below the type's 2147483647.
    if (!std::isfinite(pixels) || std::fabs(pixels) > 1e9f)
        return 0;
    return static_cast<int32_t>(std::lround(pixels));
}

float ToLength(float pixels, EffectPixels rounding, const KavoDoc* document)
{
    if (rounding == EFFECT_PIXELS_ROUNDED)
        return StyleDlog::PixelsToLength(pixels, document);
    return pixels / NearestFrameHeight(document);
}

} // namespace

void EffectFieldEditors::AddControls(QV_LayoutView* layout)
{
    for (Bound& bound : fRows) {
        const EffectFieldRow& row = *bound.row;
        switch (row.widget) {
        case EFFECT_WIDGET_ANGLE:
            // The label is added before the widget so that it stands ahead of it in the layout. A
            // check box carries its own text and gets no separate label.
            StyleDlog::AddLabel(layout, row.textKey);
            bound.widget = new QV_AngleWidget(MSG_STYLE_CHANGED);
            layout->AddChild(bound.widget, QV_View::ALIGN_LEFT);
            break;
        case EFFECT_WIDGET_PIXELS:
            StyleDlog::AddLabel(layout, row.textKey);
            bound.widget = StyleDlog::AddNumberField(layout, FIELD_UINT);
            break;
        case EFFECT_WIDGET_COLOR:
            StyleDlog::AddLabel(layout, row.textKey);
            // The swatch starts with the field's present colour, whereas the other widgets are
            // made without the field's value and show it after a Transfer to the widgets.
            bound.widget = new QV_ColorSwatch(true, ColorOf(bound.field, EffectFieldFrame::kCurrent, 0),
                                              MSG_STYLE_CHANGED);
            layout->AddChild(bound.widget, QV_View::ALIGN_LEFT);
            break;
        case EFFECT_WIDGET_CHECK:
            bound.widget = new QV_CheckBox(Localize(row.textKey), MSG_STYLE_CHANGED, 0);
            layout->AddChild(bound.widget, QV_View::ALIGN_LEFT);
            break;
        case EFFECT_WIDGET_NUMBER: {
            StyleDlog::AddLabel(layout, row.textKey);
            // An int field gets whole-number entry, and other fields get decimals; Transfer makes
            // the same distinction through Whole.
            QV_TextControl* field = StyleDlog::AddNumberField(layout, Whole(bound.field) ? FIELD_UINT : FIELD_UFLOAT);
            if (row.wheelStep > 0.0f)
                field->SetWheelInc(row.wheelStep);
            bound.widget = field;
            break;
        }
        }
    }
}

// Why long: one switch over the widget kinds, each in both directions.
void EffectFieldEditors::Transfer(bool toValues, int32_t frame, const KavoDoc* document, EffectFieldFrame read)
{
    for (Bound& bound : fRows) {
        const EffectFieldRow& row = *bound.row;
        const bool number = IsNumber(bound.field);
        bool* flag = Flag(bound.field);
        switch (row.widget) {
        case EFFECT_WIDGET_ANGLE:
            if (auto* dial = static_cast<QV_AngleWidget*>(bound.widget); dial && number) {
                if (toValues)
                    SetNumber(bound.field, frame, dial->Value());
                else
                    dial->SetValue(NumberOf(bound.field, read, frame));
            }
            break;
        case EFFECT_WIDGET_PIXELS:
            if (auto* field = static_cast<QV_TextControl*>(bound.widget); field && number) {
                if (toValues) {
                    SetNumber(bound.field, frame, ToLength(field->FloatValue(), row.pixels, document));
                } else {
                    // Showing whole pixels drops the fraction, so showing a value and then storing
                    // it can change it: with EFFECT_PIXELS_NEAREST and a height of 1080, 0.3337 is
                    // 360.396 pixels, shows as 360 and is stored again as 0.33333.
                    const int32_t pixels = ToPixels(NumberOf(bound.field, read, frame), row.pixels, document);
                    const int32_t minimum = static_cast<int32_t>(row.minimum);
                    // With a minimum of 1, a stored length that comes to 0 pixels shows as 1. The
                    // field's own value stays as it was until a transfer the other way writes the
                    // shown 1 into it.
                    field->SetValue(row.showsAtLeastMinimum ? std::max(minimum, pixels) : pixels);
                }
            }
            break;
        case EFFECT_WIDGET_COLOR:
            if (auto* swatch = static_cast<QV_ColorSwatch*>(bound.widget); swatch && IsColor(bound.field)) {
                if (toValues)
                    SetColor(bound.field, frame, swatch->Value());
                else
                    swatch->SetValue(ColorOf(bound.field, read, frame));
            }
            break;
        case EFFECT_WIDGET_CHECK:
            if (auto* box = static_cast<QV_CheckBox*>(bound.widget); box && flag) {
                if (toValues)
                    *flag = box->Value();
                else
                    box->SetValue(*flag);
            }
            break;
        case EFFECT_WIDGET_NUMBER:
            // The int case is tried first and written through its own pointer; the float helpers
            // must not touch it, since they would treat the int's memory as a float.
            if (auto* field = static_cast<QV_TextControl*>(bound.widget); field && Whole(bound.field)) {
                if (toValues)
                    *Whole(bound.field) = field->IntValue();
                else
                    field->SetValue(*Whole(bound.field));
            } else if (field && number) {
                if (toValues)
                    SetNumber(bound.field, frame, field->FloatValue());
                else
                    field->SetValue(NumberOf(bound.field, read, frame));
            }
            break;
        }
    }
}

// Run this after AddControls, as the rows' fields are passed straight on to the checks.
bool EffectFieldEditors::Validate()
{
    bool inRange = true;
    for (Bound& bound : fRows) {
        const EffectFieldRow& row = *bound.row;
        if (row.widget != EFFECT_WIDGET_PIXELS && row.widget != EFFECT_WIDGET_NUMBER)
            continue;
        auto* field = static_cast<QV_TextControl*>(bound.widget);
        if (row.widget == EFFECT_WIDGET_PIXELS && row.pixels == EFFECT_PIXELS_ROUNDED) {
            // The check stands to the left of && inRange, so it runs for this field even after an
            // earlier one failed. The other way round, the first bad field would leave the later
            // ones uncorrected.
            inRange = StyleDlog::ValidateInt(field, static_cast<int32_t>(row.minimum),
                                             static_cast<int32_t>(row.maximum)) && inRange;
        } else {
            inRange = StyleDlog::ValidateFloat(field, row.minimum, row.maximum) && inRange;
        }
    }
    return inRange;
}

int32_t EffectFieldEditors::CountUnbound() const
{
    int32_t unbound = 0;
    for (const EffectFieldRow* row : fOffered) {
        // Rows are compared by address, not by field name. With five rows offered to two tables,
        // one holding three of the fields and the other a fourth, fOffered has five entries, fRows
        // has four, and the count is 1.
        const bool bound = std::any_of(fRows.begin(), fRows.end(), [row](const Bound& each) { return each.row == row; });
        unbound += bound ? 0 : 1;
    }
    return unbound;
}

QV_View* EffectFieldEditors::Widget(const char* field) const
{
    // The first match wins, so a field held by two bound tables gives the widget of the table
    // bound first.
    for (const Bound& bound : fRows) {
        if (std::strcmp(bound.row->field, field) == 0)
            return bound.widget;
    }
    return nullptr;
}
