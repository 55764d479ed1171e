// FFmpeg behind the movie writers: one video stream encoded frame by frame, sound added by remuxing.
#include "platform/media/platform_moviewriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>

namespace Platform {

namespace {

// The layout of the rows handed to AddFrame: 32 means B,G,R,A bytes, 24 B,G,R, and 8 indexes into
// the palette. AV_PIX_FMT_NONE marks a depth that has no layout here.
AVPixelFormat FormatForDepth(int depth)
{
    switch (depth) {
    case 32: return AV_PIX_FMT_BGRA;
    case 24: return AV_PIX_FMT_BGR24;
    case 8: return AV_PIX_FMT_PAL8;
    default: return AV_PIX_FMT_NONE;
    }
}

// The frame depth an input format stands for; 0 for formats that are no 8-, 24- or 32-bit RGB.
int DepthOfFormat(AVPixelFormat format)
{
    switch (format) {
    case AV_PIX_FMT_BGRA: case AV_PIX_FMT_RGBA: case AV_PIX_FMT_ARGB: case AV_PIX_FMT_ABGR:
    // Formats with a padding byte in place of alpha count as 32-bit too.
    case AV_PIX_FMT_BGR0: case AV_PIX_FMT_RGB0: case AV_PIX_FMT_0RGB: case AV_PIX_FMT_0BGR:
        return 32;
    case AV_PIX_FMT_BGR24: case AV_PIX_FMT_RGB24:
        return 24;
    case AV_PIX_FMT_PAL8:
        return 8;
    default:
        return 0;
    }
}

// The encoder's input formats, ending in AV_PIX_FMT_NONE; null when it takes any.
const AVPixelFormat* InputFormats(const AVCodec* codec, const char* pixelFormat, AVPixelFormat forced[2])
{
    // A named format replaces the encoder's own list. The result then points into the caller's
    // array and lasts as long as that does. An unknown name becomes AV_PIX_FMT_NONE, which leaves
    // the list empty, so the searches over it find nothing.
    if (pixelFormat && *pixelFormat) {
        forced[0] = av_get_pix_fmt(pixelFormat);
        forced[1] = AV_PIX_FMT_NONE;
        return forced;
    }
    return codec->pix_fmts;
}

// The format the encoder is fed for frames of depth.
AVPixelFormat ChooseInputFormat(const AVPixelFormat* formats, int depth)
{
    // Goes from the cheapest match to the loosest: the source layout itself, then the same depth
    // in another byte order, then whatever the scaler can produce. With RGB24 and ARGB listed,
    // depth 32 finds no BGRA and takes ARGB in the second pass; depth 8 takes RGB24 in the third.
    AVPixelFormat source = FormatForDepth(depth);
    if (!formats)
        return source;
    for (const AVPixelFormat* format = formats; *format != AV_PIX_FMT_NONE; ++format) {
        if (*format == source)
            return source;
    }
    for (const AVPixelFormat* format = formats; *format != AV_PIX_FMT_NONE; ++format) {
        if (DepthOfFormat(*format) == depth && sws_isSupportedOutput(*format))
            return *format;
    }
    for (const AVPixelFormat* format = formats; *format != AV_PIX_FMT_NONE; ++format) {
        if (sws_isSupportedOutput(*format))
            return *format;
    }
    return AV_PIX_FMT_NONE;
}

} // namespace

// An encoder that lists RGB formats must list one of this depth; one that lists none, such as a
// YUV encoder, takes the depth by conversion. With RGB24 alone listed, depth 24 passes and 32 does
// not; with YUV420P alone, 8, 24 and 32 all pass.
bool EncoderTakesDepth(const char* encoder, const char* pixelFormat, int depth)
{
    const AVCodec* codec = encoder ? avcodec_find_encoder_by_name(encoder) : nullptr;
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO || FormatForDepth(depth) == AV_PIX_FMT_NONE)
        return false;
    AVPixelFormat forced[2];
    const AVPixelFormat* formats = InputFormats(codec, pixelFormat, forced);
    if (!formats)
        return true;
    bool listsRgb = false;
    for (const AVPixelFormat* format = formats; *format != AV_PIX_FMT_NONE; ++format) {
        if (DepthOfFormat(*format) == depth)
            return true;
        listsRgb = listsRgb || DepthOfFormat(*format) != 0;
    }
    return !listsRgb && ChooseInputFormat(formats, depth) != AV_PIX_FMT_NONE;
}

bool ContainerTakesEncoder(const char* container, const char* encoder)
{
    const AVOutputFormat* format = container ? av_guess_format(container, nullptr, nullptr) : nullptr;
    const AVCodec* codec = encoder ? avcodec_find_encoder_by_name(encoder) : nullptr;
    // The query answers 1 for yes, 0 for no and a negative number when the container cannot tell;
    // the last counts as a refusal.
    return format && codec && avformat_query_codec(format, codec->id, FF_COMPLIANCE_NORMAL) == 1;
}

// Holds what the library allocated for one movie. The pointers start null and the destructor copes
// with any that still are, so Open can drop a state at whatever step it failed.
struct MovieWriter::State {
    ~State()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        // Freeing the format context does not close its file, so that comes first. After Finish
        // the pointer is already null and the file is not closed twice.
        if (format && format->pb)
            avio_closep(&format->pb);
        avformat_free_context(format);
    }

    bool OpenEncoder(const AVCodec* encoder, const MovieWriterSetup& setup);
    bool OpenFile(const char* path, const MovieWriterSetup& setup);
    bool Encode(const uint8_t* topRow, int32_t rowBytes);
    bool Deliver();
    bool NewFrameBuffer();

    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVPixelFormat sourceFormat = AV_PIX_FMT_NONE;
    // Handed to the library as the second plane of 8-bit frames, one 32-bit colour per index.
    uint32_t palette[256] = {};
    int frameDuration = 1;
    // Frames accepted so far, which is also the number of the next one and the base of its time
    // stamp.
    int64_t frames = 0;
    bool finished = false;
    // Whether every frame and the finishing went through.
    bool intact = true;
};

bool MovieWriter::State::OpenEncoder(const AVCodec* encoder, const MovieWriterSetup& setup)
{
    codec = avcodec_alloc_context3(encoder);
    if (!codec)
        return false;
    codec->width = setup.width;
    codec->height = setup.height;
    // Time is counted in ticks of 1/timeScale second, and a frame lasts frameDuration of them:
    // 30000 and 1001 give about 29.97 frames a second.
    codec->time_base = AVRational{ 1, setup.timeScale };
    codec->framerate = AVRational{ setup.timeScale, setup.frameDuration };
    // Without B-frames the packets leave the encoder in the order the frames went in.
    codec->max_b_frames = 0;
    if (setup.keyFrameInterval > 0)
        codec->gop_size = setup.keyFrameInterval;
    if (setup.bitRate > 0)
        codec->bit_rate = setup.bitRate;
    if (setup.quality >= 0) {
        // Quality runs from 0 to 100, higher being better, while both encoder scales run the other
        // way. For libx264, 100 gives 0, 50 gives 26 and 0 gives 51; for the others 100 gives 1,
        // 50 gives 16 and 0 gives 31. A negative quality leaves the encoder's default.
        int quality = setup.quality > 100 ? 100 : setup.quality;
        if (std::strncmp(encoder->name, "libx264", 7) == 0) {
            av_opt_set_int(codec->priv_data, "crf", 51 - quality * 51 / 100, 0);
        } else {
            codec->flags |= AV_CODEC_FLAG_QSCALE;
            codec->global_quality = FF_QP2LAMBDA * (31 - quality * 30 / 100);
        }
    }
    AVPixelFormat forced[2];
    codec->pix_fmt = ChooseInputFormat(InputFormats(encoder, setup.pixelFormat.c_str(), forced), setup.depth);
    if (codec->pix_fmt == AV_PIX_FMT_NONE)
        return false;
    // Such containers keep the codec's headers in the file header instead of the stream. The flag
    // has to be set before avcodec_open2, which acts on it.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Slices would change the bytes with the count; whole frames on threads do not.
    if (setup.threads != 1 && (encoder->capabilities & AV_CODEC_CAP_FRAME_THREADS)) {
        // 0 lets the library pick the number of threads; a negative setting means one.
        codec->thread_count = setup.threads < 0 ? 1 : setup.threads;
        codec->thread_type = FF_THREAD_FRAME;
    }
    return avcodec_open2(codec, encoder, nullptr) >= 0;
}

bool MovieWriter::State::OpenFile(const char* path, const MovieWriterSetup& setup)
{
    // The parameters are copied from the opened encoder, since opening it fills in the headers the
    // container may need; OpenEncoder therefore has to run first.
    stream = avformat_new_stream(format, nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, codec) < 0)
        return false;
    // This is a request: writing the header may settle on another time base, which is why Deliver
    // rescales by the stream's value.
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = codec->framerate;
    stream->r_frame_rate = codec->framerate;
    if (!setup.title.empty())
        av_dict_set(&format->metadata, "title", setup.title.c_str(), 0);
    if (avio_open(&format->pb, path, AVIO_FLAG_WRITE) < 0)
        return false;
    AVDictionary* options = nullptr;
    // QuickTime's media keeps the frame time base instead of one the muxer picks.
    if (std::strcmp(setup.container.c_str(), "mov") == 0)
        av_dict_set_int(&options, "video_track_timescale", setup.timeScale, 0);
    int written = avformat_write_header(format, &options);
    av_dict_free(&options);
    return written >= 0;
}

MovieWriter::MovieWriter() : fState(nullptr)
{
}

MovieWriter::~MovieWriter()
{
    delete fState;
}

// Returns 0 when open, -2 when the encoder does not take the depth and -1 for other failures. A
// movie still open in this writer is dropped without its trailer, so Finish has to come first.
int MovieWriter::Open(const char* path, const MovieWriterSetup& setup)
{
    delete fState;
    fState = nullptr;
    const AVCodec* encoder = avcodec_find_encoder_by_name(setup.encoder.c_str());
    if (!path || !*path || !encoder || setup.width <= 0 || setup.height <= 0 || setup.timeScale <= 0 ||
        setup.frameDuration <= 0)
        return -1;
    if (!ContainerTakesEncoder(setup.container.c_str(), setup.encoder.c_str()))
        return -1;
    // Tested before anything is created on disk, so a refused depth leaves an existing file at the
    // path untouched.
    if (!setup.convertAnyDepth && !EncoderTakesDepth(setup.encoder.c_str(), setup.pixelFormat.c_str(), setup.depth))
        return -2;
    auto* state = new State;
    state->sourceFormat = FormatForDepth(setup.depth);
    state->frameDuration = setup.frameDuration;
    std::memcpy(state->palette, setup.palette, sizeof(state->palette));
    // The order matters: OpenEncoder reads the container's flags from the format context, and
    // OpenFile copies the opened encoder's parameters.
    bool opened = avformat_alloc_output_context2(&state->format, nullptr, setup.container.c_str(), path) >= 0 &&
                  state->OpenEncoder(encoder, setup) && state->OpenFile(path, setup);
    if (opened) {
        state->frame = av_frame_alloc();
        state->packet = av_packet_alloc();
        opened = state->frame && state->packet;
    }
    if (opened)
        opened = state->NewFrameBuffer();
    if (!opened) {
        // The file pointer is set once avio_open has succeeded, so a path that could not be opened
        // is not removed. It has to be read before the state goes, and deleting the state closes
        // the file ahead of its removal.
        bool created = state->format && state->format->pb;
        delete state;
        if (created)
            std::remove(path);
        return -1;
    }
    fState = state;
    return 0;
}

bool MovieWriter::AddFrame(const uint8_t* topRow, int32_t rowBytes)
{
    State* state = fState;
    if (!state || state->finished || !topRow)
        return false;
    // A failed frame marks the movie for good, so Finish will return false even if later frames
    // succeed. The count does not move, and the next frame takes the same time stamp.
    if (!state->Encode(topRow, rowBytes)) {
        state->intact = false;
        return false;
    }
    state->frames++;
    return true;
}

// Pixels of the frame's own, in the encoder's input format at its size.
bool MovieWriter::State::NewFrameBuffer()
{
    // Drops this side's reference while the encoder keeps its own to the old pixels. It also
    // resets the frame's fields, so format and size are set again before the buffer is requested.
    av_frame_unref(frame);
    frame->format = codec->pix_fmt;
    frame->width = codec->width;
    frame->height = codec->height;
    return av_frame_get_buffer(frame, 0) >= 0;
}

bool MovieWriter::State::Encode(const uint8_t* topRow, int32_t rowBytes)
{
    // The encoder's threads may still be coding the last frame: a new buffer rather than a copy
    // of the pixels about to be replaced.
    if (!av_frame_is_writable(frame) && !NewFrameBuffer())
        return false;
    const uint8_t* source[4] = { topRow, reinterpret_cast<const uint8_t*>(palette), nullptr, nullptr };
    int sourceRows[4] = { rowBytes, 0, 0, 0 };
    // Matching layouts are copied row by row, which allows the encoder's rows to be padded
    // differently from the caller's; other layouts go through the scaler at unchanged size.
    if (frame->format == sourceFormat) {
        av_image_copy(frame->data, frame->linesize, source, sourceRows, sourceFormat, frame->width, frame->height);
    } else {
        // Made once: the cached form is rebuilt on every call for the JPEG-range formats.
        if (!scaler)
            scaler = sws_getContext(frame->width, frame->height, sourceFormat, frame->width, frame->height,
                                    static_cast<AVPixelFormat>(frame->format), SWS_POINT, nullptr, nullptr, nullptr);
        if (!scaler || sws_scale(scaler, source, sourceRows, 0, frame->height, frame->data, frame->linesize) < 0)
            return false;
    }
    // In ticks of the encoder's time base: with a frameDuration of 1001, frames 0, 1 and 2 start
    // at 0, 1001 and 2002.
    frame->pts = frames * frameDuration;
    // Collecting the packets after each frame keeps the encoder's output from filling up, which
    // would make it refuse the next frame.
    return avcodec_send_frame(codec, frame) >= 0 && Deliver();
}

// Writes every packet the encoder has ready.
bool MovieWriter::State::Deliver()
{
    for (;;) {
        int result = avcodec_receive_packet(codec, packet);
        // Both are normal ends: the encoder wants another frame before it gives more, or it has
        // been drained after the last one. A frame may thus yield no packet yet.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return false;
        // Set before the rescaling, which converts the duration along with the time stamps: 1001
        // ticks of 1/30000 become 1 in a time base of 1001/30000.
        packet->duration = frameDuration;
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The call takes over the packet's data and leaves the packet blank, so the loop can use
        // it again without releasing it.
        if (av_interleaved_write_frame(format, packet) < 0)
            return false;
    }
}

// Ends the movie once; a repeated call returns the stored result. Trailer and close are carried
// out even when draining fails, and a failure in any step, or in an earlier frame, makes the
// result false.
bool MovieWriter::Finish()
{
    State* state = fState;
    if (!state)
        return false;
    if (!state->finished) {
        state->finished = true;
        // The null frame tells the encoder that no more follow, so it gives up the packets it held
        // back. They have to be written before the trailer, and the trailer before the file
        // closes.
        bool drained = avcodec_send_frame(state->codec, nullptr) >= 0 && state->Deliver();
        bool trailer = av_write_trailer(state->format) >= 0;
        bool closed = avio_closep(&state->format->pb) >= 0;
        state->intact = state->intact && drained && trailer && closed;
    }
    return state->intact;
}

bool MovieWriter::Finished() const
{
    return fState && fState->finished;
}

int64_t MovieWriter::FramesWritten() const
{
    // Stays readable after Finish, since the state lives until the next Open or the destructor.
    return fState ? fState->frames : 0;
}

} // namespace Platform
