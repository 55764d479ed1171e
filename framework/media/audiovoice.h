// One sound placed on the audio player's timeline, with the volume, pan and speed its owner sets.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/media/forward.h"

// The player's mixer reads volume, pan and speed while the owner may change them from the
// interface thread, so those are atomic. The positions belong to the player: they change only
// under its lock.
struct AudioVoice {
    // Not owned; the sound must outlive the voice.
    QV_SoundFile* fSound = nullptr;
    // Seconds on the player's timeline at which the sound begins.
    double fStart = 0;
    // Index into the sound's interleaved samples, a multiple of its channel count; negative
    // before the sound begins.
    int32_t fPosition = 0;
    // Sound sample rate / output sample rate.
    double fRateRatio = 1;
    double fExactPosition = 0;
    std::atomic<float> fVolume{ 1.0f };
    // -2 (left only) ... 2 (right only).
    std::atomic<float> fPan{ 0.0f };
    std::atomic<float> fSpeed{ 1.0f };
    // Kept for the owner; the player never reads it.
    int32_t fFlag = 0;
};
