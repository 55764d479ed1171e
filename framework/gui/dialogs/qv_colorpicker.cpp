// QV_ColorPicker: building the dialog, dragging in its areas, its fields and its protocol.
#include "framework/gui/dialogs/qv_colorpicker.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/core/application/qv_handler.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/core/values/hsl_conversion.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/gui/dialogs/colorpickerareas.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/layout/qv_padview.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/stylepainter.h"

namespace {

// Lets the user set one colour by dragging in painted areas, by typing numbers or by typing
// hexadecimal digits, and keeps all of them in step. fColor holds the red, green, blue and alpha,
// fHsl the same colour as hue, saturation and lightness; an edit on one side derives the other,
// then repaints the areas. NoteAreaRects has to run after the layout is fitted, because hit tests
// and painting both use its rectangles. OK sends the colour to the target; with fLive set, drags
// and typed edits send it too.
const int32_t kOuterSpacing = 14;
const int32_t kInnerSpacing = 8;
const int32_t kFieldSide = 250;
const int32_t kStripWidth = 20;
const int32_t kPreviewWidth = 80;
const int32_t kPreviewHeight = 48;
const int32_t kNumberFieldWidth = 40;
const float kNumberWheelStep = 5.0f;
const float kMarkerTolerance = 1.0f;

const int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;

// The result borrows rgb_color's fields: r holds the hue, g the saturation, b the lightness and a
// the unchanged alpha.
rgb_color HslOf(const rgb_color& color)
{
    rgb_color hsl;
    RgbToHsl(color.r, color.g, color.b, hsl.r, hsl.g, hsl.b);
    hsl.a = color.a;
    return hsl;
}

QV_TextControl* NumberField()
{
    QV_TextControl* field = new QV_TextControl(kNumberFieldWidth, "", kPartChanged, FIELD_UINT);
    field->SetConstantMessages(true);
    field->SetWheelInc(kNumberWheelStep);
    return field;
}

// One pair of hexadecimal digits ending before end; 0 when none is left or it does not read.
int32_t HexPairBefore(const std::string& text, size_t end)
{
    if (end == 0)
        return 0;
    // With a single digit left the pair shrinks to it: in "12345" the pairs are "45", "23" and
    // "1".
    const size_t start = end >= 2 ? end - 2 : 0;
    const std::string pair = text.substr(start, end - start);
    unsigned int value = 0;
    // Reading stops at the first character that is not a hexadecimal digit, so "1g" gives 1, while
    // "zz" reads nothing and gives 0.
    if (std::sscanf(pair.c_str(), "%x", &value) != 1)
        return 0;
    return static_cast<int32_t>(value);
}

uint8_t FieldByte(QV_TextControl* field)
{
    const int32_t value = field->IntValue();
    // Clamping comes before the cast, which would otherwise wrap 300 to 44.
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

QV_Rect AreaOf(QV_View* view)
{
    return view->RectToLayer(view->Bounds());
}

// A black line across the strip at y with a white disc outlined in black on each edge; the
// clip leaves the inner half of each disc.
void DrawStripMarker(QV_Graphics& graphics, const QV_Rect& strip, int32_t y)
{
    QV_Graphics::StateSaver saver(graphics);
    // Crisp: a smoothed line on a whole row would spread over two.
    graphics.SetSmoothing(false);
    graphics.SetClipRect(strip.left, strip.top, strip.right, strip.bottom);
    graphics.SetColor(0, 0, 0, 255);
    graphics.DrawHLine(strip.left, strip.right, y);
    // The discs reach past the strip: with strip.left at 100 the first runs from 96 to 102, and
    // the clip cuts off what lies left of 100.
    const QV_Rect discs[2] = { QV_Rect(strip.left - 4, y - 3, strip.left + 2, y + 3),
                               QV_Rect(strip.right - 2, y - 3, strip.right + 4, y + 3) };
    for (const QV_Rect& disc : discs) {
        graphics.SetColor(255, 255, 255, 255);
        graphics.FillOval(disc.left, disc.top, disc.right, disc.bottom);
        graphics.SetColor(0, 0, 0, 255);
        graphics.FrameOval(disc.left, disc.top, disc.right, disc.bottom);
    }
}

} // namespace

QV_ColorPicker::QV_ColorPicker(const rgb_color& color, bool withAlpha, QV_Handler* target, int32_t message,
                               QV_Wnd* owner)
    : QV_Dialog(Localize("/Dialogs/ColorPicker/Title=Color Picker"), owner)
    , fWithAlpha(withAlpha)
    , fLive(false)
    , fTarget(target)
    , fMessage(message)
    , fRed(nullptr)
    , fGreen(nullptr)
    , fBlue(nullptr)
    , fAlpha(nullptr)
    , fHex(nullptr)
    , fDraggingField(false)
    , fDraggingHue(false)
    , fDraggingAlpha(false)
    , fFieldView(nullptr)
    , fHueView(nullptr)
    , fAlphaView(nullptr)
    , fPreviewView(nullptr)
{
    fName.Set("QV_ColorPicker");
    fColor = color;
    // Without an alpha strip the colour is opaque whatever the caller passed, and the starting
    // colour copied below is opaque as well.
    if (!fWithAlpha)
        fColor.a = 255;
    fStartColor = fColor;
    fHsl = HslOf(fColor);
    fStartHsl = fHsl;
    BuildViews();
    FitToViews();
    NoteAreaRects();
}

QV_ColorPicker::~QV_ColorPicker() = default;

void QV_ColorPicker::BuildViews()
{
    QV_LayoutView* layout =
        new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kOuterSpacing, kOuterSpacing, kOuterSpacing);
    layout->PushH(QV_View::ALIGN_LEFT, kOuterSpacing);
    // The pad views only reserve room in the layout; PaintAreas fills their rectangles.
    fFieldView = new QV_PadView(kFieldSide, kFieldSide);
    layout->AddChild(fFieldView, QV_View::ALIGN_TOP);
    fHueView = new QV_PadView(kStripWidth, kFieldSide);
    layout->AddChild(fHueView, QV_View::ALIGN_TOP);
    if (fWithAlpha) {
        fAlphaView = new QV_PadView(kStripWidth, kFieldSide);
        layout->AddChild(fAlphaView, QV_View::ALIGN_TOP);
    }
    // This column, right of the strips, holds the preview, the number fields and the hex row; the
    // three Pops below close the hex row, this column and the outer row.
    layout->PushV(QV_View::ALIGN_TOP, kInnerSpacing);
    fPreviewView = new QV_PadView(kPreviewWidth, kPreviewHeight);
    layout->AddChild(fPreviewView, QV_View::ALIGN_FILL);

    AddNumberFields(layout);

    layout->AddPadding(kInnerSpacing);
    layout->AddPadding(kInnerSpacing);
    layout->PushH(QV_View::ALIGN_CENTER, kInnerSpacing);
    layout->AddChild(new QV_StaticText("#"), QV_View::ALIGN_TOP);
    // A message code of its own lets HandleMessage tell hex edits from number edits, which are
    // read in a different way.
    fHex = new QV_TextControl(0, "DDDDDD", kSecondPartChanged, FIELD_TEXT);
    fHex->SetConstantMessages(true);
    layout->AddChild(fHex, QV_View::ALIGN_TOP);
    layout->Pop();
    layout->Pop();
    layout->Pop();

    AddOkCancelRow(layout);
    AddView(layout);
}

void QV_ColorPicker::AddNumberFields(QV_LayoutView* layout)
{
    // Labels and fields stand in two separate columns, so both must list red, green, blue and
    // alpha in the same order to line up.
    layout->PushH(QV_View::ALIGN_FILL, kInnerSpacing);
    layout->PushV(QV_View::ALIGN_TOP, kInnerSpacing);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/ColorPicker/Red=Red")), QV_View::ALIGN_LEFT);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/ColorPicker/Green=Green")), QV_View::ALIGN_LEFT);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/ColorPicker/Blue=Blue")), QV_View::ALIGN_LEFT);
    if (fWithAlpha)
        layout->AddChild(new QV_StaticText(Localize("/Dialogs/ColorPicker/Alpha=Alpha")), QV_View::ALIGN_LEFT);
    layout->Pop();
    layout->PushV(QV_View::ALIGN_TOP, kInnerSpacing);
    fRed = NumberField();
    fGreen = NumberField();
    fBlue = NumberField();
    layout->AddChild(fRed, QV_View::ALIGN_LEFT);
    layout->AddChild(fGreen, QV_View::ALIGN_LEFT);
    layout->AddChild(fBlue, QV_View::ALIGN_LEFT);
    // Without alpha fAlpha stays null, which the code that reads or writes the fields has to test.
    if (fWithAlpha) {
        fAlpha = NumberField();
        layout->AddChild(fAlpha, QV_View::ALIGN_LEFT);
    }
    layout->Pop();
    layout->Pop();
}

// The rectangles are kept, not recomputed, so a later change to the layout would need another
// call.
void QV_ColorPicker::NoteAreaRects()
{
    fFieldRect = AreaOf(fFieldView);
    fHueRect = AreaOf(fHueView);
    if (fAlphaView)
        fAlphaRect = AreaOf(fAlphaView);
    fPreviewRect = AreaOf(fPreviewView);
}

void QV_ColorPicker::HandleMessage(QV_Message* message)
{
    switch (message->fWhat) {
    case kPartChanged:
        NumbersEdited();
        return;
    case kSecondPartChanged:
        HexEdited();
        return;
    default:
        QV_Dialog::HandleMessage(message);
        return;
    }
}

// The area under the press takes the drag and applies the point at once, so a plain click sets a
// value too. The area's flag stays set until MouseUp.
void QV_ColorPicker::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    QV_Dialog::MouseDown(x, y, button, modifiers, event);
    const QV_Point point(x, y);
    if (fFieldRect.Contains(point)) {
        fDraggingField = true;
        ApplyFieldPoint(x, y);
    } else if (fHueRect.Contains(point)) {
        fDraggingHue = true;
        ApplyHuePoint(y);
    } else if (fWithAlpha && fAlphaRect.Contains(point)) {
        // fWithAlpha is tested first because NoteAreaRects does not set fAlphaRect without an
        // alpha view.
        fDraggingAlpha = true;
        ApplyAlphaPoint(y);
    } else if (fPreviewRect.Contains(point)) {
        // Corners are inclusive, hence the + 1: a preview from 100 to 147 has 48 rows, so presses
        // from y = 124 down restore the starting colour.
        const int32_t upperRows = (fPreviewRect.bottom - fPreviewRect.top + 1) / 2;
        if (y >= fPreviewRect.top + upperRows)
            RestoreStart();
    }
}

void QV_ColorPicker::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event)
{
    QV_Dialog::MouseMoved(x, y, modifiers, event);
    // The point is not tested against the area again: the mapping functions clamp, so a drag that
    // leaves the area goes on at its nearest edge.
    if (fDraggingField)
        ApplyFieldPoint(x, y);
    else if (fDraggingHue)
        ApplyHuePoint(y);
    else if (fDraggingAlpha)
        ApplyAlphaPoint(y);
}

void QV_ColorPicker::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    QV_Dialog::MouseUp(x, y, button, modifiers, event);
    fDraggingField = false;
    fDraggingHue = false;
    fDraggingAlpha = false;
}

void QV_ColorPicker::ApplyFieldPoint(int32_t x, int32_t y)
{
    const uint8_t saturation = FieldSaturationAt(fFieldRect, x);
    const uint8_t lightness = FieldLightnessAt(fFieldRect, y);
    // Moves that map to the values already set cause no repaint and no message.
    if (saturation == fHsl.g && lightness == fHsl.b)
        return;
    fHsl.g = saturation;
    fHsl.b = lightness;
    HslChanged(true);
}

void QV_ColorPicker::ApplyHuePoint(int32_t y)
{
    const uint8_t hue = HueAt(fHueRect, y);
    if (hue == fHsl.r)
        return;
    fHsl.r = hue;
    HslChanged(true);
}

void QV_ColorPicker::ApplyAlphaPoint(int32_t y)
{
    const uint8_t alpha = AlphaAt(fAlphaRect, y);
    if (alpha == fHsl.a)
        return;
    fHsl.a = alpha;
    // The alpha is kept twice: fHsl.a is compared above, while fColor.a is what gets painted and
    // sent, so both must change together.
    fColor.a = alpha;
    // Only the alpha changed: a round trip through hue, saturation and lightness would move
    // the red, green and blue the user set.
    HslChanged(false);
}

// Passes a change of fHsl on to the colour, the areas and the fields. fHsl is not derived back
// from fColor: a grey has no hue of its own, so that would lose a hue picked at saturation 0.
void QV_ColorPicker::HslChanged(bool colorFromHsl)
{
    if (colorFromHsl) {
        HslToRgb(fHsl.r, fHsl.g, fHsl.b, fColor.r, fColor.g, fColor.b);
        fColor.a = fHsl.a;
    }
    PaintAreas(true);
    WriteNumberFields();
    if (fLive)
        SendColor(fColor);
}

// Reads the digits from the right, so missing ones count as zero and extra ones on the left are
// ignored: "FF" gives only blue 255, and "12345678" gives 34, 56 and 78. The alpha stays as it is,
// and the hex field is not rewritten, which would replace the text being typed.
void QV_ColorPicker::HexEdited()
{
    const std::string text = fHex->Value();
    const size_t length = text.size();
    const int32_t blue = HexPairBefore(text, length);
    // The length tests keep the unsigned subtraction from wrapping to a huge position when the
    // text is short.
    const int32_t green = length > 2 ? HexPairBefore(text, length - 2) : 0;
    const int32_t red = length > 4 ? HexPairBefore(text, length - 4) : 0;
    fColor.r = static_cast<uint8_t>(red & 0xFF);
    fColor.g = static_cast<uint8_t>(green & 0xFF);
    fColor.b = static_cast<uint8_t>(blue & 0xFF);
    fRed->SetValue(static_cast<int32_t>(fColor.r));
    fGreen->SetValue(static_cast<int32_t>(fColor.g));
    fBlue->SetValue(static_cast<int32_t>(fColor.b));
    fHsl = RgbColorToHsl(fColor);
    PaintAreas(true);
    if (fLive)
        SendColor(fColor);
}

void QV_ColorPicker::NumbersEdited()
{
    // Runs first so that a number out of range is corrected in its field, 300 to 255, before
    // UpdateWidgets reads it. Its result is not needed, as the steps below suit both cases.
    OnValidate();
    UpdateWidgets(true);
    PaintAreas(true);
    if (fLive)
        SendColor(fColor);
}

void QV_ColorPicker::RestoreStart()
{
    fColor = fStartColor;
    // Takes the saved values instead of converting the colour again, so the markers return exactly
    // to where they started.
    fHsl = fStartHsl;
    PaintAreas(false);
    WriteNumberFields();
    // PaintAreas(false) marks nothing for redrawing; this covers the areas and the rewritten
    // fields at once.
    InvalidateAll();
}

void QV_ColorPicker::UpdateWidgets(bool toValues)
{
    if (!toValues) {
        WriteNumberFields();
        fRed->SelectAll();
        SetFocusView(fRed);
        return;
    }
    // The numbers are the source here: hue, saturation, lightness and the hex text follow from
    // them, while the number fields are not rewritten.
    fColor.r = FieldByte(fRed);
    fColor.g = FieldByte(fGreen);
    fColor.b = FieldByte(fBlue);
    // Without an alpha field fColor.a keeps the 255 set by the constructor.
    if (fAlpha)
        fColor.a = FieldByte(fAlpha);
    fHsl = HslOf(fColor);
    WriteHex();
}

// Brings each number into 0..255. False means that at least one field was corrected; by then the
// colour, the hex text and the areas already match the corrected numbers.
bool QV_ColorPicker::OnValidate()
{
    bool corrected = false;
    for (QV_TextControl* field : { fRed, fGreen, fBlue, fAlpha }) {
        if (!field)
            continue;
        const int32_t value = field->IntValue();
        if (value < 0 || value > 255) {
            field->SetValue(value < 0 ? 0 : 255);
            corrected = true;
        }
    }
    if (!corrected)
        return true;
    UpdateWidgets(true);
    PaintAreas(true);
    return false;
}

// After a live session Cancel sends the starting colour, since the target may already have
// received others. Without fLive nothing was sent before, so there is nothing to undo.
void QV_ColorPicker::OnClose(int32_t result)
{
    if (result == MSG_OK)
        SendColor(fColor);
    else if (result == MSG_CANCEL && fLive)
        SendColor(fStartColor);
}

void QV_ColorPicker::WriteNumberFields()
{
    fRed->SetValue(static_cast<int32_t>(fColor.r));
    fGreen->SetValue(static_cast<int32_t>(fColor.g));
    fBlue->SetValue(static_cast<int32_t>(fColor.b));
    if (fAlpha)
        fAlpha->SetValue(static_cast<int32_t>(fColor.a));
    WriteHex();
}

// Each part is padded to two digits, so red 5, green 10 and blue 255 read "050AFF", and HexEdited
// finds its pairs at fixed places. The alpha has no digits.
void QV_ColorPicker::WriteHex()
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x%02x", fColor.r, fColor.g, fColor.b);
    for (char* c = text; *c; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    fHex->SetValue(text);
}

void QV_ColorPicker::SendColor(const rgb_color& color)
{
    if (!fTarget)
        return;
    // The message lives on the stack, so it is valid only until DispatchMessage returns; a target
    // that needs the colour later has to copy it.
    QV_Message message(fMessage);
    message.Set("color", color);
    fTarget->DispatchMessage(&message);
}

void QV_ColorPicker::RenderViews()
{
    QV_Dialog::RenderViews();
    // Comes after the base class has drawn the views, which would otherwise cover the areas.
    PaintAreas(false);
}

// Fetches the areas' pixels from the back image anew for each painting. The painters write into
// these buffers and nothing copies them back, so they have to refer to the image itself. Resetting
// them first keeps pixels of an earlier painting from being used again.
void QV_ColorPicker::TakeAreaPixels()
{
    fFieldPixels = QV_PixelBuffer();
    fHuePixels = QV_PixelBuffer();
    fAlphaPixels = QV_PixelBuffer();
    fPreviewPixels = QV_PixelBuffer();
    fBackImage.GetPixelBufferRect(fFieldRect, fFieldPixels);
    fBackImage.GetPixelBufferRect(fHueRect, fHuePixels);
    if (fWithAlpha)
        fBackImage.GetPixelBufferRect(fAlphaRect, fAlphaPixels);
    fBackImage.GetPixelBufferRect(fPreviewRect, fPreviewPixels);
}

// Paints in layers: area pixels first, then markers, then frames. The painters cover every pixel
// of their area, which also wipes the old markers, so a moved marker needs no erasing. With show
// set, the areas are also marked for redrawing.
void QV_ColorPicker::PaintAreas(bool show)
{
    TakeAreaPixels();
    PaintLightnessField(fFieldPixels, fHsl.r);
    PaintHueStrip(fHuePixels);
    if (fWithAlpha)
        PaintAlphaStrip(fAlphaPixels);
    PaintColorPreview(fPreviewPixels, fColor, fStartColor);
    DrawMarkers();
    if (QV_Graphics* graphics = BeginDrawing()) {
        StylePainter::DrawSunkenAreaFrame(*graphics, fFieldRect);
        StylePainter::DrawSunkenAreaFrame(*graphics, fHueRect);
        if (fWithAlpha)
            StylePainter::DrawSunkenAreaFrame(*graphics, fAlphaRect);
        StylePainter::DrawSunkenAreaFrame(*graphics, fPreviewRect);
    }
    if (!show)
        return;
    for (const QV_Rect* area : { &fFieldRect, &fHueRect, &fAlphaRect, &fPreviewRect }) {
        // The list holds pointers to the members, so comparing addresses singles out the alpha
        // rectangle, which is unset without alpha.
        if (area == &fAlphaRect && !fWithAlpha)
            continue;
        InvalidateRect(area->left, area->top, area->right, area->bottom);
    }
}

void QV_ColorPicker::DrawMarkers()
{
    QV_Graphics* graphics = BeginDrawing();
    if (!graphics)
        return;
    graphics->SetSmoothing(true);
    graphics->SetBezierTolerance(kMarkerTolerance);
    {
        QV_Graphics::StateSaver saver(*graphics);
        graphics->SetClipRect(fFieldRect.left, fFieldRect.top, fFieldRect.right, fFieldRect.bottom);
        const QV_Point at = FieldMarkerPoint(fFieldRect, fHsl.g, fHsl.b);
        // A black ring inside a white one keeps the marker visible on both light and dark parts of
        // the field.
        graphics->SetColor(0, 0, 0, 255);
        graphics->FrameOval(at.x - 3, at.y - 3, at.x + 3, at.y + 3);
        graphics->SetColor(255, 255, 255, 255);
        graphics->FrameOval(at.x - 4, at.y - 4, at.x + 4, at.y + 4);
    }
    DrawStripMarker(*graphics, fHueRect, HueMarkerY(fHueRect, fHsl.r));
    // The alpha marker follows fColor.a, which number edits and drags both keep current.
    if (fWithAlpha)
        DrawStripMarker(*graphics, fAlphaRect, AlphaMarkerY(fAlphaRect, fColor.a));
}
