// AlertLayer: builds the box's views, presses its buttons from the keyboard and draws its
// bevelled background.
#include "framework/gui/dialogs/alertlayer.h"

#include <algorithm>
#include <cstring>

#include "framework/core/text/localize.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/text/utf_conversion.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/dialogs/qv_dialog.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/labels/qv_staticpicture.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/stylepainter.h"

namespace {

// Builds the contents of the alert and of the prompt as one column layout and lets the keyboard
// press its buttons. The alert constructor derives a shortcut letter from each label, while the
// prompt leaves the letters unset and adds a text field that Attach selects and focuses. KeyDown
// gives the base class the key first, then tries Return, Escape and the letters in that order.
// Buttons send negative codes, which AlertWnd turns into the index that ends the modal loop.
const int32_t kSpacing = 8;
const int32_t kMargin = 8;
const int32_t kLabelPadding = 32;
const int32_t kMinimumButtonWidth = 48;
const int32_t kMinimumFieldWidth = 256;
// KeyDown compares only keys above 0 with the shortcuts, so this value never matches one.
const int32_t kNoShortcut = -1;
const int32_t kViewFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
const char* const kIconNames[] = { "information", "exclamation", "question" };

// Only ASCII letters change case: the C locale's tolower does no more, and key codes beyond a
// byte must not reach it.
int32_t LowerCase(int32_t character)
{
    return (character >= 'A' && character <= 'Z') ? character - 'A' + 'a' : character;
}

QV_LayoutView* NewColumn()
{
    return new QV_LayoutView(kViewFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kMargin, kMargin);
}

} // namespace

AlertLayer::AlertLayer(int32_t iconKind, const char* line1, const char* line2, const char* line3,
                       const char* label1, const char* label2, const char* label3)
    : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
    , fIconKind(iconKind)
    , fEscapeCode(label3 ? -3 : label2 ? -2 : -1)
    , fButton1(nullptr)
    , fButton2(nullptr)
    , fButton3(nullptr)
    , fTextField(nullptr)
    , fKey1(ShortcutKey(label1))
    , fKey2(ShortcutKey(label2))
    , fKey3(ShortcutKey(label3))
{
    // Labels that begin alike would make a letter ambiguous: then no letter presses anything.
    // Missing labels have no letter and clash with none.
    const bool clash = (fKey2 != kNoShortcut && fKey2 == fKey1) ||
                       (fKey3 != kNoShortcut && (fKey3 == fKey1 || fKey3 == fKey2));
    // All three go, even a letter that is unique: "Save", "Skip" and "Cancel" give s, s and c, and
    // c is dropped as well.
    if (clash)
        fKey1 = fKey2 = fKey3 = kNoShortcut;

    QV_LayoutView* column = NewColumn();
    // A row with the icon on the left and a nested column of text lines beside it; the two Pops
    // below close the column, then the row.
    column->PushH(QV_View::ALIGN_LEFT, kSpacing);
    // The kind indexes kIconNames, so the range test also keeps the lookup within its three
    // entries.
    if (iconKind >= 0 && iconKind <= 2)
        column->AddChild(new QV_StaticPicture(GetResourceImage(kIconNames[iconKind]), ""), QV_View::ALIGN_CENTER);
    column->PushV(QV_View::ALIGN_CENTER, 0);
    for (const char* line : { line1, line2, line3 }) {
        if (line)
            column->AddChild(new QV_StaticText(line), QV_View::ALIGN_LEFT);
    }
    column->Pop();
    column->Pop();

    const char* labels[] = { label1, label2, label3 };
    const int32_t width = ButtonWidth(labels, 3);
    // Pointers to the members, so that the loop fills the field that belongs to each label.
    QV_View** buttons[] = { &fButton1, &fButton2, &fButton3 };
    column->PushH(QV_View::ALIGN_RIGHT, kSpacing);
    for (int32_t i = 0; i < 3; ++i) {
        // A gap does not shift the codes: with only the first and third labels given, the buttons
        // still send -1 and -3.
        if (!labels[i])
            continue;
        *buttons[i] = new QV_Button(labels[i], -1 - i, width, i == 0, kViewFollow);
        column->AddChild(*buttons[i], QV_View::ALIGN_LEFT);
    }
    column->Pop();
    AddView(column);
}

AlertLayer::AlertLayer(const char* prompt, const char* initialText)
    : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
    , fIconKind(-1)
    , fEscapeCode(-2)
    , fButton1(nullptr)
    , fButton2(nullptr)
    , fButton3(nullptr)
    , fTextField(nullptr)
    , fKey1(kNoShortcut)
    , fKey2(kNoShortcut)
    , fKey3(kNoShortcut)
{
    // Copied at once: a localised text lives only for a few further lookups.
    const QV_String ok(Localize("/Strings/OK=OK"));
    const QV_String cancel(Localize("/Strings/Cancel=Cancel"));

    QV_LayoutView* column = NewColumn();
    column->AddChild(new QV_StaticText(prompt ? prompt : ""), QV_View::ALIGN_LEFT);
    fTextField = new QV_TextControl(kMinimumFieldWidth, initialText ? initialText : "", 0, FIELD_TEXT);
    column->AddChild(fTextField, QV_View::ALIGN_LEFT);

    // Both buttons take the width of the OK label, and both look like the default button.
    const char* okLabel[] = { ok.Buffer() };
    const int32_t width = ButtonWidth(okLabel, 1);
    column->PushH(QV_View::ALIGN_RIGHT, kSpacing);
    fButton1 = new QV_Button(ok.Buffer(), -1, width, true, kViewFollow);
    fButton2 = new QV_Button(cancel.Buffer(), -2, width, true, kViewFollow);
    column->AddChild(fButton1, QV_View::ALIGN_LEFT);
    column->AddChild(fButton2, QV_View::ALIGN_LEFT);
    column->Pop();
    AddView(column);
}

AlertLayer::~AlertLayer() = default;

void AlertLayer::Attach()
{
    QV_Layer::Attach();
    if (!fTextField)
        return;
    fTextField->SelectAll();
    // A field that refuses the focus keeps its selection but is not made the focus view.
    if (fTextField->AcceptsFocus())
        SetFocusView(fTextField);
}

void AlertLayer::KeyDown(int32_t key, int32_t modifiers)
{
    QV_Layer::KeyDown(key, modifiers);
    // Handling the key in the base class may end this layer, so no member is read until it is
    // known to be live.
    if (!IsLive(this))
        return;
    if (key == KEY_RETURN) {
        // Without a button the code is sent directly, and the window ends the loop with 0 just as
        // a press would.
        if (fButton1)
            QV_Dialog::PressFromKeyboard(fButton1);
        else
            SendWhat(-1);
        return;
    }
    if (key == KEY_ESCAPE) {
        if (QV_View* last = LastButton())
            QV_Dialog::PressFromKeyboard(last);
        else
            SendWhat(fEscapeCode);
        return;
    }
    // Framework key codes are negative and never letters.
    if (key <= 0)
        return;
    // Typed and stored letters are lowered alike, so Y (89) becomes 121 and presses a button
    // labelled "Yes".
    const int32_t letter = LowerCase(key);
    if (letter == fKey1 && fButton1)
        QV_Dialog::PressFromKeyboard(fButton1);
    else if (letter == fKey2 && fButton2)
        QV_Dialog::PressFromKeyboard(fButton2);
    else if (letter == fKey3 && fButton3)
        QV_Dialog::PressFromKeyboard(fButton3);
}

void AlertLayer::RenderViews()
{
    // The background goes first, because the base class then draws the views on top. If no drawing
    // can begin, only the background is skipped here.
    if (QV_Graphics* graphics = BeginDrawing())
        StylePainter::DrawAlertBackground(*graphics, Bounds());
    QV_Layer::RenderViews();
}

int32_t AlertLayer::ButtonWidth(const char* const* labels, int32_t count)
{
    QV_Font* font = LargeInterfaceFont(FONT_ROLE_PLAIN);
    int32_t widest = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Null labels are passed over, so the alert can hand in all three slots unfiltered.
        if (labels[i] && font)
            widest = std::max(widest, font->TextWidth(labels[i]));
    }
    // A text 60 wide gives 92; one of 10 gives 42, which is raised to 48. Without a font the width
    // is 48 too.
    return std::max(widest + kLabelPadding, kMinimumButtonWidth);
}

int32_t AlertLayer::ShortcutKey(const char* label)
{
    if (!label || !*label)
        return kNoShortcut;
    // Typed characters arrive as code points, so a label's first character is read as one.
    const uint8_t* source = reinterpret_cast<const uint8_t*>(label);
    const uint8_t* end = source + std::strlen(label);
    char32_t character = 0;
    char32_t* target = &character;
    // The target has room for a single code point, so only the first character of the label is
    // stored.
    ConvertUtf8ToUtf32(&source, end, &target, target + 1);
    // The converter advances target when it writes, so an unmoved pointer means no character could
    // be read and the label gets no shortcut.
    if (target == &character)
        return kNoShortcut;
    return LowerCase(static_cast<int32_t>(character));
}

QV_View* AlertLayer::LastButton() const
{
    // The same order as fEscapeCode and the escape result in ShowAlertBox: with buttons 1 and 2
    // only, Escape presses button 2. Null when the box has no button, which KeyDown handles by
    // sending the code itself.
    return fButton3 ? fButton3 : fButton2 ? fButton2 : fButton1;
}
