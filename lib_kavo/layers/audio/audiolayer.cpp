// AudioLayer: its sound file, the file's size, the channel table and gathering the file.
#include "lib_kavo/layers/audio/audiolayer.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "framework/core/text/localize.h"
#include "framework/media/qv_soundfile.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "platform/system/platform_file.h"
#include "platform/swf/swf_soundstream.h"

namespace {

constexpr int32_t kOwnChannels = 2;

struct OwnChannel {
    int32_t channelID;
    const char* icon;
    const char* name;
};

const OwnChannel kOwnTable[kOwnChannels] = {
    {10085, "channel_audio_level", "/Animation/Channels/AudioLevel=Audio Level"},
    {10086, "channel_audio_jump", "/Animation/Channels/AudioJump=Audio Jump"},
};

// The size of the regular file at path, held in 32 bits; false when it cannot be examined.
bool RegularFileSize(const char* path, int32_t& size)
{
    std::FILE* file = Platform::OpenFile(path, "rb");
    if (!file)
        return false;
    const bool sought = std::fseek(file, 0, SEEK_END) == 0;
    const long end = sought ? std::ftell(file) : -1;
    std::fclose(file);
    if (end < 0)
        return false;
    size = end > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(end);
    return true;
}

} // namespace

AudioLayer::AudioLayer()
{
    fAudioLevel.SetValue(0, 1.0f);
    if (KavoLayerChannel::LookupIcon)
        fLayerPicture = KavoLayerChannel::LookupIcon("audio_type");
}

AudioLayer::~AudioLayer()
{
    delete fSound;
    if (fSwfStream)
        destroySWFSoundStream(fSwfStream);
}

int32_t AudioLayer::LayerType() const
{
    return LT_AUDIO;
}

void AudioLayer::SetCurFrame(int32_t frame)
{
    OwnFields().SetChannelsFrame(*this, OffsetFrame(frame, TotalTimingOffset()));
    KavoLayer::SetCurFrame(frame);
    RunLayerScript();
}

float AudioLayer::PlaybackRate()
{
    return 1.0f;
}

int32_t AudioLayer::LoopingMovieFrames()
{
    return 0;
}

int32_t AudioLayer::CountRenderItems()
{
    return 1;
}

int32_t AudioLayer::SetAudioFile(const char* path, bool reverse)
{
    // Copied first: the caller may hand in the layer's own path.
    const QV_Path newPath(path ? path : "");
    fAudioFile = newPath;
    if (fAudioFile.IsEmpty() || !RegularFileSize(fAudioFile.Buffer(), fFileSize))
        fFileSize = 0;
    delete fSound;
    fSound = nullptr;
    // The old sound's peak and SWF stream would otherwise answer for the new file.
    fPeakAmplitude = -1.0f;
    if (fSwfStream)
        destroySWFSoundStream(fSwfStream);
    fSwfStream = nullptr;
    if (fAudioFile.IsEmpty())
        return -6;
    // The path comes from a document: a pipe or a device named there must not be read (it could
    // block or never end), so only a regular file reaches the decoders.
    if (!Platform::IsReadableRegularFile(fAudioFile.Buffer()))
        return -5;
    auto* sound = new QV_SoundFile;
    QV_SoundFile::Open(fAudioFile.Buffer(), sound, reverse);
    if (sound->fTotalSamples <= 0 || !sound->fSamples) {
        delete sound;
        return -5;
    }
    fSound = sound;
    return 0;
}

QV_SoundFile* AudioLayer::LoadedSound() const
{
    if (!fSound || fSound->fTotalSamples <= 0 || !fSound->fSamples)
        return nullptr;
    return fSound;
}

void AudioLayer::SetAudioText(const char* text)
{
    fAudioText.Set("");
    if (!text)
        return;
    for (const char* at = text; *at; ++at) {
        if (*at != '"')
            fAudioText.AppendChar(*at);
    }
}

void AudioLayer::RefreshMedia()
{
    int32_t size = 0;
    if (fAudioFile.IsEmpty() || !RegularFileSize(fAudioFile.Buffer(), size))
        return;
    if (size > fFileSize)
        SetAudioFile(fAudioFile.Buffer(), false);
}

void AudioLayer::GatherMedia(const char* folder)
{
    KavoLayer::GatherMedia(folder);
    if (!folder || !folder[0])
        return;
    GatherFileInto(folder, "/Layers/AudioLayer/Audio=Audio", fAudioFile);
}

int32_t AudioLayer::NumChannels()
{
    return kOwnChannels + KavoLayer::NumChannels();
}

void AudioLayer::GetChannelInfo(int32_t id, KavoLayerChannel& info)
{
    if (id >= kOwnChannels) {
        KavoLayer::GetChannelInfo(id - kOwnChannels, info);
        return;
    }
    info.Reset();
    if (id < 0)
        return;
    const OwnChannel& entry = kOwnTable[id];
    info.Describe(entry.channelID, entry.icon, entry.name);
    if (id == 1) {
        info.displayFlagD = false;
        info.separatorAfter = true;
    }
}

AnimChannel* AudioLayer::Channel(int32_t id, int32_t sub, KavoDoc* doc)
{
    if (id >= kOwnChannels)
        return KavoLayer::Channel(id - kOwnChannels, sub, doc);
    return OwnFields().ChannelAt(*this, id, sub);
}
