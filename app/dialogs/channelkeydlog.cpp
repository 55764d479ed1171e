// ChannelKeyDlog: the shared frame of the channel-key dialogs.
#include "app/dialogs/channelkeydlog.h"

#include "framework/core/application/alert.h"
#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

// Holds the steps common to dialogs that change channel keys. A derived dialog adds its fields
// between the constructor and FinishLayout, which places the channel boxes and the button row
// below them. ApplyToChosen then passes its change to the channel walks, taking the whole-document
// box as the switch between document and layer.
constexpr int32_t kSpacing = 8;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;

} // namespace

ChannelKeyDlog::ChannelKeyDlog(const char* title, const char* name, KavoDoc* document, QV_Wnd* window,
                               const char* wholeDocumentLabel, int32_t wholeDocumentMessage)
    : QV_Dialog(title, window)
    , fDocument(document)
    , fLayer(document ? document->fSelLayer : nullptr)
    , fLayout(new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing))
{
    fName = name;
    fWholeDocument = new QV_CheckBox(wholeDocumentLabel, wholeDocumentMessage, kFollow);
    fLayout->AddChild(fWholeDocument, QV_View::ALIGN_CENTER);
}

void ChannelKeyDlog::FinishLayout(const char* channelsHeading)
{
    fLayout->AddChild(new QV_StaticText(channelsHeading), QV_View::ALIGN_CENTER);
    fChecks.Build(fLayout, fLayer);
    AddOkCancelRow(fLayout);
    // The finished layout joins the dialog last, with all its rows in place.
    AddView(fLayout);
}

void ChannelKeyDlog::WholeDocumentToggled()
{
    fChecks.EnableAll(!fWholeDocument->Value());
}

bool ChannelKeyDlog::ConfirmWholeDocument(const char* question, const char* warning)
{
    if (!fWholeDocument->Value())
        return true;
    const int answer = Alert(Window(), ALERT_EXCLAMATION, question, warning, nullptr, Localize("/Strings/Yes=Yes"),
                             Localize("/Strings/No=No"), nullptr);
    // Answer 0 is the first button, Yes; another answer refuses.
    return answer == 0;
}

void ChannelKeyDlog::ApplyToChosen(const ChannelVisitor& change)
{
    if (!fDocument)
        return;
    if (fWholeDocument->Value()) {
        // Both branches prepare undo before the first channel changes, so that the state recorded
        // is the old one.
        fDocument->PrepUndo(nullptr);
        fDocument->SetDirty();
        ChannelGroupChecks::VisitDocument(fDocument, change);
        return;
    }
    if (!fLayer)
        return;
    fDocument->PrepUndo(fLayer);
    fDocument->SetDirty();
    fChecks.VisitChosen(fLayer, fDocument, change);
}
