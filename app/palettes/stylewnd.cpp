// StyleWnd: construction, the two layouts, the switch between them and the palette's messages.
#include "app/palettes/stylewnd.h"

#include "app/application/kavoprefs.h"
#include "app/shapestylemenus.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/docking/qv_dockingwnd.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_divider.h"
#include "framework/gui/widgets/labels/qv_dynamictext.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/widgetmetrics.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/styles/k_style.h"

// Builds the style palette's widgets, swaps its two layouts and sorts its messages. The
// constructor builds the swatches menu first, then the layout the preference asks for, and then
// fills the controls by sending the palette the same 1006 that later updates use. SwitchLayout
// deletes the whole layout and builds the other one, so widget pointers are valid only until the
// next switch and may be null in the simple layout. The swatches menu outlives the layouts: it
// must be released from the old popup before that popup goes. HandleMessage keeps updates,
// swatches and edits here and hands the rest to the owner.
QV_Menu* StyleWnd::sSwatchesMenu = nullptr;
// 220 serves only until a layout has been built; FinishLayout then stores the measured width,
// which the next palette's constructor uses for its rectangle.
int32_t StyleWnd::sRightColumnWidth = 220;

namespace {

constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
constexpr int32_t kSimpleWidgetWidth = 70;
constexpr int32_t kAdvancedSwatchWidth = 64;
constexpr int32_t kEffectPopupWidth = 108;
constexpr int32_t kSwatchesPopupWidth = 128;
constexpr int32_t kShapesPopupWidth = 96;
constexpr int32_t kSimpleBrushSide = 48;
// The swatches area's preferred size: the width is whatever the layout gives it.
constexpr int32_t kSwatchesAreaWidth = 8;
constexpr int32_t kSwatchesAreaHeight = 111;

// The first palette made in the run sets the defaults' colours and width from the preferences.
bool sDefaultsTaken = false;

// A plain view that only reserves room in the layout, used for the brush area and the swatches
// area.
QV_View* SizedView(int32_t width, int32_t height)
{
    auto* view = new QV_View(kFollow);
    view->SetSize(width, height);
    return view;
}

QV_ColorSwatch* Swatch(const rgb_color& color, int32_t message, int32_t width)
{
    auto* swatch = new QV_ColorSwatch(true, color, message);
    swatch->SetSize(width, StandardWidgetHeight());
    // No fTarget: the picker's colour reaches the swatch first and then travels up to the
    // palette.
    return swatch;
}

// sizingText is handed to the control for its own sizing, and a width of 0 leaves that size alone.
// The field starts empty until the controls are updated.
QV_TextControl* NumberField(const char* sizingText, int32_t message, float wheelStep, int32_t width)
{
    auto* field = new QV_TextControl(0, sizingText, message, FIELD_UFLOAT);
    if (width > 0)
        field->SetSize(width, StandardWidgetHeight());
    field->SetWheelInc(wheelStep);
    // Whole steps turn rounding on and finer ones leave it off: the width field's 1.0 gives true,
    // the thickness field's 0.005 gives false.
    field->fRoundWheelSteps = wheelStep >= 1.0f;
    field->SetValue("");
    return field;
}

// Every call creates a new menu for its popup, unlike the swatches popup, which is lent one that
// must survive it.
QV_PopupMenu* EffectPopup(int32_t width, bool line)
{
    auto* popup = new QV_PopupMenu(width, true, kFollow);
    popup->SetMenu(line ? CreateLineStyleMenu() : CreateFillStyleMenu());
    return popup;
}

// A label as wide as the word "Swatches", so that the rows of the advanced layout line up.
QV_DynamicText* ColumnLabel(const char* text, int32_t alignment)
{
    // This label never joins a layout; it exists only to measure the translated word.
    QV_StaticText measure(Localize("/Windows/Style/Swatches=Swatches"));
    return new QV_DynamicText(text, measure.Width(), alignment);
}

} // namespace

// The shape is made on the first call and keeps one address for the run, so other code can tell
// the defaults from a layer's shape by comparing pointers, as Reset does.
K_Shape& StyleWnd::DefaultShape()
{
    static K_Shape shape(0);
    return shape;
}

StyleWnd::StyleWnd(KavoWnd* mainWindow, KavoDoc* document)
    : PalettePanel(Localize("/Windows/Style/Title=Style"), mainWindow, "StyleWnd",
                   QV_Rect(kLeft, kTop, kLeft + sRightColumnWidth, kBottom), false)
{
    fDocument = document;
    // Must come before either layout is built, since AddSwatchesPopup lends the popup this menu.
    BuildSwatchesMenu();
    if (KavoPrefs::AdvancedStyle)
        BuildAdvancedLayout();
    else
        BuildSimpleLayout();
    // The first swatches file is checked and its code sent to the palette, as if it had been
    // chosen from the menu. An empty menu sends nothing.
    if (QV_Menu* menu = fOwnSwatchesMenu.get()) {
        menu->UncheckAll();
        if (menu->CountItems() > 0) {
            menu->SetChecked(menu->CodeAt(0), true);
            SendWhat(menu->CodeAt(0));
        }
    }
    SetDocument(document);
    // Comes after the layout and SetDocument, so that the refresh finds both the widgets and the
    // document.
    SendWhat(1006);
    KavoGlobals::NewShapeProperties = &DefaultShape();
    // Once per run only: DefaultShape outlives the palette, so taking the preferences again for a
    // later palette would overwrite changes made to the defaults since.
    if (!sDefaultsTaken) {
        K_Style& style = DefaultShape().fMyStyle;
        style.fFillCol.SetValue(0, KavoGlobals::FillCol);
        style.fLineCol.SetValue(0, KavoGlobals::LineCol);
        style.fLineWidth = KavoGlobals::LineWidth;
        sDefaultsTaken = true;
    }
    // If the selection gave no shape, the defaults are shown, so that fShape is not null once
    // construction ends.
    if (!fShape)
        Refresh(&DefaultShape());
    UpdateControls();
}

StyleWnd::~StyleWnd()
{
    fCopiedShape.reset();
    fCopiedStyle.reset();
    // The popup is deleted with the view tree by the base class, after fOwnSwatchesMenu has
    // already been destroyed. Without the release it would still point at the dead menu.
    if (fSwatchesPopup)
        fSwatchesPopup->ReleaseMenu();
    // Another palette may have put its own menu here since; only this palette's pointer is
    // cleared.
    if (sSwatchesMenu == fOwnSwatchesMenu.get())
        sSwatchesMenu = nullptr;
    // The layout (and every widget in it) goes with the view tree.
}

// Deletes nothing. Both builders call it first because neither can rely on the other's widgets:
// after a switch to the simple layout, fNameField or fThicknessField would otherwise point into
// the deleted one. Null is also how other methods see that a control is absent.
void StyleWnd::ClearWidgetPointers()
{
    fLayout = nullptr;
    fAdvancedBox = fFillBox = fStrokeBox = fRoundCapsBox = nullptr;
    fFillSwatch = fLineSwatch = nullptr;
    fWidthField = fNameField = fThicknessField = nullptr;
    fBrushArea = fSwatchesArea = nullptr;
    fResetButton = fCopyButton = fPasteButton = nullptr;
    fSwatchesPopup = fShapesPopup = nullptr;
    fKindLabel = nullptr;
    for (EffectControls& effect : fEffects)
        effect = EffectControls();
}

// Makes only the first effect slot and no name, thickness, round caps or Shapes controls, so code
// using those has to accept null.
void StyleWnd::BuildSimpleLayout()
{
    ClearWidgetPointers();
    fLayout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, 4, 8, 8);
    QV_LayoutView& layout = *fLayout;
    // One row of three columns: labels, their controls, then the brush area with the effect's edit
    // button. Labels and controls pair up only by position, so a row added to one column needs its
    // partner in the other.
    layout.PushH(ALIGN_LEFT, 8);
    layout.PushV(ALIGN_TOP, 4);
    fFillBox = new QV_CheckBox(Localize("/Windows/Style/Fill=Fill"), MSG_FILL, kFollow);
    layout.AddChild(fFillBox, ALIGN_LEFT);
    fStrokeBox = new QV_CheckBox(Localize("/Windows/Style/Stroke=Stroke"), MSG_STROKE, kFollow);
    layout.AddChild(fStrokeBox, ALIGN_LEFT);
    layout.AddChild(new QV_StaticText(Localize("/Windows/Style/Width=Width")), ALIGN_LEFT);
    layout.AddChild(new QV_StaticText(Localize("/Windows/Style/Effect=Effect")), ALIGN_LEFT);
    layout.Pop();
    layout.PushV(ALIGN_TOP, 4);
    fFillSwatch = Swatch(KavoGlobals::FillCol, MSG_FILL_COLOR, kSimpleWidgetWidth);
    layout.AddChild(fFillSwatch, ALIGN_CENTER);
    fLineSwatch = Swatch(KavoGlobals::LineCol, MSG_LINE_COLOR, kSimpleWidgetWidth);
    layout.AddChild(fLineSwatch, ALIGN_CENTER);
    fWidthField = NumberField("00.000", MSG_LINE_WIDTH, 1.0f, kSimpleWidgetWidth);
    layout.AddChild(fWidthField, ALIGN_LEFT);
    fEffects[0].popup = EffectPopup(kSimpleWidgetWidth, false);
    layout.AddChild(fEffects[0].popup, ALIGN_FILL);
    layout.Pop();
    layout.PushV(ALIGN_BOTTOM, 4);
    fBrushArea = SizedView(kSimpleBrushSide, kSimpleBrushSide);
    layout.AddChild(fBrushArea, ALIGN_LEFT);
    fEffects[0].editButton = new QV_ShortButton("...", MSG_FILL_EFFECT1);
    layout.AddChild(fEffects[0].editButton, ALIGN_LEFT);
    layout.Pop();
    layout.Pop();

    layout.AddChild(new QV_Divider(false), ALIGN_FILL);
    layout.PushH(ALIGN_LEFT, 8);
    layout.PushV(ALIGN_TOP, 4);
    layout.AddChild(new QV_StaticText(Localize("/Windows/Style/Swatches=Swatches")), ALIGN_LEFT);
    layout.Pop();
    layout.PushV(ALIGN_TOP, 4);
    AddSwatchesPopup(layout);
    layout.Pop();
    layout.Pop();
    FinishLayout();
}

// Stacks the shape's menu, kind and name, then the fill, stroke and thickness sections, with
// dividers between them. All three effect slots are filled here.
void StyleWnd::BuildAdvancedLayout()
{
    ClearWidgetPointers();
    const int32_t height = StandardWidgetHeight();
    fLayout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, 4, 8, 8);
    QV_LayoutView& layout = *fLayout;
    layout.PushH(ALIGN_CENTER, 8);
    fShapesPopup = new QV_PopupMenu(kShapesPopupWidth, false, kFollow);
    // The popup starts with a menu without items; ClearShapesMenu and AddShapesItem fill it.
    fShapesPopup->SetMenu(new QV_Menu(Localize("/Windows/Style/Shapes=Shapes")));
    layout.AddChild(fShapesPopup, ALIGN_FILL);
    layout.Pop();
    fKindLabel = new QV_DynamicText("...", 0, QV_Graphics::TEXT_CENTERED);
    fKindLabel->fFont = InterfaceFont(FONT_ROLE_BOLD);
    layout.AddChild(fKindLabel, ALIGN_FILL);
    layout.PushH(ALIGN_LEFT, 8);
    layout.AddChild(new QV_StaticText(Localize("/Windows/Style/Name=Name")), ALIGN_FILL);
    fNameField = new QV_TextControl(0, "Big long name goes here", MSG_NAME, FIELD_TEXT);
    fNameField->SetValue("");
    layout.AddChild(fNameField, ALIGN_LEFT);
    layout.Pop();
    layout.AddChild(new QV_Divider(false), ALIGN_FILL);

    layout.PushH(ALIGN_LEFT, 8);
    layout.PushV(ALIGN_TOP, 4);
    fFillBox = new QV_CheckBox(Localize("/Windows/Style/Fill=Fill"), MSG_FILL, kFollow);
    layout.AddChild(fFillBox, ALIGN_LEFT);
    layout.AddChild(new QV_StaticText(Localize("/Windows/Style/FillEffect1=Effect 1")), ALIGN_LEFT);
    layout.AddChild(ColumnLabel(Localize("/Windows/Style/FillEffect2=Effect 2"), QV_Graphics::TEXT_LEFT), ALIGN_LEFT);
    layout.Pop();
    layout.PushV(ALIGN_TOP, 4);
    layout.PushH(ALIGN_LEFT, 8);
    fFillSwatch = Swatch(KavoGlobals::FillCol, MSG_FILL_COLOR, kAdvancedSwatchWidth);
    layout.AddChild(fFillSwatch, ALIGN_CENTER);
    layout.Pop();
    // Slots 0 and 1 are the fill effects and slot 2, made further down, is the line effect.
    // HandleEdit passes the same numbers to EditEffect, so the order matters.
    for (int32_t i = 0; i < 2; ++i) {
        layout.PushH(ALIGN_LEFT, 8);
        fEffects[i].popup = EffectPopup(kEffectPopupWidth, false);
        layout.AddChild(fEffects[i].popup, ALIGN_CENTER);
        fEffects[i].editButton = new QV_ShortButton("...", i == 0 ? MSG_FILL_EFFECT1 : MSG_FILL_EFFECT2);
        layout.AddChild(fEffects[i].editButton, ALIGN_CENTER);
        layout.Pop();
    }
    layout.Pop();
    layout.Pop();
    layout.AddChild(new QV_Divider(false), ALIGN_FILL);

    layout.PushH(ALIGN_LEFT, 8);
    layout.PushV(ALIGN_TOP, 4);
    fStrokeBox = new QV_CheckBox(Localize("/Windows/Style/Stroke=Stroke"), MSG_STROKE, kFollow);
    layout.AddChild(fStrokeBox, ALIGN_LEFT);
    layout.AddChild(ColumnLabel(Localize("/Windows/Style/Width=Width"), QV_Graphics::TEXT_LEFT), ALIGN_LEFT);
    layout.Pop();
    layout.PushV(ALIGN_TOP, 4);
    fLineSwatch = Swatch(KavoGlobals::LineCol, MSG_LINE_COLOR, kAdvancedSwatchWidth);
    layout.AddChild(fLineSwatch, ALIGN_CENTER);
    fWidthField = NumberField("00.000", MSG_LINE_WIDTH, 1.0f, kAdvancedSwatchWidth);
    layout.AddChild(fWidthField, ALIGN_LEFT);
    layout.Pop();
    // The square's side is two widget rows plus the 4 between them, to match the swatch and width
    // field beside it: a widget height of 20 would give 44.
    fBrushArea = SizedView(2 * height + 4, 2 * height + 4);
    layout.AddChild(fBrushArea, ALIGN_BOTTOM);
    layout.Pop();

    layout.PushH(ALIGN_LEFT, 8);
    layout.AddChild(ColumnLabel(Localize("/Windows/Style/LineEffect=Effect"), QV_Graphics::TEXT_CENTERED),
                    ALIGN_CENTER);
    fEffects[2].popup = EffectPopup(kEffectPopupWidth, true);
    layout.AddChild(fEffects[2].popup, ALIGN_CENTER);
    fEffects[2].editButton = new QV_ShortButton("...", MSG_LINE_EFFECT);
    layout.AddChild(fEffects[2].editButton, ALIGN_CENTER);
    layout.Pop();
    fRoundCapsBox = new QV_CheckBox(Localize("/Windows/Style/RoundCaps=Round caps"), MSG_ROUND_CAPS, kFollow);
    layout.AddChild(fRoundCapsBox, ALIGN_LEFT);
    layout.AddChild(new QV_Divider(false), ALIGN_FILL);

    layout.PushH(ALIGN_LEFT, 8);
    layout.PushV(ALIGN_TOP, 4);
    layout.AddChild(new QV_StaticText(Localize("/Windows/Style/Thickness=Thickness")), ALIGN_LEFT);
    layout.AddChild(new QV_StaticText(Localize("/Windows/Style/Swatches=Swatches")), ALIGN_LEFT);
    layout.Pop();
    layout.PushV(ALIGN_TOP, 4);
    // Width 0 lets the field keep the size it took from its sizing text.
    fThicknessField = NumberField("000.000", MSG_THICKNESS, 0.005f, 0);
    layout.AddChild(fThicknessField, ALIGN_LEFT);
    AddSwatchesPopup(layout);
    layout.Pop();
    layout.Pop();
    FinishLayout();
}

void StyleWnd::AddSwatchesPopup(QV_LayoutView& layout)
{
    // The popup borrows the palette's menu: switching layouts hands it on.
    fSwatchesPopup = new QV_PopupMenu(kSwatchesPopupWidth, true, kFollow);
    // Whoever deletes this popup must call ReleaseMenu on it first, as SwitchLayout and the
    // destructor do.
    fSwatchesPopup->SetMenu(fOwnSwatchesMenu.get());
    layout.AddChild(fSwatchesPopup, ALIGN_FILL);
}

// Has to be the last step of a build: it measures the layout, and a child added afterwards would
// not be counted in the palette's size.
void StyleWnd::FinishLayout()
{
    QV_LayoutView& layout = *fLayout;
    fSwatchesArea = SizedView(kSwatchesAreaWidth, kSwatchesAreaHeight);
    layout.AddChild(fSwatchesArea, ALIGN_FILL);
    layout.PushH(ALIGN_CENTER, 8);
    fCopyButton = new QV_ShortButton(Localize("/Windows/Style/Copy=Copy"), MSG_COPY);
    layout.AddChild(fCopyButton, ALIGN_LEFT);
    fPasteButton = new QV_ShortButton(Localize("/Windows/Style/Paste=Paste"), MSG_PASTE);
    layout.AddChild(fPasteButton, ALIGN_LEFT);
    fResetButton = new QV_ShortButton(Localize("/Windows/Style/Reset=Reset"), MSG_RESET);
    layout.AddChild(fResetButton, ALIGN_LEFT);
    layout.Pop();
    fAdvancedBox = new QV_CheckBox(Localize("/Windows/Style/Advanced=Advanced"), MSG_ADVANCED, kFollow);
    // The box is new with every layout, so it takes its state from the preference; SwitchLayout
    // later reads the user's click back from it.
    fAdvancedBox->SetValue(KavoPrefs::AdvancedStyle);
    layout.AddChild(fAdvancedBox, ALIGN_LEFT);

    // Width and Height are read just below, so the children must be arranged first.
    layout.Layout();
    SetSize(layout.Width(), layout.Height());
    sRightColumnWidth = layout.Width();
    AddChild(fLayout);
}

void StyleWnd::DropOwnFocus()
{
    // Docked, the layer is the main layer: the canvas keeps its focus.
    QV_Layer* layer = FindLayer();
    if (layer && HasFocusWithin())
        layer->SetFocusView(nullptr);
}

// Order matters throughout: whatever is still needed from the old widgets is taken before they are
// deleted, and the new size is known before the surroundings are adjusted to it.
void StyleWnd::SwitchLayout()
{
    // The focused view may be one of the widgets about to be deleted, so the layer must let go of
    // it first.
    DropOwnFocus();
    // Read while the old box still exists; without a box the simple layout is chosen.
    KavoPrefs::AdvancedStyle = fAdvancedBox && fAdvancedBox->Value();
    // Takes the menu back so that deleting the popup leaves it for the next layout.
    if (fSwatchesPopup)
        fSwatchesPopup->ReleaseMenu();
    if (fLayout) {
        // Detached before the delete, so that the palette's view tree keeps no pointer to the dead
        // layout.
        RemoveChild(fLayout);
        delete fLayout;
    }
    if (KavoPrefs::AdvancedStyle)
        BuildAdvancedLayout();
    else
        BuildSimpleLayout();
    // Docked, the layer arranges the panel. Floating, the window is first fitted to the palette,
    // and then the palette takes the size its layer really has.
    if (QV_Layer* layer = DockLayer()) {
        // The layer places its docked panels again around the new size.
        layer->PanelDocked(this);
        layer->RenderViews();
        layer->InvalidateAll();
    } else if (QV_DockingWnd* window = FloatingWindow()) {
        window->SetClientSize(Width(), Height());
        if (QV_Layer* layer = FindLayer())
            SetSize(layer->Width(), layer->Height());
    }
    Render();
    Invalidate();
    // The new widgets hold no values yet; the update fills them from the selection.
    SendWhat(1006);
    UpdateControls();
}

// Tests run from the palette's own commands to the general case, and each branch that takes a
// message ends there. What reaches the last line goes to the owner.
void StyleWnd::HandleMessage(QV_Message* message)
{
    if (!message)
        return;
    const int32_t what = message->fWhat;
    if (what == 1006) {
        RefreshFromSelection();
        // The panel counts the update too.
        PalettePanel::HandleMessage(message);
        return;
    }
    if (what == MSG_ADVANCED) {
        SwitchLayout();
        return;
    }
    if (what == MSG_CUSTOM_SWATCHES) {
        ChooseCustomSwatches(message);
        return;
    }
    if (what >= MSG_FIRST_SWATCHES && what <= MSG_LAST_SWATCHES) {
        ChooseSwatchesFile();
        return;
    }
    // True for every edit command, even when the edit had nothing to change, so edits do not
    // travel on to the main window; the edit methods send their own notices.
    if (HandleEdit(message))
        return;
    // Only counted, without a refresh. It must not fall through to ToOwner, which goes straight to
    // the docking view and skips the panel's counter.
    if (what == 1007) {
        PalettePanel::HandleMessage(message);
        return;
    }
    ToOwner(message);
}

// Does nothing in the simple layout, which has no Shapes popup. Otherwise it leaves exactly one
// item, which the numbering in AddShapesItem depends on.
void StyleWnd::ClearShapesMenu()
{
    if (!fShapesPopup || !fShapesPopup->Menu())
        return;
    QV_Menu* menu = fShapesPopup->Menu();
    menu->RemoveAllItems();
    menu->AddItem(Localize("/Windows/Style/None=<None>"), 0, MSG_SHAPES_NONE, 0);
}

void StyleWnd::AddShapesItem(const char* label)
{
    if (!fShapesPopup || !fShapesPopup->Menu())
        return;
    QV_Menu* menu = fShapesPopup->Menu();
    // "<None>" is the first item; the next numbers follow it.
    const int32_t code = MSG_SHAPES_NONE + menu->CountItems();
    // With only "<None>" present the code is 8100 + 1 = 8101. Once 100 items are there it would be
    // 8200, past the range HandleEdit accepts, so labels after the 99th are left out.
    if (code <= MSG_LAST_SHAPE)
        menu->AddItem(label, 0, code, 0);
}

void StyleWnd::DecreaseLineWidth()
{
    StepLineWidth(-1.0f);
}

void StyleWnd::IncreaseLineWidth()
{
    StepLineWidth(1.0f);
}

// Goes the same way as a typed number: the field is changed first, then SetLineWidth reads and
// clamps it. A step up from 256 gives 257, which is put back to 256.
void StyleWnd::StepLineWidth(float step)
{
    if (!fWidthField)
        return;
    fWidthField->SetValue(fWidthField->FloatValue() + step);
    SendWhat(MSG_LINE_WIDTH);
}

// Clears only the global pointer; the shape and style shown here stay as they are.
void StyleWnd::ClearCurrentStyle()
{
    KavoGlobals::EditedStyle = nullptr;
}
