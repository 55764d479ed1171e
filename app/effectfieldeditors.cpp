// EffectFieldEditors: building the rows' widgets and moving values between them and the fields.
#include "app/effectfieldeditors.h"

#include <algorithm>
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

namespace {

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

float NumberOf(const KavoFieldRef& field)
{
    if (AnimVal* numbers = Numbers(field))
        return numbers->Value();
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

bool* Flag(const KavoFieldRef& field)
{
    return field.kind == KavoFieldKind::kFlag ? static_cast<bool*>(field.value) : nullptr;
}

} // namespace

void EffectFieldEditors::AddControls(QV_LayoutView* layout)
{
    for (Bound& bound : fRows) {
        const EffectFieldRow& row = *bound.row;
        switch (row.widget) {
        case EFFECT_WIDGET_ANGLE:
            StyleDlog::AddLabel(layout, row.textKey);
            bound.widget = new QV_AngleWidget(MSG_STYLE_CHANGED);
            layout->AddChild(bound.widget, QV_View::ALIGN_LEFT);
            break;
        case EFFECT_WIDGET_PIXELS:
            StyleDlog::AddLabel(layout, row.textKey);
            bound.widget = StyleDlog::AddNumberField(layout, FIELD_UINT);
            break;
        case EFFECT_WIDGET_COLOR: {
            StyleDlog::AddLabel(layout, row.textKey);
            AnimColor* colors = Colors(bound.field);
            bound.widget = new QV_ColorSwatch(true, colors ? colors->Value() : rgb_color{}, MSG_STYLE_CHANGED);
            layout->AddChild(bound.widget, QV_View::ALIGN_LEFT);
            break;
        }
        case EFFECT_WIDGET_CHECK:
            bound.widget = new QV_CheckBox(Localize(row.textKey), MSG_STYLE_CHANGED, 0);
            layout->AddChild(bound.widget, QV_View::ALIGN_LEFT);
            break;
        }
    }
}

// Why long: one switch over the widget kinds, each in both directions.
void EffectFieldEditors::Transfer(bool toValues, int32_t frame, const KavoDoc* document)
{
    for (Bound& bound : fRows) {
        const EffectFieldRow& row = *bound.row;
        const bool number = IsNumber(bound.field);
        AnimColor* colors = Colors(bound.field);
        bool* flag = Flag(bound.field);
        switch (row.widget) {
        case EFFECT_WIDGET_ANGLE:
            if (auto* dial = static_cast<QV_AngleWidget*>(bound.widget); dial && number) {
                if (toValues)
                    SetNumber(bound.field, frame, dial->Value());
                else
                    dial->SetValue(NumberOf(bound.field));
            }
            break;
        case EFFECT_WIDGET_PIXELS:
            if (auto* field = static_cast<QV_TextControl*>(bound.widget); field && number) {
                if (toValues) {
                    SetNumber(bound.field, frame, StyleDlog::PixelsToLength(field->FloatValue(), document));
                } else {
                    const int32_t pixels = StyleDlog::LengthToPixels(NumberOf(bound.field), document);
                    field->SetValue(row.showsAtLeastMinimum ? std::max(row.minimum, pixels) : pixels);
                }
            }
            break;
        case EFFECT_WIDGET_COLOR:
            if (auto* swatch = static_cast<QV_ColorSwatch*>(bound.widget); swatch && colors) {
                if (toValues)
                    colors->SetValue(frame, swatch->Value());
                else
                    swatch->SetValue(colors->Value());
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
        }
    }
}

bool EffectFieldEditors::Validate()
{
    bool inRange = true;
    for (Bound& bound : fRows) {
        if (bound.row->widget == EFFECT_WIDGET_PIXELS) {
            auto* field = static_cast<QV_TextControl*>(bound.widget);
            inRange = StyleDlog::ValidateInt(field, bound.row->minimum, bound.row->maximum) && inRange;
        }
    }
    return inRange;
}

int32_t EffectFieldEditors::CountUnbound() const
{
    int32_t unbound = 0;
    for (const EffectFieldRow* row : fOffered) {
        const bool bound = std::any_of(fRows.begin(), fRows.end(), [row](const Bound& each) { return each.row == row; });
        unbound += bound ? 0 : 1;
    }
    return unbound;
}

QV_View* EffectFieldEditors::Widget(const char* field) const
{
    for (const Bound& bound : fRows) {
        if (std::strcmp(bound.row->field, field) == 0)
            return bound.widget;
    }
    return nullptr;
}
