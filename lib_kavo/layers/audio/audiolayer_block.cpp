// AudioLayer: the layer's block in the document text.
#include "lib_kavo/layers/audio/audiolayer.h"

#include <cstring>

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

namespace {

using KavoLines::WriteWordLine;

constexpr const char* kSourceName = "audiolayer";
constexpr int32_t kNoWordSite = 65;

using Row = KavoField<AudioLayer>;

// The sound is loaded as soon as its path is known; a path without sound is kept all the same.
bool ReadAudioFile(AudioLayer& layer, QV_IoStream& stream, int32_t&)
{
    QV_Path path;
    if (!ReadFieldValue(stream, path))
        return false;
    layer.SetAudioFile(path.Buffer(), false);
    return true;
}

bool ReadSpatialPositioning(AudioLayer& layer, QV_IoStream& stream, int32_t&)
{
    bool on = true;
    if (!ReadFieldValue(stream, on))
        return false;
    layer.SetSpatialPositioning(on);
    return true;
}

bool ReadAudioText(AudioLayer& layer, QV_IoStream& stream, int32_t&)
{
    QV_String text;
    if (!stream.ReadString(text))
        return false;
    layer.SetAudioText(text.Buffer());
    return true;
}

// The text goes last: its quoted line also carries the block's closing brace, as files have
// always had it.
void WriteAudioText(AudioLayer& layer, QV_IoStream& stream)
{
    WriteWordLine(stream, "audio_text ");
    stream.WriteIndent();
    stream.WriteQuoted(layer.AudioText().Buffer());
}

} // namespace

const KavoFieldTable<AudioLayer>& AudioLayer::OwnFields()
{
    // The layer's own fields, in the order of writing; the generic fields come before them.
    static const Row kFields[] = {
        {"audio_file", 79, FieldAt<&AudioLayer::fAudioFile>, {}, 0, nullptr, ReadAudioFile},
        {"spatial_positioning", 84, FieldAt<&AudioLayer::fSpatialPositioning>, {}, 0, nullptr,
         ReadSpatialPositioning},
        {"audio_level", 85, FieldAt<&AudioLayer::fAudioLevel>, {0}},
        // Played by its keys, never moved to a frame.
        {"audio_jump", 86, FieldAt<&AudioLayer::fJumpToFrame>, {1}, 0, nullptr, nullptr, nullptr, FIELD_NOT_FRAMED},
        {"audio_text", 90, FieldAt<&AudioLayer::fAudioText>, {}, 0, nullptr, ReadAudioText, WriteAudioText},
    };
    static const KavoFieldTable<AudioLayer> table(kFields);
    return table;
}

void AudioLayer::Save(QV_IoStream& stream)
{
    WriteWordLine(stream, "{");
    stream.IncreaseIndent();
    WriteGenericValues(stream);
    stream.WriteNewline();

    WriteWordLine(stream, "### audio layer values");
    OwnFields().WriteRows(*this, stream);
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
        return OwnFields().ReadKeyword(*this, stream, words.Keyword(), kSourceName);
    });
}
