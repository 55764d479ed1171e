// QVi_ConsoleView: at most 128 coloured lines in the standard interface font.
#include "scripting/qvi_consoleview.h"

#include <algorithm>

#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/interfacecolors.h"

namespace {

// Keeps the console's lines as heap records in a list and paints them top down at a fixed pitch.
// AddLine appends a record, trims the list from the front and resizes the view; Render works out
// from the view's offset under its parent which rows to draw. Both take the pitch from LineHeight,
// so the view's height and the row positions agree.
QV_Font* ConsoleFont()
{
    return InterfaceFont(FONT_ROLE_PLAIN);
}

// At least 1 even without a font, because Render divides by it.
int32_t LineHeight()
{
    QV_Font* font = ConsoleFont();
    return font ? std::max(font->LineHeight(), 1) : 1;
}

} // namespace

QVi_ConsoleView::QVi_ConsoleView()
    : QV_View(FOLLOW_LEFT | FOLLOW_TOP)
{
    fLines.SetCapacity(4);
}

QVi_ConsoleView::~QVi_ConsoleView()
{
    for (int32_t i = 0; i < fLines.CountItems(); ++i)
        delete static_cast<Line*>(fLines.ItemAt(i));
}

void QVi_ConsoleView::AddLine(const char* text, const rgb_color& color)
{
    Line* line = new Line;
    line->text.Set(text ? text : "");
    line->color = color;
    fLines.Add(line);
    // The 129th line pushes out the one at index 0, so the indexes LineText takes shift down by
    // one.
    while (fLines.CountItems() > kMaxLines) {
        Line* oldest = static_cast<Line*>(fLines.ItemAt(0));
        // The list holds bare pointers, so the record leaves it before it is freed.
        fLines.Remove(oldest);
        delete oldest;
    }
    QV_Font* font = ConsoleFont();
    // Without a font the text counts as 0 wide and the view keeps its width.
    const int32_t textWidth = font ? font->TextWidth(line->text.Buffer()) : 0;
    SetSize(std::max(Width(), textWidth), fLines.CountItems() * LineHeight());
}

const char* QVi_ConsoleView::LineText(int32_t index) const
{
    if (index < 0 || index >= fLines.CountItems())
        return "";
    return static_cast<const Line*>(fLines.ItemAt(index))->text.Buffer();
}

rgb_color QVi_ConsoleView::LineColor(int32_t index) const
{
    if (index < 0 || index >= fLines.CountItems())
        return rgb_color { 0, 0, 0, 255 };
    return static_cast<const Line*>(fLines.ItemAt(index))->color;
}

void QVi_ConsoleView::Render()
{
    QV_Graphics* graphics = PrepareGraphics();
    if (graphics) {
        graphics->SetColor(InterfaceColor(IC_WINDOW_BACKGROUND));
        graphics->FillRect(0, 0, Width() - 1, Height() - 1);
        graphics->fFont = ConsoleFont();
        const int32_t lineHeight = LineHeight();
        // Only the lines the viewport shows: the console redraws on every print.
        int32_t first = 0;
        int32_t last = fLines.CountItems() - 1;
        if (const QV_View* viewport = Parent()) {
            // A view scrolled up has a negative origin. With a pitch of 14, an origin of -140 and
            // a viewport 100 high, top is 140 and rows 10 to 17 are drawn, the last one cut off.
            const int32_t top = -Origin().y;
            first = std::max(0, top / lineHeight);
            last = std::min(last, (top + viewport->Height()) / lineHeight);
        }
        for (int32_t i = first; i <= last; ++i) {
            const Line* line = static_cast<const Line*>(fLines.ItemAt(i));
            graphics->SetColor(line->color);
            graphics->MoveTo(0, i * lineHeight);
            graphics->DrawText(line->text.Buffer(), QV_Graphics::TEXT_PEN_AT_TOP);
        }
    }
    QV_View::Render();
}
