// MainLayer: the Animation menu's commands: frame skipping, clearing and resetting animation,
// the layer's timing and alignment, the key dialogs, muting and the audio layer's restart.
#include "app/mainlayer/mainlayer.h"

#include "app/dialogs/audioleveldlog.h"
#include "app/dialogs/copyframedlog.h"
#include "app/dialogs/motiontrackingdlog.h"
#include "app/dialogs/nudgedlog.h"
#include "app/dialogs/poseblenddlog.h"
#include "app/dialogs/scalekeysdlog.h"
#include "app/mainwindow/kavownd.h"
#include "app/palettes/timelinewnd.h"
#include "framework/core/application/alert.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_menubar.h"
#include "framework/media/qv_audioplayer.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

// Yes (true) or No to a question of the two texts.
bool AskYes(QV_Wnd* window, const char* message, const char* detail)
{
    // Yes is the first of the buttons, so an answer of 0 counts as Yes and every other answer
    // counts as No.
    return Alert(window, ALERT_EXCLAMATION, Localize(message), Localize(detail), nullptr, Localize("/Strings/Yes=Yes"),
                 Localize("/Strings/No=No"), nullptr) == 0;
}

} // namespace

// Answers true for every command number it knows, even when a missing document or layer made it do
// nothing, and false only for a number without a case. HandleMessage asks it last, with the
// targets it has just gathered.
bool MainLayer::HandleAnimationCommand(QV_Message* message, const CommandTargets& targets)
{
    KavoWnd* window = MainWindow();
    const int32_t what = message->fWhat;
    // The dialogs that change keys of the whole document: on OK every layer shows the result.
    auto afterKeyDialog = [this](int32_t answer) {
        // Any other answer leaves the document at its frame and redraws nothing.
        if (answer != MSG_OK)
            return;
        ReturnDocumentToFrame();
        Refresh();
    };
    switch (what) {
    case 3200:
        KavoGlobals::FrameSkipping = !KavoGlobals::FrameSkipping;
        // A layer without a menu bar skips the loop, since the test sits in its condition. The
        // mark is set through each menu in turn instead of looking up the one that holds the item.
        for (int32_t i = 0; fMenuBar && i < fMenuBar->CountMenus(); ++i)
            fMenuBar->MenuAt(i)->SetChecked(3200, KavoGlobals::FrameSkipping);
        return true;
    case 3201:
    case 3203:
        // 3203 resets and 3201 clears; both go through the same question about sub-layers.
        ClearLayerAnimation(targets.layer, what == 3203);
        return true;
    case 3202:
        ClearDocumentAnimation();
        return true;
    case 3204: {
        if (!fDocument || !targets.layer)
            return true;
        PrepareUndo();
        const KavoLayer* parent = targets.layer->Parent();
        const int32_t p = parent ? parent->TotalTimingOffset() : 0;
        const int32_t frame = fDocument->CurFrame();
        // The layer's offset takes back its parent's, so that the two add up to 0 at frame 0 and
        // to 1 - frame elsewhere. With a parent total of 10 at frame 25 the layer gets 1 - 10 - 25
        // = -34, and -34 + 10 = -24 = 1 - 25. Frames 0 and 1 both give -10.
        targets.layer->SetTimingOffset(frame == 0 ? -p : 1 - p - frame);
        Refresh();
        return true;
    }
    case 3205:
        if (!fDocument || !targets.layer)
            return true;
        PrepareUndo();
        targets.layer->AlignWithCamera(fDocument->CurFrame(), fDocument);
        Refresh();
        return true;
    case 3206:
        // The timeline panel carries this command out under the same number; without the panel
        // nothing happens.
        if (fDocument && window && window->timelinePanel)
            window->timelinePanel->SendWhat(3206);
        return true;
    case 3207:
        if (fDocument)
            afterKeyDialog((new ScaleKeysDlog(fDocument, window))->DoModal());
        return true;
    case 3208:
        if (fDocument)
            afterKeyDialog((new CopyFrameDlog(fDocument, window))->DoModal());
        return true;
    case 3209: {
        if (!fDocument)
            return true;
        auto* dialog = new PoseBlendDlog(fDocument, window);
        // A blend needs at least two entries. With fewer the modal loop never runs, so the dialog
        // has to be deleted here.
        if (dialog->CountEntries() < 2) {
            delete dialog;
            return true;
        }
        dialog->DoModal();
        Refresh();
        return true;
    }
    case 3210:
        // The Bone menu's 3176 runs the same dialog with 0 as its last argument and also returns
        // to the frame only on OK.
        if (fDocument)
            afterKeyDialog(RunMotionTrackingDialog(fDocument, window, 1));
        return true;
    case 3211:
        if (!fDocument || !targets.layer)
            return true;
        (new NudgeDlog(fDocument, window))->DoModal();
        Refresh();
        return true;
    case 3214:
        // The global switch changes even when there is no player yet to pass it to.
        KavoGlobals::MuteSoundtrack = !KavoGlobals::MuteSoundtrack;
        if (fSoundPlayer)
            fSoundPlayer->SetMuted(KavoGlobals::MuteSoundtrack);
        SendWhat(1000);
        return true;
    case 3216: {
        // The type is tested before the cast, and a failed cast also gives null, so one test below
        // covers no layer, another type of layer and a mismatch.
        auto* audio = targets.layer && targets.layer->IsAudioType() ? dynamic_cast<AudioLayer*>(targets.layer) : nullptr;
        if (!audio)
            return true;
        PrepareUndo();
        // The key goes to the audio layer's own frame, which need not be the document's, with the
        // value 0.
        audio->fJumpToFrame.SetValue(audio->CurFrame(), 0.0f);
        SendWhat(1006);
        return true;
    }
    case 3217:
        if (!fDocument || !targets.layer || !targets.layer->IsAudioType())
            return true;
        // The dialog's window owns it and deletes it when the modal loop ends.
        (new AudioLevelDlog(fDocument, window))->DoModal();
        Refresh();
        return true;
    default:
        return false;
    }
}

// Clears or resets the one layer, and its sub-layers if the user agrees. The undo level is stored
// before the question, because there is no way to cancel: No still changes the layer itself.
void MainLayer::ClearLayerAnimation(KavoLayer* layer, bool reset)
{
    if (!fDocument || !layer)
        return;
    PrepareUndo();
    bool subLayers = false;
    if (layer->IsGroupType()) {
        subLayers = reset ? AskYes(Window(), "/Windows/MainLayer/ResetAllChannels1=The selected layer may contain sub-layers.",
                                   "/Windows/MainLayer/ResetAllChennels2=Do you want to reset the sub-layers too?")
                          : AskYes(Window(), "/Windows/MainLayer/ClearSubLayers1=The selected layer may contain sub-layers.",
                                   "/Windows/MainLayer/ClearSubLayers2=Do you want to clear the sub-layers too?");
    }
    if (reset)
        layer->ResetAnimation(subLayers);
    else
        layer->ClearAnimation(subLayers);
    // The layer's keys have changed under its current frame, so it is taken through frame 0 and
    // back before the views are drawn.
    ReturnToFrame(layer);
    Refresh();
}

void MainLayer::ClearDocumentAnimation()
{
    if (!fDocument)
        return;
    if (!AskYes(Window(), "/Windows/MainLayer/ClearDocument1=Are you sure you want to clear all animation from the document?",
                "/Windows/MainLayer/ClearDocument2=This action cannot be undone."))
        return;
    // No undo level could hold what is cleared: the history goes.
    fDocument->PrepUndo(nullptr);
    // PrepareUndo, which marks the document as changed for the other commands, is not used here,
    // so the mark is set directly.
    fDocument->SetDirty();
    fDocument->ClearAnimation();
    ReturnDocumentToFrame();
    Refresh();
}
