// QV_TextControl: construction, values and their number forms, commits, focus, the mouse and
// the wheel.
#include "framework/gui/widgets/fields/qv_textcontrol.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/core/records/qv_message.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/qv_cursor.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/widgetmetrics.h"

Platform::NativeWindow* ActiveEditWindow = nullptr;

namespace {

const float kFramesPerSecond = 20.0f;
// Room around the text of a field sized by its text.
const int32_t kTextMargin = 16;
const int32_t kValueLimit = 1000000;
// A right-button drag steps one wheel notch per this many pixels.
const int32_t kDragStepPixels = 8;
// A float this close to a whole number shows as one.
const double kWholeTolerance = 1e-6;

double RoundHalfAway(double value)
{
    return value < 0.0 ? std::ceil(value - 0.5) : std::floor(value + 0.5);
}

// Half away from zero, kept to the 32-bit range; not a number gives 0. A script may hand in
// any float, and converting one beyond the range is undefined.
int32_t RoundedInt32(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = RoundHalfAway(value);
    if (rounded <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    if (rounded >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<int32_t>(rounded);
}

const char* SkipSpace(const char* text)
{
    // isspace is undefined for negative values, which the bytes of non-ASCII UTF-8 can be when
    // char is signed.
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    return text;
}

// The leading whole number as "%ld" reads it (space, a sign, digits); false when there is none.
bool LeadingInteger(const char* text, int64_t& value)
{
    const char* p = SkipSpace(text);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // A sign alone is no number, so "-" fails here, while "-12ab" reads as -12.
    if (*p < '0' || *p > '9')
        return false;
    int64_t magnitude = 0;
    // Stopping at one past the limit keeps any number of digits from overflowing: "99999999999"
    // stays at 1000001, which IntValue then clamps to 1000000.
    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = std::min<int64_t>(magnitude * 10 + (*p - '0'), int64_t(kValueLimit) + 1);
    value = negative ? -magnitude : magnitude;
    return true;
}

// The leading number as "%f" reads it, in the C locale whatever the process's is; false when
// there is none. Beyond the double range it is the infinity of its sign, or 0 when too small.
bool LeadingFloat(const char* text, double& value)
{
    const char* p = SkipSpace(text);
    // from_chars takes no leading plus, so the sign is read by hand and put back at the end.
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    double magnitude = 0.0;
    const std::from_chars_result parsed = std::from_chars(p, p + std::strlen(p), magnitude);
    if (parsed.ptr == p)
        return false;
    // On this error from_chars leaves magnitude untouched and does not tell too large from too
    // small, so the exponent's sign decides: "1e999" becomes infinity, "1e-999" becomes 0.
    if (parsed.ec == std::errc::result_out_of_range) {
        const char* exponent = std::find_if(p, parsed.ptr, [](char c) { return c == 'e' || c == 'E'; });
        const bool tiny = exponent != parsed.ptr && exponent[1] == '-';
        magnitude = tiny ? 0.0 : HUGE_VAL;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

void AppendFixed(char* out, size_t size, double value, int precision)
{
    // to_chars writes no terminator; one byte is held back for it.
    const std::to_chars_result written = std::to_chars(out, out + size - 1, value, std::chars_format::fixed, precision);
    *written.ptr = 0;
}

// The text SetValue shows for a float: whole numbers without decimals, else two decimals when
// four would end in "00", else four.
void FormatFloat(float value, int32_t kind, char* out, size_t size)
{
    // clamp would let a NaN through, so it is replaced first. The 32-bit range also bounds the
    // digits, so the text fits the callers' buffer.
    const double clamped = std::isnan(value) ? 0.0 : std::clamp<double>(value, INT32_MIN, INT32_MAX);
    const double rounded = RoundHalfAway(clamped);
    if (kind == FIELD_INT || kind == FIELD_UINT || std::fabs(rounded - clamped) < kWholeTolerance) {
        std::snprintf(out, size, "%d", RoundedInt32(clamped));
        return;
    }
    const double magnitude = std::fabs(clamped);
    char fraction[64];
    // Four decimals of the fraction alone decide the form: 2.5 gives "0.5000", which ends in "00",
    // and shows as "2.50"; 0.125 gives "0.1250" and shows as "0.1250".
    AppendFixed(fraction, sizeof fraction, magnitude - std::floor(magnitude), 4);
    const size_t length = std::strlen(fraction);
    const bool shortForm = length >= 2 && std::strcmp(fraction + length - 2, "00") == 0;
    AppendFixed(out, size, clamped, shortForm ? 2 : 4);
}

} // namespace

QV_TextControl::QV_TextControl(int32_t minWidth, const char* text, int32_t message, int32_t kind)
    : QV_AnimatedWidget(FOLLOW_LEFT | FOLLOW_TOP, true, kFramesPerSecond, false)
    , fBlinkTick(0)
    , fScroll(0)
    , fCaret(0)
    , fAnchor(0)
    , fLastMouseX(0)
    , fLastMouseY(0)
    , fKind(kind)
    , fWheelInc(0.0f)
    , fRoundWheelSteps(false)
    , fMessage(message)
    , fUnchangedMessage(-1)
    , fConstantMessages(false)
    , fNoNativeEdit(false)
    , fCommitTimer(0)
    , fEditWindow(nullptr)
    , fCompositionCursor(0)
{
    // FieldText looks at fKind, which the initializers have already set.
    fText = FieldText(text);
    // Nothing has changed yet: a focus that leaves the text as it came reports nothing.
    fCommittedText = fText;
    fCaret = fText.Length();
    if (kind == FIELD_INT || kind == FIELD_UINT)
        fWheelInc = 1.0f;
    else if (kind == FIELD_FLOAT || kind == FIELD_UFLOAT)
        fWheelInc = 0.25f;
    // Without a font the text counts as no width. A text 40 pixels wide asks for 56, and a
    // minWidth of 80 widens that to 80.
    int32_t width = (fFont ? fFont->TextWidth(fText.Buffer()) : 0) + kTextMargin;
    if (minWidth > 0 && width < minWidth)
        width = minWidth;
    SetSizeQuietly(width, StandardWidgetHeight());
    SetCursor(TextCursor());
}

QV_TextControl::~QV_TextControl()
{
    // ComposeInActiveField follows this pointer, so it must not outlive the field.
    if (ActiveTextControl == this)
        ActiveTextControl = nullptr;
}

bool QV_TextControl::IsNumberKind() const
{
    return fKind == FIELD_INT || fKind == FIELD_FLOAT || fKind == FIELD_UINT || fKind == FIELD_UFLOAT;
}

QV_String QV_TextControl::FieldText(const char* text) const
{
    QV_String result(text ? text : "");
    if (IsOneLine()) {
        result.RemoveChar('\r');
        result.RemoveChar('\n');
    }
    return result;
}

void QV_TextControl::SetValue(const char* text)
{
    // The committed text moves along with the shown one, so the next Commit finds no difference
    // and a value set by code is not reported as an edit.
    fText = FieldText(text);
    fCommittedText = fText;
    fCaret = fAnchor = fText.Length();
    Redraw(true);
}

void QV_TextControl::SetValue(int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetValue(text);
}

void QV_TextControl::SetValue(float value)
{
    char text[64];
    FormatFloat(value, fKind, text, sizeof text);
    SetValue(text);
}

void QV_TextControl::SetWheelInc(float increment)
{
    fWheelInc = increment;
}

const char* QV_TextControl::Value()
{
    return fText.Buffer();
}

int32_t QV_TextControl::IntValue()
{
    int64_t value = 0;
    if (!LeadingInteger(Value(), value))
        return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(value, -kValueLimit, kValueLimit));
}

float QV_TextControl::FloatValue()
{
    double value = 0.0;
    // from_chars also reads "nan" and "inf": the first gives 0 here, the second is clamped to the
    // limit.
    if (!LeadingFloat(Value(), value) || std::isnan(value))
        return 0.0f;
    return static_cast<float>(std::clamp<double>(value, -kValueLimit, kValueLimit));
}

void QV_TextControl::SetConstantMessages(bool on)
{
    fConstantMessages = on;
}

void QV_TextControl::SelectAll()
{
    fCaret = fText.Length();
    fAnchor = 0;
    Redraw(true);
}

void QV_TextControl::Commit()
{
    const char* value = Value();
    if (fCommittedText != value) {
        // Updated before sending, so a commit set off while the owner handles the message finds
        // nothing new and does not report the same text twice.
        fCommittedText = value;
        SendWhat(fMessage);
    } else if (fUnchangedMessage != -1) {
        SendWhat(fUnchangedMessage);
    }
}

void QV_TextControl::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == kSecondTimerTick) {
        if (fConstantMessages)
            Commit();
        return;
    }
    QV_AnimatedWidget::HandleMessage(message);
}

void QV_TextControl::MouseDown(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    if (fEditWindow || !IsEnabled())
        return;
    // A press with any button drops the selection and puts the caret at the point. The position
    // kept below is where a right-button drag starts counting.
    fCaret = fAnchor = OffsetAt(x, y);
    fLastMouseX = x;
    fLastMouseY = y;
    // Phase 0 shows the caret at once instead of leaving it in the dark part of its blink.
    fBlinkTick = 0;
    Redraw(true);
}

void QV_TextControl::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event)
{
    if (fEditWindow || !IsEnabled())
        return;
    if (fLeftDown) {
        // The anchor stays where the press put it, so moving the caret alone stretches the
        // selection.
        fCaret = OffsetAt(x, y);
        Redraw(true);
    } else if (fRightDown) {
        // Division cuts toward zero: 20 pixels give 2 steps and -20 give -2. Below 8 pixels the
        // stored position stays, so slow moves add up; after a step the remainder is dropped.
        const int32_t steps = (x - fLastMouseX) / kDragStepPixels;
        if (steps == 0)
            return;
        fLastMouseX = x;
        fLastMouseY = y;
        MouseWheel(static_cast<float>(steps), x, y, modifiers, event);
    }
}

void QV_TextControl::MouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* event)
{
    if (fEditWindow || !IsEnabled() || fKind == FIELD_TEXT || fKind == FIELD_NODIGITS) {
        QV_AnimatedWidget::MouseWheel(distance, x, y, modifiers, event);
        return;
    }
    // A copy, because SetValue below replaces the text that Value points to.
    const QV_String old(Value());
    const float value = FloatValue();
    // With an increment of 0.25, one notch moves 0.25, with Shift or Alt 0.5, with Control 0.125,
    // and with Shift and Control 0.25 again. Shift and Alt together double only once.
    float step = fWheelInc * distance;
    if (modifiers & (MODIFIER_SHIFT | MODIFIER_ALT))
        step *= 2.0f;
    if (modifiers & MODIFIER_CONTROL)
        step *= 0.5f;
    // A fraction of a step down still moves a whole number down.
    if ((fKind == FIELD_INT || fKind == FIELD_UINT) && step > -1.0f && step < 0.0f)
        step = -1.0f;
    // Going up from 5 by half a step gives 5.5, which rounds to 6; going down would give 4.5 and
    // round back to 5, hence the full step set above.
    float stepped = value + step;
    if (fKind == FIELD_INT || fKind == FIELD_UINT) {
        SetValue(fKind == FIELD_UINT && stepped < 0.0f ? 0 : RoundedInt32(stepped));
    } else if (fKind == FIELD_FLOAT || fKind == FIELD_UFLOAT) {
        if (fKind == FIELD_UFLOAT && stepped < 0.0f)
            stepped = 0.0f;
        SetValue(fRoundWheelSteps ? static_cast<float>(RoundHalfAway(stepped)) : stepped);
    }
    if (event)
        event->Set("HandledMouseWheel", true);
    Redraw(true);
    // SetValue has already made the stepped text the committed one, so a later Commit would stay
    // silent about it; the change is reported here. An unsigned whole-number field at "0" turned
    // further down sends nothing.
    if (old != Value())
        SendWhat(fMessage);
}

void QV_TextControl::MouseUp(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
}

void QV_TextControl::KeyUp(int32_t, int32_t)
{
}

bool QV_TextControl::AcceptsFocus()
{
    return true;
}

bool QV_TextControl::WantsReturn()
{
    return fKind == FIELD_MULTILINE;
}

void QV_TextControl::FocusChanged(bool focused)
{
    fBlinkTick = 0;
    // An unfinished composition is discarded on entering and on leaving, so it does not reappear
    // with the next focus.
    fComposition.Set("");
    fCompositionCursor = 0;
    SelectAll();
    if (focused) {
        ActiveTextControl = this;
        QV_Wnd::SetCompositionRoutine(&QV_TextControl::ComposeInActiveField);
        StartAnimation();
        return;
    }
    // Cleared only while it still names this field, since another field may have taken the focus
    // before this one hears of losing it.
    if (ActiveTextControl == this)
        ActiveTextControl = nullptr;
    StopAnimation();
    // Leaving reports the edit here, or sends fUnchangedMessage, if set, when the text is still
    // the committed one.
    Commit();
}

void QV_TextControl::DrawFrame(QV_Graphics*, int32_t, float, float)
{
    // At 20 frames a second the 20 phases make one blink a second, with the caret showing for the
    // first 12 frames.
    fBlinkTick = (fBlinkTick + 1) % 20;
}

void QV_TextControl::ComposeInActiveField(QV_Wnd* window, const char* text, int32_t cursor)
{
    // The routine is static and shared by the fields, so the active one is looked up at each call.
    // Text composed in another window than that field's is ignored.
    QV_TextControl* field = ActiveTextControl;
    if (field && field->Window() == window)
        field->SetComposition(text, cursor);
}
