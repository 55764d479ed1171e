// NudgeDlog: a direction and an amount become one fPhysicsNudge key per selected layer.
#include "app/dialogs/nudgedlog.h"

#include "framework/core/text/localize.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"

// Turns an angle and a length into a vector and keys it on the selected layers. The values live in
// one static Remembered shared by all instances of the dialog: UpdateWidgets(false) shows them,
// and UpdateWidgets(true) stores the widgets' values and passes them to KeyNudge. OnValidate
// checks the amount's range; KeyNudge itself does not, so it relies on that check coming first.
NudgeDlog::Remembered& NudgeDlog::RememberedValues()
{
    static Remembered remembered;
    return remembered;
}

NudgeDlog::NudgeDlog(KavoDoc* document, QV_Wnd* window)
    : QV_Dialog(Localize("/Dialogs/NudgeDlog/Title=Physics Nudge"), window), fDocument(document)
{
    fName = "NudgeDlog";
    const int32_t follow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
    auto* layout = new QV_LayoutView(follow, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    layout->PushH(QV_View::ALIGN_LEFT, 8);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/NudgeDlog/Direction=Direction")), QV_View::ALIGN_CENTER);
    fDirection = new QV_AngleWidget(0);
    layout->AddChild(fDirection, QV_View::ALIGN_CENTER);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/NudgeDlog/Amount=Amount")), QV_View::ALIGN_CENTER);
    fAmount = new QV_TextControl(64, "1000.00", 0, FIELD_FLOAT);
    layout->AddChild(fAmount, QV_View::ALIGN_CENTER);
    layout->Pop();
    AddOkCancelRow(layout);
    AddView(layout);
}

void NudgeDlog::UpdateWidgets(bool toValues)
{
    Remembered& remembered = RememberedValues();
    if (!toValues) {
        fDirection->SetValue(remembered.direction);
        fAmount->SetValue(remembered.amount);
        fAmount->SelectAll();
        SetFocusView(fAmount);
        return;
    }
    // The values are stored before keying, so they are remembered even when there is no document
    // to key.
    remembered.direction = fDirection->Value();
    remembered.amount = fAmount->FloatValue();
    KeyNudge(remembered.direction, remembered.amount);
}

bool NudgeDlog::OnValidate()
{
    return ValidateFloat(fAmount, kMinAmount, kMaxAmount);
}

void NudgeDlog::KeyNudge(float direction, float amount)
{
    if (!fDocument)
        return;
    // Starts as a vector pointing right and is then turned: amount 2 with direction 0 gives (2,
    // 0), and with a quarter turn (pi / 2) about (0, 2).
    QV_Vector2 nudge(amount, 0.0f);
    nudge.Rotate(direction);
    // The undo state has to be taken before the loop writes its first key, and once for the whole
    // selection, so that one undo takes back the nudge on all the layers.
    fDocument->PrepMultiUndo();
    fDocument->SetDirty();
    const int32_t frame = fDocument->CurFrame();
    const int32_t count = fDocument->CountSelectedLayers();
    for (int32_t i = 0; i < count; ++i) {
        KavoLayer* layer = fDocument->GetSelectedLayer(i);
        if (!layer)
            continue;
        // Each layer has its own timing offset, so the same document frame can mean a different
        // key frame on each. At document frame 10, a layer offset by 5 is keyed at 15.
        layer->fPhysicsNudge.SetValue(KavoLayer::OffsetFrame(frame, layer->TotalTimingOffset()), nudge);
        // Takes the document frame, not the offset one used for the key.
        layer->SetCurFrame(frame);
    }
}
