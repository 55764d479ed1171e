// The sound track of a written movie, as the movie library reads it back.
#pragma once

#include <string>

#include "tests/framework/media/moviefiles/movietestsupport.h"

namespace test {

// The length of a movie's sound track in seconds; 0 without one.
inline double SoundSeconds(const std::string& path)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return 0.0;
    double seconds = 0.0;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        const AVCodecParameters* sound = audio >= 0 ? format->streams[audio]->codecpar : nullptr;
        // The track is PCM: its bytes over the bytes of a second.
        AVPacket* packet = sound && sound->block_align > 0 && sound->sample_rate > 0 ? av_packet_alloc() : nullptr;
        int64_t bytes = 0;
        while (packet && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == audio)
                bytes += packet->size;
            av_packet_unref(packet);
        }
        if (packet)
            seconds = static_cast<double>(bytes) / sound->block_align / sound->sample_rate;
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return seconds;
}

} // namespace test
