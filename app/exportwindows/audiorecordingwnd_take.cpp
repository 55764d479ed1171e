// AudioRecordingWnd: the take: the playback buffer built through the time stretcher, and the
// take saved as a WAV file and added to the document as an audio layer.
#include "app/exportwindows/audiorecordingwnd.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/mainwindow/kavownd.h"
#include "app/palettes/layerwnd.h"
#include "framework/core/application/alert.h"
#include "framework/core/application/filedialog.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/text/localize.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/media/qv_audiorecorder.h"
#include "framework/media/qv_soundfile.h"
#include "framework/media/qv_wavwriter.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"
#include "platform/media/dirac.h"

namespace {

// The stretcher's own tuning values, which the calls pass on.
constexpr int32_t kStretchLambda = 200;
constexpr int32_t kStretchQuality = 300;

int32_t CountSoundLayers(KavoDoc& document)
{
    QV_ArrayList layers;
    document.CountAudioLayers(layers);
    return layers.CountItems();
}

} // namespace

double AudioRecordingWnd::StretchFactor(int32_t k)
{
    return k > 0 ? 1.0 + k * 0.125 : 1.0 + k * 0.0625;
}

int32_t AudioRecordingWnd::ReadStretchInput(float* destination, int32_t count, void* window)
{
    auto* self = static_cast<AudioRecordingWnd*>(window);
    if (!destination || !self || count <= 0)
        return 0;
    const QV_SoundFile& buffer = *self->fPlayback;
    if (!buffer.fSamples || buffer.fChannels < 1)
        return 0;
    const int64_t frames = buffer.fTotalSamples / buffer.fChannels;
    const int64_t copied = std::max<int64_t>(0, std::min<int64_t>(count, frames - self->fReadPosition));
    std::memcpy(destination, buffer.fSamples + self->fReadPosition * buffer.fChannels,
                static_cast<size_t>(copied * buffer.fChannels) * sizeof(float));
    self->fReadPosition += copied;
    return static_cast<int32_t>(copied);
}

void AudioRecordingWnd::ForgetTake()
{
    fPlayback->fSamples = nullptr;
    fPlayback->Clear();
    fStretched.reset();
    fPitchApplied = kPitchUnset;
}

// The output array holds twice the recording, enough for the largest factor; every block asks
// for no more than the room left, so whatever the stretcher would give, nothing is written past
// the array, and the stretch ends when it is full.
void AudioRecordingWnd::PitchShift()
{
    const int32_t k = fControls ? fControls->PitchValue() : 0;
    if (!fRecorder || fPitchApplied == k)
        return;
    const QV_SoundFile* recording = fRecorder->GetSound();
    ForgetTake();
    QV_SoundFile& buffer = *fPlayback;
    buffer.fFrames = recording->fFrames;
    buffer.fSampleRate = recording->fSampleRate;
    buffer.fChannels = recording->fChannels;
    buffer.fFormat = recording->fFormat;
    buffer.fSections = recording->fSections;
    buffer.fSeekable = recording->fSeekable;
    buffer.fTotalSamples = recording->fTotalSamples;
    buffer.fFramesRead = recording->fFramesRead;
    buffer.fSamples = recording->fSamples;
    fPitchApplied = k;
    const int32_t channels = std::max(1, buffer.fChannels);
    const int64_t capacity = 2 * static_cast<int64_t>(buffer.fTotalSamples);
    fStretched.reset(new (std::nothrow) float[static_cast<size_t>(capacity)]);
    // Told the rate the take was recorded at, which the device may have set below 44100.
    DiracStretcher* stretcher = fStretched ? DiracCreateInterleaved(kStretchLambda, kStretchQuality, channels,
                                                                    static_cast<float>(buffer.fSampleRate),
                                                                    ReadStretchInput)
                                           : nullptr;
    if (!stretcher)
        return;
    fReadPosition = 0;
    DiracSetProperty(kDiracTimeFactor, StretchFactor(k), stretcher);
    const int64_t total = PullStretched(stretcher, fStretched.get(), capacity, channels, buffer.fFrames, this);
    DiracDestroy(stretcher);
    buffer.fSamples = fStretched.get();
    buffer.fTotalSamples = static_cast<int32_t>(total);
    buffer.fFrames = total / channels;
    buffer.fFramesRead = buffer.fFrames;
}

int64_t AudioRecordingWnd::PullStretched(DiracStretcher* stretcher, float* output, int64_t capacity,
                                         int32_t channels, int64_t frames, void* userData)
{
    const int64_t block = std::min<int64_t>(frames, kStretchBlock);
    int64_t total = 0;
    for (;;) {
        const int64_t request = std::min(block, (capacity - total) / channels);
        if (request <= 0)
            break;
        const int32_t got =
            DiracProcessInterleaved(output + total, static_cast<int32_t>(request), userData, stretcher);
        if (got <= 0)
            break;
        total += static_cast<int64_t>(std::min<int64_t>(got, request)) * channels;
    }
    return total;
}

QV_String AudioRecordingWnd::WavPath(const char* path)
{
    QV_String text(path ? path : "");
    QV_String extension = QV_Path(text.Buffer()).Extension();
    extension.ToLower();
    if (extension == "wav")
        return text;
    // The last dot of the file name, not one in a folder's name; a name ending in a dot loses it.
    const int32_t dot = text.FindLast('.');
    const int32_t separator = std::max(text.FindLast('/'), text.FindLast('\\'));
    if (dot > separator)
        text = text.Left(dot);
    text.Append(".wav");
    return text;
}

void AudioRecordingWnd::AddToProject(QV_Message* message)
{
    KavoDoc* document = Document();
    if (!fRecorder || !document || fRecording)
        return;
    QV_String path;
    if (!message->GetStringCopy("path", path)) {
        ShowSaveFileDialog(Localize("/Windows/Main/SaveAs=Save As"), this, this, MSG_ADD_TO_PROJECT, "Untitled.wav",
                           document->Path().Folder().Buffer());
        return;
    }
    if (fPlaying)
        StopPlaying();
    SaveTake(WavPath(path.Buffer()));
}

void AudioRecordingWnd::SaveTake(const QV_String& path)
{
    PitchShift();
    if (!QV_WavWriter::WriteSound(path.Buffer(), *fPlayback)) {
        Alert(this, ALERT_EXCLAMATION,
              Localize("/Windows/AudioRecording/SaveFailed=The recording could not be saved."),
              QV_Path(path.Buffer()).FileName().Buffer(), nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    KavoDoc* document = Document();
    if (!document || !fMainWindow->layerPanel)
        return;
    // The panel may refuse the file (the limit on sound layers, or a file it cannot read): only
    // a layer it made and selected takes the offset.
    const int32_t soundLayers = CountSoundLayers(*document);
    KavoLayer* selected = document->fSelLayer;
    SendNewAudioLayer(fMainWindow->layerPanel, path.Buffer());
    KavoLayer* made = document->fSelLayer;
    if (!made || made == selected || !made->IsAudioType() || CountSoundLayers(*document) <= soundLayers)
        return;
    if (fStartFrame > 0) {
        made->SetTimingOffset(-fStartFrame);
        fMainWindow->SendWhat(1006);
    }
}
