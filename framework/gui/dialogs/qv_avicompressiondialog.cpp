// QV_AviCompressionDialog: the compressor list, the quality it takes and the chooser it installs.
#include "framework/gui/dialogs/qv_avicompressiondialog.h"

#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/widgets/fields/qv_slider.h"
#include "framework/gui/widgets/lists/qv_textlist.h"

// Lets the user pick an AVI compressor and its quality, on top of the shared compression dialog.
// The constructor fills the base's list before FinishLayout sets up the quality range of 0 to 100.
// UpdateWidgets carries the options to and from the widgets, and a list message only switches the
// slider on or off.
QV_AviCompressionDialog::QV_AviCompressionDialog(AviCompressOptions* options, QV_Wnd* parent)
    : QV_CompressionDialog(Localize("/Dialogs/Compression/VideoTitle=Video Compression"), "QV_AviCompressionDialog",
                           parent, MSG_COMPRESSOR_LIST),
      fOptions(options)
{
    for (int32_t i = 0; i < CountAviCompressors(); ++i)
        fList->AddItem(AviCompressorAt(i)->name, false);
    FinishLayout(0, 100, false, MSG_QUALITY);
}

void QV_AviCompressionDialog::HandleMessage(QV_Message* message)
{
    if (message->fWhat == MSG_COMPRESSOR_LIST) {
        UpdateQuality();
        return;
    }
    if (message->fWhat == MSG_QUALITY)
        return;
    QV_CompressionDialog::HandleMessage(message);
}

void QV_AviCompressionDialog::UpdateWidgets(bool toValues)
{
    if (toValues) {
        const AviCompressor* compressor = AviCompressorAt(fList->fSelected);
        if (!compressor)
            return;
        fOptions->compressor = fList->fSelected;
        // Slider 40 is stored as 4000; -1 records that the compressor takes no quality.
        fOptions->quality = compressor->takesQuality ? fQuality->fValue * 100 : -1;
        return;
    }
    // An index without a compressor falls back to the first row.
    fList->SetSelItem(AviCompressorAt(fOptions->compressor) ? fOptions->compressor : 0, false);
    fQuality->SetValue(fOptions->quality < 0 ? kDefaultQuality : fOptions->quality / 100);
    // Reads the list's selected row, so the selection has to be set first.
    UpdateQuality();
    SetFocusView(fList);
}

void QV_AviCompressionDialog::UpdateQuality()
{
    const AviCompressor* compressor = AviCompressorAt(fList->fSelected);
    fQuality->Enable(compressor && compressor->takesQuality);
}

bool PresentAviCompressionDialog(AviCompressOptions& options, QV_Wnd* parent)
{
    return PresentCompressionDialog<QV_AviCompressionDialog>(options, parent);
}

void InstallAviCompressionDialog()
{
    SetAviCompressorChooser(PresentAviCompressionDialog);
}
