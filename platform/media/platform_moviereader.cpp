// FFmpeg behind the movie readers: frame counting, seeking by frame number and conversion to B,G,R,A.
#include "platform/media/platform_moviereader.h"
#include "platform/media/platform_mediainput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <vector>

namespace Platform {

namespace {

constexpr int kLargestSide = 16384;
constexpr int64_t kLargestFrame = 64LL * 1024 * 1024;

} // namespace

struct MovieReader::State {
    ~State()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    bool Open(const char* path);
    int64_t CountFrames();
    bool DecodeNext();
    int64_t NumberOf(const AVFrame* decoded) const;
    bool SeekBefore(int64_t index);
    bool Convert();

    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    int scaledWidth = 0;
    int scaledHeight = 0;
    int scaledFormat = -1;
    double rate = 0;
    int64_t count = 1;
    int64_t firstStamp = 0;
    // One frame's length in the stream's time base.
    double frameTicks = 1;
    // The number of the frame last decoded; -1 when the next decode does not follow one.
    int64_t last = -1;
    bool draining = false;
    // Whether the first frame was decoded: a paletted stream's colours arrive with its first
    // packet, which a seek would skip.
    bool primed = false;
    std::vector<uint8_t> pixels;
};

bool MovieReader::State::Open(const char* path)
{
    if (OpenLocalMediaInput(&format, path) < 0 || avformat_find_stream_info(format, nullptr) < 0)
        return false;
    const AVCodec* decoder = nullptr;
    int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder)
        return false;
    stream = format->streams[index];
    codec = avcodec_alloc_context3(decoder);
    if (!codec || avcodec_parameters_to_context(codec, stream->codecpar) < 0 || avcodec_open2(codec, decoder, nullptr) < 0)
        return false;
    // A damaged header must not make the frame buffer take all memory.
    if (codec->width <= 0 || codec->height <= 0 || codec->width > kLargestSide || codec->height > kLargestSide ||
        static_cast<int64_t>(codec->width) * codec->height > kLargestFrame)
        return false;
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!packet || !frame)
        return false;
    AVRational rational = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rational.num > 0 && rational.den > 0)
        rate = av_q2d(rational);
    firstStamp = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    count = CountFrames();
    if (rate <= 0 && stream->duration > 0 && count > 0)
        rate = count / (stream->duration * av_q2d(stream->time_base));
    frameTicks = rate > 0 ? 1.0 / (rate * av_q2d(stream->time_base)) : 1.0;
    pixels.assign(static_cast<size_t>(codec->width) * codec->height * 4, 0);
    return true;
}

// The container's count, else a pass over every packet (a stream index may be partial: some
// formats build it while reading).
int64_t MovieReader::State::CountFrames()
{
    int64_t frames = stream->nb_frames;
    if (frames <= 0) {
        frames = 0;
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream->index)
                frames++;
            av_packet_unref(packet);
        }
        avformat_seek_file(format, stream->index, INT64_MIN, firstStamp, firstStamp, 0);
    }
    return frames > 0 ? frames : 1;
}

int64_t MovieReader::State::NumberOf(const AVFrame* decoded) const
{
    int64_t stamp = decoded->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE)
        return last + 1;
    return std::llround((stamp - firstStamp) / frameTicks);
}

// The next frame in presentation order into frame; false at the end or on an error.
bool MovieReader::State::DecodeNext()
{
    for (;;) {
        int result = avcodec_receive_frame(codec, frame);
        if (result >= 0) {
            last = NumberOf(frame);
            return true;
        }
        if (result != AVERROR(EAGAIN))
            return false;
        if (draining)
            return false;
        if (av_read_frame(format, packet) < 0) {
            // Decoders hold frames back until told that no more packets follow.
            draining = true;
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        bool ours = packet->stream_index == stream->index;
        int sent = ours ? avcodec_send_packet(codec, packet) : 0;
        av_packet_unref(packet);
        if (sent < 0 && sent != AVERROR_INVALIDDATA)
            return false;
    }
}

bool MovieReader::State::SeekBefore(int64_t index)
{
    int64_t target = firstStamp + std::llround(index * frameTicks);
    if (av_seek_frame(format, stream->index, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(format, stream->index, INT64_MIN, firstStamp, firstStamp, 0) < 0)
        return false;
    avcodec_flush_buffers(codec);
    draining = false;
    last = -1;
    return true;
}

bool MovieReader::State::Convert()
{
    // Rebuilt only when the frames change shape: the cached form is rebuilt on every call for
    // the JPEG-range formats.
    if (!scaler || frame->width != scaledWidth || frame->height != scaledHeight || frame->format != scaledFormat) {
        sws_freeContext(scaler);
        scaler = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), codec->width,
                                codec->height, AV_PIX_FMT_BGRA, SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr,
                                nullptr);
        scaledWidth = frame->width;
        scaledHeight = frame->height;
        scaledFormat = frame->format;
    }
    if (!scaler)
        return false;
    uint8_t* target[4] = { pixels.data(), nullptr, nullptr, nullptr };
    int targetRows[4] = { codec->width * 4, 0, 0, 0 };
    return sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, target, targetRows) > 0;
}

MovieReader::MovieReader() : fState(nullptr)
{
}

MovieReader::~MovieReader()
{
    Close();
}

bool MovieReader::Open(const char* path)
{
    Close();
    if (!path || !*path)
        return false;
    auto* state = new State;
    if (!state->Open(path)) {
        delete state;
        return false;
    }
    fState = state;
    return true;
}

void MovieReader::Close()
{
    delete fState;
    fState = nullptr;
}

int32_t MovieReader::Width() const
{
    return fState ? fState->codec->width : 0;
}

int32_t MovieReader::Height() const
{
    return fState ? fState->codec->height : 0;
}

double MovieReader::FrameRate() const
{
    return fState ? fState->rate : 0;
}

int64_t MovieReader::FrameCount() const
{
    return fState ? fState->count : 0;
}

bool MovieReader::HasAlpha() const
{
    const AVPixFmtDescriptor* descriptor = fState ? av_pix_fmt_desc_get(fState->codec->pix_fmt) : nullptr;
    return descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA);
}

bool MovieReader::ReadFrame(int64_t index)
{
    State* state = fState;
    if (!state || index < 0)
        return false;
    if (!state->primed) {
        state->primed = true;
        // Numbers count from the first frame, whatever time the stream gives it.
        bool decoded = state->DecodeNext();
        if (decoded && state->frame->best_effort_timestamp != AV_NOPTS_VALUE) {
            state->firstStamp = state->frame->best_effort_timestamp;
            state->last = 0;
        }
        if (decoded && state->last >= index)
            return state->Convert();
    }
    // Reading on in order needs no seek; anything else starts from the key frame before.
    if ((state->last < 0 || index != state->last + 1) && !state->SeekBefore(index))
        return false;
    while (state->DecodeNext()) {
        if (state->last >= index)
            return state->Convert();
        av_frame_unref(state->frame);
    }
    state->last = -1;
    return false;
}

const char* MovieReader::Container() const
{
    return fState ? MediaContainerName(fState->format) : "";
}

uint8_t* MovieReader::FramePixels()
{
    return fState ? fState->pixels.data() : nullptr;
}

int32_t MovieReader::FrameRowBytes() const
{
    return fState ? fState->codec->width * 4 : 0;
}

} // namespace Platform
