// CopyFrameDlog: the target field, the channel boxes and what OK copies.
#include "app/dialogs/copyframedlog.h"

#include "app/dialogs/channelvaluecopy.h"
#include "app/exportwindows/exportoutput.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/channels/animchannel.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

constexpr int32_t kSpacing = 8;
constexpr int32_t kFieldWidth = 48;

} // namespace

CopyFrameDlog::CopyFrameDlog(KavoDoc* document, QV_Wnd* window)
    : ChannelKeyDlog(Localize("/Dialogs/CopyFrame/Title=Copy Current Frame"), "CopyFrameDlog", document, window,
                     Localize("/Dialogs/CopyFrame/CopyEntireDocument=Copy entire document"), kWholeDocumentMessage)
{
    QV_LayoutView* layout = Layout();
    layout->PushH(QV_View::ALIGN_CENTER, kSpacing);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/CopyFrame/CopyToFrame=Copy to frame")),
                     QV_View::ALIGN_CENTER);
    fTarget = new QV_TextControl(kFieldWidth, "", 0, FIELD_UINT);
    layout->AddChild(fTarget, QV_View::ALIGN_CENTER);
    layout->Pop();
    FinishLayout(Localize("/Dialogs/CopyFrame/CopyChannels=Copy the following channels:"));
}

void CopyFrameDlog::HandleMessage(QV_Message* message)
{
    if (message->fWhat != kWholeDocumentMessage) {
        QV_Dialog::HandleMessage(message);
        return;
    }
    WholeDocumentToggled();
}

void CopyFrameDlog::UpdateWidgets(bool toValues)
{
    if (!toValues) {
        fTarget->SetValue(0);
        fTarget->SelectAll();
        SetFocusView(fTarget);
        return;
    }
    ApplyToChosen(Copier(fTarget->IntValue()));
}

bool CopyFrameDlog::OnValidate()
{
    if (!ClampFrameField(fTarget, 0, kMaxFrame))
        return false;
    return ConfirmWholeDocument(Localize("/Dialogs/CopyFrame/AreYouSure=Are you sure you want to copy this frame for "
                                         "the entire document?"),
                                Localize("/Dialogs/CopyFrame/NoUndo=This action cannot be undone."));
}

ChannelVisitor CopyFrameDlog::Copier(int32_t target)
{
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
    const int64_t from = int64_t{fDocument->CurFrame()} + offset;
    const int64_t to = int64_t{target} + offset;
    if (from < INT32_MIN || from > INT32_MAX || to < INT32_MIN || to > INT32_MAX)
        return;
    CopyChannelValue(*channel, static_cast<int32_t>(from), *channel, static_cast<int32_t>(to));
}
