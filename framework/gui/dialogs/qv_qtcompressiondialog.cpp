// QV_QtCompressionDialog: codecs, the depth they allow, the quality steps and the chooser it installs.
#include "framework/gui/dialogs/qv_qtcompressiondialog.h"

#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/fields/qv_slider.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/lists/qv_textlist.h"

namespace {

// Lets the user pick a codec, depth and quality for QuickTime movies and carries them to and from
// the caller's settings. The list is filled in the codec table's order, so a row number doubles as
// a codec index throughout. UpdateWidgets copies the settings into the controls or back, and a
// change of codec passes through HandleMessage to UpdateDepth, which keeps the depth menu in step
// with the codec's alpha support. The settings are written only in UpdateWidgets(true), and the
// dialog is reached through the chooser function installed at the end.
const int32_t kDepthMenuWidth = 80;

} // namespace

QV_QtCompressionDialog::QV_QtCompressionDialog(QtCompressionSettings* settings, QV_Wnd* parent)
    : QV_CompressionDialog(Localize("/Dialogs/Compression/QuickTimeTitle=QuickTime Compression"),
                           "QV_QtCompressionDialog", parent, MSG_CODEC_LIST),
      fDepthMenu(nullptr), fSettings(settings)
{
    for (int32_t i = 0; i < CountQtCodecs(); ++i)
        fList->AddItem(QtCodecAt(i)->name, false);
    fColumn->PushH(QV_View::ALIGN_LEFT, 8);
    fColumn->AddChild(new QV_StaticText(Localize("/Dialogs/Compression/Depth=Depth:")), QV_View::ALIGN_CENTER);
    fDepthMenu = new QV_PopupMenu(kDepthMenuWidth, true, QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
    QV_Menu* depths = new QV_Menu("");
    depths->AddItem("24", 0, MSG_DEPTH_24, 0);
    depths->AddItem("32", 0, MSG_DEPTH_32, 0);
    fDepthMenu->SetMenu(depths);
    fColumn->AddChild(fDepthMenu, QV_View::ALIGN_CENTER);
    fColumn->Pop();
    FinishLayout(0, 5, true, MSG_QT_QUALITY);
}

void QV_QtCompressionDialog::HandleMessage(QV_Message* message)
{
    switch (message->fWhat) {
    case MSG_CODEC_LIST:
        UpdateDepth();
        return;
    // Depth and quality need no action when they change: UpdateWidgets(true) reads both from the
    // controls.
    case MSG_DEPTH_24:
    case MSG_DEPTH_32:
    case MSG_QT_QUALITY:
        return;
    default:
        QV_CompressionDialog::HandleMessage(message);
    }
}

void QV_QtCompressionDialog::UpdateWidgets(bool toValues)
{
    QV_Menu* depths = fDepthMenu->Menu();
    if (toValues) {
        // With no valid row selected the settings stay untouched.
        const QtCodec* codec = QtCodecAt(fList->fSelected);
        if (!codec)
            return;
        fSettings->codec = codec->code;
        // 32 needs both the check mark and a codec that keeps alpha; either one missing stores 24.
        fSettings->depth = SelectionKeepsAlpha() && depths->IsChecked(MSG_DEPTH_32) ? 32 : 24;
        fSettings->quality = QtQualityOfStep(fQuality->fValue);
        // One slider serves both qualities, so a differing temporal value in the settings is
        // replaced by the spatial one.
        fSettings->temporalQuality = fSettings->quality;
        return;
    }
    const int32_t index = FindQtCodec(fSettings->codec);
    // A stored codec that the table does not know selects the first row.
    fList->SetSelItem(index >= 0 ? index : 0, false);
    depths->UncheckAll();
    // Any stored depth other than 32 shows as 24; a stored 16, for example, checks 24.
    depths->SetChecked(fSettings->depth == 32 ? MSG_DEPTH_32 : MSG_DEPTH_24, true);
    fQuality->SetValue(QtQualityStep(fSettings->quality));
    // Must follow the codec and depth selection, because it reads both: a stored 32 with a codec
    // without alpha drops to 24 here.
    UpdateDepth();
    SetFocusView(fList);
}

bool QV_QtCompressionDialog::SelectionKeepsAlpha() const
{
    const QtCodec* codec = QtCodecAt(fList->fSelected);
    return codec && QtCodecKeepsAlpha(*codec);
}

void QV_QtCompressionDialog::UpdateDepth()
{
    QV_Menu* depths = fDepthMenu->Menu();
    const bool alpha = SelectionKeepsAlpha();
    depths->SetEnabled(MSG_DEPTH_32, alpha);
    // The drop to 24 lasts: choosing an alpha codec afterwards enables 32 again but does not check
    // it.
    if (!alpha && depths->IsChecked(MSG_DEPTH_32)) {
        depths->UncheckAll();
        depths->SetChecked(MSG_DEPTH_24, true);
    }
    fDepthMenu->Redraw(true);
}

bool PresentQtCompressionDialog(QtCompressionSettings& settings, QV_Wnd* parent)
{
    return PresentCompressionDialog<QV_QtCompressionDialog>(settings, parent);
}

void InstallQtCompressionDialog()
{
    SetQtCompressionChooser(PresentQtCompressionDialog);
}
