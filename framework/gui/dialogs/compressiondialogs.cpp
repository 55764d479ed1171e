// The video and QuickTime compression dialogs and their installation as choosers.
#include "framework/gui/dialogs/compressiondialogs.h"

#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/fields/qv_slider.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/lists/qv_textlist.h"

namespace {

// Builds two modal dialogs that choose compression settings for AVI and QuickTime movies, and
// registers the functions that run them as the movie layer's choosers. Each constructor stacks its
// widgets in one column; UpdateWidgets(false) then carries the settings into the widgets and
// UpdateWidgets(true) carries them back. A change of list selection only adjusts the quality
// slider or the depth menu, so the settings are written in UpdateWidgets(true) alone. The Present
// functions hand the dialog a local copy and assign it to the caller's settings only after MSG_OK.
const int32_t kSpacing = 8;
const int32_t kMargin = 8;
const int32_t kListWidth = 240;
const int32_t kListHeight = 160;
const int32_t kSliderLength = 240;
const int32_t kDepthMenuWidth = 80;
const int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;

QV_LayoutView* NewColumn()
{
    return new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kMargin, kMargin);
}

QV_TextList* AddList(QV_LayoutView* column, int32_t message)
{
    column->AddChild(new QV_StaticText(Localize("/Dialogs/Compression/Compressor=Compressor:")), QV_View::ALIGN_LEFT);
    QV_TextList* list = new QV_TextList(message);
    list->SetSize(kListWidth, kListHeight);
    column->AddChild(list, QV_View::ALIGN_LEFT);
    return list;
}

// The range is in the dialog's own units, 0 to 100 for AVI and 0 to 5 for QuickTime; each
// UpdateWidgets converts to and from the stored quality.
QV_Slider* AddQuality(QV_LayoutView* column, int32_t minimum, int32_t maximum, bool ticks, int32_t message)
{
    column->AddChild(new QV_StaticText(Localize("/Dialogs/Compression/Quality=Quality:")), QV_View::ALIGN_LEFT);
    QV_Slider* slider = new QV_Slider(kSliderLength, ticks, message);
    slider->SetRange(minimum, maximum);
    slider->fContinuous = true;
    column->AddChild(slider, QV_View::ALIGN_LEFT);
    return slider;
}

} // namespace

QV_AviCompressionDialog::QV_AviCompressionDialog(AviCompressOptions* options, QV_Wnd* parent)
    : QV_Dialog(Localize("/Dialogs/Compression/VideoTitle=Video Compression"), parent), fList(nullptr),
      fQuality(nullptr), fOptions(options)
{
    fName.Set("QV_AviCompressionDialog");
    QV_LayoutView* column = NewColumn();
    fList = AddList(column, MSG_COMPRESSOR_LIST);
    // Rows are added in compressor order because UpdateWidgets and UpdateQuality use the selected
    // row directly as the compressor's index.
    for (int32_t i = 0; i < CountAviCompressors(); ++i)
        fList->AddItem(AviCompressorAt(i)->name, false);
    fQuality = AddQuality(column, 0, 100, false, MSG_QUALITY);
    AddOkCancelRow(column);
    AddView(column);
}

void QV_AviCompressionDialog::HandleMessage(QV_Message* message)
{
    if (message->fWhat == MSG_COMPRESSOR_LIST) {
        UpdateQuality();
        return;
    }
    // The slider is read only when the values are taken, so its changes end here.
    if (message->fWhat == MSG_QUALITY)
        return;
    QV_Dialog::HandleMessage(message);
}

void QV_AviCompressionDialog::UpdateWidgets(bool toValues)
{
    if (toValues) {
        // Without a valid selection neither option is written, so the options keep what they had.
        const AviCompressor* compressor = AviCompressorAt(fList->fSelected);
        if (!compressor)
            return;
        fOptions->compressor = fList->fSelected;
        // A slider at 75 is stored as 7500; -1 stands for a compressor that takes no quality, and
        // the loading branch shows any negative value as kDefaultQuality.
        fOptions->quality = compressor->takesQuality ? fQuality->fValue * 100 : -1;
        return;
    }
    fList->SetSelItem(AviCompressorAt(fOptions->compressor) ? fOptions->compressor : 0, false);
    // The division drops the remainder: a stored 7550 shows as 75 and goes back as 7500.
    fQuality->SetValue(fOptions->quality < 0 ? kDefaultQuality : fOptions->quality / 100);
    // Has to follow SetSelItem, since it looks up the compressor by the list's selected row.
    UpdateQuality();
    SetFocusView(fList);
}

void QV_AviCompressionDialog::UpdateQuality()
{
    const AviCompressor* compressor = AviCompressorAt(fList->fSelected);
    fQuality->Enable(compressor && compressor->takesQuality);
}

QV_QtCompressionDialog::QV_QtCompressionDialog(QtCompressionSettings* settings, QV_Wnd* parent)
    : QV_Dialog(Localize("/Dialogs/Compression/QuickTimeTitle=QuickTime Compression"), parent), fList(nullptr),
      fDepthMenu(nullptr), fQuality(nullptr), fSettings(settings)
{
    fName.Set("QV_QtCompressionDialog");
    QV_LayoutView* column = NewColumn();
    fList = AddList(column, MSG_CODEC_LIST);
    // Rows follow the codec table here too, but the settings keep the codec's code, so loading has
    // to search for its row with FindQtCodec.
    for (int32_t i = 0; i < CountQtCodecs(); ++i)
        fList->AddItem(QtCodecAt(i)->name, false);
    // This nested row puts the label beside the menu; its Pop returns to the column so that the
    // quality goes below.
    column->PushH(QV_View::ALIGN_LEFT, kSpacing);
    column->AddChild(new QV_StaticText(Localize("/Dialogs/Compression/Depth=Depth:")), QV_View::ALIGN_CENTER);
    fDepthMenu = new QV_PopupMenu(kDepthMenuWidth, true, kFollow);
    QV_Menu* depths = new QV_Menu("");
    depths->AddItem("24", 0, MSG_DEPTH_24, 0);
    depths->AddItem("32", 0, MSG_DEPTH_32, 0);
    fDepthMenu->SetMenu(depths);
    column->AddChild(fDepthMenu, QV_View::ALIGN_CENTER);
    column->Pop();
    fQuality = AddQuality(column, 0, 5, true, MSG_QT_QUALITY);
    AddOkCancelRow(column);
    AddView(column);
}

void QV_QtCompressionDialog::HandleMessage(QV_Message* message)
{
    switch (message->fWhat) {
    case MSG_CODEC_LIST:
        UpdateDepth();
        return;
    case MSG_DEPTH_24:
    case MSG_DEPTH_32:
    case MSG_QT_QUALITY:
        return;
    default:
        QV_Dialog::HandleMessage(message);
    }
}

void QV_QtCompressionDialog::UpdateWidgets(bool toValues)
{
    QV_Menu* depths = fDepthMenu->Menu();
    if (toValues) {
        const QtCodec* codec = QtCodecAt(fList->fSelected);
        if (!codec)
            return;
        fSettings->codec = codec->code;
        // Both tests must hold for 32; a codec without alpha gets 24 whatever the menu shows.
        fSettings->depth = SelectionKeepsAlpha() && depths->IsChecked(MSG_DEPTH_32) ? 32 : 24;
        fSettings->quality = QtQualityOfStep(fQuality->fValue);
        // One slider serves both qualities, so a temporal quality that differed before is replaced
        // on OK.
        fSettings->temporalQuality = fSettings->quality;
        return;
    }
    // A code missing from the table gives a negative index, and the first codec is selected
    // instead.
    const int32_t index = FindQtCodec(fSettings->codec);
    fList->SetSelItem(index >= 0 ? index : 0, false);
    // Clearing both items first keeps 24 and 32 from being checked together.
    depths->UncheckAll();
    depths->SetChecked(fSettings->depth == 32 ? MSG_DEPTH_32 : MSG_DEPTH_24, true);
    fQuality->SetValue(QtQualityStep(fSettings->quality));
    // Runs last because it needs the selected codec and the checked depth: settings of 32 with a
    // codec that drops alpha end up showing 24.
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
    // Moving to a codec without alpha turns a checked 32 into 24; going back to one with alpha
    // enables 32 again but does not check it.
    if (!alpha && depths->IsChecked(MSG_DEPTH_32)) {
        depths->UncheckAll();
        depths->SetChecked(MSG_DEPTH_24, true);
    }
    fDepthMenu->Redraw(true);
}

bool PresentAviCompressionDialog(AviCompressOptions& options, QV_Wnd* parent)
{
    AviCompressOptions chosen = options;
    if ((new QV_AviCompressionDialog(&chosen, parent))->DoModal() != MSG_OK)
        return false;
    options = chosen;
    return true;
}

bool PresentQtCompressionDialog(QtCompressionSettings& settings, QV_Wnd* parent)
{
    QtCompressionSettings chosen = settings;
    if ((new QV_QtCompressionDialog(&chosen, parent))->DoModal() != MSG_OK)
        return false;
    settings = chosen;
    return true;
}

void InstallCompressionDialogs()
{
    SetAviCompressorChooser(PresentAviCompressionDialog);
    SetQtCompressionChooser(PresentQtCompressionDialog);
}
