// Remuxing a finished movie with a sound stream: the movie library needs every stream before
// the first packet is written, while the writers receive the sound after the last frame.
#include "platform/media/platform_soundtrack.h"
#include "platform/media/platform_mediainput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstring>
#include <string>

namespace Platform {

namespace {

// WAV's plain integer and float tags, by sample size; any other tag through the RIFF table.
AVCodecID SoundCodec(const SoundTrack& track)
{
    if (track.formatTag == 1) {
        switch (track.bitsPerSample) {
        case 8: return AV_CODEC_ID_PCM_U8;
        case 16: return AV_CODEC_ID_PCM_S16LE;
        case 24: return AV_CODEC_ID_PCM_S24LE;
        case 32: return AV_CODEC_ID_PCM_S32LE;
        // Other integer sizes have no codec here, and AddSoundStream turns AV_CODEC_ID_NONE into a
        // failure.
        default: return AV_CODEC_ID_NONE;
        }
    }
    if (track.formatTag == 3)
        return track.bitsPerSample == 64 ? AV_CODEC_ID_PCM_F64LE : AV_CODEC_ID_PCM_F32LE;
    // The library expects a null-terminated list of tables; a tag not found in them also gives
    // AV_CODEC_ID_NONE.
    const AVCodecTag* tables[] = { avformat_get_riff_audio_tags(), nullptr };
    return av_codec_get_id(tables, static_cast<unsigned int>(track.formatTag));
}

class Remuxer {
public:
    // Only a reference to the track is kept, so the track and its sample data must outlive the
    // Remuxer.
    Remuxer(const char* moviePath, const SoundTrack& track) : fPath(moviePath), fTrack(track)
    {
        // "movie.avi" is written as "movie.avi.part" in the same directory, so the final rename
        // does not have to cross file systems.
        fTemporary = fPath + ".part";
    }
    ~Remuxer()
    {
        av_packet_free(&fPacket);
        av_packet_free(&fSoundPacket);
        avformat_close_input(&fInput);
        // Freeing the format context does not close its file, so that comes first; Run has already
        // nulled pb if it got as far as closing it.
        if (fOutput && fOutput->pb)
            avio_closep(&fOutput->pb);
        avformat_free_context(fOutput);
        // Runs after the output is closed, and drops the partial file on every path where the
        // rename did not succeed.
        if (!fCommitted)
            std::remove(fTemporary.c_str());
    }

    bool Run()
    {
        if (OpenLocalMediaInput(&fInput, fPath.c_str()) < 0 ||
            avformat_find_stream_info(fInput, nullptr) < 0)
            return false;
        const char* container = MediaContainerName(fInput);
        // The name read from the input also selects the output muxer, so the movie keeps its
        // container; others are refused before anything is created.
        bool movie = std::strcmp(container, "avi") == 0 || std::strcmp(container, "mov") == 0;
        fPacket = av_packet_alloc();
        fSoundPacket = av_packet_alloc();
        if (!movie || !fPacket || !fSoundPacket || !OpenOutput(container) || !Interleave())
            return false;
        // Closing flushes buffered data and can fail too, so it is checked before the new file may
        // replace the movie.
        if (av_write_trailer(fOutput) < 0 || avio_closep(&fOutput->pb) < 0)
            return false;
        fCommitted = std::rename(fTemporary.c_str(), fPath.c_str()) == 0;
        return fCommitted;
    }

private:
    bool OpenOutput(const char* container)
    {
        if (avformat_alloc_output_context2(&fOutput, nullptr, container, fTemporary.c_str()) < 0)
            return false;
        AVDictionary* options = nullptr;
        // Streams are created in the input's order, so a packet's stream index is valid in both
        // files. Interleave relies on this.
        for (unsigned i = 0; i < fInput->nb_streams; ++i) {
            AVStream* source = fInput->streams[i];
            AVStream* copy = avformat_new_stream(fOutput, nullptr);
            if (!copy || avcodec_parameters_copy(copy->codecpar, source->codecpar) < 0)
                return false;
            // Zero lets the muxer pick the tag that suits its container.
            copy->codecpar->codec_tag = 0;
            // This is only a request: writing the header may replace the time base, which is why
            // packets are rescaled later.
            copy->time_base = source->time_base;
            copy->avg_frame_rate = source->avg_frame_rate;
            copy->r_frame_rate = source->r_frame_rate;
            // Asks the mov muxer to keep the source's ticks, so frame times need no rounding.
            if (source->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && std::strcmp(container, "mov") == 0)
                av_dict_set_int(&options, "video_track_timescale", source->time_base.den, 0);
        }
        // The sound stream comes after the copied ones, so their indices stay the same, and before
        // the header, which fixes the set of streams.
        bool made = AddSoundStream() && avio_open(&fOutput->pb, fTemporary.c_str(), AVIO_FLAG_WRITE) >= 0;
        av_dict_copy(&fOutput->metadata, fInput->metadata, 0);
        made = made && avformat_write_header(fOutput, &options) >= 0;
        av_dict_free(&options);
        return made;
    }

    bool AddSoundStream()
    {
        AVCodecID codec = SoundCodec(fTrack);
        // The query answers 1 for a codec the container can store; both "no" and "unknown" count
        // as refusal.
        if (codec == AV_CODEC_ID_NONE || fTrack.channels <= 0 || fTrack.sampleRate <= 0 || fTrack.blockAlign <= 0 ||
            avformat_query_codec(fOutput->oformat, codec, FF_COMPLIANCE_NORMAL) != 1)
            return false;
        fSound = avformat_new_stream(fOutput, nullptr);
        if (!fSound)
            return false;
        AVCodecParameters* parameters = fSound->codecpar;
        parameters->codec_type = AVMEDIA_TYPE_AUDIO;
        parameters->codec_id = codec;
        av_channel_layout_default(&parameters->ch_layout, fTrack.channels);
        parameters->sample_rate = fTrack.sampleRate;
        parameters->block_align = fTrack.blockAlign;
        parameters->bits_per_coded_sample = fTrack.bitsPerSample;
        parameters->bit_rate = static_cast<int64_t>(fTrack.bytesPerSecond) * 8;
        // One tick per sample, so sound timestamps are plain sample counts.
        fSound->time_base = AVRational{ 1, fTrack.sampleRate };
        // About a tenth of a second per packet, in whole blocks.
        int samplesPerBlock = av_get_audio_frame_duration2(parameters, fTrack.blockAlign);
        if (samplesPerBlock <= 0)
            samplesPerBlock = 1;
        // For 16-bit stereo at 44100 Hz a block is 4 bytes and one sample: 4410 blocks, 17640
        // bytes. A block of 8000 samples would give 0 and is raised to one whole block.
        int blocks = fTrack.sampleRate / 10 / samplesPerBlock;
        fChunkBytes = static_cast<size_t>(fTrack.blockAlign) * (blocks > 0 ? blocks : 1);
        return true;
    }

    // Samples in bytes of sound; 0 when the format does not tell.
    int64_t SamplesIn(size_t bytes) const
    {
        int samples = av_get_audio_frame_duration2(fSound->codecpar, static_cast<int>(bytes));
        if (samples > 0)
            return samples;
        // Fallback from the bit size: 1000 bytes of 4-bit stereo are 8000 bits over 8, so 1000
        // samples.
        if (fTrack.bitsPerSample > 0)
            return static_cast<int64_t>(bytes) * 8 / (static_cast<int64_t>(fTrack.bitsPerSample) * fTrack.channels);
        return 0;
    }

    bool WriteSoundChunk()
    {
        size_t bytes = fTrack.bytes - fSoundDone;
        if (bytes > fChunkBytes)
            bytes = fChunkBytes;
        int64_t samples = SamplesIn(bytes);
        AVPacket* packet = fSoundPacket;
        // A chunk without a known length would leave the sound clock standing, so it counts as a
        // failure.
        if (samples <= 0 || av_new_packet(packet, static_cast<int>(bytes)) < 0)
            return false;
        std::memcpy(packet->data, fTrack.data + fSoundDone, bytes);
        packet->stream_index = fSound->index;
        packet->pts = packet->dts = fSoundSamples;
        packet->duration = samples;
        packet->flags |= AV_PKT_FLAG_KEY;
        av_packet_rescale_ts(packet, AVRational{ 1, fTrack.sampleRate }, fSound->time_base);
        fSoundDone += bytes;
        fSoundSamples += samples;
        // The call takes over the packet's data and leaves the packet blank, so the same one can
        // be filled again next time.
        return av_interleaved_write_frame(fOutput, packet) >= 0;
    }

    // Alternates movie packets and sound chunks by time, so players need not buffer either.
    bool Interleave()
    {
        bool moviePending = av_read_frame(fInput, fPacket) >= 0;
        while (moviePending || fSoundDone < fTrack.bytes) {
            double soundTime = static_cast<double>(fSoundSamples) / fTrack.sampleRate;
            double movieTime = moviePending ? MovieTime(fPacket) : 0;
            // Ties go to the sound. At 25 frames per second with chunks of 0.1 s, the order is
            // sound 0, movie 0, 0.04 and 0.08, sound 0.1, movie 0.12. When one side runs out, the
            // other is written to its end.
            if (fSoundDone < fTrack.bytes && (!moviePending || soundTime <= movieTime)) {
                if (!WriteSoundChunk())
                    return false;
                continue;
            }
            AVStream* source = fInput->streams[fPacket->stream_index];
            AVStream* copy = fOutput->streams[fPacket->stream_index];
            av_packet_rescale_ts(fPacket, source->time_base, copy->time_base);
            // The byte position belonged to the old file and means nothing in the new one.
            fPacket->pos = -1;
            if (av_interleaved_write_frame(fOutput, fPacket) < 0)
                return false;
            moviePending = av_read_frame(fInput, fPacket) >= 0;
        }
        return true;
    }

    double MovieTime(const AVPacket* packet) const
    {
        // Decoding time is preferred because packets are stored in that order; a packet with no
        // stamp counts as time 0. A stamp of 3 at 1/25 gives 0.12 s.
        int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        if (stamp == AV_NOPTS_VALUE)
            return 0;
        return stamp * av_q2d(fInput->streams[packet->stream_index]->time_base);
    }

    std::string fPath;
    std::string fTemporary;
    const SoundTrack& fTrack;
    AVFormatContext* fInput = nullptr;
    AVFormatContext* fOutput = nullptr;
    AVStream* fSound = nullptr;
    AVPacket* fPacket = nullptr;
    AVPacket* fSoundPacket = nullptr;
    size_t fChunkBytes = 0;
    // Bytes and samples already queued; WriteSoundChunk advances both together, one as the read
    // position and the other as the clock.
    size_t fSoundDone = 0;
    int64_t fSoundSamples = 0;
    bool fCommitted = false;
};

} // namespace

bool AddSoundTrack(const char* moviePath, const SoundTrack& track)
{
    if (!moviePath || !*moviePath || !track.data || track.bytes == 0)
        return false;
    // The destructor cleans up when this returns, whether or not Run succeeded.
    Remuxer remuxer(moviePath, track);
    return remuxer.Run();
}

} // namespace Platform
