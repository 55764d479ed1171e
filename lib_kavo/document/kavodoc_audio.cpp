// KavoDoc: the soundtrack mix-down of every sound-carrying layer over a frame range into a WAV file.
//
// Design note. The mix runs sample by sample at 44.1 kHz. Each source keeps an integer frame
// start k (a multiple of its channel count) and an exact position p that advances by the rate
// ratio; whenever the rounded document frame changes, every source reads its volume and pan and
// re-anchors its play position on the layer's audio time of that frame when it drifted by more
// than 0.1 ms (a jump key, a cycle or a timing offset). The file is written in blocks, so a long
// range needs no buffer of its whole length.
#include "lib_kavo/document/kavodoc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/media/qv_soundfile.h"
#include "framework/media/qv_wavwriter.h"
#include "lib_kavo/layers/audio/audiolayer.h"

namespace {

constexpr int32_t kMixRate = 44100;
constexpr int32_t kMostSources = 64;
constexpr int64_t kBlockFrames = 65536;
// The stereo frames a WAV file holds.
constexpr int64_t kMostFrames = QV_WavWriter::kMostSamples / 2;

int64_t RoundHalfAway(double value)
{
    return static_cast<int64_t>(value < 0.0 ? std::ceil(value - 0.5) : std::floor(value + 0.5));
}

int32_t ClampedFrame(int64_t frame)
{
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, frame)));
}

struct MixSource {
    AudioLayer* layer;
    const QV_SoundFile* sound;
    int32_t channels;
    int64_t sampleCount;
    double offset;
    int64_t k;
    double ratio;
    double p;
    float volume = 1.0f;
    float pan = 0.0f;
    float speed = 1.0f;
};

// The pan gain of one output channel (0 left, 1 right).
float PanGain(float pan, int32_t channel)
{
    if (!(std::fabs(pan) > 1e-6f))
        return 1.0f;
    if (channel == 0 && pan > 0.0f)
        return pan > 2.0f ? 0.0f : 1.0f - pan / 2.0f;
    if (channel == 1 && pan < 0.0f)
        return pan < -2.0f ? 0.0f : 1.0f + pan / 2.0f;
    return 1.0f;
}

int64_t FrameStart(int64_t index, int32_t channels)
{
    int64_t rest = index % channels;
    if (rest < 0)
        rest += channels;
    return index - rest;
}

bool Heard(AudioLayer* layer)
{
    if (!layer->IsVisible())
        return false;
    if (layer->Parent() && !layer->Parent()->IsVisibleWithAncestors())
        return false;
    if (layer->IsSilent())
        return false;
    const QV_SoundFile* sound = layer->LoadedSound();
    return sound && sound->fTotalSamples > 0 && sound->fChannels > 0 && sound->fSamples;
}

std::vector<MixSource> CollectSources(const QV_ArrayList& layers, double t, float fps)
{
    std::vector<MixSource> sources;
    for (int32_t i = 0; i < layers.CountItems() && static_cast<int32_t>(sources.size()) < kMostSources; ++i) {
        auto* layer = dynamic_cast<AudioLayer*>(static_cast<KavoLayer*>(layers.ItemAt(i)));
        if (!layer || !Heard(layer))
            continue;
        const QV_SoundFile* sound = layer->LoadedSound();
        MixSource source{};
        source.layer = layer;
        source.sound = sound;
        source.channels = sound->fChannels;
        source.sampleCount = sound->fTotalSamples;
        source.offset = -static_cast<double>(layer->TotalTimingOffset()) / fps;
        source.k = sound->TimeToSample(static_cast<float>(t - source.offset), false);
        source.ratio = static_cast<double>(sound->fSampleRate) / kMixRate;
        source.p = static_cast<double>(source.k);
        sources.push_back(source);
    }
    return sources;
}

// At a new document frame: volume, pan, and a jump when the audio time moved under the source.
void FollowFrame(MixSource& source, int32_t frame, double t, float fps)
{
    AudioLayer& layer = *source.layer;
    source.volume = layer.GetAudioLevel(frame);
    source.pan = layer.SpatialPositioning() ? layer.GetStereoPosition(frame) : 0.0f;
    const double d = t - layer.FrameToAudioTime(frame, 1.0f / fps);
    if (!(std::fabs(d - source.offset) > 0.0001))
        return;
    source.offset = d;
    const double rate = static_cast<double>(source.sound->fSampleRate) * source.channels;
    const double exact = (t - d) * source.speed * rate;
    // Far-off times only need to stay outside the samples.
    source.k = std::fabs(exact) < 4e18 ? FrameStart(RoundHalfAway(exact), source.channels) : -1;
    source.p = static_cast<double>(source.k);
}

} // namespace

bool KavoDoc::MixAudio(int32_t startFrame, int32_t endFrame, const char* path)
{
    QV_ArrayList layers;
    CountAudioLayers(layers);
    if (layers.CountItems() == 0 || !path || !(fFps > 0.0f))
        return false;
    const double fps = fFps;
    const double seconds = (static_cast<double>(endFrame) - startFrame + 1.0) / fps;
    const int64_t frames = RoundHalfAway(seconds * kMixRate);
    if (2 * frames < 1 || frames > kMostFrames)
        return false;

    QV_WavWriter file;
    if (!file.Open(path, 2, kMixRate))
        return false;

    double t = (static_cast<double>(startFrame) - 1.0) / fps;
    int64_t lastFrame = startFrame;
    std::vector<MixSource> sources = CollectSources(layers, t, fFps);
    std::vector<float> block(static_cast<size_t>(2 * kBlockFrames));
    bool written = true;
    int64_t filled = 0;
    for (int64_t n = 0; n < frames; ++n) {
        for (int32_t j = 0; j < 2; ++j) {
            float sum = 0.0f;
            for (const MixSource& source : sources) {
                if (source.k < 0 || source.k >= source.sampleCount)
                    continue;
                const int64_t at = source.channels >= 2 ? source.k + j : source.k;
                sum += source.volume * PanGain(source.pan, j) * source.sound->fSamples[at];
            }
            block[static_cast<size_t>(2 * filled + j)] = sum;
        }
        for (MixSource& source : sources) {
            source.p += source.speed * source.ratio * source.channels;
            if (source.p >= static_cast<double>(source.k + source.channels))
                source.k = FrameStart(static_cast<int64_t>(source.p), source.channels);
        }
        const int64_t frame = RoundHalfAway(t * fps);
        if (frame != lastFrame) {
            lastFrame = frame;
            for (MixSource& source : sources)
                FollowFrame(source, ClampedFrame(frame), t, fFps);
        }
        t += 1.0 / kMixRate;
        if (++filled == kBlockFrames || n + 1 == frames) {
            written = written && file.Write(block.data(), filled);
            filled = 0;
        }
    }
    return file.Close() && written;
}
