// QV_AngleWidget: building the column of knob and field, and keeping the two in step.
#include "framework/gui/widgets/fields/qv_anglewidget.h"

#include <cmath>

#include "framework/core/records/qv_message.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_angleknob.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

namespace {

const float kWheelDegrees = 5.0f;

// Degrees to two decimals, halves away from zero.
float RoundToHundredths(float degrees)
{
    // 45.678 scales to 4567.8, floor(4568.3) gives 4568 and the result is 45.68; -0.125 scales to
    // -12.5, ceil(-13) gives -13 and the result is -0.13.
    const float scaled = degrees * 100.0f;
    return (scaled >= 0.0f ? std::floor(scaled + 0.5f) : std::ceil(scaled - 0.5f)) / 100.0f;
}

} // namespace

QV_AngleWidget::QV_AngleWidget(int32_t message)
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, false)
    , fMessage(message)
    , fKnob(new QV_AngleKnob)
    , fDegrees(new QV_TextControl(2 * QV_AngleKnob::DefaultSize(), "0.00", kSecondPartChanged, FIELD_UFLOAT))
{
    // Replaces the 0.25 the field's constructor picks for FIELD_UFLOAT.
    fDegrees->SetWheelInc(kWheelDegrees);
    // The field reports while the user types, so the dial follows every key.
    fDegrees->SetConstantMessages(true);
    QV_LayoutView* column =
        new QV_LayoutView(FOLLOW_LEFT | FOLLOW_TOP, QV_LayoutView::DIRECTION_COLUMN, 0, 0, 0);
    column->AddChild(fKnob, ALIGN_CENTER);
    column->AddChild(fDegrees, ALIGN_CENTER);
    AddChild(column);
    // The layout has to run before the size is read, because the widget takes the column's size as
    // its own.
    column->Layout();
    SetSize(column->Width(), column->Height());
}

QV_AngleWidget::~QV_AngleWidget()
{
}

void QV_AngleWidget::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == kSecondPartChanged) {
        // FloatValue gives 0 for text without a leading number, so emptying the field turns the
        // dial to 0. The knob's setter is silent, so the change does not come back as
        // kPartChanged.
        fKnob->SetValue(fDegrees->FloatValue() * QV_AngleKnob::kPi / 180.0f);
        SendWhat(fMessage);
        return;
    }
    if (message && message->fWhat == kPartChanged) {
        // The field's setter sends nothing and makes the new text the committed one, so the two
        // parts cannot keep answering each other.
        fDegrees->SetValue(RoundToHundredths(fKnob->Value() * 180.0f / QV_AngleKnob::kPi));
        SendWhat(fMessage);
        return;
    }
    QV_BaseWidget::HandleMessage(message);
}

void QV_AngleWidget::SetValue(float radians)
{
    fKnob->SetValue(radians);
    fDegrees->SetValue(radians * 180.0f / QV_AngleKnob::kPi);
}

float QV_AngleWidget::Value() const
{
    // Read from the knob, so after SetValue(-pi / 2) this is about 3 pi / 2 while the field holds
    // -90 degrees.
    return fKnob->Value();
}
