// Movies made by the movie tests: frames whose colour tells their number, and a look into files.
#pragma once

#include "framework/core/application/qv_framework.h"
#include "framework/graphics/images/qv_platformimage.h"
#include "platform/media/platform_moviewriter.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace test {

// An image and its descriptor, for frames and read targets.
struct MovieTestImage {
    MovieTestImage(int32_t width, int32_t height, int32_t depth = 32)
    {
        EXPECT_EQ(image.Allocate(width, height, depth), 0);
        image.GetPixelBuffer(buffer);
    }
    QV_PlatformImage image;
    QV_PixelBuffer buffer;
};

// Frame k: blue k * 2, green 255 - k * 2, red 90, alpha as given (k below 128).
inline void PaintFrame(const QV_PixelBuffer& frame, int k, uint8_t alpha = 255)
{
    for (int32_t y = 0; y < frame.height; ++y) {
        for (int32_t x = 0; x < frame.width; ++x) {
            uint8_t* pixel = frame.PixelAt(x, y);
            pixel[0] = static_cast<uint8_t>(k * 2);
            pixel[1] = static_cast<uint8_t>(255 - k * 2);
            pixel[2] = 90;
            pixel[3] = alpha;
        }
    }
}

// The frame number a pixel painted by PaintFrame stands for, within a codec's error.
inline int FrameNumberOf(const uint8_t* pixel)
{
    return (pixel[0] + (255 - pixel[1]) + 2) / 4;
}

// Writes frames of PaintFrame through the platform writer, for movies of kinds the
// framework's writers do not make.
inline bool WritePlatformMovie(const std::string& path, Platform::MovieWriterSetup setup, int frames)
{
    QV_PlatformImage image;
    QV_PixelBuffer frame;
    if (image.Allocate(setup.width, setup.height, 32) != 0 || image.GetPixelBuffer(frame) != 0)
        return false;
    Platform::MovieWriter writer;
    if (writer.Open(path.c_str(), setup) != 0)
        return false;
    for (int k = 0; k < frames; ++k) {
        PaintFrame(frame, k);
        if (!writer.AddFrame(frame.pixels, frame.rowBytes))
            return false;
    }
    return writer.Finish();
}

// What the movie library says about a written file's first video stream.
struct VideoStreamFacts {
    bool found = false;
    int timeBaseNumerator = 0;
    int timeBaseDenominator = 0;
    AVCodecID codec = AV_CODEC_ID_NONE;
    std::vector<int64_t> durations;
    std::vector<bool> keyFrames;
    std::string title;
    int streams = 0;
};

inline VideoStreamFacts ReadVideoStreamFacts(const std::string& path)
{
    VideoStreamFacts facts;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return facts;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        facts.streams = static_cast<int>(format->nb_streams);
        const AVDictionaryEntry* title = av_dict_get(format->metadata, "title", nullptr, 0);
        if (title)
            facts.title = title->value;
        if (video >= 0) {
            facts.found = true;
            AVStream* stream = format->streams[video];
            facts.timeBaseNumerator = stream->time_base.num;
            facts.timeBaseDenominator = stream->time_base.den;
            facts.codec = stream->codecpar->codec_id;
            AVPacket* packet = av_packet_alloc();
            while (packet && av_read_frame(format, packet) >= 0) {
                if (packet->stream_index == video) {
                    facts.durations.push_back(packet->duration);
                    facts.keyFrames.push_back((packet->flags & AV_PKT_FLAG_KEY) != 0);
                }
                av_packet_unref(packet);
            }
            av_packet_free(&packet);
        }
    }
    avformat_close_input(&format);
    return facts;
}

// A little-endian 32-bit field of the first chunk named tag (plus offset into its body).
inline uint32_t RiffField(const std::string& file, const char* tag, size_t offset)
{
    size_t at = file.find(tag);
    if (at == std::string::npos || at + 8 + offset + 4 > file.size())
        return 0;
    uint32_t value;
    std::memcpy(&value, file.data() + at + 8 + offset, 4);
    return value;
}

class ScopedQuickTime {
public:
    explicit ScopedQuickTime(bool available) : fOld(QuickTimeAvailable) { QuickTimeAvailable = available; }
    ~ScopedQuickTime() { QuickTimeAvailable = fOld; }

private:
    bool fOld;
};

} // namespace test
