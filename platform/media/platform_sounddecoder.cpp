// FFmpeg decoding of the first sound stream of a file into interleaved 16-bit samples.
#include "platform/media/platform_sounddecoder.h"
#include "platform/media/platform_mediainput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <climits>
#include <cstdlib>
#include <cstring>

namespace Platform {

namespace {

// Owns everything one decoding run opens; the destructor releases it in any state.
class SoundDecoder {
public:
    // The libraries' free functions take null handles, so this also works when Open stopped
    // part-way. fSamples is null here once Hand has passed the buffer on.
    ~SoundDecoder()
    {
        swr_free(&fResampler);
        av_frame_free(&fFrame);
        av_packet_free(&fPacket);
        avcodec_free_context(&fCodec);
        avformat_close_input(&fFormat);
        std::free(fSamples);
    }

    bool Open(const char* path)
    {
        if (OpenLocalMediaInput(&fFormat, path) < 0)
            return false;
        // Reads ahead where the header alone does not describe the streams; packets read for this
        // are buffered and still come out of av_read_frame.
        if (avformat_find_stream_info(fFormat, nullptr) < 0)
            return false;
        const AVCodec* decoder = nullptr;
        fStream = av_find_best_stream(fFormat, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (fStream < 0 || !decoder)
            return false;
        fCodec = avcodec_alloc_context3(decoder);
        // The decoder needs the container's parameters, such as codec setup data, before it is
        // opened.
        if (!fCodec || avcodec_parameters_to_context(fCodec, fFormat->streams[fStream]->codecpar) < 0)
            return false;
        if (avcodec_open2(fCodec, decoder, nullptr) < 0)
            return false;
        fPacket = av_packet_alloc();
        fFrame = av_frame_alloc();
        return fPacket && fFrame;
    }

    // Reads and decodes until the end, the frame limit or an error.
    bool Decode(int64_t maxFrames)
    {
        fMaxFrames = maxFrames;
        // Full() stays false until a first frame has set the channel count.
        while (!Full() && av_read_frame(fFormat, fPacket) >= 0) {
            bool ours = fPacket->stream_index == fStream;
            bool sent = !ours || avcodec_send_packet(fCodec, fPacket) >= 0;
            // The decoder holds its own reference after sending, so the packet can be released
            // here, before the result is checked; packets of other streams are released the same
            // way.
            av_packet_unref(fPacket);
            if (!sent || !Receive())
                return false;
        }
        // Decoders may hold frames back until told that no more packets follow.
        if (!Full() && avcodec_send_packet(fCodec, nullptr) >= 0 && !Receive())
            return false;
        return fChannels > 0 && fFrames > 0;
    }

    // Moves ownership of the buffer to the record; clearing fSamples keeps the destructor from
    // freeing it a second time.
    void Hand(DecodedSound& sound)
    {
        sound.sampleRate = fRate;
        sound.channels = fChannels;
        sound.frames = fFrames;
        sound.samples = fSamples;
        fSamples = nullptr;
    }

private:
    bool Full() const { return fChannels > 0 && fFrames >= Limit(); }

    int64_t Limit() const
    {
        int64_t limit = fMaxFrames;
        // Keeps frames times channels within an int: for stereo the cap is 1073741823 frames, or
        // 2147483646 samples.
        if (fChannels > 0 && limit > INT_MAX / fChannels)
            limit = INT_MAX / fChannels;
        return limit;
    }

    // A packet may give no frame, one or several. Draining until the decoder asks for more input
    // or reports its end leaves it ready to take the next packet.
    bool Receive()
    {
        for (;;) {
            int result = avcodec_receive_frame(fCodec, fFrame);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return true;
            if (result < 0)
                return false;
            bool kept = Keep(fFrame);
            av_frame_unref(fFrame);
            if (!kept)
                return false;
        }
    }

    // The first decoded frame fixes the output's rate and channels. Only the sample format is
    // converted, so as many frames come out as go in.
    bool PrepareResampler(const AVFrame* frame)
    {
        if (frame->ch_layout.nb_channels <= 0 || frame->sample_rate <= 0)
            return false;
        fChannels = frame->ch_layout.nb_channels;
        fRate = frame->sample_rate;
        fInputFormat = frame->format;
        // The resampler only copies the layout; this library version's signature lacks the const.
        auto* layout = const_cast<AVChannelLayout*>(&frame->ch_layout);
        int made = swr_alloc_set_opts2(&fResampler, layout, AV_SAMPLE_FMT_S16, fRate, layout,
                                       static_cast<AVSampleFormat>(fInputFormat), fRate, 0, nullptr);
        return made >= 0 && swr_init(fResampler) >= 0;
    }

    bool Keep(const AVFrame* frame)
    {
        if (!fResampler && !PrepareResampler(frame))
            return false;
        // A stream that changes its shape part-way is kept up to the change.
        if (frame->ch_layout.nb_channels != fChannels || frame->sample_rate != fRate || frame->format != fInputFormat)
            return true;
        // A frame that crosses the limit is converted whole but counted in part. With a limit of
        // 1000, 900 kept and 1024 arriving, room is 100: space for 1924 is reserved and fFrames
        // ends at 1000.
        int64_t room = Limit() - fFrames;
        int wanted = frame->nb_samples;
        if (room <= 0 || wanted <= 0)
            return true;
        if (!Reserve(fFrames + wanted))
            return false;
        uint8_t* out = reinterpret_cast<uint8_t*>(fSamples + fFrames * fChannels);
        // Planar formats have one pointer per channel, and extended_data holds them all even when
        // there are more than the frame's data array can take.
        int made = swr_convert(fResampler, &out, wanted, const_cast<const uint8_t**>(frame->extended_data), wanted);
        if (made < 0)
            return false;
        fFrames += made < room ? made : room;
        return true;
    }

    // Grows by doubling, counted in frames: a first request for 70000 goes from 65536 to 131072.
    // fChannels must be set already, as it scales the byte size.
    bool Reserve(int64_t frames)
    {
        if (frames <= fCapacity)
            return true;
        int64_t capacity = fCapacity > 0 ? fCapacity * 2 : 65536;
        while (capacity < frames)
            capacity *= 2;
        // The result goes to a separate pointer because a failed realloc leaves the old block
        // allocated, and fSamples must still own it.
        auto* grown = static_cast<int16_t*>(std::realloc(fSamples, capacity * fChannels * sizeof(int16_t)));
        if (!grown)
            return false;
        fSamples = grown;
        fCapacity = capacity;
        return true;
    }

    AVFormatContext* fFormat = nullptr;
    AVCodecContext* fCodec = nullptr;
    SwrContext* fResampler = nullptr;
    AVPacket* fPacket = nullptr;
    AVFrame* fFrame = nullptr;
    int fStream = -1;
    int fChannels = 0;
    int fRate = 0;
    int fInputFormat = -1;
    int64_t fMaxFrames = 0;
    int64_t fFrames = 0;
    int64_t fCapacity = 0;
    int16_t* fSamples = nullptr;
};

} // namespace

bool DecodeSoundFile(const char* path, int64_t maxFrames, DecodedSound& sound)
{
    // Overwrites the record without freeing it, so samples from an earlier decode must go through
    // FreeDecodedSound first.
    sound = DecodedSound();
    if (!path || !*path || maxFrames <= 0)
        return false;
    SoundDecoder decoder;
    if (!decoder.Open(path) || !decoder.Decode(maxFrames))
        return false;
    decoder.Hand(sound);
    return true;
}

void FreeDecodedSound(DecodedSound& sound)
{
    // Matches the realloc in Reserve. The reset below makes a second call a no-op.
    std::free(sound.samples);
    sound = DecodedSound();
}

} // namespace Platform
