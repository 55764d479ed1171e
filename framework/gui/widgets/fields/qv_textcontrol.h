// QV_TextControl: the entry field of dialogs, palettes and script dialogs: names, numbers, time
// codes, passwords and, for scripts, several lines of text.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/text/qv_string.h"
#include "framework/gui/widgets/qv_animatedwidget.h"

class QV_Wnd;
struct TextFieldLook;

namespace Platform {
struct NativeWindow;
}

// Field kinds; scripts name 0 to 5.
enum TextFieldKind {
    FIELD_TEXT = 0,
    FIELD_INT = 1,
    FIELD_FLOAT = 2,
    FIELD_UINT = 3,
    FIELD_UFLOAT = 4,
    FIELD_NODIGITS = 5,
    FIELD_PASSWORD = 6,
    FIELD_MULTILINE = 7,
};

// The native edit control that exists. This platform has none: every field edits its text
// itself, so it stays null (a modal loop would focus it).
extern Platform::NativeWindow* ActiveEditWindow;

// Every kind edits by itself: a caret, a selection and a horizontal scroll kept in fields, keys
// from the window's key routing (typed text arrives through the window system's text input, so
// composed and non-ASCII characters come as whole characters), and an input method's
// composition drawn at the caret until it is typed. Positions are byte offsets into the UTF-8
// text that always lie between whole characters.
//
// The field tells its owner (fTarget, else up the view chain) that the text changed by sending
// fMessage, and only when the text differs from what it last reported or was set to; with
// constant messages it checks after every edit. The wheel and a right-button drag step the
// number kinds.
//
// While the field has the focus it is ActiveTextControl, so Ctrl with A, C, V or X stays with it.
class QV_TextControl : public QV_AnimatedWidget {
public:
    // minWidth in pixels (0 for none), text UTF-8. The field is as wide as the text + 16 pixels,
    // or minWidth when that is wider, and one standard widget height high.
    QV_TextControl(int32_t minWidth, const char* text, int32_t message, int32_t kind);
    // Sends nothing.
    ~QV_TextControl() override;

    // The setters make the text the committed one and send nothing. One-line kinds drop line
    // breaks.
    void SetValue(const char* text);
    void SetValue(int32_t value);
    // Whole numbers show no decimals, others two or four; the integer kinds round half away
    // from zero. Values beyond the 32-bit range show its ends, not a number shows 0.
    void SetValue(float value);
    void SetWheelInc(float increment);
    const char* Value();
    // The leading number of the text clamped to -1000000..1000000; 0 when it starts with none.
    int32_t IntValue();
    float FloatValue();
    void SetConstantMessages(bool on);
    // Caret at the end, anchor at the start.
    void SelectAll();
    // Sends fMessage when the text differs from the committed text (which it then becomes),
    // else fUnchangedMessage when that is set.
    void Commit();

    // The commit poll's tick commits with constant messages; nothing else sees it.
    void HandleMessage(QV_Message* message) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    // Steps the number kinds and marks the event "HandledMouseWheel"; the text kinds leave it.
    void MouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    // Presses and releases over a field go no further.
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void KeyDown(int32_t key, int32_t modifiers) override;
    void KeyUp(int32_t key, int32_t modifiers) override;
    bool AcceptsFocus() override;
    // All text is selected on entry; the caret blinks while focused; leaving commits.
    void FocusChanged(bool focused) override;
    // Only the multi-line kind takes Return, so a dialog's default button stays up.
    bool WantsReturn() override;
    void Draw(QV_Graphics& graphics) override;
    // One caret phase per frame, 20 phases.
    void DrawFrame(QV_Graphics* graphics, int32_t frame, float seconds, float measuredRate) override;

    // What an input method composes in the window of the active field, shown at its caret;
    // "" ends it. The cursor counts characters.
    void SetComposition(const char* text, int32_t cursor);
    const char* Composition() const { return fComposition.Buffer(); }

    // Caret phase 0..19; the caret shows below 12.
    int32_t fBlinkTick;
    // Horizontal scroll of a one-line field in pixels; 0 unfocused.
    int32_t fScroll;
    int32_t fCaret;
    // The other end of the selection; none when equal to fCaret.
    int32_t fAnchor;
    int32_t fLastMouseX;
    int32_t fLastMouseY;
    int32_t fKind;
    float fWheelInc;
    bool fRoundWheelSteps;
    int32_t fMessage;
    // -1, or sent instead when a commit finds the text unchanged.
    int32_t fUnchangedMessage;
    bool fConstantMessages;
    // Every field edits itself here; kept for the callers that set it.
    bool fNoNativeEdit;
    QV_String fText;
    QV_String fCommittedText;
    // The commit poll of a native edit control; always 0 here.
    int32_t fCommitTimer;
    // Always null here.
    Platform::NativeWindow* fEditWindow;

private:
    // One line as shown: the byte range of the shown text it starts at and ends before (where
    // the next begins), the part drawn (white space trimmed) and its top.
    struct ShownLine {
        int32_t start;
        int32_t end;
        int32_t drawnStart;
        int32_t drawnEnd;
        int32_t top;
    };

    bool IsOneLine() const { return fKind != FIELD_MULTILINE; }
    bool IsNumberKind() const;
    // Line breaks out of one-line kinds.
    QV_String FieldText(const char* text) const;
    // Whether a typed character is accepted by the kind.
    bool Accepts(int32_t character) const;

    // Editing (qv_textcontrol_editing.cpp).
    void EditKey(int32_t key, int32_t modifiers);
    void CommandKey(int32_t key);
    void MoveCaret(int32_t key, int32_t modifiers);
    void DeleteKey(int32_t key);
    void TypeCharacter(int32_t character);
    void DeleteSelection();
    void InsertText(const char* text);
    void CopySelection();
    void Paste();
    void ClampCaret();

    // Layout (qv_textcontrol_layout.cpp). The shown text is the text (stars for a password)
    // with the composition at the caret.
    QV_Rect TextRect() const;
    int32_t TextWidth(const char* text, int32_t start, int32_t end) const;
    QV_String ShownText() const;
    int32_t ShownOffset(int32_t textOffset) const;
    int32_t ShownCompositionLength() const;
    int32_t TextOffset(int32_t shownOffset) const;
    int32_t ShownCaret() const;
    std::vector<ShownLine> Lines(const QV_String& shown) const;
    // The caret offset for a point in view coordinates.
    int32_t OffsetAt(int32_t x, int32_t y) const;
    void ScrollToCaret(int32_t caretX, bool caretAtEnd);
    void LayOutOneLine(const QV_String& shown, TextFieldLook& look);
    void LayOutLines(const QV_String& shown, TextFieldLook& look) const;
    // Puts the input method's window at the caret (window coordinates).
    void PlaceTextInput(const TextFieldLook& look) const;
    static void ComposeInActiveField(QV_Wnd* window, const char* text, int32_t cursor);

    QV_String fComposition;
    int32_t fCompositionCursor;
};
