// AudioRecordingWnd: recording and playing a take, the timer that shows their progress, the
// device choice, and the frame the timeline follows.
#include "app/exportwindows/audiorecordingwnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/mainlayer/mainlayer.h"
#include "app/mainwindow/kavownd.h"
#include "framework/core/application/alert.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/screenquery.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "framework/gui/widgets/fields/qv_slider.h"
#include "framework/gui/widgets/labels/qv_dynamictext.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/media/audiovoice.h"
#include "framework/media/qv_audioplayer.h"
#include "framework/media/qv_audiorecorder.h"
#include "framework/media/qv_soundfile.h"
#include "lib_kavo/document/kavodoc.h"
#include "platform/media/platform_audio.h"

namespace {

// Runs the audio recording window through idle, recording and playing. Control messages and timer
// ticks arrive in HandleMessage, which starts or stops a take or lets Tick refresh the times and
// the meter. Playback goes through the main layer's sound player, which is handed a pointer to the
// window's own buffer, so that voice has to come off the player before the samples behind it are
// freed or replaced. The start frame noted when recording begins is the base from which the last
// function turns played or recorded seconds into a timeline frame.
constexpr float kTickSeconds = 1.0f / 30.0f;
constexpr float kNoDocumentRate = 24.0f;
constexpr const char* kZeroTime = "00:00:00:00";

// The tests run left to right, so the library is asked only when audio is available and the number
// is not negative. An output-only device is refused by its channel count.
bool UsableInputDevice(int32_t device)
{
    Platform::AudioDeviceInfo info;
    return AudioAvailable && device >= 0 && Platform::AudioLibrary().DeviceInfo(device, info) &&
           info.maxInputChannels > 0;
}

// Halves move away from zero, so 2.5 gives 3 and -2.5 gives -3.
int64_t RoundHalfAway(double value)
{
    return static_cast<int64_t>(std::round(value));
}

} // namespace

// The controls do not exist yet: fControls stays null until Startup, and HandleMessage tests for
// that. The playback record is made here and kept for the window's whole life, so other methods
// use it without a null test.
AudioRecordingWnd::AudioRecordingWnd(KavoWnd* owner)
    : ClosableWnd(5, owner, Localize("/Windows/AudioRecording/Title=Audio Recording"), QV_Rect(0, 0, 319, 199), false)
    , fPlayback(std::make_unique<QV_SoundFile>())
{
    fLocationKeyName = "AudioRecordingWnd";
    PlaceWindow();
    Show();
}

AudioRecordingWnd::~AudioRecordingWnd()
{
    fRecorder.reset();
    // The samples are the recorder's or the stretched array, never the record's.
    fPlayback->fSamples = nullptr;
}

void AudioRecordingWnd::Startup()
{
    fControls = new AudioRecordingLayer;
    fControls->FillDeviceMenu(CurrentInputDevice());
    AddLayer(fControls);
    FitToLayer();
    // The layer's constructor only turns off the controls that need a take; this also settles the
    // record button from the current device.
    UpdateIdleControls();
}

void AudioRecordingWnd::PlaceWindow()
{
    const QV_Rect screen = GetScreenRect();
    if (screen.right < screen.left || screen.bottom < screen.top)
        return;
    // The rectangle's edges are inclusive, hence the + 1: a screen of 0 to 1919 by 0 to 1079 puts
    // the window at 480, 270.
    MoveTo(screen.left + (screen.right - screen.left + 1) / 4, screen.top + (screen.bottom - screen.top + 1) / 4);
}

// The stop methods use the controls, the timer and the main layer, so they run before the base
// class takes the window down.
void AudioRecordingWnd::OnDestroy()
{
    if (fPlaying)
        StopPlaying();
    if (fRecording)
        StopRecording();
    ReleasePlayer();
    ClosableWnd::OnDestroy();
}

void AudioRecordingWnd::HandleMessage(QV_Message* message)
{
    if (!message)
        return;
    const int32_t what = message->fWhat;
    // The cases below use fControls unchecked, so until Startup has run everything goes to the
    // base class.
    if (!fControls || what == 1006) {
        ClosableWnd::HandleMessage(message);
        return;
    }
    switch (what) {
    case MSG_RECORD:
        ToggleRecording();
        return;
    case MSG_PLAY:
        TogglePlayback();
        return;
    case MSG_TICK:
        Tick();
        return;
    case MSG_PITCH:
        // The new setting is heard from the start.
        if (fPlaying)
            StopPlaying();
        // Playback starts here even if none was running. StartPlaying rebuilds the buffer for the
        // new slider value and returns at once without a take or a player.
        StartPlaying();
        return;
    case MSG_RESET:
        if (fPlaying)
            StopPlaying();
        // fPitchApplied still holds the old value, so the next PitchShift sees the difference and
        // builds the buffer again.
        fControls->fPitchSlider->SetValue(0);
        return;
    case MSG_ADD_TO_PROJECT:
        AddToProject(message);
        return;
    default:
        break;
    }
    // The code carries the device number: 9423 is device 3, and the range covers devices 0 to 30.
    if (what >= MSG_FIRST_DEVICE && what <= MSG_LAST_DEVICE) {
        ChooseDevice(what - MSG_FIRST_DEVICE);
        return;
    }
    ClosableWnd::HandleMessage(message);
}

// The popup's choice lives outside the window object, so a window opened later starts with it. The
// number is not checked here; callers that need a working input pass it to UsableInputDevice.
int32_t AudioRecordingWnd::CurrentInputDevice()
{
    if (PreferredInputDevice >= 0)
        return PreferredInputDevice;
    const int32_t named = Platform::AudioDeviceFromEnvironment("PA_RECOMMENDED_INPUT_DEVICE");
    if (named >= 0)
        return named;
    return AudioAvailable ? Platform::AudioLibrary().DefaultInputDevice() : -1;
}

bool AudioRecordingWnd::SyncsWithTimeline() const
{
    return fControls && fControls->fSyncBox->Value();
}

QV_AudioPlayer* AudioRecordingWnd::Player() const
{
    // The main window can close while this pointer is still held, so it is looked up among the
    // live windows before it is dereferenced. Callers ask again each time instead of keeping the
    // player.
    if (!fMainWindow || !IsLiveWindow(fMainWindow) || !fMainWindow->mainLayer)
        return nullptr;
    return fMainWindow->mainLayer->SoundPlayer();
}

KavoDoc* AudioRecordingWnd::Document() const
{
    return fMainWindow && IsLiveWindow(fMainWindow) ? fMainWindow->document : nullptr;
}

void AudioRecordingWnd::SendToMainLayer(int32_t what)
{
    if (fMainWindow && IsLiveWindow(fMainWindow) && fMainWindow->mainLayer)
        fMainWindow->mainLayer->SendWhat(what);
}

float AudioRecordingWnd::FrameDuration() const
{
    const KavoDoc* document = Document();
    const float fps = document ? document->Fps() : kNoDocumentRate;
    // A zero, negative or non-finite rate falls back to 1/24 second; a rate of 25 gives 0.04.
    return fps > 0.0f && std::isfinite(fps) ? 1.0f / fps : 1.0f / kNoDocumentRate;
}

QV_String AudioRecordingWnd::TimeText(float seconds) const
{
    const KavoDoc* document = Document();
    QV_String text;
    if (document && document->Fps() > 0.0f && std::isfinite(document->Fps())) {
        // Goes to the nearest frame: 1.5 seconds at 24 frames per second is frame 36. Without a
        // usable rate the text below would be "1.50".
        document->FrameToTimecode(static_cast<int32_t>(RoundHalfAway(static_cast<double>(seconds) * document->Fps())),
                                  text);
        return text;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0.2f", static_cast<double>(seconds));
    text.Set(buffer);
    return text;
}

// Call this only when idle and after Startup: it looks at neither fRecording nor fPlaying, and
// would turn on controls that a running take keeps off. A recorder counts as a take even if it
// captured nothing.
void AudioRecordingWnd::UpdateIdleControls()
{
    const bool take = fRecorder != nullptr;
    fControls->fRecordButton->Enable(UsableInputDevice(CurrentInputDevice()));
    fControls->fPlayButton->Enable(take);
    fControls->fSyncBox->Enable(true);
    fControls->fDevicePopup->Enable(true);
    fControls->fPitchSlider->Enable(take);
    fControls->fResetButton->Enable(take);
    fControls->fAddButton->Enable(take);
}

void AudioRecordingWnd::ToggleRecording()
{
    if (fRecording)
        StopRecording();
    else if (UsableInputDevice(CurrentInputDevice()))
        StartRecording();
}

void AudioRecordingWnd::StartRecording()
{
    if (fPlaying)
        StopPlaying();
    ReleasePlayer();
    // A recorder whose stream does not open records nothing: the window stays idle and the
    // last take stays as it was.
    const bool fresh = !fRecorder;
    if (fresh)
        fRecorder = std::make_unique<QV_AudioRecorder>();
    if (!fRecorder->OpenStream()) {
        // A non-null fRecorder is what enables play, pitch and add, so one made just for this
        // attempt must not stay behind.
        if (fresh)
            fRecorder.reset();
        Alert(this, ALERT_EXCLAMATION,
              Localize("/Windows/AudioRecording/DeviceFailed=The recording device could not be opened."), nullptr,
              nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    // Starting frees the recorder's old buffers, which the playback buffer may point into.
    ForgetTake();
    const KavoDoc* document = Document();
    // Only recording sets this frame. Playback counts from it too, and SaveTake uses it to offset
    // the new layer.
    fStartFrame = document ? document->CurFrame() : 0;
    SendToMainLayer(1103);
    fControls->fRecordButton->SetImage(GetResourceImage("stop"));
    fRecorder->Start();
    // Set before 1104 goes out, so that code asking IsAudioRunning while handling that message
    // already sees the recording.
    fRecording = true;
    if (SyncsWithTimeline())
        SendToMainLayer(1104);
    // The record button stays enabled, as it is also the way to stop.
    for (QV_View* view : std::initializer_list<QV_View*> { fControls->fPlayButton, fControls->fSyncBox,
                                                           fControls->fDevicePopup, fControls->fPitchSlider,
                                                           fControls->fResetButton, fControls->fAddButton })
        view->Enable(false);
    fTimer = StartTimer(kTickSeconds, this, MSG_TICK);
}

void AudioRecordingWnd::StopRecording()
{
    fControls->fRecordButton->SetImage(GetResourceImage("record"));
    if (fRecorder)
        fRecorder->Stop();
    fRecording = false;
    fControls->fMeter->SetLevels(true, 0.0f, 0.0f);
    SendToMainLayer(1103);
    UpdateIdleControls();
    StopTimer(fTimer);
    fTimer = 0;
    // The recording time is left alone and goes on showing the length from the last tick.
    fControls->fPlaybackTime->SetValue(kZeroTime);
}

void AudioRecordingWnd::TogglePlayback()
{
    // A playback whose player has gone is ended by Tick, not here.
    if (fRecording || !Player())
        return;
    if (fPlaying)
        StopPlaying();
    else
        StartPlaying();
}

void AudioRecordingWnd::StartPlaying()
{
    QV_AudioPlayer* player = Player();
    if (!player || !fRecorder || fRecording)
        return;
    SendToMainLayer(1103);
    fControls->fPlayButton->SetImage(GetResourceImage("stop"));
    // Must come before PitchShift, which frees the stretched array that an earlier voice may still
    // be reading.
    player->Reset();
    fControls->fMeter->SetLevels(true, 0.0f, 0.0f);
    PitchShift();
    player->AddVoice(fPlayback.get(), 0.0, 0);
    player->Play();
    fPlaying = true;
    if (SyncsWithTimeline())
        SendToMainLayer(1104);
    // The play button, pitch slider and reset stay enabled, so the pitch can be changed while the
    // take is heard.
    for (QV_View* view : std::initializer_list<QV_View*> { fControls->fRecordButton, fControls->fSyncBox,
                                                           fControls->fDevicePopup, fControls->fAddButton })
        view->Enable(false);
    StopTimer(fTimer);
    fTimer = StartTimer(kTickSeconds, this, MSG_TICK);
}

void AudioRecordingWnd::StopPlaying()
{
    fControls->fPlayButton->SetImage(GetResourceImage("play"));
    fPlaying = false;
    // The flag is already down here, so whoever handles the message below finds the window idle.
    ReleasePlayer();
    fControls->fMeter->SetLevels(true, 0.0f, 0.0f);
    SendToMainLayer(1103);
    UpdateIdleControls();
    StopTimer(fTimer);
    fTimer = 0;
}

// The player is shared with the main layer, so it is reset only if one of its voices plays this
// window's record. The loop ends there because the reset changes the voice list.
void AudioRecordingWnd::ReleasePlayer()
{
    QV_AudioPlayer* player = Player();
    if (!player)
        return;
    for (int32_t i = 0; i < player->CountVoices(); ++i) {
        const AudioVoice* voice = player->VoiceAt(i);
        if (voice && voice->fSound == fPlayback.get()) {
            player->Reset();
            return;
        }
    }
}

void AudioRecordingWnd::Tick()
{
    const float d = FrameDuration();
    if (fRecording && fRecorder) {
        const float t = fRecorder->RecordedTime();
        fControls->fRecordingTime->SetValue(TimeText(t).Buffer());
        const QV_SoundFile* sound = fRecorder->GetSound();
        // Measures the frame just recorded: at 25 frames per second and t = 2.0, the span from
        // 1.96 to 2.0. Playback below measures the frame about to be heard instead.
        fControls->fMeter->SetLevels(true, sound->GetRMSAmplitude(t - d, d), sound->GetMaxAmplitude(t - d, d));
        return;
    }
    // A tick that arrives after a stop finds both flags false and ends here.
    if (!fPlaying)
        return;
    QV_AudioPlayer* player = Player();
    // Someone else may have stopped the player or taken the voice off (the timeline's stop).
    if (!player || player->CountVoices() == 0 || !player->IsPlaying()) {
        StopPlaying();
        return;
    }
    const float t = player->CurrentTime();
    fControls->fPlaybackTime->SetValue(TimeText(t).Buffer());
    fControls->fMeter->SetLevels(false, fPlayback->GetRMSAmplitude(t, d), fPlayback->GetMaxAmplitude(t, d));
    // The length is that of the stretched buffer: with the slider at 4, a 10 second take runs for
    // about 15.
    if (t > fPlayback->Duration())
        StopPlaying();
}

// Switching devices discards the take, even when the same device is picked again. The order
// matters: the player lets go of the buffer, the buffer lets go of the recorder's samples, and
// only then is the recorder destroyed.
void AudioRecordingWnd::ChooseDevice(int32_t device)
{
    if (fRecording)
        StopRecording();
    if (fPlaying)
        StopPlaying();
    ReleasePlayer();
    ForgetTake();
    fRecorder.reset();
    // Stored before UpdateIdleControls, which reads it back through CurrentInputDevice to set the
    // record button.
    PreferredInputDevice = device;
    fControls->FillDeviceMenu(device);
    UpdateIdleControls();
}

bool IsAudioRunning(const AudioRecordingWnd* window)
{
    if (!window || !window->SyncsWithTimeline())
        return false;
    return (window->IsPlaying() && window->Player()) || (window->IsRecording() && window->Recorder());
}

int32_t CurrentFrameFromAudio(const KavoDoc* document, const AudioRecordingWnd* window, float fps)
{
    if (!window)
        return document ? document->CurFrame() : 0;
    // Stays 0 when the player has stopped but Tick has not yet noticed, so the result then falls
    // back to the start of the take.
    double t = 0.0;
    if (window->IsPlaying()) {
        QV_AudioPlayer* player = window->Player();
        if (player && player->CountVoices() > 0 && player->IsPlaying())
            t = player->CurrentTime();
    } else if (window->IsRecording()) {
        const QV_AudioRecorder* recorder = window->Recorder();
        if (recorder)
            t = recorder->RecordedTime();
    } else {
        return window->StartFrame();
    }
    const float documentRate = document ? document->Fps() : kNoDocumentRate;
    const double half = fps > 0.0f && std::isfinite(fps) ? 0.5 / fps : 0.0;
    const double frame = window->StartFrame() + RoundHalfAway(half + static_cast<double>(documentRate) * t);
    // Converting a double outside the int32_t range is undefined, so the frame is held inside it
    // first.
    return static_cast<int32_t>(std::clamp(frame, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}
