// MainLayer: the soundtrack player, one voice for each audible audio layer of the document,
// kept in step with the frame playback starts from.
#include <algorithm>
#include <cmath>

#include "app/exportwindows/audiorecordingwnd.h"
#include "app/librarywindows/librarywnd.h"
#include "app/mainlayer/mainlayer.h"
#include "app/mainwindow/kavownd.h"
#include "framework/media/qv_audioplayer.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/audio/audiolayer.h"

namespace {

// Voices whose start moved less than this keep their place.
constexpr double kStartTolerance = 0.0001;

} // namespace

// Creates the player on first use. Returns null when there is none and fNoSoundRebuild forbids
// making one.
QV_AudioPlayer* MainLayer::SoundPlayer()
{
    if (!fSoundPlayer && !fNoSoundRebuild)
        fSoundPlayer = new QV_AudioPlayer;
    return fSoundPlayer;
}

// Refills the player and fVoiceLayers together: entry i of the list is the layer behind voice i,
// which StartSoundAt depends on. Does nothing while recording or while StopPlayback runs.
void MainLayer::RebuildSoundtrack()
{
    if (!fDocument || fNoSoundRebuild)
        return;
    KavoWnd* window = MainWindow();
    if (window && window->recordingWindow && window->recordingWindow->IsRecording())
        return;
    if (window && window->libraryWindow)
        window->libraryWindow->SendWhat(1103);
    QV_ArrayList layers;
    fDocument->CountAudioLayers(layers);
    // Cleared before the early return below, so no pointers to earlier layers remain.
    fVoiceLayers.clear();
    if (layers.CountItems() == 0) {
        if (fSoundPlayer)
            fSoundPlayer->Reset();
        return;
    }
    QV_AudioPlayer* player = SoundPlayer();
    player->Reset();
    const float fps = fDocument->Fps();
    const int32_t frame = fDocument->CurFrame();
    for (int32_t i = 0; i < layers.CountItems(); ++i) {
        auto* layer = dynamic_cast<AudioLayer*>(static_cast<KavoLayer*>(layers.ItemAt(i)));
        QV_SoundFile* sound = layer ? layer->LoadedSound() : nullptr;
        if (!sound || !layer->IsVisible() || layer->IsSilent())
            continue;
        // A timing offset of 48 frames at 24 a second starts the voice at -2.0 s.
        const double start = fps > 0.0f ? -static_cast<double>(layer->TotalTimingOffset()) / fps : 0.0;
        AudioVoice* voice = player->AddVoice(sound, start, 0);
        // Leaves before the layer is listed, so both lists stay equally long.
        if (!voice)
            break;
        voice->fSpeed = layer->PlaybackRate();
        // A layer not visible at this frame still gets a voice, at volume 0, so StartSoundAt can
        // raise it later.
        voice->fVolume = layer->IsVisibleAtFrame(fDocument, false, false, frame) ? layer->GetAudioLevel(frame) : 0.0f;
        fVoiceLayers.push_back(layer);
    }
    if (!fVoiceLayers.empty())
        player->SetSpeed(1.0);
}

// Sets volume, pan and start of each voice for the frame, and returns true if any start moved
// beyond the tolerance, which makes PlaybackTick seek.
bool MainLayer::StartSoundAt(int32_t frame)
{
    if (!fSoundPlayer || !fDocument)
        return false;
    const float fps = fDocument->Fps();
    if (!(fps > 0.0f))
        return false;
    // A layer deleted since the last rebuild, or a voice the player was given by someone else
    // (the click sound), is left alone.
    QV_ArrayList layers;
    fDocument->CountAudioLayers(layers);
    const int32_t voices = std::min(fSoundPlayer->CountVoices(), static_cast<int32_t>(fVoiceLayers.size()));
    bool moved = false;
    for (int32_t i = 0; i < voices; ++i) {
        AudioLayer* layer = fVoiceLayers[static_cast<size_t>(i)];
        AudioVoice* voice = fSoundPlayer->VoiceAt(i);
        // The list lookup compares pointers only and must precede any use of the layer.
        if (!voice || layers.IndexOf(layer) < 0 || voice->fSound != layer->LoadedSound())
            continue;
        const bool heard = layer->IsVisibleAtFrame(fDocument, false, false, frame) && !layer->IsSilent();
        voice->fVolume = heard ? layer->GetAudioLevel(frame) : 0.0f;
        voice->fPan = layer->GetStereoPosition(frame);
        // Timeline time minus time within the audio: frame 49 at 24 a second is 2.0 s, so audio at
        // 0.5 s gives a start of 1.5 s.
        const double start = std::max(0.0, (static_cast<double>(frame) - 1.0) / fps) -
                             layer->FrameToAudioTime(frame, 1.0f / fps);
        if (std::fabs(start - voice->fStart) > kStartTolerance)
            moved = true;
        fSoundPlayer->SetVoiceStart(i, start);
    }
    return moved;
}
