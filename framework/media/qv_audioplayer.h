// Mixes up to 64 sounds, each placed at a time on one timeline, into a stereo output stream.
#pragma once

#include <cstdint>
#include <mutex>

#include "framework/media/audiovoice.h"
#include "framework/media/forward.h"

namespace Platform {
class AudioStream;
}

// Positions count interleaved samples. The player's own position is on the output (a multiple
// of its two channels); each voice's is in its sound. Positions advance with every output
// buffer, also while the player is stopped or muted, so the timeline keeps its place.
//
// The mixer runs on the audio library's thread and the other operations on the interface
// thread. Both take fLock, but the mixer only tries it: when the interface thread holds it
// for the moment of a change, that one buffer stays silent rather than making the audio
// thread wait.
class QV_AudioPlayer {
public:
    static constexpr int32_t kMaxVoices = 64;
    static constexpr int32_t kOutputRate = 44100;
    static constexpr int32_t kOutputChannels = 2;
    static constexpr unsigned long kFramesPerBuffer = 256;

    QV_AudioPlayer();
    ~QV_AudioPlayer();
    QV_AudioPlayer(const QV_AudioPlayer&) = delete;
    QV_AudioPlayer& operator=(const QV_AudioPlayer&) = delete;

    // The voice stays owned by the player; null when all 64 exist. The sound must outlive
    // the player.
    AudioVoice* AddVoice(QV_SoundFile* sound, double startSeconds, int32_t flag);
    int32_t CountVoices();
    // The voice's volume, pan and speed are the owner's to set; null outside the voices.
    AudioVoice* VoiceAt(int32_t index);
    // Where on the timeline the voice's sound begins, in seconds; it counts from the next
    // placement (Seek, PlayRange).
    void SetVoiceStart(int32_t index, double startSeconds);
    // The speed of the whole mix; Play sets it back to 1.
    void SetSpeed(double speed);
    // A range plays and its end still lies ahead.
    bool PlaysRangeAhead();
    // Stops whatever plays (the whole or a range) and forgets every voice.
    void Reset();
    // Stops whatever plays and keeps the voices.
    void Stop();

    // True when a stream exists or was opened; false without audio or without voices.
    bool OpenStream();
    // Every voice from the beginning of its sound, without end.
    void Play();
    // From start for duration seconds (one frame's worth while scrubbing), then stops.
    void PlayRange(float startSeconds, float durationSeconds, float speed);
    void Seek(float seconds);
    bool IsPlaying();
    float CurrentTime();
    int32_t TimeToSample(float seconds) const;
    // The soundtrack mute setting, which the owner copies in.
    void SetMuted(bool muted);

    // The mixer: fills output with frameCount stereo frames. Its signature is the audio
    // library's callback; player is the QV_AudioPlayer.
    static int StreamCallback(const float* input, float* output, unsigned long frameCount, void* player);

private:
    void Mix(float* output, unsigned long frameCount);
    float MixChannel(int32_t channel) const;
    void Advance();
    // Puts every voice where its sound plays at seconds on the timeline.
    void PlaceVoices(double seconds);
    void StartStream();

    std::mutex fLock;
    int32_t fVoiceCount;
    AudioVoice fVoices[kMaxVoices];
    bool fPlaying;
    bool fRanged;
    bool fStreamStarted;
    bool fMuted;
    int32_t fCurrent;
    double fExact;
    int32_t fRangeStart;
    // -1 when there is no range.
    int32_t fRangeEnd;
    double fSpeed;
    // Used by the interface thread only.
    Platform::AudioStream* fStream;
};
