// BrushDlog: the layout, showing and writing the style's brush settings, and validation.
#include "app/dialogs/brushdlog.h"

#include <initializer_list>

#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/lists/qv_scrollingview.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/k_style.h"

namespace {

constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
constexpr int32_t kSpacing = 8;
constexpr int32_t kScrollerWidth = 352;
constexpr int32_t kScrollerHeight = 120;
constexpr int32_t kFieldWidth = 48;
constexpr int32_t kPreviewWidth = 160;
constexpr int32_t kPreviewHeight = 120;
// Three rows of brushes show without scrolling.
constexpr int32_t kShownRows = 3;
// Shared by both number fields, so one wheel step is 5 degrees of jitter or 5 percent of spacing.
constexpr float kWheelStep = 5.0f;
constexpr double kPi = 3.14159265358979323846;

float Degrees(float radians)
{
    // The style and the brushes keep angles in radians while the field shows degrees: 1.5708
    // becomes 90. FieldJitter converts back.
    return static_cast<float>(radians * 180.0 / kPi);
}

QV_TextControl* NumberField()
{
    auto* field = new QV_TextControl(kFieldWidth, "", BrushDlog::kSettingsChanged, FIELD_UFLOAT);
    field->SetWheelInc(kWheelStep);
    // The preview follows the text while it is typed.
    field->SetConstantMessages(true);
    return field;
}

// The framework's scrolling view keeps a frame and both bars around its viewport, so the view
// grows until its viewport holds the rows that must show without scrolling.
void FitShownRows(QV_ScrollingView& scroller)
{
    const QV_Rect viewport = scroller.ViewportBounds();
    // The viewport's bounds are inclusive, hence the + 1. If three rows need 120 pixels and the
    // viewport has 100, the whole view grows by 20; a viewport that is already high enough is left
    // alone.
    const int32_t missing = kShownRows * BrushPicker::kCellSize - (viewport.bottom - viewport.top + 1);
    if (missing > 0)
        scroller.SetSize(scroller.Width(), scroller.Height() + missing);
}

} // namespace

BrushDlog::BrushDlog(K_Style* style, QV_Wnd* window)
    : QV_Dialog(Localize("/Dialogs/BrushPicker/Title=Brush Settings"), window)
    , fStyle(style)
    , fBrush(style && !style->fBrushName.IsEmpty() ? FindBrush(style->fBrushName.Buffer()) : nullptr)
{
    fName = "BrushDlog";
    auto* root = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);
    // The controls and the preview must all exist before UpdateWidgets or RedrawPreview runs, as
    // neither tests them for null.
    BuildControls(root);
    fPreview = new BrushPreview(this);
    fPreview->SetSize(kPreviewWidth, kPreviewHeight);
    root->AddChild(fPreview, QV_View::ALIGN_FILL);
    AddOkCancelRow(root);
    AddView(root);
}

BrushDlog::~BrushDlog() = default;

void BrushDlog::BuildControls(QV_LayoutView* root)
{
    root->PushV(QV_View::ALIGN_LEFT, kSpacing);
    fScroller = new QV_ScrollingView(kScrollerWidth, kScrollerHeight, kFollow);
    FitShownRows(*fScroller);
    fPicker = new BrushPicker(this);
    // The picker gets the size of its whole grid before it becomes the scroller's content, so that
    // UpdateScrollBars works with the full extent.
    const QV_Point grid = BrushPicker::GridSize(BrushList().CountItems());
    fPicker->SetSize(grid.x, grid.y);
    fScroller->fContent = fPicker;
    fScroller->fViewport->AddChild(fPicker);
    fScroller->UpdateScrollBars();
    root->AddChild(fScroller, QV_View::ALIGN_LEFT);

    // Sends kSettingsChanged like the two number fields, so a click redraws the preview.
    fAlignBox =
        new QV_CheckBox(Localize("/Dialogs/BrushPicker/AlignBrush=Align brush with curve"), kSettingsChanged, kFollow);
    root->AddChild(fAlignBox, QV_View::ALIGN_LEFT);

    // Labels and fields stand in two columns side by side, so the order of the labels must match
    // that of the fields.
    root->PushH(QV_View::ALIGN_LEFT, kSpacing);
    root->PushV(QV_View::ALIGN_LEFT, kSpacing);
    root->AddChild(new QV_StaticText(Localize("/Dialogs/BrushPicker/JitterAngle=Brush jitter angle")),
                   QV_View::ALIGN_LEFT);
    root->AddChild(new QV_StaticText(Localize("/Dialogs/BrushPicker/Spacing=Brush spacing")), QV_View::ALIGN_LEFT);
    root->Pop();
    root->PushV(QV_View::ALIGN_LEFT, kSpacing);
    fJitterField = NumberField();
    root->AddChild(fJitterField, QV_View::ALIGN_LEFT);
    // An inner row keeps the percent sign beside its field. The three Pops after it close this
    // row, the column of fields and the row of columns, in that order.
    root->PushH(QV_View::ALIGN_LEFT, 2);
    fSpacingField = NumberField();
    root->AddChild(fSpacingField, QV_View::ALIGN_CENTER);
    root->AddChild(new QV_StaticText("%"), QV_View::ALIGN_CENTER);
    root->Pop();
    root->Pop();
    root->Pop();

    fRandomBox = new QV_CheckBox(
        Localize("/Dialogs/BrushPicker/MinimizeRandomness=Minimize frame-to-frame randomness"), 0, kFollow);
    root->AddChild(fRandomBox, QV_View::ALIGN_LEFT);
    fTintBox = new QV_CheckBox(
        Localize("/Dialogs/BrushPicker/TintBrushUsingStrokeColor=Tint brush using stroke color"), 0, kFollow);
    root->AddChild(fTintBox, QV_View::ALIGN_LEFT);
    root->Pop();
}

void BrushDlog::HandleMessage(QV_Message* message)
{
    // Only the preview follows these changes; the style stays untouched until UpdateWidgets(true).
    if (message && message->fWhat == kSettingsChanged) {
        RedrawPreview();
        return;
    }
    // The two check boxes without a message of their own send 0, which means nothing here.
    if (message && message->fWhat == 0)
        return;
    QV_Dialog::HandleMessage(message);
}

void BrushDlog::UpdateWidgets(bool toValues)
{
    if (!fStyle)
        return;
    if (toValues) {
        // Without a brush the name is emptied and the colour flag cleared, while the other
        // settings are still written from the controls.
        fStyle->fBrushName.Set(fBrush ? fBrush->fName.Buffer() : "");
        fStyle->fBrushIsColor = fBrush && fBrush->fIsColor;
        fStyle->fBrushAlign = fAlignBox->Value();
        fStyle->fBrushJitter = FieldJitter();
        fStyle->fBrushSpacing = FieldSpacing();
        // The box says minimize randomness and the style stores randomize, so the value is
        // inverted here and again when it is shown.
        fStyle->fBrushRandomize = !fRandomBox->Value();
        fStyle->fBrushTint = fTintBox->Value();
        return;
    }
    // Everything is enabled first because ShowTint or the branch without a brush may then disable
    // controls again; the other way round would undo that.
    EnableControls(true);
    fAlignBox->SetValue(fStyle->fBrushAlign);
    fJitterField->SetValue(Degrees(fStyle->fBrushJitter));
    // The style keeps spacing as a fraction and the field shows percent: 0.25 appears as 25.
    fSpacingField->SetValue(static_cast<float>(fStyle->fBrushSpacing * 100.0));
    fRandomBox->SetValue(!fStyle->fBrushRandomize);
    if (!fBrush)
        EnableControls(false);
    else
        ShowTint(fStyle->fBrushTint);
    // Comes last, so the preview is drawn from controls that are all up to date.
    RedrawPreview();
}

bool BrushDlog::OnValidate()
{
    // Both fields are corrected, even when the first already fails.
    const bool jitter = ValidateFloat(fJitterField, 0.0f, kMaxJitter);
    const bool spacing = ValidateFloat(fSpacingField, 0.0f, kMaxSpacing);
    return jitter && spacing;
}

void BrushDlog::ChooseBrush(K_Brush* brush)
{
    // Set before the controls, because ShowTint reads fBrush to decide on the tint box.
    fBrush = brush;
    if (!brush) {
        // Without a brush the controls are only disabled; their values stay as they were.
        EnableControls(false);
        return;
    }
    fAlignBox->Enable(true);
    // The brush's own alignment, jitter and spacing replace what the controls held. The randomness
    // box keeps its value, as the brush supplies none here.
    fAlignBox->SetValue(brush->fAlign);
    fJitterField->Enable(true);
    fJitterField->SetValue(Degrees(brush->fJitter));
    fSpacingField->Enable(true);
    fSpacingField->SetValue(static_cast<float>(brush->fSpacing * 100.0));
    fRandomBox->Enable(true);
    // A colour brush starts out untinted; for other brushes ShowTint ignores the false.
    ShowTint(false);
}

float BrushDlog::FieldJitter()
{
    // The inverse of Degrees: 90 in the field gives about 1.5708 radians.
    return static_cast<float>(fJitterField->FloatValue() * kPi / 180.0);
}

float BrushDlog::FieldSpacing()
{
    return static_cast<float>(fSpacingField->FloatValue() / 100.0);
}

void BrushDlog::EnableControls(bool enabled)
{
    // The list's type is spelled out because the controls are of different classes and have only
    // their view base in common.
    for (QV_View* control : std::initializer_list<QV_View*> { fAlignBox, fJitterField, fSpacingField, fRandomBox,
                                                              fTintBox })
        control->Enable(enabled);
}

void BrushDlog::ShowTint(bool colorTinted)
{
    const bool color = fBrush && fBrush->fIsColor;
    // A brush without colours of its own is always tinted, so the box is checked and locked, and
    // OK then stores true. Only a colour brush leaves the choice open.
    fTintBox->SetValue(color ? colorTinted : true);
    fTintBox->Enable(color);
}

void BrushDlog::RedrawPreview()
{
    // The preview is rendered anew before it is invalidated, so that the repaint shows the new
    // picture.
    fPreview->Render();
    fPreview->Invalidate();
}
