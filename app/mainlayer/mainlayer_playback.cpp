// MainLayer: the playback commands with the playback loop, the playback strip's states and
// the preview movie command.
#include "app/mainlayer/mainlayer.h"

#include <algorithm>
#include <cmath>

#include "app/dialogs/genericprogress.h"
#include "app/exportwindows/audiorecordingwnd.h"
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
#include "framework/media/qv_audioplayer.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "platform/system/platform_sleep.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/kavo/scriptinterface.h"

namespace {

// Moves the timeline while it plays and exports a short preview. Commands arrive in
// HandlePlaybackCommand; StartPlayback starts a repeating timer whose message 1108 runs
// PlaybackTick, and StopPlayback ends it. The three share the play watch, the frame count, the
// measured rate and the skip count, which must be reset together, since the rate is frames divided
// by watch time. A tick takes its frame from the recording audio, the sound player or the current
// frame. UpdatePlaybackControls brings the strip in line with that state, and PreviewAnimation
// runs PreviewMovie behind a progress panel.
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
        // Only sets a flag; the callback in PreviewAnimation reads it after a progress update, so
        // the preview ends between two frames.
        if (button == MOUSE_BUTTON_LEFT || button == MOUSE_BUTTON_RIGHT)
            fStopped = true;
        GenericProgress::MouseDown(x, y, button, modifiers, event);
    }
    bool fStopped = false;
};

// Above this rate the timer ticks ten times a frame and each tick sleeps out the rest.
constexpr float kSleepingRate = 11.0f;

// The recording window's audio leads the timeline while it follows the timeline.
bool RecordingAudio(const KavoWnd* window)
{
    return window && IsAudioRunning(window->recordingWindow);
}

// True only for the QV_VideoTracking tool on a movie layer with at least one tracking point.
// PlaybackTick then turns frame skipping off.
bool TracksMovie(const ToolScript* tool, KavoLayer* layer)
{
    if (!tool || !layer || std::string(tool->fTableName.Buffer()) != "QV_VideoTracking")
        return false;
    auto* image = dynamic_cast<ImageLayer*>(layer);
    return image && image->IsMovieLayer() && image->CountTrackingPoints() > 0;
}

} // namespace

// Returns 0 without a document, a selected layer or a named action, and at least 1 otherwise, so
// callers can test for a value above 0 to learn whether an action bounds playback.
int32_t MainLayer::ActionDuration() const
{
    KavoLayer* layer = fDocument ? fDocument->fSelLayer : nullptr;
    if (!layer || !layer->CurrentAction() || layer->CurrentAction()[0] == '\0')
        return 0;
    return std::max(1, layer->AnimDuration());
}

// Returns true for every code from 1100 to 1108, even when nothing is done, and false only for
// codes outside that range.
bool MainLayer::HandlePlaybackCommand(QV_Message* message)
{
    const int32_t what = message->fWhat;
    if (what < 1100 || what > 1108)
        return false;
    KavoWnd* window = MainWindow();
    if (what == 1100 || what == 1107) {
        if (window && window->timelinePanel)
            window->timelinePanel->SendWhat(what);
        return true;
    }
    // StartPlayback and PlaybackTick use fDocument without testing it and rely on this check.
    if (!fDocument)
        return true;
    switch (what) {
    case 1103:
        StopPlayback();
        return true;
    case 1104:
        if (fPlaying)
            SendWhat(1103);
        else
            StartPlayback();
        return true;
    case 1108:
        // A timer message that arrives after the stop is dropped here.
        if (fPlaying)
            PlaybackTick();
        return true;
    default:
        break;
    }
    // The commands below set the frame themselves, so a running playback is stopped first; its
    // next tick would otherwise move on from the frame they chose.
    if (fPlaying)
        SendWhat(1103);
    const int32_t frame = fDocument->CurFrame();
    switch (what) {
    case 1101:
        fDocument->SetCurFrame(0);
        SendWhat(1004);
        if (window)
            window->UpdateAllViews(false);
        break;
    case 1102:
        if (frame > 0) {
            fDocument->SetCurFrame(frame - 1);
            SendWhat(1004);
            if (frame - 1 == 0 && window)
                window->UpdateAllViews(false);
        }
        break;
    case 1105:
        fDocument->SetCurFrame(frame + 1);
        SendWhat(1004);
        // Stepping from frame 0 to 1 refreshes all views, as does stepping back from 1 to 0 in the
        // case above; other steps send only 1004.
        if (frame + 1 == 1 && window)
            window->UpdateAllViews(false);
        break;
    case 1106: {
        // A named action on the selected layer sets the target. Without one, fPlayEnd is read
        // afresh from the document before the jump.
        const int32_t action = ActionDuration();
        if (action > 0) {
            fDocument->SetCurFrame(action);
        } else {
            fPlayEnd = fDocument->EffectiveEndFrame();
            fDocument->SetCurFrame(fPlayEnd);
        }
        SendWhat(1004);
        if (window)
            window->UpdateAllViews(false);
        break;
    }
    default:
        break;
    }
    return true;
}

// Needs a document. Sets up all the state that PlaybackTick reads, then starts the soundtrack at
// the current frame unless a recording is running.
void MainLayer::StartPlayback()
{
    const float fps = fDocument->Fps();
    // A rate of 0 or below would make the interval endless and every tick divide by zero.
    if (!(fps > 0.0f) || !std::isfinite(fps))
        return;
    const int32_t frame = fDocument->CurFrame();
    fPhysicsActive = fDocument->HasActivePhysics(frame);
    fPlaying = true;
    fFramesPlayed = 0;
    fSkipFrames = 0;
    fMeasuredFps = fps;
    fPlayEnd = fDocument->EffectiveEndFrame();
    const int32_t action = ActionDuration();
    // Left unchanged without an action; PlaybackTick reads fActionEnd only while ActionDuration is
    // above 0.
    if (action > 0)
        fActionEnd = action;
    // At 10 frames a second the timer fires every 0.1 s, once a frame. At 25 it fires every 0.004
    // s, and PlaybackTick sleeps to fill the 0.04 s of the frame.
    if (Window())
        fPlayTimer = Window()->StartTimer(fps <= kSleepingRate ? 1.0f / fps : 0.1f / fps, this, 1108);
    // Indexed by PlaybackButtonIndex. The loop covers rewind to jump-to-end, so the entries for
    // the two key buttons are not applied.
    const bool enabled[7] = { false, true, false, true, false, true, false };
    for (int32_t i = kRewind; i <= kJumpToEnd; ++i)
        if (fPlaybackButtons[i])
            fPlaybackButtons[i]->Enable(enabled[i]);
    if (fPlaybackButtons[kPlayStop])
        fPlaybackButtons[kPlayStop]->SetImage(GetResourceImage("stop"));
    fPlayWatch.Start();
    if (RecordingAudio(MainWindow()))
        return;
    RebuildSoundtrack();
    if (fSoundPlayer) {
        fSoundPlayer->SetMuted(KavoGlobals::MuteSoundtrack);
        fSoundPlayer->Play();
        // Frame 1 lies at time 0, so frame 25 at 24 frames a second seeks to 1.0 s. Frame 0 would
        // give a negative time and is held at 0.
        fSoundPlayer->Seek(std::max(0.0f, static_cast<float>(frame - 1) / fps));
    }
}

// Does nothing lasting when playback is already off. The flag set first makes RebuildSoundtrack
// return at once and keeps SoundPlayer from creating a player while the messages below are
// handled.
void MainLayer::StopPlayback()
{
    fNoSoundRebuild = true;
    if (fPlaying) {
        if (Window())
            Window()->StopTimer(fPlayTimer);
        fPlayTimer = 0;
        if (fPlaybackButtons[kPlayStop])
            fPlaybackButtons[kPlayStop]->SetImage(GetResourceImage("play"));
        // Cleared before the views are updated and 1004 is sent, so whatever those calls reach
        // already sees playback as stopped.
        fPlaying = false;
        fPlayWatch.Stop();
        fMeasuredFps = fDocument->Fps();
        QV_AudioPlayer* player = fSoundPlayer;
        // The unbounded play would go on after the pictures stopped: it ends where it is.
        if (player && player->IsPlaying() && !player->PlaysRangeAhead())
            player->PlayRange(player->CurrentTime(), 0.0f, 1.0f);
        // Hidden during the refresh, so code reached from it finds no player to use, and put back
        // afterwards. fNoSoundRebuild matters here too: a player created in between would be
        // overwritten by that restore.
        fSoundPlayer = nullptr;
        KavoWnd* window = MainWindow();
        if (window)
            window->UpdateAllViews(true);
        SendWhat(1004);
        fSoundPlayer = player;
    }
    fNoSoundRebuild = false;
}

// Picks the next frame, keeps it within the play range, aligns the sound, shows the frame and then
// measures the time spent. That time decides whether this tick sleeps or the next one skips
// frames.
void MainLayer::PlaybackTick()
{
    const float fps = fDocument->Fps();
    if (!(fps > 0.0f) || !std::isfinite(fps))
        return;
    float t0 = fPlayWatch.Elapsed();
    const int32_t frame = fDocument->CurFrame();
    const bool startedAtZero = frame == 0;
    // Half a second in frames, at least 1 so that the remainder taken below never divides by zero;
    // 24 frames a second give 12.
    const int32_t half = std::max(1, static_cast<int32_t>(std::lround(fps / 2.0f)));
    KavoWnd* window = MainWindow();
    KavoLayer* layer = fDocument->fSelLayer;
    const bool recording = RecordingAudio(window);
    int32_t next = recording ? CurrentFrameFromAudio(fDocument, window->recordingWindow, fMeasuredFps) : frame + 1;
    bool soundLeads = false;
    if (!recording) {
        fPhysicsActive = fDocument->HasActivePhysics(frame);
        const bool tracking = TracksMovie(fActiveTool, layer);
        if (KavoGlobals::FrameSkipping && !tracking && !fPhysicsActive) {
            // Skipped frames count as played, so the measured rate follows the timeline and not
            // the number of pictures drawn. From frame 10 with 2 to skip, the next frame is 13.
            fFramesPlayed += fSkipFrames;
            next = frame + fSkipFrames + 1;
            if (fSoundPlayer && fSoundPlayer->IsPlaying()) {
                soundLeads = true;
                const float measured = fMeasuredFps > 0.0f ? fMeasuredFps : fps;
                // The player's clock replaces the counted frame: 2.0 s at 24 frames a second gives
                // 48 plus about 0.02, rounded to 48.
                next = static_cast<int32_t>(std::lround(fSoundPlayer->CurrentTime() * fps + 0.5f / measured));
            }
        }
        int32_t start = fDocument->StartFrame();
        int32_t end = fPlayEnd;
        const int32_t action = ActionDuration();
        if (action > 0)
            end = fActionEnd;
        // The timeline's own range wins over both the action and the document's limits; a negative
        // value means that end is not set.
        if (window && window->timelinePanel) {
            if (window->timelinePanel->PlayRangeStart() >= 0)
                start = window->timelinePanel->PlayRangeStart();
            if (window->timelinePanel->PlayRangeEnd() >= 0)
                end = window->timelinePanel->PlayRangeEnd();
        }
        if (next < start) {
            next = start;
            soundLeads = false;
        } else if (next > end) {
            // Past the end, playback loops to the start and measures afresh. t0 must go to 0 with
            // the restarted watch, or the time spent would come out negative and the sleep too
            // long. The cleared frame count also forces a seek below.
            next = start;
            t0 = 0.0f;
            fFramesPlayed = 0;
            fSkipFrames = 0;
            fPlayWatch.Start();
            fMeasuredFps = fps;
            soundLeads = false;
        }
        if (fSoundPlayer) {
            const float startTime = std::max(0.0f, static_cast<float>(next - 1) / fps);
            // Called on every tick with a player, not only when a seek follows, because it also
            // sets each voice's volume and pan for the new frame.
            const bool voiceMoved = StartSoundAt(next);
            // While the sound leads, only a moved voice causes a seek, as the frame was taken from
            // the player's own position. Otherwise, with half at 12, it seeks for counts 0 to 11
            // and then at 12, 24 and so on.
            const bool seek = soundLeads ? voiceMoved
                                         : next == 1 || voiceMoved || fFramesPlayed < half || fFramesPlayed % half == 0;
            if (seek) {
                const bool free = KavoGlobals::FrameSkipping && !fPhysicsActive;
                // If frames can't be skipped, the sound slows to match the pictures: 18 measured
                // against 24 wanted gives 0.75. It never runs above normal speed.
                fSoundPlayer->SetSpeed(free ? 1.0 : std::min(1.0, static_cast<double>(fMeasuredFps / fps)));
                fSoundPlayer->Seek(startTime);
            }
        }
    }
    fDocument->SetCurFrame(next);
    SendWhat(1004);
    fFramesPlayed += 1;
    fSkipFrames = 0;
    const float played = fPlayWatch.Elapsed();
    if (played > 0.0f)
        fMeasuredFps = static_cast<float>(fFramesPlayed) / played;
    // Milliseconds left in this frame. At 25 frames a second a frame has 40 ms: 15 spent leave 25
    // to sleep, while 120 spent give -80, which is 2 frames for the next tick to skip.
    const int32_t ms = static_cast<int32_t>(1000.0f / fps - (fPlayWatch.Elapsed() - t0) * 1000.0f);
    // At or below kSleepingRate the timer interval is already a whole frame, so sleeping as well
    // would halve the pace.
    if (ms > 0 && fps > kSleepingRate)
        Platform::SleepMilliseconds(ms);
    else if (ms <= 0)
        fSkipFrames = std::max(0, static_cast<int32_t>(std::lround(-ms / 1000.0f * fps)));
    if (startedAtZero && window)
        window->UpdateAllViews(false);
}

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
    // Must keep the order of the enabled table, since the loop pairs the two by index; missing
    // controls are passed over.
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
    ShowFrameIn(fEndFrameField, fDocument->EffectiveEndFrame());
    KavoLayer* layer = fDocument->fSelLayer;
    if (!layer)
        return;
    // The type test comes first because the static_cast is unchecked.
    if (layer->LayerType() == LT_VECTOR)
        static_cast<MeshLayer*>(layer)->Mesh().MarkLoosePoints(false);
    // The layer panel is told only when flatness differs from the last value seen, not on every
    // refresh.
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
    // -1 stands for no range, and PreviewMovieRange then keeps the document's own start or end.
    int32_t playStart = -1;
    int32_t playEnd = -1;
    if (window && window->timelinePanel) {
        playStart = window->timelinePanel->PlayRangeStart();
        playEnd = window->timelinePanel->PlayRangeEnd();
    }
    const PreviewRange range = PreviewMovieRange(*fDocument, playStart, playEnd);
    auto* panel = new PreviewPanel(window);
    if (window)
        window->AddLayer(panel);
    PreviewMovie preview;
    // The panel lets one waiting message through per frame; a panel gone with its window stops.
    preview.Make(*fDocument, range, window, [panel](float fraction) {
        // Returning true cancels the movie. The pointer is compared before the panel is touched,
        // and again after SetProgress, because the panel may be gone by then and fStopped must not
        // be read from it.
        if (GenericProgress::Current() != panel)
            return true;
        GenericProgress::SetProgress(false, fraction);
        return GenericProgress::Current() != panel || panel->fStopped;
    });
    if (GenericProgress::Current() == panel)
        GenericProgress::SetProgress(true, 1.0f);
    // A panel in no window is left by the callback.
    if (GenericProgress::Current() == panel)
        delete panel;
}
