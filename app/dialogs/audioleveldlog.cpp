// AudioLevelDlog: the level field and what OK does with it.
#include "app/dialogs/audioleveldlog.h"

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/audio/audiolayer.h"

namespace {

constexpr int32_t kSpacing = 8;
constexpr int32_t kFieldWidth = 48;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;

} // namespace

AudioLevelDlog::AudioLevelDlog(KavoDoc* document, QV_Wnd* owner)
    : QV_Dialog(Localize("/Dialogs/AudioLevelDlog/Title=Audio Level"), owner), fDocument(document)
{
    fName = "AudioLevelDlog";
    auto* layout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);
    layout->PushH(QV_View::ALIGN_LEFT, kSpacing);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/AudioLevelDlog/Level=Level")), QV_View::ALIGN_CENTER);
    // The initial text sizes the field for the widest level.
    fLevel = new QV_TextControl(kFieldWidth, "0000.0000", 0, FIELD_UFLOAT);
    fLevel->SetWheelInc(kWheelStep);
    layout->AddChild(fLevel, QV_View::ALIGN_CENTER);
    layout->Pop();
    AddOkCancelRow(layout);
    AddView(layout);
}

AudioLayer* AudioLevelDlog::Layer() const
{
    // Null without a document, without a selection and for a layer of another kind; UpdateWidgets
    // relies on this one test for all three.
    return fDocument ? dynamic_cast<AudioLayer*>(fDocument->fSelLayer) : nullptr;
}

void AudioLevelDlog::UpdateWidgets(bool toValues)
{
    // Looked up afresh at each exchange, so OK writes to the layer that is selected then, even if
    // another one was selected when the field was filled.
    AudioLayer* layer = Layer();
    if (toValues) {
        if (!layer)
            return;
        // The undo step is prepared before the level is keyed, so that it can hold the layer's
        // earlier state.
        fDocument->PrepUndo(layer);
        fDocument->SetDirty();
        layer->fAudioLevel.SetValue(layer->CurFrame(), fLevel->FloatValue());
        return;
    }
    // Without an audio layer the field keeps its initial text, yet still gets the selection and
    // the focus.
    if (layer)
        fLevel->SetValue(layer->fAudioLevel.Value());
    fLevel->SelectAll();
    SetFocusView(fLevel);
}

bool AudioLevelDlog::OnValidate()
{
    // The same field is corrected here before UpdateWidgets(true) reads it.
    return ValidateFloat(fLevel, kLowestLevel, kHighestLevel);
}
