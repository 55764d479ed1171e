// The text fields' look: background, frame, text runs on the selection, caret.
#include "framework/gui/widgets/stylepainter.h"
#include "framework/gui/widgets/fields/textfieldstyle.h"

#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/interfacecolors.h"

namespace {

// Paints a text field from a finished TextFieldLook and decides nothing about where text, caret or
// selection lie. PaintTextField draws the frame, clips to the text rectangle, then paints the
// lines and, over them, the underline and the caret. Each line is drawn as up to three runs,
// before, inside and after the selection, and a run's position comes from the measured width of
// the text in front of it. Selection offsets are bytes in the line's own text.
int32_t Width(QV_Graphics& graphics, const std::string& text, size_t start, size_t end)
{
    if (!graphics.fFont || end <= start)
        return 0;
    return graphics.fFont->TextWidth(text.substr(start, end - start).c_str());
}

// Draws in the colour the caller has set; an empty run draws nothing.
void DrawRun(QV_Graphics& graphics, const TextFieldLook::Line& line, size_t start, size_t end, int32_t code)
{
    if (end <= start)
        return;
    graphics.MoveTo(line.x + Width(graphics, line.text, 0, start), line.penY);
    graphics.DrawText(line.text.substr(start, end - start).c_str(), code);
}

void PaintFrame(QV_Graphics& graphics, const TextFieldLook& look)
{
    const QV_Rect& r = look.bounds;
    graphics.SetColor(InterfaceColor(look.enabled ? IC_TEXT_BACKGROUND : IC_DISABLED_TEXT_BACKGROUND));
    graphics.FillRoundRect(static_cast<float>(look.radius), r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    graphics.SetSmoothing(true);
    graphics.SetColor(InterfaceColor(IC_WIDGET_SHADOW));
    // The two frames are inset on different sides, the shadow at left and right, the outline at
    // top and bottom. A disabled field gets the shadow alone.
    graphics.FrameRoundRect(static_cast<float>(look.radius), r.left + 1, r.top, r.right - 1, r.bottom);
    if (look.enabled) {
        graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
        graphics.FrameRoundRect(static_cast<float>(look.radius), r.left, r.top + 1, r.right, r.bottom - 1);
    }
    graphics.SetSmoothing(false);
}

void PaintLine(QV_Graphics& graphics, const TextFieldLook& look, const TextFieldLook::Line& line)
{
    const int32_t code = look.oneLine ? QV_Graphics::TEXT_CENTERED : QV_Graphics::TEXT_PEN_AT_TOP;
    const rgb_color plain =
        InterfaceColor(look.focused || look.enabled ? IC_TEXT : IC_DISABLED_TEXT);
    const size_t length = line.text.size();
    size_t start = static_cast<size_t>(line.selectionStart);
    size_t end = static_cast<size_t>(line.selectionEnd);
    // A negative offset turns into a huge value in the conversion to size_t, so it also ends up
    // here and the line is drawn without a selection.
    if (!look.focused || start >= end || end > length) {
        graphics.SetColor(plain);
        DrawRun(graphics, line, 0, length, code);
        return;
    }
    const int32_t left = line.x + Width(graphics, line.text, 0, start);
    const int32_t right = line.x + Width(graphics, line.text, 0, end);
    graphics.SetColor(InterfaceColor(IC_SELECTION));
    // The right edge is inclusive: for a selection from 10 to 30 the band covers 10 to 29, and the
    // next character starts on plain background. It is filled before the text so that the text
    // lies on top.
    graphics.FillRect(left, line.bandTop, right - 1, line.bandBottom);
    graphics.SetColor(plain);
    DrawRun(graphics, line, 0, start, code);
    graphics.SetColor(InterfaceColor(IC_SELECTED_TEXT));
    DrawRun(graphics, line, start, end, code);
    graphics.SetColor(plain);
    DrawRun(graphics, line, end, length, code);
}

} // namespace

void StylePainter::PaintTextField(QV_Graphics& graphics, const TextFieldLook& look)
{
    PaintFrame(graphics, look);
    QV_Graphics::StateSaver saver(graphics);
    const QV_Rect& text = look.textRect;
    // Set after the frame, which extends beyond the text rectangle and would be cut off.
    graphics.SetClipRect(text.left, text.top, text.right, text.bottom);
    for (const TextFieldLook::Line& line : look.lines)
        PaintLine(graphics, look, line);
    graphics.SetColor(InterfaceColor(IC_TEXT));
    if (look.underlined && look.underlineRight > look.underlineLeft)
        graphics.FillRect(look.underlineLeft, look.underlineY, look.underlineRight - 1, look.underlineY);
    if (look.caretShown)
        graphics.FillRect(look.caretX, look.caretTop, look.caretX + 1, look.caretBottom);
}
