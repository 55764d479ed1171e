// The soundtrack mixer: voices on a timeline, whole playback and one frame at a time for scrubbing.
#include "framework/media/qv_audioplayer.h"

#include "framework/core/application/qv_framework.h"
#include "framework/media/qv_soundfile.h"
#include "platform/media/platform_audio.h"

#include <cmath>

namespace {

// Pan below this is centred: both channels play the sample unchanged.
constexpr float kNoPan = 0.000001f;
// Voices quieter than this are skipped.
constexpr float kSilentVolume = 0.001f;

// Tells whether a voice has samples to read. PlaceVoices, MixChannel and Advance ask this before
// they use the sound's fields, so a voice with a null or unloaded sound is silent instead of being
// dereferenced.
bool Audible(const QV_SoundFile* sound)
{
    return sound && sound->fSamples && sound->fChannels > 0;
}

} // namespace

QV_AudioPlayer::QV_AudioPlayer()
    : fVoiceCount(0),
      fPlaying(false),
      fRanged(false),
      fStreamStarted(false),
      fMuted(false),
      fCurrent(0),
      fExact(0),
      fRangeStart(0),
      fRangeEnd(-1),
      fSpeed(1.0),
      fStream(nullptr)
{
}

QV_AudioPlayer::~QV_AudioPlayer()
{
    // Deleting the stream stops it and waits for a running callback to return.
    delete fStream;
}

// Voices live in a fixed array, so a returned pointer stays valid while more are added. After
// Reset the slots are filled again from the first, and an old pointer then refers to a new voice.
AudioVoice* QV_AudioPlayer::AddVoice(QV_SoundFile* sound, double startSeconds, int32_t flag)
{
    std::lock_guard<std::mutex> lock(fLock);
    if (fVoiceCount >= kMaxVoices)
        return nullptr;
    AudioVoice& voice = fVoices[fVoiceCount];
    voice.fSound = sound;
    voice.fStart = startSeconds;
    voice.fPosition = 0;
    voice.fExactPosition = 0;
    // Sound samples per output sample: a 22050 Hz sound gives 0.5. A missing sound or rate gives
    // 0, and the voice never moves.
    voice.fRateRatio = sound && sound->fSampleRate > 0 ? static_cast<double>(sound->fSampleRate) / kOutputRate : 0;
    voice.fVolume = 1.0f;
    voice.fPan = 0.0f;
    voice.fSpeed = 1.0f;
    voice.fFlag = flag;
    fVoiceCount++;
    return &voice;
}

int32_t QV_AudioPlayer::CountVoices()
{
    std::lock_guard<std::mutex> lock(fLock);
    return fVoiceCount;
}

AudioVoice* QV_AudioPlayer::VoiceAt(int32_t index)
{
    std::lock_guard<std::mutex> lock(fLock);
    return index >= 0 && index < fVoiceCount ? &fVoices[index] : nullptr;
}

// Changes only the start time. The voice's current position stays as it is until PlaceVoices runs
// again.
void QV_AudioPlayer::SetVoiceStart(int32_t index, double startSeconds)
{
    std::lock_guard<std::mutex> lock(fLock);
    if (index >= 0 && index < fVoiceCount)
        fVoices[index].fStart = startSeconds;
}

void QV_AudioPlayer::SetSpeed(double speed)
{
    std::lock_guard<std::mutex> lock(fLock);
    fSpeed = speed;
}

bool QV_AudioPlayer::PlaysRangeAhead()
{
    std::lock_guard<std::mutex> lock(fLock);
    return fPlaying && fRanged && fRangeEnd > 0 && fCurrent < fRangeEnd;
}

void QV_AudioPlayer::Reset()
{
    // The stream may keep running; the mixer hears no voice and stays silent.
    std::lock_guard<std::mutex> lock(fLock);
    fPlaying = false;
    fRanged = false;
    fRangeEnd = -1;
    fVoiceCount = 0;
}

void QV_AudioPlayer::Stop()
{
    std::lock_guard<std::mutex> lock(fLock);
    fPlaying = false;
    fRanged = false;
    fRangeEnd = -1;
}

bool QV_AudioPlayer::OpenStream()
{
    // CountVoices takes fLock, which is not recursive, so OpenStream must be called without the
    // lock held.
    if (!AudioAvailable || CountVoices() == 0)
        return false;
    // An open stream is kept for the player's lifetime; Stop and Reset only change what the mixer
    // does with it.
    if (fStream)
        return true;
    Platform::AudioStreamSetup setup;
    // The device named by the environment variable is preferred, and the library's default is used
    // when that gives none. If both are negative, no stream is opened.
    setup.outputDevice = Platform::AudioDeviceFromEnvironment("PA_RECOMMENDED_OUTPUT_DEVICE");
    if (setup.outputDevice < 0)
        setup.outputDevice = Platform::AudioLibrary().DefaultOutputDevice();
    setup.outputChannels = kOutputChannels;
    setup.sampleRate = kOutputRate;
    setup.framesPerBuffer = kFramesPerBuffer;
    setup.callback = StreamCallback;
    setup.userData = this;
    fStream = setup.outputDevice >= 0 ? Platform::OpenAudioStream(setup) : nullptr;
    return fStream != nullptr;
}

// Needs an open stream, so callers go through OpenStream first. A failed start leaves
// fStreamStarted false, and the next call tries again.
void QV_AudioPlayer::StartStream()
{
    // A stream that ended on its own must be stopped before it can start again.
    if (fStreamStarted && fStream->IsActive())
        return;
    if (fStreamStarted)
        fStream->Stop();
    fStreamStarted = fStream->Start();
}

void QV_AudioPlayer::Play()
{
    if (!OpenStream())
        return;
    {
        std::lock_guard<std::mutex> lock(fLock);
        fExact = 0;
        fCurrent = 0;
        fRangeStart = 0;
        fRangeEnd = -1;
        // A whole playback runs at normal speed, whatever speed the last scrub used.
        fSpeed = 1.0;
        fPlaying = true;
        fRanged = false;
        // Positions are rewound under the same lock as the flags, so the mixer cannot produce a
        // buffer from a half-changed state.
        for (int32_t i = 0; i < fVoiceCount; ++i) {
            fVoices[i].fPosition = 0;
            fVoices[i].fExactPosition = 0;
        }
    }
    StartStream();
}

// Calling this while another range plays simply replaces that range.
void QV_AudioPlayer::PlayRange(float startSeconds, float durationSeconds, float speed)
{
    if (!OpenStream())
        return;
    {
        std::lock_guard<std::mutex> lock(fLock);
        // Both ends are output samples, two per frame: from 1 second for 0.04 seconds runs from
        // 88200 to 91728, which is 1764 stereo frames.
        fRangeStart = TimeToSample(startSeconds);
        fRangeEnd = TimeToSample(startSeconds + durationSeconds);
        fSpeed = speed;
        fPlaying = true;
        fRanged = true;
        fCurrent = fRangeStart;
        fExact = fRangeStart;
        PlaceVoices(startSeconds);
    }
    // Started only once the range and the voices are in place, so a newly started stream finds
    // them ready in its first buffer.
    StartStream();
}

// Moves the timeline and the voices without starting or stopping playback. A range keeps its end.
void QV_AudioPlayer::Seek(float seconds)
{
    std::lock_guard<std::mutex> lock(fLock);
    if (fVoiceCount == 0)
        return;
    fCurrent = TimeToSample(seconds);
    fExact = fCurrent;
    PlaceVoices(seconds);
}

bool QV_AudioPlayer::IsPlaying()
{
    std::lock_guard<std::mutex> lock(fLock);
    if (!fPlaying)
        return false;
    if (!fRanged)
        return true;
    // The mixer clears these flags itself at the end of a range, but not while muted, so a muted
    // range is brought to its end here.
    if (fRangeEnd > 0 && fCurrent >= fRangeEnd) {
        fPlaying = false;
        fRanged = false;
        return false;
    }
    return true;
}

float QV_AudioPlayer::CurrentTime()
{
    std::lock_guard<std::mutex> lock(fLock);
    // The position may still be advancing while stopped, but a stopped player reports 0.
    if (fVoiceCount == 0 || !fPlaying)
        return 0.0f;
    return static_cast<float>(static_cast<double>(fCurrent) / (kOutputChannels * kOutputRate));
}

// Half a second is 44100 * 2 * 0.5 = 44100 samples. The result is aligned to a frame so that left
// and right cannot swap, and times before the start become 0.
int32_t QV_AudioPlayer::TimeToSample(float seconds) const
{
    double exact = std::round(static_cast<double>(kOutputRate) * kOutputChannels * seconds);
    int32_t n = QV_SoundFile::FrameStart(exact, kOutputChannels);
    return n < 0 ? 0 : n;
}

void QV_AudioPlayer::SetMuted(bool muted)
{
    std::lock_guard<std::mutex> lock(fLock);
    fMuted = muted;
}

// The caller must hold fLock. A voice's position is the time since its start, counted in its own
// samples: with a mono 22050 Hz sound starting at 2 seconds, the timeline at 3 seconds gives
// 22050. At 1 second it gives -22050, and the negative position keeps the voice silent until it
// has advanced to 0.
void QV_AudioPlayer::PlaceVoices(double seconds)
{
    for (int32_t i = 0; i < fVoiceCount; ++i) {
        AudioVoice& voice = fVoices[i];
        const QV_SoundFile* sound = voice.fSound;
        int32_t position = 0;
        if (Audible(sound)) {
            double exact = (seconds - voice.fStart) * voice.fSpeed * sound->fChannels * sound->fSampleRate;
            position = QV_SoundFile::FrameStart(std::round(exact), sound->fChannels);
        }
        voice.fPosition = position;
        voice.fExactPosition = position;
    }
}

int QV_AudioPlayer::StreamCallback(const float*, float* output, unsigned long frameCount, void* player)
{
    auto* self = static_cast<QV_AudioPlayer*>(player);
    if (!output || !self)
        return 0;
    // A missed lock skips Mix altogether, so the positions stand still for that buffer of about 6
    // ms instead of running on.
    std::unique_lock<std::mutex> lock(self->fLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        // The buffer has to be written even now, or whatever it held before would be played.
        for (unsigned long i = 0; i < frameCount * kOutputChannels; ++i)
            output[i] = 0.0f;
        return 0;
    }
    self->Mix(output, frameCount);
    return 0;
}

// Runs with fLock held by StreamCallback. Each frame is mixed first and advanced afterwards, so
// the sample at the starting position is heard.
void QV_AudioPlayer::Mix(float* output, unsigned long frameCount)
{
    for (unsigned long frame = 0; frame < frameCount; ++frame) {
        float* out = output + frame * kOutputChannels;
        // Tested for each frame, not once per buffer, so a range can end in the middle of a buffer
        // and the rest is filled with silence.
        bool rangeDone = fRanged && fRangeEnd >= 1 && fCurrent >= fRangeEnd;
        if (!fMuted && fPlaying && !rangeDone) {
            for (int32_t channel = 0; channel < kOutputChannels; ++channel)
                out[channel] = MixChannel(channel);
        } else {
            for (int32_t channel = 0; channel < kOutputChannels; ++channel)
                out[channel] = 0.0f;
            if (!fMuted && fPlaying && rangeDone) {
                fPlaying = false;
                fRanged = false;
            }
        }
        // Called for silent frames too, which keeps the sound in step with the timeline when it is
        // unmuted.
        Advance();
    }
}

// Sums one output channel over the voices at their current positions and changes nothing, so both
// channels of a frame read the same positions.
float QV_AudioPlayer::MixChannel(int32_t channel) const
{
    float out = 0.0f;
    for (int32_t i = 0; i < fVoiceCount; ++i) {
        const AudioVoice& voice = fVoices[i];
        const QV_SoundFile* sound = voice.fSound;
        // Volume, pan and speed are atomics that their owner may set without the lock. Relaxed
        // loads are enough because no other data is published through them.
        float volume = voice.fVolume.load(std::memory_order_relaxed);
        int32_t position = voice.fPosition;
        // Both ends of the sound are checked here: a voice yet to begin has a negative position,
        // and one that has run out is past its total.
        if (!Audible(sound) || position < 0 || position >= sound->fTotalSamples || volume < kSilentVolume)
            continue;
        // A mono sound feeds both channels; a sound of another shape plays its first channel.
        float sample = sound->fChannels == kOutputChannels ? sound->fSamples[position + channel]
                                                           : sound->fSamples[position];
        float pan = voice.fPan.load(std::memory_order_relaxed);
        // Pan only lowers the opposite channel. At 0.5 the left sample is multiplied by 0.75 and
        // the right is unchanged; at 1 the left is halved, and from 2 on it is silent.
        if (std::fabs(pan) > kNoPan) {
            if (channel == 0 && pan > 0)
                sample = pan > 2 ? 0.0f : sample * (1.0f - pan / 2);
            else if (channel == 1 && pan < 0)
                sample = pan < -2 ? 0.0f : sample * (1.0f + pan / 2);
        }
        out += volume * sample;
    }
    return out;
}

// Moves the timeline and the voices on by one output frame. The exact positions keep the fractions
// that whole sample positions would lose.
void QV_AudioPlayer::Advance()
{
    if (fRanged && fCurrent >= fRangeEnd)
        return;
    fExact += kOutputChannels * fSpeed;
    // The whole position moves only when a full frame has been gained. At speed 0.5 fExact grows
    // by 1 per call, so fCurrent steps by 2 on every second call.
    if (fExact >= fCurrent + kOutputChannels) {
        int32_t current = QV_SoundFile::FrameStart(std::trunc(fExact), kOutputChannels);
        fCurrent = current < 0 ? 0 : current;
    }
    for (int32_t i = 0; i < fVoiceCount; ++i) {
        AudioVoice& voice = fVoices[i];
        if (!Audible(voice.fSound))
            continue;
        int32_t channels = voice.fSound->fChannels;
        double speed = voice.fSpeed.load(std::memory_order_relaxed);
        // The step combines the rate ratio, the mix speed and the voice's own speed. A mono 22050
        // Hz sound at normal speed moves 0.5 per output frame, so each of its samples is played
        // twice; no interpolation is done.
        voice.fExactPosition += voice.fRateRatio * fSpeed * speed * channels;
        if (voice.fExactPosition >= voice.fPosition + channels)
            voice.fPosition = QV_SoundFile::FrameStart(std::trunc(voice.fExactPosition), channels);
    }
}
