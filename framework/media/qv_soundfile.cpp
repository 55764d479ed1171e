// Sound files read whole into float samples; the amplitude queries of audio layers and lip-sync.
#include "framework/media/qv_soundfile.h"

#include "framework/core/application/qv_framework.h"
#include "platform/system/platform_file.h"
#include "platform/media/platform_sounddecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <new>

namespace {

// Sample values above this are clipping garbage, not sound: the sums leave them out.
constexpr float kLoudest = 1.001f;
constexpr float kNothingMeasured = -1000000.0f;

// The frames a record may hold: the length cap, and a sample count that fits 32 bits.
int64_t FrameLimit(int32_t channels)
{
    return std::min<int64_t>(QV_SoundFile::kMaxFrames, INT_MAX / channels);
}

} // namespace

QV_SoundFile::~QV_SoundFile()
{
    delete[] fSamples;
}

void QV_SoundFile::Clear()
{
    delete[] fSamples;
    fSamples = nullptr;
    fFrames = 0;
    fSampleRate = 0;
    fChannels = 0;
    fFormat = 0;
    fSections = 0;
    fSeekable = 0;
    fTotalSamples = 0;
    fFramesRead = 0;
}

SNDFILE* OpenSoundLibraryFile(const char* path, int mode, SF_INFO* info)
{
    static std::mutex opening;
    std::lock_guard<std::mutex> hold(opening);
    return sf_open(path, mode, info);
}

QV_SoundFile* QV_SoundFile::Open(const char* path, QV_SoundFile* record, bool reverse)
{
    if (!record)
        return nullptr;
    record->Clear();
    if (!path || !*path)
        return record;
    // Both libraries open the path themselves: a named pipe would keep them waiting for a
    // writer, and the movie library takes names such as "http:..." as its own protocols. A
    // path that does not open as a file here goes to neither.
    std::FILE* file = Platform::OpenFile(path, "rb");
    if (!file)
        return record;
    std::fclose(file);
    if (!record->ReadWithSoundLibrary(path)) {
        record->Clear();
        if (QuickTimeAvailable && !record->ReadWithMovieLibrary(path))
            record->Clear();
    }
    if (reverse && record->fSamples)
        record->Reverse();
    return record;
}

bool QV_SoundFile::ReadWithSoundLibrary(const char* path)
{
    SF_INFO info{};
    SNDFILE* file = OpenSoundLibraryFile(path, SFM_READ, &info);
    if (!file)
        return false;
    bool done = false;
    if (info.channels > 0 && info.frames > 0 && info.samplerate > 0) {
        fSampleRate = info.samplerate;
        fChannels = info.channels;
        fFormat = info.format;
        fSections = info.sections;
        fSeekable = info.seekable;
        fFrames = std::min<int64_t>(info.frames, FrameLimit(fChannels));
        fTotalSamples = static_cast<int32_t>(fFrames * fChannels);
        fSamples = new (std::nothrow) float[fTotalSamples];
        if (fSamples) {
            fFramesRead = sf_readf_float(file, fSamples, fFrames);
            // A file whose header promises more than it holds keeps only what was read, so
            // no sample of the record is left undefined.
            if (fFramesRead < fFrames) {
                fFrames = std::max<int64_t>(fFramesRead, 0);
                fTotalSamples = static_cast<int32_t>(fFrames * fChannels);
            }
            done = fFrames > 0;
        }
    }
    sf_close(file);
    return done;
}

bool QV_SoundFile::ReadWithMovieLibrary(const char* path)
{
    Platform::DecodedSound sound;
    if (!Platform::DecodeSoundFile(path, kMaxFrames, sound))
        return false;
    fTotalSamples = static_cast<int32_t>(sound.frames * sound.channels);
    fSamples = new (std::nothrow) float[fTotalSamples];
    if (fSamples) {
        fSampleRate = sound.sampleRate;
        fChannels = sound.channels;
        fFrames = sound.frames;
        fFramesRead = sound.frames;
        for (int32_t i = 0; i < fTotalSamples; ++i)
            fSamples[i] = sound.samples[i] / 32767.0f;
    }
    Platform::FreeDecodedSound(sound);
    return fSamples != nullptr;
}

void QV_SoundFile::Reverse()
{
    for (int64_t i = 0; i < fFrames / 2; ++i) {
        float* front = fSamples + i * fChannels;
        float* back = fSamples + (fFrames - 1 - i) * fChannels;
        std::swap_ranges(front, front + fChannels, back);
    }
}

float QV_SoundFile::Duration() const
{
    if (!fSamples || fSampleRate <= 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(fFrames) / fSampleRate);
}

int32_t QV_SoundFile::FrameStart(double exact, int32_t channels)
{
    // A time that is no number (a script's 0 / 0) counts as the start.
    if (std::isnan(exact))
        exact = 0;
    // Far-off times only need to land outside the samples, without overflowing.
    exact = std::max(std::min(exact, static_cast<double>(INT_MAX)), static_cast<double>(INT_MIN + channels));
    int32_t n = static_cast<int32_t>(exact);
    int32_t remainder = n % channels;
    if (remainder < 0)
        remainder += channels;
    return n - remainder;
}

int32_t QV_SoundFile::TimeToSample(float seconds, bool clamp) const
{
    if (!fSamples || fChannels <= 0)
        return 0;
    int32_t n = FrameStart(std::round(static_cast<double>(fSampleRate) * fChannels * seconds), fChannels);
    if (clamp) {
        if (n < 0)
            n = 0;
        if (n > fTotalSamples - 1)
            n = fTotalSamples - 1;
    }
    return n;
}

bool QV_SoundFile::SampleRange(float start, float duration, int32_t& first, int32_t& last) const
{
    if (!fSamples || duration < 0)
        return false;
    first = TimeToSample(start, true);
    last = TimeToSample(start + duration, true);
    return first != last;
}

float QV_SoundFile::GetAmplitude(float start, float duration) const
{
    int32_t first, last;
    if (!SampleRange(start, duration, first, last) || last < first)
        return 0.0f;
    double sum = 0;
    for (int32_t i = first; i < last; ++i) {
        float magnitude = std::fabs(fSamples[i]);
        if (magnitude <= kLoudest)
            sum += magnitude;
    }
    return static_cast<float>(sum / (last - first));
}

float QV_SoundFile::GetRMSAmplitude(float start, float duration) const
{
    int32_t first, last;
    if (!SampleRange(start, duration, first, last) || last < first)
        return 0.0f;
    double sum = 0;
    for (int32_t i = first; i < last; ++i) {
        float sample = fSamples[i];
        if (std::fabs(sample) <= kLoudest)
            sum += static_cast<double>(sample) * sample;
    }
    return static_cast<float>(std::sqrt(sum / (last - first)));
}

float QV_SoundFile::GetMaxAmplitude(float start, float duration) const
{
    int32_t first, last;
    if (!SampleRange(start, duration, first, last))
        return 0.0f;
    float loudest = kNothingMeasured;
    for (int32_t i = first; i < last; ++i) {
        float magnitude = std::fabs(fSamples[i]);
        if (magnitude <= kLoudest && magnitude > loudest)
            loudest = magnitude;
    }
    return loudest;
}

void DeleteSoundBuffer(QV_SoundFile* sound)
{
    delete sound;
}
