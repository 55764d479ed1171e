// QV_TextControl: the keys of the field's own editing and the clipboard. The caret steps over
// whole UTF-8 characters, so no edit ever leaves part of one behind.
#include "framework/gui/widgets/fields/qv_textcontrol.h"

#include <algorithm>
#include <string>

#include "framework/core/text/utf_conversion.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/qv_wnd.h"
#include "platform/media/platform_beep.h"

namespace {

// Turns key presses and clipboard commands into changes of the field's text, caret and selection.
// KeyDown sends a key either to CommandKey or to EditKey, and both end in a few shared steps:
// InsertText adds text, DeleteKey removes it and MoveCaret moves. Caret and anchor are byte
// offsets into fText, and the selection is the range between them, in either order; equal offsets
// mean no selection. The editing steps clamp both offsets before cutting the text, leave them
// equal afterwards and redraw. Telling the owner is a separate step, Commit.
const int32_t kCarriageReturn = 13;
const int32_t kFirstPrintable = 32;

bool IsDigit(int32_t character)
{
    return character >= '0' && character <= '9';
}

bool IsClipboardLetter(int32_t key)
{
    switch (key) {
    case 'a': case 'A': case 'c': case 'C': case 'v': case 'V': case 'x': case 'X': return true;
    default: return false;
    }
}

// Surrogates, 0xD800 to 0xDFFF, are excluded because they are halves of a UTF-16 pair and have no
// UTF-8 form. Control codes below 32 fail too, so EditKey drops them without a beep.
bool IsCharacterValue(int32_t character)
{
    return character >= kFirstPrintable && character <= 0x10FFFF && !(character >= 0xD800 && character <= 0xDFFF);
}

// Expects a value that passed IsCharacterValue, or the carriage return. The lead byte carries the
// top bits and each following byte six more: 0x20AC becomes E2 82 AC.
std::string Utf8Of(int32_t character)
{
    const uint32_t c = static_cast<uint32_t>(character);
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Clipboard text as the field keeps it: sequences that are no UTF-8 are left out, and line
// breaks are dropped from one-line kinds and become the multi-line kind's carriage return.
std::string PastedText(const char* clipboard, bool oneLine)
{
    std::string out;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(clipboard);
    while (*p) {
        // The lead byte only suggests a length. The loop below looks for the terminator first, so
        // that a sequence cut off at the end of the clipboard is not read past its zero byte.
        const int length = *p < 0x80 ? 1 : *p < 0xE0 ? 2 : *p < 0xF0 ? 3 : 4;
        bool legal = true;
        for (int i = 1; legal && i < length; ++i)
            legal = p[i] != 0;
        // Only one byte is skipped, so a good character right after a broken one survives: 0xC3
        // followed by 'a' yields 'a'.
        if (!legal || !IsLegalUtf8(p, length)) {
            ++p;
            continue;
        }
        if (*p == '\r' || *p == '\n') {
            // A CR LF pair counts as one break: "a\r\nb" becomes "a\rb" in the multi-line kind and
            // "ab" in a one-line kind.
            const bool pair = *p == '\r' && p[1] == '\n';
            if (!oneLine)
                out += '\r';
            p += pair ? 2 : 1;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
        p += length;
    }
    return out;
}

} // namespace

// Judges the single character by the field's kind, without looking at the text or the caret.
// EditKey asks this for typed characters; a Return in the multi-line kind goes straight to
// TypeCharacter.
bool QV_TextControl::Accepts(int32_t character) const
{
    switch (fKind) {
    case FIELD_INT: return IsDigit(character) || character == '-';
    case FIELD_FLOAT: return IsDigit(character) || character == '.' || character == '-';
    case FIELD_UINT: return IsDigit(character);
    case FIELD_UFLOAT: return IsDigit(character) || character == '.';
    case FIELD_NODIGITS: return !IsDigit(character);
    default: return true;
    }
}

void QV_TextControl::KeyDown(int32_t key, int32_t modifiers)
{
    if (fEditWindow || !IsEnabled())
        return;
    // The right Alt composes characters ('@', '€' on many keyboards): with Alt alone a character
    // other than the clipboard letters is typed.
    const bool composed = !(modifiers & MODIFIER_CONTROL) && key >= kFirstPrintable && !IsClipboardLetter(key);
    // Alt with '@' goes on to EditKey, while Alt with 'v' and Control with any key go to
    // CommandKey, which ignores keys it has no case for.
    if ((modifiers & (MODIFIER_CONTROL | MODIFIER_ALT)) && !composed) {
        CommandKey(key);
        return;
    }
    EditKey(key, modifiers);
    // A key that changed nothing commits too, and a Return a second time.
    if (fConstantMessages && IsLive(this))
        Commit();
}

void QV_TextControl::EditKey(int32_t key, int32_t modifiers)
{
    switch (key) {
    case KEY_LEFT:
    case KEY_RIGHT:
    case KEY_HOME:
    case KEY_END:
        MoveCaret(key, modifiers);
        return;
    case KEY_BACKSPACE:
    case KEY_DELETE:
        DeleteKey(key);
        return;
    case KEY_RETURN:
        if (fKind == FIELD_MULTILINE)
            TypeCharacter(kCarriageReturn);
        else
            Commit();
        return;
    default:
        break;
    }
    // The editing keys were handled above, so their codes are never taken for characters. What is
    // no character is ignored silently; a character that the kind refuses beeps.
    if (!IsCharacterValue(key))
        return;
    if (!Accepts(key)) {
        Platform::MessageBeep();
        return;
    }
    TypeCharacter(key);
}

void QV_TextControl::CommandKey(int32_t key)
{
    switch (key) {
    case 'a':
    case 'A':
        SelectAll();
        break;
    case 'c':
    case 'C':
        CopySelection();
        break;
    case 'x':
    case 'X':
        // A password's characters never leave the field.
        if (fKind == FIELD_PASSWORD)
            break;
        CopySelection();
        DeleteKey(KEY_BACKSPACE);
        if (fConstantMessages)
            Commit();
        break;
    case 'v':
    case 'V':
        Paste();
        break;
    case KEY_BACKSPACE:
        DeleteKey(KEY_BACKSPACE);
        if (fConstantMessages)
            Commit();
        break;
    default:
        break;
    }
}

// Offsets may be stale when the text was replaced by a shorter one. This brings them into 0 to
// Length() but does not move them to a character boundary.
void QV_TextControl::ClampCaret()
{
    fCaret = std::max<int32_t>(0, std::min(fCaret, fText.Length()));
    fAnchor = std::max<int32_t>(0, std::min(fAnchor, fText.Length()));
}

void QV_TextControl::MoveCaret(int32_t key, int32_t modifiers)
{
    const char* text = fText.Buffer();
    if (key == KEY_LEFT)
        fCaret = Utf8PreviousCharStart(fCaret, text);
    else if (key == KEY_RIGHT)
        fCaret = Utf8NextCharEnd(fCaret, text);
    else if (key == KEY_HOME)
        fCaret = 0;
    else
        fCaret = fText.Length();
    ClampCaret();
    // With Shift the anchor stays behind and the selection grows or shrinks; without it the
    // selection collapses at the new caret.
    if (!(modifiers & MODIFIER_SHIFT))
        fAnchor = fCaret;
    // Restarts the blink in its shown phase, so the caret stays visible while it moves.
    fBlinkTick = 0;
    Redraw(true);
}

void QV_TextControl::DeleteSelection()
{
    const int32_t start = std::min(fCaret, fAnchor);
    const int32_t end = std::max(fCaret, fAnchor);
    // The second argument of Mid is used as an end offset, not a count.
    fText = fText.Left(start) + fText.Mid(end, fText.Length());
    fCaret = fAnchor = start;
}

void QV_TextControl::DeleteKey(int32_t key)
{
    ClampCaret();
    if (fCaret != fAnchor) {
        DeleteSelection();
    } else if (key == KEY_BACKSPACE && fCaret > 0) {
        // Selects the one character before the caret and removes it as a selection. In "aé" with
        // the caret at 3 the anchor becomes 1, and both bytes of the 'é' go.
        fAnchor = Utf8PreviousCharStart(fCaret, fText.Buffer());
        DeleteSelection();
    } else if (key == KEY_DELETE && fCaret < fText.Length()) {
        fAnchor = Utf8NextCharEnd(fCaret, fText.Buffer());
        DeleteSelection();
    }
    ClampCaret();
    fAnchor = fCaret;
    Redraw(true);
}

// Replaces the selection, if there is one. With "abcd", caret 1 and anchor 3, inserting "x" first
// leaves "ad" with the caret at 1, then gives "axd" with the caret at 2.
void QV_TextControl::InsertText(const char* text)
{
    ClampCaret();
    if (fCaret != fAnchor)
        DeleteSelection();
    QV_String inserted(text);
    fText = fText.Left(fCaret) + inserted + fText.Mid(fCaret, fText.Length());
    fCaret += inserted.Length();
    ClampCaret();
    fAnchor = fCaret;
    Redraw(true);
}

void QV_TextControl::TypeCharacter(int32_t character)
{
    InsertText(Utf8Of(character).c_str());
}

void QV_TextControl::CopySelection()
{
    QV_Wnd* window = Window();
    ClampCaret();
    if (fKind == FIELD_PASSWORD || !window || fCaret == fAnchor)
        return;
    const int32_t start = std::min(fCaret, fAnchor);
    const int32_t end = std::max(fCaret, fAnchor);
    window->CopyTextToClipboard(fText.Mid(start, end).Buffer());
}

void QV_TextControl::Paste()
{
    QV_Wnd* window = Window();
    const char* clipboard = window ? window->ClipboardText() : nullptr;
    if (!clipboard)
        return;
    const std::string text = PastedText(clipboard, IsOneLine());
    // Returning before InsertText keeps the selected text when nothing usable was on the
    // clipboard.
    if (text.empty())
        return;
    InsertText(text.c_str());
    // A paste commits whether or not fConstantMessages is set, unlike typed characters.
    Commit();
}
