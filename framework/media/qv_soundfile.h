// A whole sound decoded into interleaved float samples in memory, with amplitude queries over time.
#pragma once

#include <cstdint>

struct SF_INFO;
struct sf_private_tag;

// The sound library's sf_open: it keeps the text of its last failure in one process-wide buffer,
// so opens from several threads (export workers reading their copies' sounds) take turns.
sf_private_tag* OpenSoundLibraryFile(const char* path, int mode, SF_INFO* info);

// Samples are interleaved by channel and nominally -1 ... 1. The record owns fSamples (an
// array from new[]) and frees it on destruction; a holder that lends its own buffer (the
// recorder) sets fSamples to null before the record is deleted.
class QV_SoundFile {
public:
    // Longer sounds are cut to this many frames (about 20 minutes at 44100 Hz).
    static constexpr int64_t kMaxFrames = 53000000;

    QV_SoundFile() = default;
    ~QV_SoundFile();
    QV_SoundFile(const QV_SoundFile&) = delete;
    QV_SoundFile& operator=(const QV_SoundFile&) = delete;

    // Fills record from the file: libsndfile first, then, when the movie library is available,
    // the sound track of anything it decodes. reverse stores the frames last to first. A file
    // neither reads leaves the record without samples. Returns record.
    static QV_SoundFile* Open(const char* path, QV_SoundFile* record, bool reverse);

    // Frees the samples and zeroes every field.
    void Clear();

    // frames / sample rate; 0 without samples.
    float Duration() const;
    // The index of the first sample of the frame playing at seconds; clamp keeps it inside
    // the samples.
    int32_t TimeToSample(float seconds, bool clamp) const;
    // The first sample of the frame holding sample index exact: stepped down to a multiple
    // of channels, no number counting as 0 and far-off indices kept inside 32 bits.
    static int32_t FrameStart(double exact, int32_t channels);

    // Over [start, start + duration): samples beyond +-1.001 are left out of the sums but
    // still count in the divisor. 0 without samples or for a negative or empty range.
    float GetAmplitude(float start, float duration) const;
    float GetRMSAmplitude(float start, float duration) const;
    // -1000000 when every sample of the range was left out.
    float GetMaxAmplitude(float start, float duration) const;

    int64_t fFrames = 0;
    int32_t fSampleRate = 0;
    int32_t fChannels = 0;
    int32_t fFormat = 0;
    int32_t fSections = 0;
    int32_t fSeekable = 0;
    int32_t fTotalSamples = 0;
    int64_t fFramesRead = 0;
    float* fSamples = nullptr;

private:
    bool ReadWithSoundLibrary(const char* path);
    bool ReadWithMovieLibrary(const char* path);
    void Reverse();
    // False when there is nothing to measure; else the sample range of the query.
    bool SampleRange(float start, float duration, int32_t& first, int32_t& last) const;
};

// Frees a sound record and its samples; null is ignored.
void DeleteSoundBuffer(QV_SoundFile* sound);
