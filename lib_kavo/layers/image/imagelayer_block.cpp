// ImageLayer: the layer's block in the document text.
#include "lib_kavo/layers/image/imagelayer.h"

#include <cstring>

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"
#include "lib_kavo/layers/image/trackingpoint.h"

namespace {

using KavoLines::BeginLine;
using KavoLines::WriteWordLine;

constexpr const char* kSourceName = "imagelayer";
constexpr int32_t kNoWordSite = 480;
// The fewest bytes a masking point line ("0 0 0 true") and a tracking point record can take:
// a count beyond what the rest of the text holds is refused before anything is made for it.
constexpr int64_t kMaskingPointBytes = 4;
constexpr int64_t kTrackingPointBytes = 30;

void WriteIntLine(QV_IoStream& stream, const char* keyword, int32_t value)
{
    BeginLine(stream, keyword);
    stream.WriteSpace();
    stream.WriteInt(value);
    stream.WriteNewline();
}

void WriteFlagLine(QV_IoStream& stream, const char* keyword, bool value)
{
    BeginLine(stream, keyword);
    stream.WriteSpace();
    KavoRecordIO::WriteFlag(stream, value);
    stream.WriteNewline();
}

bool CountFits(QV_IoStream& stream, int32_t count, int64_t bytesEach)
{
    if (count < 0)
        return false;
    int64_t rest = stream.Size() - stream.Tell();
    return rest >= 0 && count <= rest / bytesEach;
}

} // namespace

// The keyword readers; each stores its failure site through the table.
struct ImageLayerBlock {
    using Reader = bool (*)(ImageLayer& layer, QV_IoStream& stream, int32_t& site);
    struct Keyword {
        const char* keyword;
        int32_t site;
        Reader read;
    };

    template <class T, T ImageLayer::*Field>
    static bool Value(ImageLayer& layer, QV_IoStream& stream, int32_t&)
    {
        return ReadFieldValue(stream, layer.*Field);
    }

    // A layer read again (undo) must not go on showing the picture of its old path.
    static bool Image(ImageLayer& layer, QV_IoStream& stream, int32_t&)
    {
        QV_Path path;
        if (!ReadFieldValue(stream, path))
            return false;
        if (!(path == layer.imagePath))
            layer.fPicture.Free();
        layer.imagePath = path;
        return true;
    }

    static bool PsdBounds(ImageLayer& layer, QV_IoStream& stream, int32_t&)
    {
        return stream.ReadRect(layer.fPsdLayerBounds);
    }

    static bool Shape(ImageLayer& layer, QV_IoStream& stream, int32_t& site)
    {
        if (!ReadFieldValue(stream, layer.fShapeWidth))
            return false;
        site = 519;
        return ReadFieldValue(stream, layer.fShapeHeight);
    }

    static bool MaskingPoints(ImageLayer& layer, QV_IoStream& stream, int32_t& site)
    {
        int32_t count = 0;
        if (!ReadFieldValue(stream, count) || !CountFits(stream, count, kMaskingPointBytes))
            return false;
        for (int32_t i = 0; i < count; i++) {
            QV_Vector2 position;
            int32_t tolerance = 0;
            bool restore = false;
            site = 532;
            if (!stream.ReadVector2(position))
                return false;
            site = 533;
            if (!ReadFieldValue(stream, tolerance))
                return false;
            site = 534;
            if (!ReadFieldValue(stream, restore))
                return false;
            layer.AddMaskingPoint(position, tolerance, restore);
        }
        layer.fPicture.Free();
        return true;
    }

    static bool TrackingPoints(ImageLayer& layer, QV_IoStream& stream, int32_t&)
    {
        int32_t count = 0;
        if (!ReadFieldValue(stream, count) || !CountFits(stream, count, kTrackingPointBytes))
            return false;
        layer.ClearTrackingPoints();
        layer.fTrackingPoints.reserve(count > 2 ? count : 2);
        for (int32_t i = 0; i < count; i++) {
            auto* point = new TrackingPoint(layer.CurFrame());
            layer.fTrackingPoints.push_back(point);
            if (!point->Load(stream))
                return false;
        }
        return true;
    }

    // The sound is the movie's own: reversed when the block said so before it.
    static bool AudioFile(ImageLayer& layer, QV_IoStream& stream, int32_t&)
    {
        QV_Path path;
        if (!ReadFieldValue(stream, path))
            return false;
        layer.SetAudioFile(path.Buffer(), layer.fReverseMovie);
        return true;
    }

    static bool SpatialPositioning(ImageLayer& layer, QV_IoStream& stream, int32_t&)
    {
        return ReadFieldValue(stream, layer.fSpatialPositioning);
    }

    static bool AudioLevel(ImageLayer& layer, QV_IoStream& stream, int32_t&)
    {
        return layer.fAudioLevel.Load(stream, true);
    }

    static bool AudioJump(ImageLayer& layer, QV_IoStream& stream, int32_t&)
    {
        return layer.fJumpToFrame.Load(stream, true);
    }

    static const Keyword* Find(const char* word);
    static bool Read(ImageLayer& layer, QV_IoStream& stream);
    static void Write(ImageLayer& layer, QV_IoStream& stream);
};

const ImageLayerBlock::Keyword* ImageLayerBlock::Find(const char* word)
{
    using L = ImageLayer;
    static const Keyword kKeywords[] = {
        {"image", 494, Image},
        {"interpreted_fps", 498, Value<float, &L::fInterpretedFps>},
        {"avi_alpha", 499, Value<bool, &L::fAviAlpha>},
        {"movie_looping", 500, Value<bool, &L::fMovieLooping>},
        {"reverse_movie", 501, Value<bool, &L::fReverseMovie>},
        {"toon_effect", 503, Value<bool, &L::fToonEffect>},
        {"toon_min_edge_threshold", 504, Value<int32_t, &L::fToonMinEdge>},
        {"toon_max_edge_threshold", 505, Value<int32_t, &L::fToonMaxEdge>},
        {"toon_gray_threshold", 506, Value<int32_t, &L::fToonGray>},
        {"toon_black_threshold", 507, Value<int32_t, &L::fToonBlack>},
        {"toon_saturation", 508, Value<int32_t, &L::fToonSaturation>},
        {"toon_lightness", 509, Value<int32_t, &L::fToonLightness>},
        {"toon_quantize", 510, Value<int32_t, &L::fToonQuantize>},
        {"sampling_mode", 512, Value<int32_t, &L::fSamplingMode>},
        {"psd_layer_bounds", 514, PsdBounds},
        {"shape", 518, Shape},
        {"num_masking_points", 529, MaskingPoints},
        {"num_tracking_points", 544, TrackingPoints},
        {"audio_file", 561, AudioFile},
        {"spatial_positioning", 566, SpatialPositioning},
        {"audio_level", 567, AudioLevel},
        {"audio_jump", 568, AudioJump},
    };
    return FindKeywordEntry(kKeywords, word);
}

bool ImageLayerBlock::Read(ImageLayer& layer, QV_IoStream& stream)
{
    return layer.ReadLayerBlock(stream, kSourceName, kNoWordSite, [&](KavoBlockReader& words) {
        const Keyword* entry = Find(words.Keyword());
        if (!entry)
            return OwnKeyword::kNotMine;
        int32_t site = entry->site;
        if (entry->read(layer, stream, site))
            return OwnKeyword::kRead;
        KavoRecordIO::StoreReadError(stream, kSourceName, site);
        return OwnKeyword::kFailed;
    });
}

// Why long: the block is one fixed sequence of lines, written in the order files keep.
void ImageLayerBlock::Write(ImageLayer& layer, QV_IoStream& stream)
{
    WriteWordLine(stream, "{");
    stream.IncreaseIndent();
    layer.WriteGenericValues(stream);
    stream.WriteNewline();

    WriteWordLine(stream, "### image layer values");
    BeginLine(stream, "image ");
    stream.WritePath(layer.imagePath.Buffer());
    stream.WriteNewline();
    BeginLine(stream, "interpreted_fps ");
    stream.WriteFloat(layer.fInterpretedFps);
    stream.WriteNewline();
    WriteFlagLine(stream, "avi_alpha", layer.fAviAlpha);
    WriteFlagLine(stream, "movie_looping", layer.fMovieLooping);
    WriteFlagLine(stream, "reverse_movie", layer.fReverseMovie);
    WriteFlagLine(stream, "toon_effect", layer.fToonEffect);
    WriteIntLine(stream, "toon_min_edge_threshold", layer.fToonMinEdge);
    WriteIntLine(stream, "toon_max_edge_threshold", layer.fToonMaxEdge);
    WriteIntLine(stream, "toon_gray_threshold", layer.fToonGray);
    WriteIntLine(stream, "toon_black_threshold", layer.fToonBlack);
    WriteIntLine(stream, "toon_saturation", layer.fToonSaturation);
    WriteIntLine(stream, "toon_lightness", layer.fToonLightness);
    WriteIntLine(stream, "toon_quantize", layer.fToonQuantize);
    WriteIntLine(stream, "sampling_mode", layer.fSamplingMode);
    BeginLine(stream, "psd_layer_bounds ");
    stream.WriteRect(layer.fPsdLayerBounds);
    stream.WriteNewline();
    BeginLine(stream, "shape ");
    stream.WriteFloat(layer.fShapeWidth);
    stream.WriteSpace();
    stream.WriteFloat(layer.fShapeHeight);
    stream.WriteNewline();
    if (!layer.fMaskingPoints.empty()) {
        WriteIntLine(stream, "num_masking_points", layer.CountMaskingPoints());
        stream.IncreaseIndent();
        for (const MaskingPoint& point : layer.fMaskingPoints) {
            stream.WriteIndent();
            stream.WriteFloat(point.position.x);
            stream.WriteSpace();
            stream.WriteFloat(point.position.y);
            stream.WriteSpace();
            stream.WriteInt(point.tolerance);
            stream.WriteSpace();
            KavoRecordIO::WriteFlag(stream, point.restore);
            stream.WriteNewline();
        }
        stream.DecreaseIndent();
    }
    if (!layer.fTrackingPoints.empty()) {
        WriteIntLine(stream, "num_tracking_points", layer.CountTrackingPoints());
        for (TrackingPoint* point : layer.fTrackingPoints)
            point->Save(stream);
    }
    stream.WriteNewline();

    WriteWordLine(stream, "### audio layer values");
    BeginLine(stream, "audio_file ");
    stream.WritePath(layer.fAudioFile.Buffer());
    stream.WriteNewline();
    WriteFlagLine(stream, "spatial_positioning", layer.fSpatialPositioning);
    WriteWordLine(stream, "audio_level");
    layer.fAudioLevel.Save(stream, true);
    WriteWordLine(stream, "audio_jump");
    layer.fJumpToFrame.Save(stream, true);
    stream.DecreaseIndent();
    WriteWordLine(stream, "}");
}

void ImageLayer::Save(QV_IoStream& stream)
{
    ImageLayerBlock::Write(*this, stream);
}

bool ImageLayer::Load(QV_IoStream& stream)
{
    ClearPoses();
    fInterpretedFps = -1.0f;
    fToonQuantize = 0;
    if (!fMaskingPoints.empty())
        fPicture.Free();
    fMaskingPoints.clear();
    fLastMaskingPoint = -1;
    ClearTrackingPoints();
    const bool toonBefore = fToonEffect;
    const bool read = ImageLayerBlock::Read(*this, stream);
    if (fToonEffect != toonBefore)
        fPicture.Free();
    return read;
}
