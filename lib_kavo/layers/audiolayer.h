// A layer that places one sound on the timeline.
#pragma once

#include "framework/media/forward.h"
#include "lib_kavo/layers/kavolayer.h"

// So far the layer holds its sound; the sound file, volume and jump channels and the block
// come with the layer's own work.
class AudioLayer : public KavoLayer {
public:
    AudioLayer() = default;
    ~AudioLayer() override;

    int32_t LayerType() const override;
    // The base's frame change, then the layer script.
    void SetCurFrame(int32_t frame) override;
    // The speed the sound plays at.
    virtual float PlaybackRate();

    // The sound, or null when there is none or it holds no samples.
    QV_SoundFile* LoadedSound() const;

    // The sound file, as the document names it.
    QV_Path fAudioFile;
    // Owned.
    QV_SoundFile* fSound = nullptr;
};
