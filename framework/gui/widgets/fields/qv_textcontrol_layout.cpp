// QV_TextControl: where the text, the caret and the selection lie: the shown text (stars for a
// password, an input method's composition at the caret), the horizontal scroll of one-line
// kinds, the word-wrapped lines of the multi-line kind, the character under a point, and the
// look handed to the painter.
#include "framework/gui/widgets/fields/qv_textcontrol.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "framework/core/text/utf_conversion.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/widgets/stylepainter.h"
#include "framework/gui/widgets/fields/textfieldstyle.h"
#include "framework/gui/widgets/widgetmetrics.h"
#include "platform/windows/platform_keyboard.h"

namespace {

// The caret stays this far inside the text rectangle while the text scrolls.
const int32_t kScrollMargin = 8;
// The caret blinks over 20 phases and shows in the first 12.
const int32_t kCaretShownPhases = 12;
// The inset above and below the text in pixels, and the least inset at its sides.
const int32_t kTextInset = 3;

// Both offsets are in bytes, and start must be the first byte of a character.
int32_t CountCharacters(const char* text, int32_t start, int32_t end)
{
    int32_t count = 0;
    for (int32_t i = start; i < end; i = Utf8NextCharEnd(i, text))
        ++count;
    return count;
}

// The byte offset after the first count characters.
int32_t OffsetOfCharacter(const char* text, int32_t count)
{
    // Stops at the terminator, so a count that is too large yields the length of the text. In
    // "aéb" two characters end at offset 3.
    int32_t offset = 0;
    for (int32_t i = 0; i < count && text[offset] != 0; ++i)
        offset = Utf8NextCharEnd(offset, text);
    return offset;
}

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A word runs up to and including the next space or carriage return.
int32_t WordEnd(const QV_String& text, int32_t start)
{
    const char* bytes = text.Buffer();
    // A word keeps its separator, so consecutive words join without gaps: in "to be" the word at 0
    // ends at 3. From a start before the end of the text the result is always larger than start,
    // which keeps the loops in Lines moving.
    for (int32_t i = start; i < text.Length(); ++i) {
        if (bytes[i] == ' ' || bytes[i] == '\r')
            return i + 1;
    }
    return text.Length();
}

} // namespace

// The edges are inclusive. At a width of 100 and an inset of 3 the text runs from 3 to 96, which
// is 94 pixels, and 3 remain free on each side.
QV_Rect QV_TextControl::TextRect() const
{
    const int32_t inset = std::max(FontScaleUnit(), kTextInset);
    return QV_Rect(inset, kTextInset, Width() - 1 - inset, Height() - 1 - kTextInset);
}

// The part is copied because the font measures a zero-terminated string.
int32_t QV_TextControl::TextWidth(const char* text, int32_t start, int32_t end) const
{
    if (!fFont || end <= start)
        return 0;
    return fFont->TextWidth(std::string(text + start, static_cast<size_t>(end - start)).c_str());
}

// The composition is only merged into the returned copy; fText stays as it is. With "abcd", the
// caret at 2 and "xy" being composed, the result is "abxycd". The methods below translate between
// offsets in fText and offsets in this string.
QV_String QV_TextControl::ShownText() const
{
    const int32_t caret = std::clamp<int32_t>(fCaret, 0, fText.Length());
    QV_String composition = fComposition;
    if (fKind != FIELD_PASSWORD)
        return fText.Left(caret) + composition + fText.Mid(caret, fText.Length());
    // One star per character, the composition's too.
    QV_String stars;
    // The caret's place does not matter here, since the stars are all alike.
    const int32_t count = CountCharacters(fText.Buffer(), 0, fText.Length()) +
                          CountCharacters(composition.Buffer(), 0, composition.Length());
    for (int32_t i = 0; i < count; ++i)
        stars.AppendChar('*');
    return stars;
}

// An offset at the caret maps to the composition's start, and only those after it are shifted. In
// "abxycd" with the caret at 2, offset 2 stays 2 and offset 3 becomes 5. For a password the text
// offset becomes a number of stars, each one byte long.
int32_t QV_TextControl::ShownOffset(int32_t textOffset) const
{
    int32_t shown = fKind == FIELD_PASSWORD ? CountCharacters(fText.Buffer(), 0, textOffset) : textOffset;
    if (textOffset > fCaret)
        shown += ShownCompositionLength();
    return shown;
}

int32_t QV_TextControl::ShownCompositionLength() const
{
    return fKind == FIELD_PASSWORD ? CountCharacters(fComposition.Buffer(), 0, fComposition.Length())
                                   : fComposition.Length();
}

// The way back from ShownOffset. In "abxycd" with "xy" composed at 2, the shown offset 3 gives 2,
// 4 gives 2 as well, and 5 gives 3.
int32_t QV_TextControl::TextOffset(int32_t shownOffset) const
{
    const int32_t caret = ShownOffset(fCaret);
    const int32_t composed = ShownCompositionLength();
    int32_t offset = shownOffset;
    if (!fComposition.IsEmpty() && offset > caret) {
        // A point inside the composition is the caret itself.
        if (offset < caret + composed)
            return fCaret;
        offset -= composed;
    }
    // Must follow the removal of the composition: only then does the number of stars equal a
    // number of characters in fText.
    if (fKind == FIELD_PASSWORD)
        offset = OffsetOfCharacter(fText.Buffer(), offset);
    return std::clamp<int32_t>(offset, 0, fText.Length());
}

int32_t QV_TextControl::ShownCaret() const
{
    // fCompositionCursor counts characters, while shown offsets are bytes. For a password the two
    // agree, as a star is one byte, so the count is used directly.
    int32_t cursor = OffsetOfCharacter(fComposition.Buffer(), fCompositionCursor);
    if (fKind == FIELD_PASSWORD)
        cursor = fCompositionCursor;
    return ShownOffset(fCaret) + cursor;
}

// Splits the shown text into lines whose start and end offsets follow each other without gaps, so
// that an offset can be assigned to a line. The drawn range leaves out white space at both ends. A
// one-line kind gets a single line with nothing trimmed.
std::vector<QV_TextControl::ShownLine> QV_TextControl::Lines(const QV_String& shown) const
{
    const QV_Rect rect = TextRect();
    std::vector<ShownLine> lines;
    if (IsOneLine()) {
        lines.push_back(ShownLine { 0, shown.Length(), 0, shown.Length(), rect.top });
        return lines;
    }
    const char* bytes = shown.Buffer();
    const int32_t width = rect.right - rect.left + 1;
    const int32_t lineHeight = fFont ? fFont->LineHeight() : 1;
    auto add = [&](int32_t start, int32_t end) {
        int32_t drawnStart = start;
        int32_t drawnEnd = end;
        while (drawnStart < drawnEnd && IsWhiteSpace(bytes[drawnStart]))
            ++drawnStart;
        while (drawnEnd > drawnStart && IsWhiteSpace(bytes[drawnEnd - 1]))
            --drawnEnd;
        // The top comes from the number of lines already added, so lines must be added in order.
        const int32_t top = rect.top + static_cast<int32_t>(lines.size()) * lineHeight;
        lines.push_back(ShownLine { start, end, drawnStart, drawnEnd, top });
    };
    for (int32_t start = 0; start < shown.Length();) {
        // The first word is always taken; a line ends at its carriage return.
        int32_t end = WordEnd(shown, start);
        // Adds whole words while they fit. If "one two " fits and "three" does not, the first line
        // covers 0 to 8 and draws 0 to 7, and the next starts at 8.
        while (end < shown.Length() && bytes[end - 1] != '\r') {
            const int32_t next = WordEnd(shown, end);
            int32_t trimmed = next;
            // The space after a word is left out of the measure, so a word that just fits is not
            // wrapped because of it.
            while (trimmed > start && IsWhiteSpace(bytes[trimmed - 1]))
                --trimmed;
            if (TextWidth(bytes, start, trimmed) > width)
                break;
            end = next;
        }
        add(start, end);
        start = end;
    }
    // The caret after a final line break, or in an empty field, has a line of its own.
    if (shown.IsEmpty() || bytes[shown.Length() - 1] == '\r')
        add(shown.Length(), shown.Length());
    return lines;
}

// Searches the shown text, then returns an offset in fText. For one-line kinds it relies on
// fScroll as the last layout left it, so that the point is matched against what is on screen.
int32_t QV_TextControl::OffsetAt(int32_t x, int32_t y) const
{
    const QV_String shown = ShownText();
    const char* bytes = shown.Buffer();
    const QV_Rect rect = TextRect();
    if (IsOneLine()) {
        // Characters whose middle lies left of the point.
        const int32_t left = rect.left - fScroll;
        int32_t offset = 0;
        while (offset < shown.Length()) {
            const int32_t next = Utf8NextCharEnd(offset, bytes);
            // Both widths are measured from the start of the text. For a character from 10 to 20
            // the middle is 15: a point at 15 lands before it, one at 16 after it.
            const int32_t middle = left + (TextWidth(bytes, 0, offset) + TextWidth(bytes, 0, next)) / 2;
            if (middle >= x)
                break;
            offset = next;
        }
        return TextOffset(offset);
    }
    const int32_t lineHeight = fFont ? fFont->LineHeight() : 1;
    for (const ShownLine& line : Lines(shown)) {
        if (y < line.top || y >= line.top + lineHeight)
            continue;
        // The nearest boundary; the line's end right of it.
        int32_t best = line.drawnStart;
        int32_t bestDistance = std::abs(rect.left - x);
        for (int32_t i = line.drawnStart; i < line.drawnEnd;) {
            i = Utf8NextCharEnd(i, bytes);
            const int32_t distance = std::abs(rect.left + TextWidth(bytes, line.drawnStart, i) - x);
            // On a tie the earlier boundary stays.
            if (distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        return TextOffset(best);
    }
    // A point below the last line gives the end of the text.
    return fText.Length();
}

// caretX is the position before scrolling. With a text rectangle from 3 to 96 and no scroll, a
// caret at 150 passes the limit of 88, so fScroll becomes 150 - 96 + 8 = 62 and the caret shows at
// 88. If deleting at the end then brings caretX to 120, the last case lowers fScroll to 32, so no
// needless gap opens on the right.
void QV_TextControl::ScrollToCaret(int32_t caretX, bool caretAtEnd)
{
    const QV_Rect rect = TextRect();
    if (caretX - fScroll > rect.right - kScrollMargin)
        fScroll = caretX - rect.right + kScrollMargin;
    else if (caretX - fScroll < rect.left + kScrollMargin)
        fScroll = caretX - rect.left - kScrollMargin;
    else if (caretAtEnd && caretX - fScroll < rect.right - kScrollMargin)
        fScroll = caretX - rect.right + kScrollMargin;
    // Text that is short enough stays at the left edge.
    fScroll = std::max(fScroll, 0);
}

// Not const, because it updates fScroll. Without focus the scroll is dropped and the text shows
// from its beginning.
void QV_TextControl::LayOutOneLine(const QV_String& shown, TextFieldLook& look)
{
    const QV_Rect rect = TextRect();
    const char* bytes = shown.Buffer();
    TextFieldLook::Line line;
    line.text = bytes;
    line.penY = rect.top + (rect.bottom - rect.top + 1) / 2;
    line.bandTop = rect.top;
    line.bandBottom = rect.bottom;
    if (!look.focused) {
        fScroll = 0;
        line.x = rect.left;
        look.lines.push_back(line);
        return;
    }
    const int32_t caret = ShownCaret();
    const int32_t caretX = rect.left + TextWidth(bytes, 0, caret);
    // The scroll has to be settled before line.x and the caret's position are derived from it.
    ScrollToCaret(caretX, caret >= shown.Length());
    line.x = rect.left - fScroll;
    if (fComposition.IsEmpty() && fCaret != fAnchor) {
        line.selectionStart = ShownOffset(std::min(fCaret, fAnchor));
        line.selectionEnd = ShownOffset(std::max(fCaret, fAnchor));
    }
    look.caretX = caretX - fScroll;
    look.caretTop = rect.top;
    look.caretBottom = rect.bottom;
    if (!fComposition.IsEmpty()) {
        const int32_t start = ShownOffset(fCaret);
        const int32_t end = start + ShownCompositionLength();
        look.underlined = true;
        look.underlineLeft = line.x + TextWidth(bytes, 0, start);
        look.underlineRight = line.x + TextWidth(bytes, 0, end);
        look.underlineY = rect.bottom;
    }
    look.lines.push_back(line);
}

// Each line's text is its drawn part alone, so selection offsets are made relative to drawnStart.
// While something is composed, both selection ends are equal and none shows.
void QV_TextControl::LayOutLines(const QV_String& shown, TextFieldLook& look) const
{
    const QV_Rect rect = TextRect();
    const char* bytes = shown.Buffer();
    const int32_t lineHeight = fFont ? fFont->LineHeight() : 1;
    const int32_t caret = ShownCaret();
    const int32_t selectionStart = ShownOffset(std::min(fCaret, fAnchor));
    const int32_t selectionEnd = fComposition.IsEmpty() ? ShownOffset(std::max(fCaret, fAnchor)) : selectionStart;
    const std::vector<ShownLine> lines = Lines(shown);
    bool caretPlaced = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const ShownLine& shownLine = lines[i];
        TextFieldLook::Line line;
        line.text.assign(bytes + shownLine.drawnStart, static_cast<size_t>(shownLine.drawnEnd - shownLine.drawnStart));
        line.x = rect.left;
        line.penY = shownLine.top;
        line.bandTop = shownLine.top;
        line.bandBottom = shownLine.top + lineHeight - 1;
        // Clamping cuts the selection to this line: for a drawn range of 8 to 13, a selection from
        // 5 to 10 becomes 0 to 2. A line outside the selection gets equal ends.
        line.selectionStart = std::clamp(selectionStart, shownLine.drawnStart, shownLine.drawnEnd) - shownLine.drawnStart;
        line.selectionEnd = std::clamp(selectionEnd, shownLine.drawnStart, shownLine.drawnEnd) - shownLine.drawnStart;
        look.lines.push_back(line);
        // The end is exclusive, so a caret at a wrap belongs to the following line. The last line
        // accepts any caret, which covers the end of the text; caretPlaced stops it from taking
        // one already placed.
        const bool holdsCaret = (caret >= shownLine.start && caret < shownLine.end) || i + 1 == lines.size();
        if (!look.focused || !holdsCaret || caretPlaced)
            continue;
        caretPlaced = true;
        // A caret in trimmed white space is drawn at the nearest edge of the drawn text.
        const int32_t at = std::clamp(caret, shownLine.drawnStart, shownLine.drawnEnd);
        look.caretX = rect.left + TextWidth(bytes, shownLine.drawnStart, at);
        look.caretTop = line.bandTop;
        look.caretBottom = line.bandBottom;
    }
}

// Lays the text out anew at each paint, so the edits only need to change the fields and call
// Redraw. Nothing is painted while fEditWindow is set.
void QV_TextControl::Draw(QV_Graphics& graphics)
{
    if (fEditWindow)
        return;
    TextFieldLook look;
    look.bounds = Bounds();
    look.textRect = TextRect();
    look.radius = FontScaleUnit();
    look.enabled = IsEnabled();
    look.focused = IsFocused();
    look.oneLine = IsOneLine();
    const QV_String shown = ShownText();
    if (look.oneLine)
        LayOutOneLine(shown, look);
    else
        LayOutLines(shown, look);
    look.caretShown = look.focused && fBlinkTick < kCaretShownPhases;
    StylePainter::PaintTextField(graphics, look);
    // Comes after the layout because it passes on the caret rectangle found there.
    if (look.focused && ActiveTextControl == this)
        PlaceTextInput(look);
}

void QV_TextControl::PlaceTextInput(const TextFieldLook& look) const
{
    if (!Window())
        return;
    // Right and bottom are inclusive, hence caretX + 1 for two pixels here and the + 1 in the
    // sizes below.
    const QV_Rect caret = RectToWindow(QV_Rect(look.caretX, look.caretTop, look.caretX + 1, look.caretBottom));
    Platform::SetTextInputRect(caret.left, caret.top, caret.right - caret.left + 1, caret.bottom - caret.top + 1);
}

// The cursor is a number of characters and is clamped to the composition's count, which ShownCaret
// relies on for passwords.
void QV_TextControl::SetComposition(const char* text, int32_t cursor)
{
    fComposition = FieldText(text);
    const int32_t count = CountCharacters(fComposition.Buffer(), 0, fComposition.Length());
    fCompositionCursor = std::clamp(cursor, 0, count);
    Redraw(true);
}
