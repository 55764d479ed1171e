// AudioLayer: what the player, the mix-down and the timeline ask of the layer: its length, its
// loudness, its volume and stereo position at a frame, and the audio time of a frame.
#include "lib_kavo/layers/audio/audiolayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/media/qv_soundfile.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

constexpr float kDefaultFrameRate = 24.0f;

// A document's rate comes from its file: one that is not a positive number counts as the default,
// so that durations and frame windows stay finite.
float UsableFrameRate(const KavoDoc* doc)
{
    const float fps = doc ? doc->Fps() : kDefaultFrameRate;
    return std::isfinite(fps) && fps > 0.0f ? fps : kDefaultFrameRate;
}

int32_t ClampToInt32(double value)
{
    if (!(value > std::numeric_limits<int32_t>::min()))
        return std::isnan(value) ? 0 : std::numeric_limits<int32_t>::min();
    if (value >= std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

} // namespace

float AudioLayer::SecondsPerFrame() const
{
    return 1.0f / UsableFrameRate(document);
}

int32_t AudioLayer::LayerDuration()
{
    if (!fSound)
        return -1;
    const double seconds = fSound->fTotalSamples > 0 && fSound->fSamples ? fSound->Duration() : 0.0;
    const double frames = seconds * UsableFrameRate(document);
    const int32_t whole = ClampToInt32(frames);
    return frames >= 0.0 && whole < std::numeric_limits<int32_t>::max() ? whole + 1 : whole;
}

float AudioLayer::MaxAmplitude()
{
    if (fPeakAmplitude > 0.0f)
        return fPeakAmplitude;
    QV_SoundFile* sound = LoadedSound();
    if (!sound)
        return 1.0f;
    float step = 1.0f / UsableFrameRate(document);
    // A window shorter than one sample frame measures nothing, and a rate far above the sound's
    // would make the walk take forever.
    if (sound->fSampleRate > 0)
        step = std::max(step, 1.0f / static_cast<float>(sound->fSampleRate));
    const float duration = sound->Duration();
    float peak = 0.0f;
    for (int64_t i = 0;; ++i) {
        const float t = static_cast<float>(i) * step;
        if (!(t < duration))
            break;
        peak = std::max(peak, std::fabs(sound->GetRMSAmplitude(t, step)));
    }
    fPeakAmplitude = std::max(peak, 0.0001f);
    return fPeakAmplitude;
}

bool AudioLayer::IsSilent()
{
    return fAudioLevel.CountKeys() == 1 && fAudioLevel.GetValue(0) < 1e-6f;
}

float AudioLayer::GetAudioLevel(int32_t frame)
{
    const int32_t f = OffsetFrame(frame, TotalTimingOffset());
    if (!fVisibility.GetValue(f) || !IsVisibleAtFrame(document, true, true, frame))
        return 0.0f;
    const float level = fAudioLevel.GetValue(f);
    // A negative key, or a broken value from a file, is silence.
    return level > 0.0f ? level : 0.0f;
}

float AudioLayer::GetStereoPosition(int32_t frame)
{
    if (!fSpatialPositioning)
        return 0.0f;
    QV_Matrix matrix;
    GetFullTransform(frame, matrix, document);
    QV_Vector3 point(origin.x, origin.y, 0.0f);
    matrix.TransformHomo(point);
    return point.x;
}

float AudioLayer::FrameToAudioTime(int32_t frame, float secondsPerFrame)
{
    int32_t f = OffsetFrame(frame, TotalTimingOffset());
    const int32_t loop = LoopingMovieFrames();
    // A movie shorter than one document frame counts as not looping: there is no period to
    // wrap around.
    if (loop >= 1) {
        int32_t wrapped = f % loop;
        if (wrapped < 0)
            wrapped += loop;
        return static_cast<float>(wrapped) * secondsPerFrame;
    }
    int32_t key = fJumpToFrame.GetClosestKeyID(f);
    int32_t d = fJumpToFrame.GetKeyWhen(key);
    int32_t mode = INTERP_LINEAR;
    float framesBack = 0.0f;
    float cycleStart = 0.0f;
    fJumpToFrame.GetKeyInterpByID(key, &mode, &framesBack, &cycleStart);
    if (mode == INTERP_CYCLE && f > d) {
        const int32_t start = cycleStart > -1e-6f ? RoundParameter(cycleStart)
                                                  : OffsetFrame(d, -static_cast<int64_t>(RoundParameter(framesBack)));
        f = AnimChannel::CycleFrame(start, d, f);
        key = fJumpToFrame.GetClosestKeyID(f);
        d = fJumpToFrame.GetKeyWhen(key);
    }
    if (d >= 1) {
        const double v = fJumpToFrame.GetValue(d);
        return static_cast<float>((v + (static_cast<double>(f) - d)) * secondsPerFrame);
    }
    return static_cast<float>((static_cast<double>(f) - 1.0) * secondsPerFrame);
}

float AudioLayer::GetAmplitude(float time, float window)
{
    QV_SoundFile* sound = LoadedSound();
    return sound ? sound->GetAmplitude(time, window) : 0.0f;
}

float AudioLayer::GetRMSAmplitude(float time, float window)
{
    QV_SoundFile* sound = LoadedSound();
    return sound ? sound->GetRMSAmplitude(time, window) : 0.0f;
}

float AudioLayer::GetMaxAmplitude(float time, float window)
{
    QV_SoundFile* sound = LoadedSound();
    return sound ? sound->GetMaxAmplitude(time, window) : 0.0f;
}
