// QV_CompressionDialog: the list, the slider and the closing row of the compression choosers.
#include "framework/gui/dialogs/qv_compressiondialog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_slider.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/lists/qv_textlist.h"

namespace {

// Builds the column shared by the compression choosers in two stages: the constructor adds the
// label and the list, and FinishLayout appends the slider and the buttons, so a derived dialog can
// put its own views in between.
const int32_t kSpacing = 8;
const int32_t kListWidth = 240;
const int32_t kListHeight = 160;
const int32_t kSliderLength = 240;

} // namespace

QV_CompressionDialog::QV_CompressionDialog(const char* title, const char* name, QV_Wnd* parent,
                                           int32_t listMessage)
    : QV_Dialog(title, parent), fList(nullptr), fQuality(nullptr), fColumn(nullptr)
{
    fName.Set(name);
    fColumn = new QV_LayoutView(QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP, QV_LayoutView::DIRECTION_COLUMN, kSpacing,
                                kSpacing, kSpacing);
    fColumn->AddChild(new QV_StaticText(Localize("/Dialogs/Compression/Compressor=Compressor:")), QV_View::ALIGN_LEFT);
    fList = new QV_TextList(listMessage);
    fList->SetSize(kListWidth, kListHeight);
    fColumn->AddChild(fList, QV_View::ALIGN_LEFT);
}

// Call this once, after the derived dialog has added its views to fColumn, because the slider and
// buttons go in behind them. fQuality stays null until it has run.
void QV_CompressionDialog::FinishLayout(int32_t minimum, int32_t maximum, bool ticks, int32_t message)
{
    fColumn->AddChild(new QV_StaticText(Localize("/Dialogs/Compression/Quality=Quality:")), QV_View::ALIGN_LEFT);
    fQuality = new QV_Slider(kSliderLength, ticks, message);
    fQuality->SetRange(minimum, maximum);
    fQuality->fContinuous = true;
    fColumn->AddChild(fQuality, QV_View::ALIGN_LEFT);
    // This also sets fDefaultButton and fCancelButton, without which Return and Escape would press
    // nothing.
    AddOkCancelRow(fColumn);
    AddView(fColumn);
}
