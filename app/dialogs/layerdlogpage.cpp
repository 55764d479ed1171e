// LayerDlogPage: the page column, the shared control builders, and the shown texts against
// which typed fields are told apart.
#include "app/dialogs/layerdlogpage.h"

#include <algorithm>
#include <cmath>

#include "app/dialogs/layerdlog.h"
#include "app/exportwindows/exportoutput.h"
#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_box.h"
#include "framework/gui/widgets/labels/qv_statictext.h"

namespace {

constexpr int32_t kSpacing = 8;
constexpr int32_t kNumberFieldWidth = 48;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;

} // namespace

// The column exists before a derived constructor's body runs, so a page can add its controls to
// fView straight away.
LayerDlogPage::LayerDlogPage(LayerDlog& dialog)
    : fDialog(dialog)
    , fView(new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing))
{
}

LayerDlogPage::~LayerDlogPage() = default;

void LayerDlogPage::Fill() {}

void LayerDlogPage::PrepareStore() {}

void LayerDlogPage::Store() {}

bool LayerDlogPage::Validate()
{
    return true;
}

bool LayerDlogPage::HandleMessage(QV_Message*)
{
    return false;
}

void LayerDlogPage::Closed(int32_t) {}

QV_TextControl* LayerDlogPage::FocusField()
{
    return nullptr;
}

KavoDoc* LayerDlogPage::Document() const
{
    return fDialog.Document();
}

KavoLayer* LayerDlogPage::Layer() const
{
    return fDialog.Layer();
}

int32_t LayerDlogPage::LayerFrame() const
{
    return fDialog.LayerFrame();
}

int32_t LayerDlogPage::EffectsFrame() const
{
    return fDialog.EffectsFrame();
}

float LayerDlogPage::FrameHeight() const
{
    return fDialog.FrameHeight();
}

// With a fraction of 0.05 and a frame height of 1080 the product is 54, shown as 54; with a limit
// of 30 it would show 30. Zero, negative values and NaN all give 0.
int32_t LayerDlogPage::Shown(float value, float scale, int32_t limit)
{
    const double scaled = static_cast<double>(value) * static_cast<double>(scale);
    // A value from a file may be anything; NaN shows as 0.
    if (!(scaled > 0.0))
        return 0;
    // The limit is applied while the number is still a double: a huge or infinite value becomes
    // the limit, where converting it to int32_t first would be undefined.
    return static_cast<int32_t>(std::min<double>(std::round(scaled), limit));
}

int32_t LayerDlogPage::ShownPixels(float fraction, int32_t limit) const
{
    return Shown(fraction, FrameHeight(), limit);
}

QV_TextControl* LayerDlogPage::AddNumberField(QV_LayoutView* column, int32_t message)
{
    auto* field = new QV_TextControl(kNumberFieldWidth, "", message, FIELD_UINT);
    column->AddChild(field, QV_View::ALIGN_LEFT);
    return field;
}

QV_CheckBox* LayerDlogPage::AddCheckBox(QV_LayoutView* column, const char* label, int32_t message)
{
    auto* box = new QV_CheckBox(Localize(label), message, kFollow);
    column->AddChild(box, QV_View::ALIGN_LEFT);
    return box;
}

QV_LayoutView* LayerDlogPage::AddBox(QV_LayoutView* layout, const char* title)
{
    auto* box = new QV_Box(Localize(title));
    auto* inner = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);
    box->AddChild(inner);
    layout->AddChild(box, QV_View::ALIGN_FILL);
    return inner;
}

// Labels and controls are paired only by their order, so the caller must add the controls in the
// order of the labels. The two levels left open are the row and the second column.
void LayerDlogPage::PushLabelledColumn(QV_LayoutView* layout, std::initializer_list<const char*> labels)
{
    layout->PushH(QV_View::ALIGN_LEFT, kSpacing);
    layout->PushV(QV_View::ALIGN_CENTER, kSpacing);
    for (const char* label : labels)
        layout->AddChild(new QV_StaticText(Localize(label)), QV_View::ALIGN_LEFT);
    layout->Pop();
    layout->PushV(QV_View::ALIGN_CENTER, kSpacing);
}

// The remembered text is read back from the field instead of being formatted here, so Typed()
// later compares the field's own rendering with itself. Each field has one entry, which a second
// filling overwrites.
void LayerDlogPage::ShowNumber(QV_TextControl* field, int32_t value)
{
    field->SetValue(value);
    for (auto& shown : fShownTexts) {
        if (shown.first == field) {
            shown.second.Set(field->Value());
            return;
        }
    }
    fShownTexts.emplace_back(field, QV_String(field->Value()));
}

// Texts are compared, not numbers, so typing the shown text back counts as untouched.
bool LayerDlogPage::Typed(QV_TextControl* field) const
{
    for (const auto& shown : fShownTexts) {
        if (shown.first == field)
            return shown.second != field->Value();
    }
    // Never filled: whatever it holds was typed.
    return true;
}

bool LayerDlogPage::ValidateTyped(QV_TextControl* field, int32_t minimum, int32_t maximum)
{
    // A null field passes as valid. An untouched one passes before its range is looked at: an
    // offset shown as 1500 stays valid under a maximum of 1024 until its text is changed.
    if (!field || !Typed(field))
        return true;
    return ClampFrameField(field, minimum, maximum);
}
