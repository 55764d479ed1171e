// AudioRecordingWnd: the audio recording window: records from an input device, plays the take
// back through the time stretcher, keeps the timeline in step when asked, and adds the take to
// the document as a WAV file in a new audio layer.
#pragma once

#include <cstdint>
#include <memory>

#include "app/exportwindows/closablewnd.h"
#include "framework/core/text/qv_string.h"
#include "framework/gui/qv_layer.h"
#include "framework/gui/widgets/qv_basewidget.h"

struct DiracStretcher;
class KavoDoc;
class QV_AudioPlayer;
class QV_AudioRecorder;
class QV_Button;
class QV_CheckBox;
class QV_DynamicText;
class QV_PopupMenu;
class QV_ShortButton;
class QV_Slider;
class QV_SoundFile;

// The level meter: a bar for the peak and, over it, one for the level, both linear amplitudes
// on a logarithmic scale of 80 dB per width that ends at 1.
class AudioLevelView : public QV_BaseWidget {
public:
    static constexpr int32_t kWidth = 256;

    AudioLevelView();
    // Stores the three and redraws at once.
    void SetLevels(bool red, float level, float peak);
    void Draw(QV_Graphics& graphics) override;
    // Where the bar of value ends on a widget from left to right (inclusive): right + 0.75 x
    // log10(value) x width, rounded half away from zero and held inside the edges. A bar
    // whose end is the left edge shows nothing.
    static int32_t BarEnd(float value, int32_t left, int32_t right);

    bool fRed = true;
    float fLevel = 0.0f;
    float fPeak = 0.0f;
};

// The window's controls, in layout order. The layer draws the window background under them.
class AudioRecordingLayer : public QV_Layer {
public:
    AudioRecordingLayer();
    void RenderViews() override;
    // One item per device with input channels (at most those numbered up to the last item
    // code), the current one checked.
    void FillDeviceMenu(int32_t current);
    // The pitch slider's value, -8 ... 8.
    int32_t PitchValue() const;

    // Owned by the layer's views.
    QV_Button* fRecordButton = nullptr;
    QV_DynamicText* fRecordingTime = nullptr;
    QV_Button* fPlayButton = nullptr;
    QV_DynamicText* fPlaybackTime = nullptr;
    QV_CheckBox* fSyncBox = nullptr;
    AudioLevelView* fMeter = nullptr;
    QV_PopupMenu* fDevicePopup = nullptr;
    QV_Slider* fPitchSlider = nullptr;
    QV_ShortButton* fResetButton = nullptr;
    QV_ShortButton* fAddButton = nullptr;
};

// Recording and playback run in the audio library's threads inside the recorder and the
// player; the window reads their positions only through their atomic or locked accessors.
// The playback buffer is a sound record whose samples are the recorder's (before the first
// stretch) or the stretched array; the window owns the record and the array, never the
// recorder's samples.
class AudioRecordingWnd : public ClosableWnd {
public:
    enum {
        MSG_RECORD = 9401,
        MSG_PITCH = 9402,
        MSG_RESET = 9403,
        MSG_ADD_TO_PROJECT = 9404,
        // A device item's code is this plus the device number.
        MSG_FIRST_DEVICE = 9420,
        MSG_LAST_DEVICE = 9450,
        MSG_PLAY = 1104,
        MSG_TICK = -1004,
    };
    // fPitchApplied when the buffer must be built again.
    static constexpr int32_t kPitchUnset = -1000;
    static constexpr int32_t kLowestPitch = -8;
    static constexpr int32_t kHighestPitch = 8;
    // The stretcher's blocks, in frames.
    static constexpr int32_t kStretchBlock = 8192;

    explicit AudioRecordingWnd(KavoWnd* owner);
    ~AudioRecordingWnd() override;

    // Builds the controls, fits the window to them and pushes them.
    void Startup() override;
    void HandleMessage(QV_Message* message) override;
    // Stops playback and recording, then tells the main window.
    void OnDestroy() override;
    // At a quarter of the usable screen's width and height, without resizing or activating.
    void PlaceWindow();

    // Brings the playback buffer up to the slider: the recording through the stretcher at its
    // factor; nothing when the slider has not moved since the last build.
    void PitchShift();
    // Pulls blocks of min(frames, kStretchBlock) frames from the stretcher into output, each
    // no larger than the room left of capacity samples, until the stretcher ends or the output
    // is full; returns the samples written. userData goes to the read callback.
    static int64_t PullStretched(DiracStretcher* stretcher, float* output, int64_t capacity, int32_t channels,
                                 int64_t frames, void* userData);
    // The stretcher's read callback: up to count frames of the playback buffer from the read
    // position into destination; 0 at the end or without a destination or window.
    static int32_t ReadStretchInput(float* destination, int32_t count, void* window);
    // 1 + k / 8 above 0, 1 + k / 16 otherwise: 0.5 ... 2.
    static double StretchFactor(int32_t k);
    // The path a take is saved under: ".wav" in place of another extension of the file name,
    // or appended when it has none; "wav" in any case stays.
    static QV_String WavPath(const char* path);
    // The process's current input device: the one chosen in the popup, else the one
    // "PA_RECOMMENDED_INPUT_DEVICE" names, else the default input; -1 when there is none.
    static int32_t CurrentInputDevice();

    bool IsRecording() const { return fRecording; }
    bool IsPlaying() const { return fPlaying; }
    bool SyncsWithTimeline() const;
    AudioRecordingLayer* Controls() const { return fControls; }
    QV_AudioRecorder* Recorder() const { return fRecorder.get(); }
    const QV_SoundFile& PlaybackBuffer() const { return *fPlayback; }
    int32_t StartFrame() const { return fStartFrame; }
    // The main layer's sound player, made when the main layer has none; null without one.
    QV_AudioPlayer* Player() const;

    // Set while recording (tests set it to stand for a recording).
    bool fRecording = false;
    int32_t fPitchApplied = kPitchUnset;

private:
    void ToggleRecording();
    void StartRecording();
    void StopRecording();
    void TogglePlayback();
    void StartPlaying();
    void StopPlaying();
    void Tick();
    void ChooseDevice(int32_t device);
    void AddToProject(QV_Message* message);
    void SaveTake(const QV_String& path);
    void SendToMainLayer(int32_t what);
    KavoDoc* Document() const;
    // Seconds as the document's timecode (seconds without a document).
    QV_String TimeText(float seconds) const;
    // The frame duration: 1 / the document's rate, 1 / 24 without a document.
    float FrameDuration() const;
    // Enables the play, pitch, reset and add controls when a recording exists, and the record
    // button when a device is current.
    void UpdateIdleControls();
    // Drops the playback buffer's samples and the stretched array.
    void ForgetTake();
    // Takes the window's buffer off the player when it still plays from it.
    void ReleasePlayer();

    AudioRecordingLayer* fControls = nullptr;
    std::unique_ptr<QV_AudioRecorder> fRecorder;
    std::unique_ptr<QV_SoundFile> fPlayback;
    std::unique_ptr<float[]> fStretched;
    // The stretcher's read position in the playback buffer, in frames.
    int64_t fReadPosition = 0;
    int32_t fStartFrame = 0;
    bool fPlaying = false;
    int32_t fTimer = 0;
};

// True when the window follows the timeline and plays (with a player) or records (with a
// recorder).
bool IsAudioRunning(const AudioRecordingWnd* window);
// The frame the window's audio has reached: the start frame + 0.5 / fps + the document's rate x
// the seconds played or recorded, rounded half away from zero; the start frame when neither runs.
int32_t CurrentFrameFromAudio(const KavoDoc* document, const AudioRecordingWnd* window, float fps);
