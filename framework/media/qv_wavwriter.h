// Writes interleaved float samples into a 16-bit PCM WAV file, in blocks or a whole sound at once.
#pragma once

#include <cstdint>

#include "framework/media/forward.h"

struct sf_private_tag;

// Samples beyond -1 ... 1 are clipped to it. A write that fails marks the file
// failed; Close then reports it. Deleting an open writer closes it.
class QV_WavWriter {
public:
    // A WAV file's data size is 32-bit: no more samples than this fit.
    static constexpr int64_t kMostSamples = 0x7fffffff / 2;

    QV_WavWriter() = default;
    ~QV_WavWriter();
    QV_WavWriter(const QV_WavWriter&) = delete;
    QV_WavWriter& operator=(const QV_WavWriter&) = delete;

    // Creates (or empties) the file; false when it cannot be made, for fewer than one channel or
    // a rate below 1. An open file is closed first.
    bool Open(const char* path, int32_t channels, int32_t rate);
    // frames interleaved frames; false when nothing is open or the file could not take them all
    // (more than kMostSamples in all included).
    bool Write(const float* samples, int64_t frames);
    // True when the file opened, every write succeeded and the file closed cleanly.
    bool Close();
    bool IsOpen() const { return fFile != nullptr; }

    // Opens, writes every frame of the sound and closes, with the sound's channels and rate.
    static bool WriteSound(const char* path, const QV_SoundFile& sound);

private:
    sf_private_tag* fFile = nullptr;
    int32_t fChannels = 0;
    int64_t fSamplesWritten = 0;
    bool fFailed = false;
};
