// MainLayer: the playback strip's states and the preview movie command.
#include "app/mainlayer/mainlayer.h"

#include "app/dialogs/genericprogress.h"
#include "app/mainlayer/previewmovie.h"
#include "app/mainwindow/kavownd.h"
#include "app/palettes/layerwnd.h"
#include "app/palettes/timelinewnd.h"
#include "app/palettes/toolwnd.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/text/localize.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/kavo/scriptinterface.h"

namespace {

enum PlaybackButtonIndex { kPreviousKey, kRewind, kStepBack, kPlayStop, kStepForward, kJumpToEnd, kNextKey };

// The progress panel of the preview: a left or right press on it stops the preview.
class PreviewPanel : public GenericProgress {
public:
    explicit PreviewPanel(QV_Wnd* window)
        : GenericProgress(Localize("/Windows/MainLayer/GeneratingAnimationPreview=Generating preview..."), window)
    {
    }
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override
    {
        if (button == MOUSE_BUTTON_LEFT || button == MOUSE_BUTTON_RIGHT)
            fStopped = true;
        GenericProgress::MouseDown(x, y, button, modifiers, event);
    }
    bool fStopped = false;
};

} // namespace

void MainLayer::UpdatePlaybackControls()
{
    KavoWnd* window = MainWindow();
    if (window && window->toolPanel)
        window->toolPanel->UpdateToolStates();
    if (fActiveTool && fDocument) {
        ScriptInterface tools(fDocument, fActiveView);
        fActiveTool->UpdateWidgets(&tools);
    }
    const int32_t frame = fDocument ? fDocument->CurFrame() : 0;
    const bool idle = !fPlaying;
    // The seven buttons, the mute button and both frame fields; without a document all are off.
    const bool enabled[10] = { frame >= 1 && idle, frame >= 1, frame >= 1 && idle, true, idle, frame < fPlayEnd,
                               idle, true, true, true };
    QV_View* const controls[10] = { fPlaybackButtons[0], fPlaybackButtons[1], fPlaybackButtons[2],
                                    fPlaybackButtons[3], fPlaybackButtons[4], fPlaybackButtons[5],
                                    fPlaybackButtons[6], fMuteButton,         fFrameField,
                                    fEndFrameField };
    for (int32_t i = 0; i < 10; ++i)
        if (controls[i])
            controls[i]->Enable(fDocument && enabled[i]);
    if (!fDocument)
        return;
    if (fMuteButton)
        fMuteButton->SetImage(GetResourceImage(KavoGlobals::MuteSoundtrack ? "mute" : "nomute"));
    if (fEndFrameField) {
        const int32_t end = fDocument->EffectiveEndFrame();
        if (KavoGlobals::UseSMPTE) {
            QV_String text;
            fDocument->FrameToTimecode(end, text);
            fEndFrameField->SetValue(text.Buffer());
        } else {
            fEndFrameField->SetValue(end);
        }
    }
    KavoLayer* layer = fDocument->fSelLayer;
    if (!layer)
        return;
    if (layer->LayerType() == LT_VECTOR)
        static_cast<MeshLayer*>(layer)->Mesh().MarkLoosePoints(false);
    const bool flat = layer->IsFlat();
    if (flat != fLayerFlat) {
        fLayerFlat = flat;
        if (window && window->layerPanel)
            window->layerPanel->SendWhat(1006);
    }
}

void MainLayer::PreviewAnimation()
{
    KavoWnd* window = MainWindow();
    if (!fDocument || !QuickTimeAvailable)
        return;
    int32_t playStart = -1;
    int32_t playEnd = -1;
    if (window && window->timelinePanel) {
        playStart = window->timelinePanel->PlayRangeStart();
        playEnd = window->timelinePanel->PlayRangeEnd();
    }
    const PreviewRange range = PreviewMovieRange(*fDocument, playStart, playEnd);
    auto* panel = new PreviewPanel(window);
    PreviewMovie preview;
    // The panel lets one waiting message through per frame; a panel gone with its window stops.
    preview.Make(*fDocument, range, window, [panel](float fraction) {
        if (GenericProgress::Current() != panel)
            return true;
        GenericProgress::SetProgress(false, fraction);
        return GenericProgress::Current() != panel || panel->fStopped;
    });
    if (GenericProgress::Current() == panel)
        GenericProgress::SetProgress(true, 1.0f);
}
