// The drawing context's text: a line at the pen, text placed or word-wrapped in a rectangle, and
// the height of wrapped text.
//
// The font draws with its pen on the baseline. Text hung from a point has its baseline
// ascent - ascent / 8 below it, text centred on a point ascent / 2 - ascent / 8 below it. Text
// reaches the font relative to the clip buffer, so the font's own clipping to its image is the
// clip rectangle.
#include "framework/graphics/context/qv_graphics.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/fonts/qv_font.h"

namespace {

// How far below the placement point the baseline lies: text hung from the point (code
// hangingCode) drops by most of its ascent, centred text (TEXT_CENTERED) by a little less than
// half of it; any other code puts the baseline on the point.
int32_t BaselineDrop(int32_t ascent, int32_t code, int32_t hangingCode)
{
    if (code == hangingCode)
        return ascent - ascent / 8;
    if (code == QV_Graphics::TEXT_CENTERED)
        return ascent / 2 - ascent / 8;
    return 0;
}

// The end of the UTF-8 character starting at position, from its lead byte; a sequence cut
// short by the end of the text ends there.
size_t CharacterEnd(const std::string& text, size_t position)
{
    const uint8_t lead = static_cast<uint8_t>(text[position]);
    size_t length = 1;
    if ((lead & 0xE0) == 0xC0)
        length = 2;
    else if ((lead & 0xF0) == 0xE0)
        length = 3;
    else if ((lead & 0xF8) == 0xF0)
        length = 4;
    return std::min(position + length, text.size());
}

// The start of the character that ends at position.
size_t CharacterStartBefore(const std::string& text, size_t lineStart, size_t position)
{
    size_t start = lineStart;
    for (size_t next = CharacterEnd(text, start); next < position; next = CharacterEnd(text, start))
        start = next;
    return start;
}

// A word starts at a plain byte that follows white space.
bool IsBreak(const std::string& text, size_t position)
{
    return position > 0 && position < text.size() && static_cast<uint8_t>(text[position]) < 128 &&
           std::isspace(static_cast<uint8_t>(text[position - 1]));
}

class TextWrapper {
public:
    TextWrapper(QV_Font& font, const char* text, int32_t width) : fFont(font), fText(text), fWidth(width) {}

    // The [start, end) byte ranges of the lines, each at least one character long.
    std::vector<std::pair<size_t, size_t>> Lines()
    {
        std::vector<std::pair<size_t, size_t>> lines;
        for (size_t start = 0; start < fText.size();) {
            const size_t end = LineEnd(start);
            lines.emplace_back(start, end);
            start = end;
        }
        return lines;
    }

private:
    bool TooWide(size_t start, size_t end)
    {
        fPiece.assign(fText, start, end - start);
        return fFont.TextWidth(fPiece.c_str()) > fWidth;
    }

    // The line grows word by word. A word that does not fit ends the line before it (the
    // white space before it stays on this line); a first word that does not fit is cut before
    // the character that made it too wide.
    size_t LineEnd(size_t start)
    {
        size_t end = CharacterEnd(fText, start);
        bool breakSeen = false;
        for (;;) {
            if (TooWide(start, end))
                return end;
            size_t probe = end;
            while (probe < fText.size()) {
                probe = CharacterEnd(fText, probe);
                if (probe == fText.size())
                    break;
                if (IsBreak(fText, probe)) {
                    breakSeen = true;
                    break;
                }
                if (TooWide(start, probe))
                    break;
            }
            if (TooWide(start, probe)) {
                if (!breakSeen)
                    end = CharacterStartBefore(fText, start, probe);
                return end;
            }
            end = probe;
            if (probe == fText.size())
                return end;
        }
    }

    QV_Font& fFont;
    std::string fText;
    int32_t fWidth;
    std::string fPiece;
};

// Wrapped lines hang one under the other from the rectangle's top-left corner.
void DrawWrappedText(QV_Graphics& graphics, const char* text, const QV_Rect& rect, int32_t width)
{
    const std::string whole(text);
    const float lineHeight = static_cast<float>(graphics.fFont->LineHeight());
    graphics.fPen = QV_Vector2(static_cast<float>(rect.left), static_cast<float>(rect.top));
    bool first = true;
    for (const auto& line : TextWrapper(*graphics.fFont, text, width).Lines()) {
        if (!first)
            graphics.fPen.y += lineHeight;
        first = false;
        graphics.DrawText(whole.substr(line.first, line.second - line.first).c_str(), QV_Graphics::TEXT_PEN_AT_TOP);
    }
}

// Text at a target pixel with its baseline at baselineY; skipped when the baseline lies a line
// or more above or below the target.
void DrawTextAtPixel(QV_Graphics& graphics, const char* text, int64_t x, int64_t baselineY)
{
    // Worked in 64 bits: a pen far outside the target must not wrap around.
    const int64_t lineHeight = graphics.fFont->LineHeight();
    if (baselineY < -lineHeight || baselineY > graphics.Height() + lineHeight)
        return;
    const int64_t clipX = x - graphics.fClipRect.left;
    const int64_t clipY = baselineY - graphics.fClipRect.top;
    if (clipX < INT32_MIN || clipX > INT32_MAX)
        return;
    graphics.fFont->DrawText(graphics.fColor, graphics.fClipBuffer, text, static_cast<int32_t>(clipX),
                             static_cast<int32_t>(clipY));
}

} // namespace

void QV_Graphics::DrawText(const char* text, int32_t verticalCode)
{
    QV_Point pen;
    if (!fFont || !text || !HasTarget() || !WorldToScreen(fPen, pen))
        return;
    const int64_t baseline = int64_t(pen.y) + BaselineDrop(fFont->Ascent(), verticalCode, TEXT_PEN_AT_TOP);
    DrawTextAtPixel(*this, text, pen.x, baseline);
}

void QV_Graphics::DrawTextInRect(const char* text, const QV_Rect& rect, int32_t horizontalCode,
                                 int32_t verticalCode)
{
    if (!fFont || !text || !HasTarget())
        return;
    const int32_t rectWidth = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t(rect.right) - rect.left + 1, INT32_MIN, INT32_MAX));
    if (horizontalCode == TEXT_WRAPPED) {
        if (fFont->TextWidth(text) > rectWidth) {
            DrawWrappedText(*this, text, rect, rectWidth);
            return;
        }
        horizontalCode = TEXT_LEFT;
    }
    int32_t x = rect.left;
    if (horizontalCode == TEXT_RIGHT)
        x = rect.right;
    else if (horizontalCode == TEXT_CENTERED)
        x = static_cast<int32_t>(rect.left + int64_t(rectWidth) / 2);
    int32_t y = rect.top;
    if (verticalCode == TEXT_BOTTOM)
        y = rect.bottom;
    else if (verticalCode == TEXT_CENTERED)
        y = static_cast<int32_t>(rect.top + (int64_t(rect.bottom) - rect.top + 1) / 2);

    QV_Point pixel;
    if (!WorldToScreen(QV_Vector2(static_cast<float>(x), static_cast<float>(y)), pixel))
        return;
    const int64_t baseline = int64_t(pixel.y) + BaselineDrop(fFont->Ascent(), verticalCode, TEXT_TOP);
    int64_t left = pixel.x;
    if (horizontalCode == TEXT_RIGHT)
        left -= fFont->TextWidth(text);
    else if (horizontalCode == TEXT_CENTERED)
        left -= fFont->TextWidth(text) / 2;
    DrawTextAtPixel(*this, text, left, baseline);
}

int32_t QV_Graphics::TextWidthFit(const char* text, int32_t width)
{
    if (!fFont)
        return 0;
    const int32_t lineHeight = fFont->LineHeight();
    if (!text || fFont->TextWidth(text) <= width)
        return lineHeight;
    return lineHeight * static_cast<int32_t>(TextWrapper(*fFont, text, width).Lines().size());
}
