// AudioLayer: the layer's block in the document text.
#include "lib_kavo/layers/audio/audiolayer.h"

#include <cstring>

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

namespace {

using KavoLines::BeginLine;
using KavoLines::WriteWordLine;

constexpr const char* kSourceName = "audiolayer";
constexpr int32_t kNoWordSite = 65;

// One keyword of the layer's own: its reader and the failure site it reports.
using AudioReader = bool (*)(AudioLayer& layer, QV_IoStream& stream);

struct AudioKeyword {
    const char* keyword;
    int32_t site;
    AudioReader read;
};

// The sound is loaded as soon as its path is known; a path without sound is kept all the same.
bool ReadAudioFile(AudioLayer& layer, QV_IoStream& stream)
{
    QV_Path path;
    if (!ReadFieldValue(stream, path))
        return false;
    layer.SetAudioFile(path.Buffer(), false);
    return true;
}

bool ReadSpatialPositioning(AudioLayer& layer, QV_IoStream& stream)
{
    bool on = true;
    if (!ReadFieldValue(stream, on))
        return false;
    layer.SetSpatialPositioning(on);
    return true;
}

bool ReadAudioLevel(AudioLayer& layer, QV_IoStream& stream)
{
    return layer.fAudioLevel.Load(stream, true);
}

bool ReadAudioJump(AudioLayer& layer, QV_IoStream& stream)
{
    return layer.fJumpToFrame.Load(stream, true);
}

bool ReadAudioText(AudioLayer& layer, QV_IoStream& stream)
{
    QV_String text;
    if (!stream.ReadString(text))
        return false;
    layer.SetAudioText(text.Buffer());
    return true;
}

const AudioKeyword kAudioKeywords[] = {
    {"audio_file", 79, ReadAudioFile},
    {"spatial_positioning", 84, ReadSpatialPositioning},
    {"audio_level", 85, ReadAudioLevel},
    {"audio_jump", 86, ReadAudioJump},
    {"audio_text", 90, ReadAudioText},
};

} // namespace

// The text goes last: its quoted line also carries the block's closing brace, as files have
// always had it.
void AudioLayer::Save(QV_IoStream& stream)
{
    WriteWordLine(stream, "{");
    stream.IncreaseIndent();
    WriteGenericValues(stream);
    stream.WriteNewline();

    WriteWordLine(stream, "### audio layer values");
    BeginLine(stream, "audio_file ");
    stream.WritePath(fAudioFile.Buffer());
    stream.WriteNewline();
    BeginLine(stream, "spatial_positioning ");
    KavoRecordIO::WriteFlag(stream, fSpatialPositioning);
    stream.WriteNewline();
    WriteWordLine(stream, "audio_level");
    fAudioLevel.Save(stream, true);
    WriteWordLine(stream, "audio_jump");
    fJumpToFrame.Save(stream, true);
    WriteWordLine(stream, "audio_text ");
    stream.WriteIndent();
    stream.WriteQuoted(fAudioText.Buffer());
    stream.DecreaseIndent();
    WriteWordLine(stream, "}");
}

bool AudioLayer::Load(QV_IoStream& stream)
{
    ClearPoses();
    return ReadBlock(stream);
}

bool AudioLayer::ReadBlock(QV_IoStream& stream)
{
    return ReadLayerBlock(stream, kSourceName, kNoWordSite, [&](KavoBlockReader& words) {
        return ReadTableKeyword(kAudioKeywords, *this, stream, words.Keyword(), kSourceName);
    });
}
