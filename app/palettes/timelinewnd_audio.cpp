// TimelineWnd: the sound level strip under the keys, one value per cached frame.
#include "app/palettes/timelinewnd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/core/values/qv_arraylist.h"
#include "framework/media/qv_soundfile.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/audio/audiolayer.h"

namespace {

// A document's rate comes from its file; one that is not a positive number would make the
// measuring window infinite.
float UsableRate(const KavoDoc& document)
{
    const float fps = document.Fps();
    return std::isfinite(fps) && fps > 0.0f ? fps : 24.0f;
}

} // namespace

// Works in two passes: the layers add raw levels into the cleared cache, then all of it is scaled,
// since the loudest sum is known only once the last layer is in. Unless a layer contributed, the
// flag stays false and DrawKeyArea skips the strip.
void TimelineWnd::ComputeAudioEnvelope()
{
    fCache.FillLevels(0.0f);
    fHasAudioLevels = false;
    if (!fDocument)
        return;
    bool contributed = false;
    KavoLayer* current = CurrentLayer();
    if (current && current->IsAudioType()) {
        if (auto* sound = dynamic_cast<AudioLayer*>(current))
            contributed = AddAudioEnvelope(*sound);
    } else {
        QV_ArrayList layers;
        fDocument->CountAudioLayers(layers);
        for (int32_t i = 0; i < layers.CountItems(); ++i) {
            if (auto* sound = dynamic_cast<AudioLayer*>(static_cast<KavoLayer*>(layers.ItemAt(i))))
                contributed = AddAudioEnvelope(*sound) || contributed;
        }
    }
    if (!contributed)
        return;
    fHasAudioLevels = true;
    float loudest = -1.0f;
    for (int32_t frame = 0; frame < fCache.Length(); ++frame)
        loudest = std::max(loudest, fCache.Level(frame));
    // All silence stays 0 rather than dividing by it.
    if (!(loudest > 0.0f))
        return;
    // With a loudest level of 0.5 the scale is about 1.82: 0.5 becomes 0.91 and 0.25 becomes 0.45.
    const float scale = 1.0f / (1.1f * loudest);
    for (int32_t frame = 0; frame < fCache.Length(); ++frame)
        fCache.SetLevel(frame, fCache.Level(frame) * scale);
}

bool TimelineWnd::AddAudioEnvelope(AudioLayer& layer)
{
    QV_SoundFile* sound = layer.LoadedSound();
    if (!sound || !layer.IsVisibleWithAncestors() || layer.IsSilent())
        return false;
    const int64_t offset = layer.TotalTimingOffset();
    const float duration = sound->Duration();
    const float speed = layer.PlaybackRate();
    const float fps = UsableRate(*fDocument);
    const int32_t length = fCache.Length();
    // A channel frame is the timeline frame plus the offset. With an offset of -99 and a cache of
    // 100, channel frame 0 falls on frame 99, which the loop below does not reach; the layer still
    // counts as contributing.
    if (-offset >= length - 1)
        return true;
    AnimVal& jumps = layer.fJumpToFrame;
    const int32_t lastJump = jumps.CountKeys() - 1;
    InterpSetting last {};
    if (lastJump >= 0)
        jumps.ReadKeyInterpByID(lastJump, last);
    // A cycling jump repeats the sound to the end of the cache.
    const double limit = lastJump >= 0 && last.interpMode == INTERP_CYCLE
        ? static_cast<double>(offset) + length
        : static_cast<double>(fps) * duration + (lastJump >= 0 ? jumps.GetKeyWhen(lastJump) : 0);
    // The limit counts channel frames: at 24 frames a second, a 2 second sound whose last jump is
    // at 10 runs to 58, which an offset of -5 puts at timeline frame 63.
    for (int32_t frame = 0; frame < length - 1 && frame + offset <= limit; ++frame) {
        const float time = speed * layer.FrameToAudioTime(frame, 1.0f / fps);
        if (!(time >= 0.0f && time < duration))
            continue;
        const int64_t channelFrame = std::clamp<int64_t>(frame + offset, INT32_MIN, INT32_MAX);
        const float level = layer.fAudioLevel.GetValue(static_cast<int32_t>(channelFrame));
        // Levels of several layers add up here. The window measured grows with the speed: at speed
        // 2 and 24 frames a second it is 1/12 second.
        if (level > 0.0f)
            fCache.SetLevel(frame, fCache.Level(frame) + level * layer.GetRMSAmplitude(time, speed / fps));
    }
    return true;
}
