// CopyFrameDlog: the target field, the channel boxes and what OK copies.
#include "app/dialogs/copyframedlog.h"

#include "app/dialogs/channelvaluecopy.h"
#include "app/exportwindows/exportoutput.h"
#include "framework/core/application/alert.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/channels/animchannel.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

// Takes a target frame and a choice of channels, and on OK stores each chosen channel's present
// value as a key at that frame. UpdateWidgets(true) relies on OnValidate for a target within range
// and for the user's consent to a whole-document copy. From there both routes hand a Copier to the
// walks of ChannelGroupChecks, and each channel ends in CopyChannelFrame, which turns document
// frames into channel frames.
constexpr int32_t kSpacing = 8;
constexpr int32_t kFieldWidth = 48;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;

} // namespace

CopyFrameDlog::CopyFrameDlog(KavoDoc* document, QV_Wnd* window)
    : QV_Dialog(Localize("/Dialogs/CopyFrame/Title=Copy Current Frame"), window)
    , fDocument(document)
    , fLayer(document ? document->fSelLayer : nullptr)
{
    fName = "CopyFrameDlog";
    auto* layout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);
    fWholeDocument = new QV_CheckBox(Localize("/Dialogs/CopyFrame/CopyEntireDocument=Copy entire document"),
                                     kWholeDocumentMessage, kFollow);
    layout->AddChild(fWholeDocument, QV_View::ALIGN_CENTER);

    layout->PushH(QV_View::ALIGN_CENTER, kSpacing);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/CopyFrame/CopyToFrame=Copy to frame")),
                     QV_View::ALIGN_CENTER);
    fTarget = new QV_TextControl(kFieldWidth, "", 0, FIELD_UINT);
    layout->AddChild(fTarget, QV_View::ALIGN_CENTER);
    layout->Pop();

    layout->AddChild(new QV_StaticText(Localize("/Dialogs/CopyFrame/CopyChannels=Copy the following channels:")),
                     QV_View::ALIGN_CENTER);
    // Without a layer this adds no boxes, and the whole-document copy remains available.
    fChecks.Build(layout, fLayer);
    AddOkCancelRow(layout);
    AddView(layout);
}

void CopyFrameDlog::HandleMessage(QV_Message* message)
{
    if (message->fWhat != kWholeDocumentMessage) {
        QV_Dialog::HandleMessage(message);
        return;
    }
    // The boxes keep their check marks while disabled; the whole-document route does not read
    // them.
    fChecks.EnableAll(!fWholeDocument->Value());
}

void CopyFrameDlog::UpdateWidgets(bool toValues)
{
    if (!toValues) {
        fTarget->SetValue(0);
        fTarget->SelectAll();
        SetFocusView(fTarget);
        return;
    }
    if (!fDocument)
        return;
    const int32_t target = fTarget->IntValue();
    if (fWholeDocument->Value()) {
        // Undo is prepared before the walk starts writing keys. The walk covers the layers and the
        // camera, so no single layer is named.
        fDocument->PrepUndo(nullptr);
        fDocument->SetDirty();
        ChannelGroupChecks::VisitDocument(fDocument, Copier(target));
        return;
    }
    if (!fLayer)
        return;
    fDocument->PrepUndo(fLayer);
    fDocument->SetDirty();
    // Passes false because the whole-document case has already returned above; this route follows
    // the checked boxes.
    CopyLayerFrame(fLayer, target, false);
}

bool CopyFrameDlog::OnValidate()
{
    // The range is settled before the question, so the user is not asked to confirm a frame that
    // is then refused.
    if (!ClampFrameField(fTarget, 0, kMaxFrame))
        return false;
    if (!fWholeDocument->Value())
        return true;
    const int answer = Alert(Window(), ALERT_EXCLAMATION,
                             Localize("/Dialogs/CopyFrame/AreYouSure=Are you sure you want to copy this frame for "
                                      "the entire document?"),
                             Localize("/Dialogs/CopyFrame/NoUndo=This action cannot be undone."), nullptr,
                             Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"), nullptr);
    // Answer 0 is Yes, the first button; with another answer nothing is copied.
    return answer == 0;
}

ChannelVisitor CopyFrameDlog::Copier(int32_t target)
{
    // The visitor keeps a pointer to the dialog and must not outlive it. Here it is used up within
    // the walk it is passed to.
    return [this, target](AnimChannel& channel, int32_t offset) { CopyChannelFrame(&channel, target, offset); };
}

void CopyFrameDlog::CopyLayerFrame(KavoLayer* layer, int32_t target, bool wholeDocument)
{
    if (wholeDocument)
        ChannelGroupChecks::VisitAll(layer, true, Copier(target));
    else
        fChecks.VisitChosen(layer, fDocument, Copier(target));
}

void CopyFrameDlog::CopyChannelFrame(AnimChannel* channel, int32_t target, int32_t offset)
{
    if (!channel || !fDocument)
        return;
    // The same offset is added to both frames: with current frame 10, target 25 and offset 5, the
    // value at channel frame 15 becomes a key at 30. The sums are made in 64 bits so that a large
    // offset cannot overflow before the check.
    const int64_t from = int64_t{fDocument->CurFrame()} + offset;
    const int64_t to = int64_t{target} + offset;
    // A frame outside 32 bits skips this channel alone; the walk goes on with the next.
    if (from < INT32_MIN || from > INT32_MAX || to < INT32_MIN || to > INT32_MAX)
        return;
    // Source and target are the same channel, so the two types match, and a kind that holds no
    // copyable value is passed over without a message.
    CopyChannelValue(*channel, static_cast<int32_t>(from), *channel, static_cast<int32_t>(to));
}
