// ScaleKeysDlog: the fields, the channel boxes and what OK does with them.
#include "app/dialogs/scalekeysdlog.h"

#include <algorithm>

#include "app/exportwindows/exportoutput.h"
#include "framework/core/application/alert.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

// Rescales keyframes from one frame range to another, for the chosen channels of one layer or for
// the entire document. The whole-document box decides which length fills the end fields, whether
// the channel boxes are available and which path OK takes. Both paths wrap the four frame numbers
// in the same channel visitor and differ in how they reach the channels and prepare undo.
// OnValidate puts the ranges in order and asks for confirmation before the document-wide path.
constexpr int32_t kSpacing = 8;
constexpr int32_t kFieldWidth = 48;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;

QV_TextControl* AddFrameField(QV_LayoutView* layout)
{
    auto* field = new QV_TextControl(kFieldWidth, "", 0, FIELD_UINT);
    layout->AddChild(field, QV_View::ALIGN_CENTER);
    return field;
}

void AddLabel(QV_LayoutView* layout, const char* text)
{
    layout->AddChild(new QV_StaticText(text), QV_View::ALIGN_CENTER);
}

// The lower bound one past a field's number, within what a frame holds.
int32_t OnePast(QV_TextControl* field)
{
    // The sum is made in 64 bits because adding 1 to the largest 32-bit number would overflow. A
    // start of 10 gives 11, and anything from kMaxFrame up gives kMaxFrame.
    return static_cast<int32_t>(std::min<int64_t>(int64_t{field->IntValue()} + 1, ScaleKeysDlog::kMaxFrame));
}

// The numbers are captured by value, so the visitor stays valid after this function returns. The
// offset is supplied by the visit for each channel.
ChannelVisitor Rescaler(int32_t start, int32_t newStart, int32_t end, int32_t newEnd)
{
    return [=](AnimChannel& channel, int32_t offset) {
        ScaleKeysDlog::RescaleChannelKeys(&channel, start, newStart, end, newEnd, offset);
    };
}

} // namespace

// The layer is the one selected when the dialog is made; a later change of selection does not
// redirect OK.
ScaleKeysDlog::ScaleKeysDlog(KavoDoc* document, QV_Wnd* window)
    : QV_Dialog(Localize("/Dialogs/ScaleKeys/Title=Rescale Keyframes"), window)
    , fDocument(document)
    , fLayer(document ? document->fSelLayer : nullptr)
{
    fName = "ScaleKeysDlog";
    auto* layout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);
    fWholeDocument = new QV_CheckBox(
        Localize("/Dialogs/ScaleKeys/RescaleEntireDocument=Rescale entire document"), kWholeDocumentMessage, kFollow);
    layout->AddChild(fWholeDocument, QV_View::ALIGN_CENTER);

    // Four columns make two label and field pairs, with the current frame above its new one.
    // Labels and fields match only by order.
    layout->PushH(QV_View::ALIGN_CENTER, kSpacing);
    layout->PushV(QV_View::ALIGN_TOP, kSpacing);
    AddLabel(layout, Localize("/Dialogs/ScaleKeys/StartFrame=Start frame"));
    AddLabel(layout, Localize("/Dialogs/ScaleKeys/NewStartFrame=New start frame"));
    layout->Pop();
    layout->PushV(QV_View::ALIGN_TOP, kSpacing);
    fStart = AddFrameField(layout);
    fNewStart = AddFrameField(layout);
    layout->Pop();
    layout->PushV(QV_View::ALIGN_TOP, kSpacing);
    AddLabel(layout, Localize("/Dialogs/ScaleKeys/EndFrame=End frame"));
    AddLabel(layout, Localize("/Dialogs/ScaleKeys/NewEndFrame=New end frame"));
    layout->Pop();
    layout->PushV(QV_View::ALIGN_TOP, kSpacing);
    fEnd = AddFrameField(layout);
    fNewEnd = AddFrameField(layout);
    layout->Pop();
    layout->Pop();

    AddLabel(layout, Localize("/Dialogs/ScaleKeys/RescaleFollowingChannels=Rescale the following channels:"));
    fChecks.Build(layout, fLayer);
    AddOkCancelRow(layout);
    AddView(layout);
}

// Follows the box's present state, so it has to be called again after a toggle. A missing document
// or layer counts as length 0.
int32_t ScaleKeysDlog::AnimationLength() const
{
    if (fWholeDocument->Value())
        return fDocument ? fDocument->AnimDuration() : 0;
    return fLayer ? fLayer->AnimDuration() : 0;
}

void ScaleKeysDlog::ShowEndFrames()
{
    // The end is at least 2 because the start is offered as 1 and OnValidate wants the end beyond
    // it. A layer without keys thus shows 1 to 2.
    fEnd->SetValue(std::max(AnimationLength(), 2));
    fNewEnd->SetValue(fEnd->Value());
}

void ScaleKeysDlog::HandleMessage(QV_Message* message)
{
    if (message->fWhat != kWholeDocumentMessage) {
        QV_Dialog::HandleMessage(message);
        return;
    }
    // Toggling the box replaces end frames already typed, as they belonged to the other length;
    // the start fields stay.
    ShowEndFrames();
    fEnd->Redraw(true);
    fNewEnd->Redraw(true);
    // The document-wide path never consults the channel boxes, so they are disabled while it is
    // chosen.
    fChecks.EnableAll(!fWholeDocument->Value());
}

void ScaleKeysDlog::UpdateWidgets(bool toValues)
{
    if (!toValues) {
        fStart->SetValue(1);
        // New start and new end begin as copies, so the dialog opens on a range mapped to itself.
        fNewStart->SetValue(fStart->Value());
        ShowEndFrames();
        fStart->SelectAll();
        SetFocusView(fStart);
        return;
    }
    const int32_t start = fStart->IntValue();
    const int32_t newStart = fNewStart->IntValue();
    const int32_t end = fEnd->IntValue();
    const int32_t newEnd = fNewEnd->IntValue();
    if (fWholeDocument->Value()) {
        RescaleDocument(fDocument, start, newStart, end, newEnd);
        return;
    }
    if (!fDocument || !fLayer)
        return;
    // The undo state is taken before any key moves, so it holds the old frames.
    fDocument->PrepUndo(fLayer);
    fDocument->SetDirty();
    RescaleLayer(fLayer, start, newStart, end, newEnd, false, false);
}

bool ScaleKeysDlog::OnValidate()
{
    // A layer without keys still takes a start of 1.
    const int32_t length = std::max(AnimationLength(), 1);
    // The start is corrected first, since the end's lower bound is one past it: with a length of
    // 48, a typed 60 becomes 48 and the end must then be at least 49. The end may exceed the
    // length, up to kMaxFrame.
    bool valid = ClampFrameField(fStart, 1, length);
    valid = ClampFrameField(fEnd, OnePast(fStart), kMaxFrame) && valid;
    if (!ClampFrameField(fNewEnd, OnePast(fNewStart), kMaxFrame))
        return false;
    // The question comes only when the ranges already hold, so nobody confirms numbers that are
    // then corrected.
    if (!valid || !fWholeDocument->Value())
        return valid;
    const int answer = Alert(Window(), ALERT_EXCLAMATION,
                             Localize("/Dialogs/ScaleKeys/AreYouSure=Are you sure you want to rescale all "
                                      "animation in the document?"),
                             Localize("/Dialogs/ScaleKeys/NoUndo=This action cannot be undone."), nullptr,
                             Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"), nullptr);
    // Yes is the first button and answers 0; No makes the validation fail like a bad field.
    return answer == 0;
}

// The recurse flag matters only with wholeDocument set; otherwise the channel boxes pick what is
// visited.
void ScaleKeysDlog::RescaleLayer(KavoLayer* layer, int32_t start, int32_t newStart, int32_t end, int32_t newEnd,
                                 bool wholeDocument, bool recurse)
{
    const ChannelVisitor rescale = Rescaler(start, newStart, end, newEnd);
    if (wholeDocument)
        ChannelGroupChecks::VisitAll(layer, recurse, rescale);
    else
        fChecks.VisitChosen(layer, fDocument, rescale);
}

void ScaleKeysDlog::RescaleDocument(KavoDoc* document, int32_t start, int32_t newStart, int32_t end, int32_t newEnd)
{
    if (!document)
        return;
    // A null layer keeps no layer state and drops the undo history, which is why OnValidate warns
    // beforehand.
    document->PrepUndo(nullptr);
    document->SetDirty();
    ChannelGroupChecks::VisitDocument(document, Rescaler(start, newStart, end, newEnd));
}
