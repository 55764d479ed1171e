// AudioLayer: the sound it holds.
#include "lib_kavo/layers/audiolayer.h"

#include "framework/media/qv_soundfile.h"

// Frees the sound along with the layer and hands it out only while it holds samples; a frame
// change runs the base before the layer script.
AudioLayer::~AudioLayer()
{
    delete fSound;
}

int32_t AudioLayer::LayerType() const
{
    return LT_AUDIO;
}

void AudioLayer::SetCurFrame(int32_t frame)
{
    KavoLayer::SetCurFrame(frame);
    RunLayerScript();
}

float AudioLayer::PlaybackRate()
{
    return 1.0f;
}

QV_SoundFile* AudioLayer::LoadedSound() const
{
    if (!fSound || fSound->fTotalSamples <= 0 || !fSound->fSamples)
        return nullptr;
    return fSound;
}
