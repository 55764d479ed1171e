// Sound files made by the tests themselves: WAV and FLAC through libsndfile, and a QuickTime
// movie holding only a 16-bit sound track (which libsndfile cannot read) through FFmpeg.
#pragma once

#include "framework/media/qv_soundfile.h"

#include <sndfile.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test {

// Makes sound hold the given interleaved samples, as if read from a file.
inline void FillSound(QV_SoundFile& sound, int rate, int channels, const std::vector<float>& samples)
{
    sound.Clear();
    sound.fSampleRate = rate;
    sound.fChannels = channels;
    sound.fTotalSamples = static_cast<int32_t>(samples.size());
    sound.fFrames = sound.fTotalSamples / channels;
    sound.fFramesRead = sound.fFrames;
    sound.fSamples = new float[samples.size()];
    std::copy(samples.begin(), samples.end(), sound.fSamples);
}

// Opens a sound file for writing; null when it cannot be made.
inline SNDFILE* CreateSoundFile(const std::string& path, int rate, int channels, int format)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    return sf_open(path.c_str(), SFM_WRITE, &info);
}

// Writes interleaved samples; format defaults to 32-bit float WAV so that values survive exactly.
inline bool WriteSoundFile(const std::string& path, int rate, int channels, const std::vector<float>& samples,
                           int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT)
{
    SNDFILE* file = CreateSoundFile(path, rate, channels, format);
    if (!file)
        return false;
    sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    bool written = sf_writef_float(file, samples.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}

// Writes frames of one repeated interleaved frame in blocks, for long files.
inline bool WriteConstantSoundFile(const std::string& path, int rate, int channels, int64_t frames, float value,
                                   int format)
{
    SNDFILE* file = CreateSoundFile(path, rate, channels, format);
    if (!file)
        return false;
    const int64_t block = 1 << 16;
    std::vector<float> samples(static_cast<size_t>(block * channels), value);
    bool written = true;
    for (int64_t done = 0; done < frames && written; done += block) {
        sf_count_t count = static_cast<sf_count_t>(frames - done < block ? frames - done : block);
        written = sf_writef_float(file, samples.data(), count) == count;
    }
    return sf_close(file) == 0 && written;
}

// A QuickTime movie whose only track is 16-bit sound, written packet by packet.
inline bool WritePcmMovie(const std::string& path, int rate, int channels, const std::vector<int16_t>& samples)
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "mov", path.c_str()) < 0)
        return false;
    bool ok = false;
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVPacket* packet = av_packet_alloc();
    if (stream && packet) {
        stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        stream->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
        av_channel_layout_default(&stream->codecpar->ch_layout, channels);
        stream->codecpar->sample_rate = rate;
        stream->codecpar->bits_per_coded_sample = 16;
        stream->codecpar->block_align = 2 * channels;
        stream->time_base = AVRational{ 1, rate };
        ok = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(format, nullptr) >= 0;
        const size_t framesPerPacket = 1024;
        size_t frames = samples.size() / channels;
        for (size_t first = 0; ok && first < frames; first += framesPerPacket) {
            size_t count = frames - first < framesPerPacket ? frames - first : framesPerPacket;
            ok = av_new_packet(packet, static_cast<int>(count * channels * 2)) >= 0;
            if (!ok)
                break;
            std::memcpy(packet->data, samples.data() + first * channels, count * channels * 2);
            packet->stream_index = stream->index;
            packet->pts = packet->dts = av_rescale_q(static_cast<int64_t>(first), AVRational{ 1, rate }, stream->time_base);
            packet->duration = av_rescale_q(static_cast<int64_t>(count), AVRational{ 1, rate }, stream->time_base);
            ok = av_interleaved_write_frame(format, packet) >= 0;
            av_packet_unref(packet);
        }
        ok = ok && av_write_trailer(format) >= 0;
    }
    av_packet_free(&packet);
    if (format->pb)
        avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}

} // namespace test
