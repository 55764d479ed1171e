// RandomThickness: widths are drawn in pixels of the document's frame height and stored as
// fractions of it, as every point width is.
#include "app/dialogs/randomthickness.h"

#include <cmath>
#include <cstdlib>

#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/eventcodes.h"
#include "framework/core/values/qv_crandom.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

// Minimum and maximum closer than this leave the widths alone.
constexpr float kSameWidth = 0.000001f;

// Both fields send the same message, so a change in either one applies both. Constant messages
// make that happen during editing, and the wheel step of 1 suits widths that are rounded to whole
// pixels.
QV_TextControl* WidthField()
{
    auto* field = new QV_TextControl(48, "000.00", RandomThickness::kApplyMessage, FIELD_UFLOAT);
    field->SetWheelInc(1.0f);
    field->SetConstantMessages(true);
    return field;
}

} // namespace

// One instance serves every dialog, created at the first call with 2 and 8. Apply overwrites it,
// and Cancel does not put the earlier pair back.
RandomThickness::Remembered& RandomThickness::RememberedValues()
{
    static Remembered remembered;
    return remembered;
}

// fOpenedDirty is read in the initializer list, before the body marks the document changed; read
// later, it would always be true for a layer. The seed is drawn once per dialog, so reopening
// gives a new pattern.
RandomThickness::RandomThickness(KavoDoc* document, QV_Wnd* window)
    : QV_Dialog(Localize("/Dialogs/RandomLineWidth/Title=Random Line Width"), window)
    , fDocument(document)
    , fLayer(document ? document->fSelLayer : nullptr)
    , fOpenedDirty(document && document->fDirty)
    , fSeed(std::abs(QV_Rand()))
{
    fName = "RandomThicknessDlog";
    // Without a layer there is nothing to keep, and PrepUndo(null) would forget the history.
    if (fDocument && fLayer) {
        // The one undo level for the whole dialog. Apply takes none, so a single Undo removes
        // however many applications followed.
        fDocument->PrepUndo(fLayer);
        fDocument->SetDirty();
    }
    const int32_t follow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
    auto* layout = new QV_LayoutView(follow, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    layout->PushH(QV_View::ALIGN_LEFT, 8);
    layout->PushV(QV_View::ALIGN_CENTER, 8);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/RandomLineWidth/MinWidth=Minimum width")),
                     QV_View::ALIGN_LEFT);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/RandomLineWidth/MaxWidth=Maximum width")),
                     QV_View::ALIGN_LEFT);
    layout->Pop();
    layout->PushV(QV_View::ALIGN_CENTER, 8);
    fMinimum = WidthField();
    layout->AddChild(fMinimum, QV_View::ALIGN_LEFT);
    fMaximum = WidthField();
    layout->AddChild(fMaximum, QV_View::ALIGN_LEFT);
    layout->Pop();
    layout->Pop();
    AddOkCancelRow(layout);
    AddView(layout);
}

void RandomThickness::HandleMessage(QV_Message* message)
{
    if (message->fWhat == kApplyMessage) {
        UpdateWidgets(true);
        return;
    }
    QV_Dialog::HandleMessage(message);
}

void RandomThickness::UpdateWidgets(bool toValues)
{
    if (toValues) {
        Apply();
        return;
    }
    const Remembered& remembered = RememberedValues();
    fMinimum->SetValue(remembered.minimum);
    fMaximum->SetValue(remembered.maximum);
    fMinimum->SelectAll();
    SetFocusView(fMinimum);
    // Sent once both fields are filled, so the first application works with the remembered pair.
    SendWhat(kApplyMessage);
}

// Both results are computed before they are combined, so a bad minimum does not keep the maximum
// from being checked. The minimum goes first because its corrected value is the maximum's lower
// bound: 300 and 100 become 255 and 255.
bool RandomThickness::OnValidate()
{
    const bool minimumValid = ValidateFloat(fMinimum, 0.0f, kMaxMinimum);
    const bool maximumValid = ValidateFloat(fMaximum, fMinimum->FloatValue(), kMaxMaximum);
    return minimumValid && maximumValid;
}

void RandomThickness::OnClose(int32_t result)
{
    // The same document and layer test as in the constructor, so Undo runs only where PrepUndo did
    // and cannot take back an earlier edit.
    if (result != MSG_CANCEL || !fDocument || !fLayer)
        return;
    fDocument->Undo();
    fDocument->fDirty = fOpenedDirty;
    SendWhat(1001);
}

void RandomThickness::Apply()
{
    if (!fDocument || !fLayer || fLayer->LayerType() != LT_VECTOR)
        return;
    const float minimum = fMinimum->FloatValue();
    const float maximum = fMaximum->FloatValue();
    // Nearly equal bounds return before the pair is remembered, so the last real range is kept.
    if (std::fabs(maximum - minimum) < kSameWidth)
        return;
    Remembered& remembered = RememberedValues();
    remembered.minimum = minimum;
    remembered.maximum = maximum;

    // The same seed each time, so every application within one dialog draws the same numbers.
    QV_Srand(static_cast<uint32_t>(fSeed));
    const double half = (maximum - minimum) / 2.0;
    const double mid = (minimum + maximum) / 2.0;
    // A document without a height is treated as 240 high, which avoids a division by zero.
    const float height = static_cast<float>(fDocument->Height() > 0 ? fDocument->Height() : 240);
    auto* vectorLayer = dynamic_cast<MeshLayer*>(fLayer);
    if (!vectorLayer)
        return;
    K_Mesh& mesh = vectorLayer->Mesh();
    // Unselected points draw no number, so a point's width depends on its place among the selected
    // ones.
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i) {
        K_Point* point = mesh.GetPoint(i);
        if (!point || !point->fSelected)
            continue;
        const int32_t drawn = QV_Rand();
        // Maps the draw to -1 .. 1 and then onto the range. For 2 to 8, half is 3 and mid is 5:
        // the lowest draw gives 2, the highest 8, and one at a quarter gives 3.5, rounded to 4.
        // Rounding can leave a narrow range, as 2.4 to 2.6 yields 2 or 3, so the bounds are
        // applied afterwards.
        float width = std::round(static_cast<float>((drawn / double(QV_RAND_MAX) * 2.0 - 1.0) * half + mid));
        // Tested one bound at a time: while the user types, the maximum may lie below the minimum.
        if (width < minimum)
            width = minimum;
        // Coming second, the maximum wins when the bounds are crossed: with 12 and 8, each width
        // is raised to 12 and then lowered to 8.
        if (width > maximum)
            width = maximum;
        // Pixels become a fraction of the frame height: 5 in a frame 500 high is stored as 0.01.
        point->fWidth.SetCurrentValue(width / height);
        point->fWidth.StoreValue();
    }
    SendWhat(1001);
}
