// QV_AngleKnob: the angle from a point or the wheel, its wrapping, and the dial's look.
#include "framework/gui/widgets/fields/qv_angleknob.h"

#include <algorithm>
#include <cmath>

#include "framework/core/records/qv_message.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/widgets/stylepainter.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// The ascent the metrics read before the fonts are made.
const int32_t kNominalAscent = 11;
const int32_t kSizeMultiple = 30;
// Wheel steps per notch in radians: 10, 2.5 and 5 degrees.
const float kCoarseStep = 0.17453294f;
const float kFineStep = 0.043633234f;
const float kStep = 0.08726647f;
const float kSnapDegrees = 45.0f;

float RoundHalfAway(float value)
{
    return value >= 0.0f ? std::floor(value + 0.5f) : std::ceil(value - 0.5f);
}

} // namespace

QV_AngleKnob::QV_AngleKnob()
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, true)
    , fMessage(kPartChanged)
    , fAngle(0.0f)
{
    const int32_t side = DefaultSize();
    SetSize(side, side);
}

QV_AngleKnob::~QV_AngleKnob()
{
}

int32_t QV_AngleKnob::DefaultSize()
{
    QV_Font* font = InterfaceFont(FONT_ROLE_PLAIN);
    return ScaleByFontAscent(font ? font->Ascent() : kNominalAscent, kSizeMultiple);
}

float QV_AngleKnob::Wrapped(float radians)
{
    if (!std::isfinite(radians))
        return 0.0f;
    // One division instead of adding 2 pi until it fits: that never ends for a large angle,
    // nor for a tiny negative one that becomes 2 pi when 2 pi is added.
    float wrapped = std::fmod(radians, kTwoPi);
    if (wrapped < 0.0f)
        wrapped += kTwoPi;
    if (wrapped >= kTwoPi)
        wrapped = 0.0f;
    return wrapped;
}

void QV_AngleKnob::SetValue(float radians)
{
    fAngle = Wrapped(radians);
    Redraw(true);
}

float QV_AngleKnob::Value() const
{
    return std::clamp(Wrapped(fAngle), 0.0f, kTwoPi);
}

void QV_AngleKnob::SetAngleFromPoint(int32_t x, int32_t y, int32_t modifiers)
{
    // The centre of the square at the knob's top-left: a longer side is cut at its far end.
    const int32_t side = std::min(Width(), Height());
    const float centre = static_cast<float>(side - 1) / 2.0f;
    float angle = std::atan2(centre - static_cast<float>(y), static_cast<float>(x) - centre);
    if (modifiers & MODIFIER_SHIFT) {
        const float degrees = angle * 180.0f / kPi;
        angle = RoundHalfAway(degrees / kSnapDegrees) * kSnapDegrees * kPi / 180.0f;
    }
    fAngle = angle;
}

void QV_AngleKnob::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    QV_BaseWidget::MouseDown(x, y, button, modifiers, event);
    if (!IsEnabled())
        return;
    SetAngleFromPoint(x, y, modifiers);
    Redraw(true);
    SendWhat(fMessage);
}

void QV_AngleKnob::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event)
{
    QV_BaseWidget::MouseMoved(x, y, modifiers, event);
    if (!IsEnabled() || !ButtonHeld())
        return;
    SetAngleFromPoint(x, y, modifiers);
    Redraw(true);
    SendWhat(fMessage);
}

void QV_AngleKnob::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    QV_BaseWidget::MouseUp(x, y, button, modifiers, event);
    if (!IsEnabled())
        return;
    SetAngleFromPoint(x, y, modifiers);
    Redraw(true);
    SendWhat(fMessage);
}

void QV_AngleKnob::MouseWheel(float distance, int32_t, int32_t, int32_t modifiers, QV_Message* event)
{
    if (!IsEnabled())
        return;
    const bool control = (modifiers & MODIFIER_CONTROL) != 0;
    const bool shift = (modifiers & MODIFIER_SHIFT) != 0;
    const float step = control ? (shift ? kCoarseStep : kFineStep) : kStep;
    fAngle = Wrapped(fAngle + distance * step);
    if (event)
        event->Set("HandledMouseWheel", true);
    Redraw(true);
    SendWhat(fMessage);
}

void QV_AngleKnob::Draw(QV_Graphics& graphics)
{
    StylePainter::DrawAngleKnob(graphics, Bounds(), fAngle, IsEnabled());
}
