// QV_TextControl driven through a headless window's key and mouse routing: filtering by kind,
// number forms, the wheel, commits, keys over whole UTF-8 characters, the clipboard, focus and
// ActiveTextControl, hit testing, input-method composition and painting on a small layer.
#include "tests/framework/gui/widgets/widgettestsupport.h"

#include "framework/core/text/utf_conversion.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/widgetmetrics.h"
#include "platform/media/platform_beep.h"
#include "platform/windows/platform_keyboard.h"

#include <cmath>
#include <cstring>

using namespace windowtest;
using namespace viewtest;
using namespace widgettest;

namespace {

// The beep hook is given a plain function, which has no fixture to reach, so the count lives at
// file scope. SetUp resets it.
int gBeeps = 0;

void CountBeep()
{
    ++gBeeps;
}

const int32_t kChanged = 501;
const int32_t kUnchanged = 502;

class TextFields : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Fields measure their text when they are built, so the fonts must exist before any test
        // makes one.
        ASSERT_TRUE(CreateBuiltinFonts());
        ResetInterfaceColors();
        gBeeps = 0;
        Platform::SetBeepHook(CountBeep);
        fWindow = MakeWindow();
        fLayer = PlacedLayer(QV_Rect(0, 0, 199, 149));
        fWindow->AddLayer(fLayer);
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        Platform::SetBeepHook(nullptr);
        ActiveTextControl = nullptr;
        FocusedView = nullptr;
        ResetInterfaceColors();
        // The fonts go last, after the window and its views, which measure and paint with them.
        DeleteFonts();
    }

    // A field at (10, 10) of the layer whose messages reach fSent.
    QV_TextControl* AddField(int32_t kind, const char* text = "", int32_t minWidth = 80)
    {
        // Fields are placed at the same spot each time. A test that loops over cases removes and
        // deletes its field before it adds the next.
        QV_TextControl* field = new QV_TextControl(minWidth, text, kChanged, kind);
        field->MoveTo(10, 10);
        field->fTarget = &fSent;
        fLayer->AddView(field);
        return field;
    }
    QV_TextControl* FocusedField(int32_t kind, const char* text = "", int32_t minWidth = 80)
    {
        QV_TextControl* field = AddField(kind, text, minWidth);
        // Gaining the focus selects the whole text. What a test types next therefore replaces the
        // starting text unless it moves the caret first.
        fLayer->SetFocusView(field);
        return field;
    }

    // Goes in as a key with modifiers, so it can express commands. Type below sends character
    // events, which carry none.
    void Key(int32_t key, int32_t modifiers = 0) { fWindow->KeyDown(key, modifiers); }
    // Each code point of the UTF-8 text as the window system's text input gives it.
    void Type(const char* utf8)
    {
        const char32_t* points = nullptr;
        char32_t buffer[64] = {};
        char32_t* target = buffer;
        const uint8_t* source = reinterpret_cast<const uint8_t*>(utf8);
        // The conversion moves target past the last code point written, and the loop below ends
        // there. The buffer takes at most 63 code points, so longer text would be cut.
        ConvertUtf8ToUtf32(&source, source + std::strlen(utf8), &target, buffer + 63);
        for (points = buffer; points < target; ++points) {
            Platform::NativeEvent event;
            event.kind = Platform::NATIVE_CHARACTER;
            event.key = static_cast<int32_t>(*points);
            fWindow->WindowProcedure(event);
        }
    }
    // A wheel turn over the field; whether the event record came back marked as used.
    bool Wheel(QV_TextControl* field, float distance, int32_t modifiers = 0)
    {
        QV_Message event;
        // The position is in the field's own coordinates, because the field is called directly and
        // not through the window.
        field->MouseWheel(distance, field->Width() / 2, 5, modifiers, &event);
        bool marked = false;
        // True only if the entry exists and is set, so an event left untouched counts as unused.
        return event.GetBool("HandledMouseWheel", marked) && marked;
    }
    // Takes window coordinates: a field placed at (10, 10) has its left text edge at x = 13, three
    // pixels inside.
    void Press(int32_t x, int32_t y, int32_t button = MOUSE_BUTTON_LEFT)
    {
        QV_Message event;
        fWindow->MouseDown(x, y, button, 0, &event);
    }
    void Move(int32_t x, int32_t y)
    {
        QV_Message event;
        fWindow->MouseMoved(0, &event, x, y);
    }
    void Release(int32_t x, int32_t y, int32_t button = MOUSE_BUTTON_LEFT)
    {
        QV_Message event;
        fWindow->MouseReleased(x, y, button, 0, &event);
    }
    // Expected positions are measured with the plain interface font, so the tests hold no fixed
    // glyph widths.
    int32_t Width(const char* text) { return InterfaceFont(FONT_ROLE_PLAIN)->TextWidth(text); }
    uint32_t Pixel(int32_t x, int32_t y) { return PixelAt(fLayer->BackImage(), x, y); }
    // Each round moves the clock on by 0.05 seconds and then sends the ticks that are due, so
    // count stands for blink steps and not for seconds.
    static void Tick(int count)
    {
        for (int i = 0; i < count; ++i) {
            Advance(0.05f);
            QV_Wnd::SendDueTicks();
        }
    }

    QV_Wnd* fWindow = nullptr;
    QV_Layer* fLayer = nullptr;
    Recorder fSent;
    Log fViewLog;
};

} // namespace

TEST_F(TextFields, SizeFollowsTheTextOrTheMinimumWidthAndKindsSetTheirWheelStep)
{
    QV_TextControl sized(0, "0000.0000", 1, FIELD_FLOAT);
    // The text needs 16 pixels more than its own width. A minimum below that is ignored, and a
    // larger one, such as 256, wins.
    EXPECT_EQ(sized.Width(), Width("0000.0000") + 16);
    EXPECT_EQ(sized.Height(), StandardWidgetHeight());
    QV_TextControl wide(256, "", 1, FIELD_TEXT);
    EXPECT_EQ(wide.Width(), 256);
    QV_TextControl narrowMinimum(4, "abc", 1, FIELD_TEXT);
    EXPECT_EQ(narrowMinimum.Width(), Width("abc") + 16);

    // Integer kinds step by 1 and float kinds by 0.25. The remaining kinds have a step of 0, and
    // the multi-line kind alone wants Return for itself.
    const struct {
        int32_t kind;
        float inc;
        bool wantsReturn;
    } kinds[] = {
        { FIELD_TEXT, 0.0f, false }, { FIELD_INT, 1.0f, false }, { FIELD_FLOAT, 0.25f, false },
        { FIELD_UINT, 1.0f, false }, { FIELD_UFLOAT, 0.25f, false }, { FIELD_NODIGITS, 0.0f, false },
        { FIELD_PASSWORD, 0.0f, false }, { FIELD_MULTILINE, 0.0f, true },
    };
    for (const auto& c : kinds) {
        QV_TextControl field(0, "ab", 1, c.kind);
        EXPECT_FLOAT_EQ(field.fWheelInc, c.inc) << c.kind;
        EXPECT_EQ(field.WantsReturn(), c.wantsReturn) << c.kind;
        EXPECT_TRUE(field.AcceptsFocus());
        // A new field starts with its whole text selected: the anchor at 0 and the caret at the
        // end.
        EXPECT_EQ(field.fCaret, 2);
        EXPECT_EQ(field.fAnchor, 0);
        // -1 stands for no message, so a commit without a change stays silent unless a test sets
        // another code.
        EXPECT_EQ(field.fUnchangedMessage, -1);
    }
}

TEST_F(TextFields, TypedCharactersAreFilteredByKindAndARefusedOneBeepsAndChangesNothing)
{
    // The filter looks at one character at a time and not at the number as a whole, so "1-2-" and
    // "-1.5." pass. A refused character beeps once, even when it takes two bytes in UTF-8 as é
    // does.
    const struct {
        int32_t kind;
        const char* typed;
        const char* text;
        int beeps;
    } cases[] = {
        { FIELD_UINT, "12", "12", 0 },
        { FIELD_UINT, "-", "", 1 },
        { FIELD_INT, "1-2-", "1-2-", 0 },
        { FIELD_INT, "1.", "1", 1 },
        { FIELD_FLOAT, "-1.5.", "-1.5.", 0 },
        { FIELD_FLOAT, "1e", "1", 1 },
        { FIELD_UFLOAT, "-.5", ".5", 1 },
        { FIELD_NODIGITS, "a1b2", "ab", 2 },
        { FIELD_INT, "\xC3\xA9" "3", "3", 1 },
        { FIELD_TEXT, "a1 \xC3\xA9\xE4\xB8\xAD~", "a1 \xC3\xA9\xE4\xB8\xAD~", 0 },
        { FIELD_PASSWORD, "p\xC3\xA9", "p\xC3\xA9", 0 },
        { FIELD_MULTILINE, "x\xE4\xB8\xAD", "x\xE4\xB8\xAD", 0 },
    };
    for (const auto& c : cases) {
        gBeeps = 0;
        // Each case starts with an empty, focused field, so the result consists of accepted
        // characters alone.
        QV_TextControl* field = FocusedField(c.kind);
        Type(c.typed);
        EXPECT_STREQ(field->Value(), c.text) << c.kind << " " << c.typed;
        EXPECT_EQ(gBeeps, c.beeps) << c.kind << " " << c.typed;
        fLayer->RemoveView(field);
        delete field;
    }
}

TEST_F(TextFields, ARightAltCharacterIsTypedButAltWithAClipboardLetterIsACommand)
{
    QV_TextControl* field = FocusedField(FIELD_TEXT, "ab");
    // Puts the caret at the end with nothing selected, so that "@" is added and does not replace
    // "ab".
    field->fCaret = field->fAnchor = 2;
    // Characters made with the right Alt key arrive with the Alt modifier, so Alt alone must not
    // turn a key into a command.
    Key('@', MODIFIER_ALT);
    EXPECT_STREQ(field->Value(), "ab@");
    Key('x', MODIFIER_ALT);
    EXPECT_STREQ(field->Value(), "ab") << "Alt+X cuts the character before the caret";
    // Ctrl+N is neither an edit command nor text, so no "n" may appear.
    Key('n', MODIFIER_CONTROL);
    EXPECT_STREQ(field->Value(), "ab");
}

TEST_F(TextFields, SetValueWithAFloatShowsWholeNumbersPlainAndOthersWithTwoOrFourDecimals)
{
    // Two decimals are used when they hold the value, as with 2.50, and four otherwise, as with
    // 0.1250. Integer kinds round half away from zero, so 2.5 gives 3 and -2.5 gives -3.
    const struct {
        int32_t kind;
        float value;
        const char* text;
    } cases[] = {
        { FIELD_FLOAT, 2.5f, "2.50" },
        { FIELD_FLOAT, 0.125f, "0.1250" },
        { FIELD_FLOAT, 1.125f, "1.1250" },
        { FIELD_FLOAT, -2.25f, "-2.25" },
        { FIELD_FLOAT, 7.0f, "7" },
        { FIELD_TEXT, 1.5f, "1.50" },
        { FIELD_INT, 2.5f, "3" },
        { FIELD_INT, -2.5f, "-3" },
        { FIELD_UINT, 0.4f, "0" },
        // A script's huge or broken number shows the 32-bit range's end or 0.
        { FIELD_INT, 1e20f, "2147483647" },
        { FIELD_INT, -1e20f, "-2147483648" },
        { FIELD_FLOAT, 1e20f, "2147483647" },
        { FIELD_INT, std::nanf(""), "0" },
        { FIELD_FLOAT, INFINITY, "2147483647" },
    };
    for (const auto& c : cases) {
        QV_TextControl* field = AddField(c.kind, "old");
        field->SetValue(c.value);
        EXPECT_STREQ(field->Value(), c.text) << c.value;
        // The setter updates the committed text as well. The Commit further down then finds no
        // difference and sends nothing.
        EXPECT_STREQ(field->fCommittedText.Buffer(), c.text);
        EXPECT_EQ(field->fCaret, field->fText.Length());
        EXPECT_EQ(field->fAnchor, field->fCaret);
        field->Commit();
        fLayer->RemoveView(field);
        delete field;
    }
    EXPECT_TRUE(fSent.fWhats.empty()) << "setters are silent and their text counts as committed";

    QV_TextControl* field = AddField(FIELD_INT);
    // The cast picks the integer overload, not the float one tested above.
    field->SetValue(int32_t(-42));
    EXPECT_STREQ(field->Value(), "-42");
    field->SetValue("a\r\nb\nc");
    EXPECT_STREQ(field->Value(), "abc") << "one-line kinds hold no line breaks";
    QV_TextControl* lines = AddField(FIELD_MULTILINE);
    // The multi-line kind stores line breaks as carriage returns, so this one stays.
    lines->SetValue("a\rb");
    EXPECT_STREQ(lines->Value(), "a\rb");
}

TEST_F(TextFields, IntAndFloatValuesReadTheLeadingNumberClampedToAMillion)
{
    // IntValue stops at the first character that is not part of a whole number, so "1e9" is 1.
    // FloatValue reads the exponent and clamps the result to a million. An exponent too large for
    // the type, as in "1e400", is clamped too, and "nan" counts as no number.
    const struct {
        const char* text;
        int32_t intValue;
        float floatValue;
    } cases[] = {
        { "2000000", 1000000, 1e6f }, { "-2000000", -1000000, -1e6f }, { "abc", 0, 0.0f },
        { "", 0, 0.0f }, { "12abc", 12, 12.0f }, { " +7", 7, 7.0f }, { "3.75kg", 3, 3.75f },
        { "-0.5", 0, -0.5f }, { "1e9", 1, 1e6f }, { "99999999999999999999", 1000000, 1e6f },
        { "1e400", 1, 1e6f }, { "-1e400", -1, -1e6f }, { "1e-400", 1, 0.0f }, { "nan", 0, 0.0f },
        { "1-2", 1, 1.0f },
    };
    for (const auto& c : cases) {
        QV_TextControl field(0, c.text, 1, FIELD_TEXT);
        EXPECT_EQ(field.IntValue(), c.intValue) << c.text;
        EXPECT_FLOAT_EQ(field.FloatValue(), c.floatValue) << c.text;
    }
}

TEST_F(TextFields, TheWheelStepsNumberKindsAndReportsAtOnceWhenTheTextChanged)
{
    // The step is distance x wheel step x modifiers. Shift or Alt doubles it and Ctrl halves it,
    // so Shift with Ctrl cancels out: 1 + 0.25 = 1.25. On an integer field half a step down still
    // moves by 1, from 5 to 4.
    const struct {
        const char* name;
        int32_t kind;
        const char* start;
        float distance;
        int32_t modifiers;
        bool round;
        const char* text;
        // Counts messages by whether the text changed: the unsigned field at 0 stays "0" and sends
        // none, while 0.1 less 0.25 is held at 0 and sends one.
        size_t messages;
        // Number, password and multi-line fields use up the wheel event even when nothing changes.
        // Text and no-digit fields leave it unmarked.
        bool marked;
    } cases[] = {
        { "Ctrl halves, a fraction down is a whole step", FIELD_INT, "5", -1, MODIFIER_CONTROL, false, "4", 1, true },
        { "Shift doubles", FIELD_INT, "5", 1, MODIFIER_SHIFT, false, "7", 1, true },
        { "unsigned stays at 0", FIELD_UINT, "0", -1, 0, false, "0", 0, true },
        { "float up", FIELD_FLOAT, "1.0", 1, 0, false, "1.25", 1, true },
        { "Alt doubles", FIELD_FLOAT, "1", 1, MODIFIER_ALT, false, "1.50", 1, true },
        { "Shift and Ctrl", FIELD_FLOAT, "1", 1, MODIFIER_SHIFT | MODIFIER_CONTROL, false, "1.25", 1, true },
        { "rounded steps", FIELD_FLOAT, "1", 2, MODIFIER_SHIFT, true, "2", 1, true },
        { "unsigned float stops at 0", FIELD_UFLOAT, "0.1", -1, 0, false, "0", 1, true },
        { "password swallows", FIELD_PASSWORD, "7", 1, 0, false, "7", 0, true },
        { "multi-line swallows", FIELD_MULTILINE, "7", 1, 0, false, "7", 0, true },
        { "text passes", FIELD_TEXT, "7", 1, 0, false, "7", 0, false },
        { "no digits passes", FIELD_NODIGITS, "x", 1, 0, false, "x", 0, false },
    };
    for (const auto& c : cases) {
        fSent.fWhats.clear();
        QV_TextControl* field = AddField(c.kind, c.start);
        field->fRoundWheelSteps = c.round;
        const bool marked = Wheel(field, c.distance, c.modifiers);
        EXPECT_STREQ(field->Value(), c.text) << c.name;
        EXPECT_EQ(fSent.fWhats.size(), c.messages) << c.name;
        EXPECT_EQ(marked, c.marked) << c.name;
        fLayer->RemoveView(field);
        delete field;
    }
}

TEST_F(TextFields, AWheelStepIsReportedOnceAndTheFollowingFocusLossSendsNothingMore)
{
    QV_TextControl* field = FocusedField(FIELD_FLOAT, "1.0");
    // Through the window's wheel routing, over the field.
    QV_Message event;
    // (20, 15) lies inside the field, which starts at (10, 10).
    fWindow->MouseWheel(1.0f, &event, 20, 15);
    EXPECT_STREQ(field->Value(), "1.25");
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t>({ kChanged }));
    // The wheel step has already committed "1.25", so losing the focus finds no new text to
    // report.
    fLayer->SetFocusView(nullptr);
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t>({ kChanged }));
}

TEST_F(TextFields, ARightButtonDragStepsOneNotchPerEightPixels)
{
    QV_TextControl* field = AddField(FIELD_INT, "5");
    Press(20, 15, MOUSE_BUTTON_RIGHT);
    // 16 pixels to the right are two notches, so 5 becomes 7 in a single move.
    Move(36, 15);
    EXPECT_STREQ(field->Value(), "7");
    Move(30, 15);
    EXPECT_STREQ(field->Value(), "7") << "less than 8 pixels back is no step";
    // The distance counts from the last step taken at 36, not from the move to 30: 9 pixels back
    // make one notch.
    Move(27, 15);
    EXPECT_STREQ(field->Value(), "6");
    Release(27, 15, MOUSE_BUTTON_RIGHT);
    // The first move made two notches but sent one message, and the move to 27 sent the other. The
    // move to 30 and the release sent none.
    EXPECT_EQ(fSent.fWhats.size(), 2u);
}

TEST_F(TextFields, FocusLossCommitsOnlyAChangeUnlessAnUnchangedMessageIsSet)
{
    QV_TextControl* field = FocusedField(FIELD_TEXT, "name");
    // Leaving an unchanged field is silent here because fUnchangedMessage still has its starting
    // value.
    fLayer->SetFocusView(nullptr);
    EXPECT_TRUE(fSent.fWhats.empty());

    field->fUnchangedMessage = kUnchanged;
    fLayer->SetFocusView(field);
    fLayer->SetFocusView(nullptr);
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t>({ kUnchanged }));

    fSent.fWhats.clear();
    fLayer->SetFocusView(field);
    // The focus selected "name", so the typed letter replaces it and the text is just "s".
    Type("s");
    EXPECT_TRUE(fSent.fWhats.empty()) << "without constant messages typing reports nothing";
    fLayer->SetFocusView(nullptr);
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t>({ kChanged }));
    // The commit also moves the committed text on, so leaving the field again would count as
    // unchanged.
    EXPECT_STREQ(field->fCommittedText.Buffer(), "s");
}

TEST_F(TextFields, ReturnCommitsEveryKindButTheMultiLineOneWhichTakesACarriageReturn)
{
    // The loop relies on the order of the kinds: those from FIELD_TEXT to FIELD_PASSWORD are the
    // one-line ones, and the multi-line kind lies outside.
    for (int32_t kind = FIELD_TEXT; kind <= FIELD_PASSWORD; ++kind) {
        fSent.fWhats.clear();
        QV_TextControl* field = FocusedField(kind);
        // The no-digits kind would refuse a "5", and without a change there would be nothing to
        // commit.
        Type(kind == FIELD_NODIGITS ? "x" : "5");
        Key(KEY_RETURN);
        EXPECT_EQ(fSent.fWhats, std::vector<int32_t>({ kChanged })) << kind;
        fLayer->RemoveView(field);
        delete field;
    }
    fSent.fWhats.clear();
    QV_TextControl* lines = FocusedField(FIELD_MULTILINE, "ab");
    // Drops the selection made on entry. Otherwise the carriage return would replace "ab".
    Key(KEY_END);
    Key(KEY_RETURN);
    EXPECT_STREQ(lines->Value(), "ab\r");
    EXPECT_TRUE(fSent.fWhats.empty());
    EXPECT_TRUE(lines->WantsReturn());
}

TEST_F(TextFields, ConstantMessagesCommitAfterEveryEditKeyAndAReturnTwice)
{
    QV_TextControl* field = FocusedField(FIELD_INT, "1");
    field->SetConstantMessages(true);
    field->fUnchangedMessage = kUnchanged;
    // Replaces the selected "1" by "2", which is a change and is committed at once.
    Type("2");
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t>({ kChanged }));
    fSent.fWhats.clear();
    // Return commits by itself, and the commit that follows each edit key then comes on top. The
    // text did not change, so both report the unchanged code.
    Key(KEY_RETURN);
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t>({ kUnchanged, kUnchanged })) << "nothing new either time";
    Type("3");
    fSent.fWhats.clear();
    Key(KEY_LEFT);
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t>({ kUnchanged })) << "a key that changed nothing commits too";

    // Of the command keys only cut and Backspace commit.
    fSent.fWhats.clear();
    Key('a', MODIFIER_CONTROL);
    Key('c', MODIFIER_CONTROL);
    EXPECT_TRUE(fSent.fWhats.empty());
    // Selecting everything would let the cut empty the field in one go, so the caret goes to the
    // end first. That key commits too, which is why the record is cleared again.
    Key(KEY_END);
    fSent.fWhats.clear();
    // The text is "23" here. With nothing selected the cut takes "3" and the Backspace takes "2",
    // two changes and two messages.
    Key('x', MODIFIER_CONTROL);
    Key(KEY_BACKSPACE, MODIFIER_CONTROL);
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t>({ kChanged, kChanged }));

    // The commit poll's tick commits only with constant messages; no native control exists.
    fSent.fWhats.clear();
    // Hands the field the poll timer's code directly, so no timer has to run.
    field->SendWhat(kSecondTimerTick);
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t>({ kUnchanged }));
    field->SetConstantMessages(false);
    field->SendWhat(kSecondTimerTick);
    // Still the one message from before: without constant messages the tick does not commit.
    EXPECT_EQ(fSent.fWhats.size(), 1u);
    EXPECT_EQ(ActiveEditWindow, nullptr);
    EXPECT_EQ(field->fEditWindow, nullptr);
    EXPECT_EQ(field->fCommitTimer, 0);
}

TEST_F(TextFields, CaretKeysMoveOverWholeCharactersAndShiftKeepsTheAnchor)
{
    // a, é (2 bytes), 中 (3 bytes), b: boundaries 0 1 3 6 7.
    QV_TextControl* field = FocusedField(FIELD_TEXT, "a\xC3\xA9\xE4\xB8\xAD" "b");
    Key(KEY_END);
    std::vector<int32_t> carets;
    for (int i = 0; i < 5; ++i) {
        Key(KEY_LEFT);
        carets.push_back(field->fCaret);
    }
    // The caret is a byte offset, so a step is as wide as the character it crosses: 7 to 6 over b,
    // 6 to 3 over 中, 3 to 1 over é. At 0 a further step does nothing.
    EXPECT_EQ(carets, std::vector<int32_t>({ 6, 3, 1, 0, 0 }));
    // Without Shift the anchor follows the caret, so nothing stays selected.
    EXPECT_EQ(field->fAnchor, 0);
    Key(KEY_RIGHT, MODIFIER_SHIFT);
    Key(KEY_RIGHT, MODIFIER_SHIFT);
    EXPECT_EQ(field->fCaret, 3);
    EXPECT_EQ(field->fAnchor, 0) << "with Shift the anchor stays";
    // Home without Shift ends the selection of bytes 0 to 3.
    Key(KEY_HOME);
    EXPECT_EQ(field->fCaret, 0);
    EXPECT_EQ(field->fAnchor, 0);
}

TEST_F(TextFields, BackspaceAndDeleteRemoveTheSelectionOrOneWholeCharacter)
{
    QV_TextControl* field = FocusedField(FIELD_TEXT, "\xC3\xA9\xE4\xB8\xAD" "x\xC3\xA9");
    Key(KEY_END);
    const char* expected[] = { ("\xC3\xA9\xE4\xB8\xAD" "x"), "\xC3\xA9\xE4\xB8\xAD", "\xC3\xA9", "" };
    for (const char* text : expected) {
        Key(KEY_BACKSPACE);
        EXPECT_STREQ(field->Value(), text);
        // A step that removed just one byte of a longer character would leave broken UTF-8 behind.
        EXPECT_TRUE(IsConvertibleUtf8(field->Value()));
    }
    field->SetValue("\xE4\xB8\xAD\xC3\xA9z");
    // SetValue leaves the caret at the end, where Delete has nothing to remove.
    Key(KEY_HOME);
    Key(KEY_DELETE);
    EXPECT_STREQ(field->Value(), "\xC3\xA9z");
    Key(KEY_DELETE);
    EXPECT_STREQ(field->Value(), "z");
    field->SetValue("hello");
    // Selects bytes 1 to 4, the "ell" of "hello". After the deletion the caret stands at the start
    // of the gap.
    field->fCaret = 4;
    field->fAnchor = 1;
    Key(KEY_DELETE);
    EXPECT_STREQ(field->Value(), "ho");
    EXPECT_EQ(field->fCaret, 1);
    Key('a', MODIFIER_CONTROL);
    EXPECT_EQ(field->fCaret, 2);
    EXPECT_EQ(field->fAnchor, 0);
}

TEST_F(TextFields, ClipboardKeysCopyCutAndPasteAndAPasteCommits)
{
    QV_TextControl* field = FocusedField(FIELD_TEXT, "ab\xE4\xB8\xAD");
    // Bytes 1 to 5 are "b" and the three bytes of 中.
    field->fCaret = 5;
    field->fAnchor = 1;
    Key('c', MODIFIER_CONTROL);
    EXPECT_STREQ(fWindow->ClipboardText(), "b\xE4\xB8\xAD");
    // Nothing selected: cut deletes the character before the caret.
    Key(KEY_END);
    Key('x', MODIFIER_CONTROL);
    EXPECT_STREQ(field->Value(), "ab");
    EXPECT_STREQ(fWindow->ClipboardText(), "b\xE4\xB8\xAD") << "an empty selection copies nothing";
    Key('v', MODIFIER_CONTROL);
    // The caret stood after "ab", so the clipboard's "b中" is added there.
    EXPECT_STREQ(field->Value(), "abb\xE4\xB8\xAD");
    // Only the paste is reported. The cut before it changed the text too, but without constant
    // messages it does not commit.
    EXPECT_EQ(fSent.fWhats, std::vector<int32_t>({ kChanged }));

    // Line breaks leave one-line fields and become carriage returns in the multi-line one;
    // bytes that are no UTF-8 are left out.
    fWindow->CopyTextToClipboard("1\r\n2\n3\xFF" "4");
    field->SetValue("");
    Key('v', MODIFIER_CONTROL);
    EXPECT_STREQ(field->Value(), "1234");
    QV_TextControl* lines = FocusedField(FIELD_MULTILINE);
    Key('v', MODIFIER_CONTROL);
    // The pair \r\n becomes a single carriage return, a lone \n becomes one as well, and the byte
    // FF is dropped.
    EXPECT_STREQ(lines->Value(), "1\r2\r34");
}

TEST_F(TextFields, PastingLettersIntoANumberFieldIsAcceptedAndTheValueReadsTheLeadingNumber)
{
    QV_TextControl* field = FocusedField(FIELD_UINT);
    fWindow->CopyTextToClipboard("12abc");
    // The same letters typed one by one would be refused with a beep. A paste does not go through
    // that filter, so code that reads a number field must expect any text in it.
    Key('v', MODIFIER_CONTROL);
    EXPECT_STREQ(field->Value(), "12abc");
    EXPECT_EQ(field->IntValue(), 12);
    fWindow->CopyTextToClipboard("abc");
    // Selects the old "12abc" so that the paste replaces it. "abc" has no leading number and reads
    // as 0.
    Key('a', MODIFIER_CONTROL);
    Key('v', MODIFIER_CONTROL);
    EXPECT_EQ(field->IntValue(), 0);
    EXPECT_EQ(gBeeps, 0);
}

TEST_F(TextFields, APasswordRefusesCopyAndCutAndShowsOneStarPerCharacter)
{
    QV_TextControl* field = FocusedField(FIELD_PASSWORD, "s\xC3\xA9\xE4\xB8\xAD");
    // A known text on the clipboard makes any copy by the password field visible.
    fWindow->CopyTextToClipboard("kept");
    Key('a', MODIFIER_CONTROL);
    Key('c', MODIFIER_CONTROL);
    Key('x', MODIFIER_CONTROL);
    EXPECT_STREQ(fWindow->ClipboardText(), "kept");
    // A refused cut must leave the text alone too, or the password would be deleted without
    // reaching the clipboard.
    EXPECT_STREQ(field->Value(), "s\xC3\xA9\xE4\xB8\xAD");

    // Unfocused, the password paints exactly as a plain field holding three stars.
    fLayer->SetFocusView(nullptr);
    QV_TextControl* stars = AddField(FIELD_TEXT, "***");
    stars->MoveTo(10, 60);
    // Each paints once over the same ground: a field's rounded corners blend over what is there.
    QV_PixelBuffer back;
    fLayer->BackImage().GetPixelBuffer(back);
    // Both fields are painted over plain white, so a difference in the comparison below can come
    // only from the fields themselves.
    FillImage(back, rgb_color { 255, 255, 255, 255 });
    stars->Redraw(false);
    field->Redraw(false);
    for (int32_t y = 0; y < field->Height(); ++y) {
        for (int32_t x = 0; x < field->Width(); ++x)
            ASSERT_EQ(Pixel(10 + x, 10 + y), Pixel(10 + x, 60 + y)) << x << "," << y;
    }
}

TEST_F(TextFields, TheFocusedFieldIsActiveAndKeepsTheClipboardKeysFromTheMainView)
{
    // The main view stands in for a menu bar and logs the keys that reach it.
    ProbeView* bar = new ProbeView(&fViewLog, "bar", QV_Rect(0, 0, 199, 9));
    fLayer->SetMainView(bar);
    QV_TextControl* field = AddField(FIELD_TEXT, "abc");
    field->MoveTo(10, 20);
    EXPECT_EQ(ActiveTextControl, nullptr);
    fLayer->SetFocusView(field);
    EXPECT_EQ(ActiveTextControl, field);
    EXPECT_EQ(field->fCaret, 3);
    EXPECT_EQ(field->fAnchor, 0) << "all text is selected on entry";
    // The field animates while it has the focus, which keeps its caret blinking, and stops when it
    // loses it.
    EXPECT_TRUE(field->fAnimating);

    fWindow->CopyTextToClipboard("Z");
    Key('v', MODIFIER_CONTROL);
    Key('n', MODIFIER_CONTROL);
    // 110 is the code of "n" and m2 the Ctrl modifier. The paste is missing from the log because
    // the field kept it.
    EXPECT_EQ(Lines(fViewLog, "bar key"), Log({ "bar key 110 m2" })) << "only Ctrl+N reaches the menu bar";
    EXPECT_STREQ(field->Value(), "Z");

    fLayer->SetFocusView(nullptr);
    EXPECT_EQ(ActiveTextControl, nullptr);
    EXPECT_FALSE(field->fAnimating);
    fLayer->SetFocusView(field);
    // The field is deleted while it has the focus. It must clear the global itself, or later code
    // would use a pointer to a deleted view.
    delete field;
    EXPECT_EQ(ActiveTextControl, nullptr) << "a deleted field is no longer active";
}

TEST_F(TextFields, AClickPlacesTheCaretByCharacterMiddlesAndADragSelects)
{
    QV_TextControl* field = AddField(FIELD_INT, "1234", 80);
    const int32_t left = 10 + 3;
    // Just right of the middle of "2": two characters lie left of the point.
    const int32_t x = left + Width("1") + Width("2") / 2 + 1;
    // The point is past the middle of "2", so the caret goes to the boundary behind it. Left of
    // the middle it would go to the one before.
    Press(x, 15);
    EXPECT_EQ(fLayer->FocusView(), field);
    EXPECT_EQ(field->fCaret, 2);
    EXPECT_EQ(field->fAnchor, 2) << "the click replaces the selection made on entry";
    // Five pixels past the text still gives its end, and the anchor stays where the button went
    // down.
    Move(left + Width("1234") + 5, 15);
    EXPECT_EQ(field->fCaret, 4);
    EXPECT_EQ(field->fAnchor, 2);
    Release(left + Width("1234") + 5, 15);
    // x = 12 is inside the field but left of the text, which starts at 13, so the caret goes to 0.
    Press(0 + 12, 15);
    EXPECT_EQ(field->fCaret, 0);
}

TEST_F(TextFields, MultiLineFieldsWrapWordsAndAClickFindsTheNearestBoundaryOfItsLine)
{
    // Room for "aa bb" but not "aa bb cc".
    const int32_t width = Width("aa bb") + 2 * 3 + 2;
    QV_TextControl* field = AddField(FIELD_MULTILINE, "aa bb cc\rdd", width);
    // Makes the field tall enough for several lines, since the constructor is given a width alone.
    field->SetSizeQuietly(width, 80);
    const int32_t line = InterfaceFont(FONT_ROLE_PLAIN)->LineHeight();
    const int32_t left = 10 + 3;
    const int32_t top = 10 + 3;
    // "aa bb " takes bytes 0 to 5, so the wrapped line begins at 6. No character is inserted at
    // the wrap, and offsets count the stored text alone.
    Press(left, top + line + 1);
    EXPECT_EQ(field->fCaret, 6) << "the second line starts at \"cc\"";
    Release(left, top + line + 1);
    const int32_t right = 10 + width - 2;
    Press(right, top + 2 * line + 1);
    // The carriage return is byte 8, so the third line holds bytes 9 and 10 and ends at 11.
    EXPECT_EQ(field->fCaret, 11) << "right of the third line: its end";
    Release(right, top + 2 * line + 1);
    // One pixel past the first "a" is nearer to the boundary behind it than to the end of the
    // second "a".
    Press(left + Width("a") + 1, top + 1);
    EXPECT_EQ(field->fCaret, 1);
    Release(left, top + 1);
    // y = 88 is still inside the 80-pixel field but under its three lines.
    Press(left, 10 + 78);
    EXPECT_EQ(field->fCaret, 11) << "below every line: the end of the text";
}

TEST_F(TextFields, PaintingShowsBackgroundSelectionAndABlinkingCaretInTheInterfaceColours)
{
    // Each role gets a colour of its own, so a single pixel tells which of them was painted.
    InterfaceColor(IC_TEXT_BACKGROUND) = rgb_color { 250, 250, 200, 255 };
    InterfaceColor(IC_DISABLED_TEXT_BACKGROUND) = rgb_color { 90, 90, 90, 255 };
    InterfaceColor(IC_SELECTION) = rgb_color { 20, 40, 200, 255 };
    InterfaceColor(IC_TEXT) = rgb_color { 200, 0, 0, 255 };
    InterfaceColor(IC_SELECTED_TEXT) = rgb_color { 0, 220, 0, 255 };
    QV_TextControl* field = AddField(FIELD_TEXT, "", 60);
    fLayer->RenderViews();
    const uint32_t background = Packed(InterfaceColor(IC_TEXT_BACKGROUND));
    EXPECT_EQ(Pixel(10 + 30, 10 + 10), background);

    // Empty and focused: the caret is two pixels at the text rectangle's left edge.
    fLayer->SetFocusView(field);
    const uint32_t text = Packed(InterfaceColor(IC_TEXT));
    EXPECT_EQ(Pixel(10 + 3, 10 + 10), text);
    EXPECT_EQ(Pixel(10 + 4, 10 + 10), text);
    // The blink runs through 20 phases: the caret shows in 0 to 11 and is hidden in 12 to 19.
    // Twelve ticks reach the first hidden phase, and eight more wrap the counter to 0.
    Tick(12);
    EXPECT_EQ(field->fBlinkTick, 12);
    EXPECT_EQ(Pixel(10 + 3, 10 + 10), background) << "hidden from phase 12";
    Tick(8);
    EXPECT_EQ(field->fBlinkTick, 0);
    EXPECT_EQ(Pixel(10 + 3, 10 + 10), text);

    // Selected text lies on a band in the selection colour.
    field->SetValue("HH");
    Key('a', MODIFIER_CONTROL);
    const uint32_t selection = Packed(InterfaceColor(IC_SELECTION));
    // The corner of the text rectangle is tested because the band fills it.
    EXPECT_EQ(Pixel(10 + 3, 10 + 3), selection);
    // The band spans the selected text and no further.
    EXPECT_EQ(Pixel(10 + 3 + Width("HH") - 1, 10 + 3), selection);
    EXPECT_EQ(Pixel(10 + 3 + Width("HH") + 3, 10 + 3), background);

    fLayer->SetFocusView(nullptr);
    field->Enable(false);
    EXPECT_EQ(Pixel(10 + 30, 10 + 10), Packed(InterfaceColor(IC_DISABLED_TEXT_BACKGROUND)));
    // The field has neither the focus nor is it enabled, so the key must leave "HH" as it is.
    Key('a');
    EXPECT_STREQ(field->Value(), "HH");
}

TEST_F(TextFields, ScrollingKeepsTheCaretEightPixelsInsideTheTextRectangle)
{
    // The field is made with empty text so that it stays narrow. Given the long text, the
    // constructor would widen it to fit and nothing would scroll.
    QV_TextControl* field = AddField(FIELD_TEXT, "", 40);
    field->SetValue("WWWWWWWWWWWWWWWW");
    fLayer->SetFocusView(field);
    const int32_t right = field->Width() - 1 - 3;
    const int32_t wide = Width("WWWWWWWWWWWWWWWW");
    ASSERT_GT(wide, right);
    // Solves 3 + wide - scroll = right - 8 for the scroll: the caret behind the last letter ends
    // up eight pixels before the right edge.
    EXPECT_EQ(field->fScroll, 3 + wide - right + 8) << "the end of the text is pulled to the right margin";
    Key(KEY_HOME);
    EXPECT_EQ(field->fScroll, 0);
    for (int i = 0; i < 16; ++i) {
        Key(KEY_RIGHT);
        // "W" is one byte, so the caret's byte offset is also the number of letters to its left.
        const int32_t caretX = 3 + Width(std::string(static_cast<size_t>(field->fCaret), 'W').c_str()) - field->fScroll;
        EXPECT_GE(caretX, 3);
        EXPECT_LE(caretX, right - 8) << i;
    }
    fLayer->SetFocusView(nullptr);
    // Without the focus the field shows the beginning of its text again.
    EXPECT_EQ(field->fScroll, 0);
}

TEST_F(TextFields, TheInputMethodWindowSitsAtTheCaretAndACompositionShowsUnderlinedUntilTyped)
{
    QV_TextControl* field = FocusedField(FIELD_TEXT, "ab");
    Key(KEY_END);
    int32_t x = 0, y = 0, w = 0, h = 0;
    // The rectangle is in window coordinates: 10 for the field's position, 3 for the inset and
    // then the width of the text before the caret.
    ASSERT_TRUE(Platform::TextInputRect(&x, &y, &w, &h));
    EXPECT_EQ(x, 10 + 3 + Width("ab"));
    EXPECT_EQ(y, 10 + 3);
    EXPECT_EQ(h, field->Height() - 6);
    Key(KEY_HOME);
    // Moving the caret must move the rectangle as well, so that the input method's window follows.
    Platform::TextInputRect(&x, &y, &w, &h);
    EXPECT_EQ(x, 10 + 3);

    Key(KEY_END);
    Platform::NativeEvent compose;
    compose.kind = Platform::NATIVE_COMPOSITION;
    compose.text = "\xE4\xB8\xAD";
    compose.x = 1;
    fWindow->WindowProcedure(compose);
    EXPECT_STREQ(field->Composition(), "\xE4\xB8\xAD");
    EXPECT_STREQ(field->Value(), "ab") << "a composition is no text yet";
    const uint32_t text = Packed(InterfaceColor(IC_TEXT));
    // The underline lies in the last row of the text rectangle: the field's bottom row less the
    // inset of 3.
    const int32_t underlineY = 10 + field->Height() - 1 - 3;
    EXPECT_EQ(Pixel(10 + 3 + Width("ab") + 1, underlineY), text);
    // An empty composition ends the preview. The finished character then arrives as ordinary text
    // input and only now becomes part of the value.
    compose.text = "";
    fWindow->WindowProcedure(compose);
    Type("\xE4\xB8\xAD");
    EXPECT_STREQ(field->Composition(), "");
    EXPECT_STREQ(field->Value(), "ab\xE4\xB8\xAD");

    // A composition in another window is not this field's.
    QV_Wnd* other = MakeWindow();
    compose.text = "x";
    other->WindowProcedure(compose);
    EXPECT_STREQ(field->Composition(), "");
}

TEST_F(TextFields, ADisabledFieldIgnoresKeysClicksAndTheWheel)
{
    QV_TextControl* field = AddField(FIELD_INT, "5");
    field->fCaret = field->fAnchor = 1;
    field->Enable(false);
    // The field is called directly, past the window's routing, so these checks show that the field
    // itself refuses the input.
    field->KeyDown('7', 0);
    field->KeyDown(KEY_BACKSPACE, 0);
    field->KeyDown('v', MODIFIER_CONTROL);
    field->MouseDown(3, 5, MOUSE_BUTTON_LEFT, 0, nullptr);
    // The event stays unmarked, so a disabled field does not use up the wheel.
    EXPECT_FALSE(Wheel(field, 1.0f));
    EXPECT_STREQ(field->Value(), "5");
    EXPECT_EQ(field->fCaret, 1);
    EXPECT_TRUE(fSent.fWhats.empty());
    // A disabled field ignores a key without the beep that a refused character gives.
    EXPECT_EQ(gBeeps, 0);
}
