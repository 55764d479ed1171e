// ImageLayer: the layer's block in the document text.
#include "lib_kavo/layers/image/imagelayer.h"

#include <cstring>

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"
#include "lib_kavo/layers/image/trackingpoint.h"

namespace {

using KavoLines::BeginLine;
using KavoLines::WriteIntLine;
using KavoLines::WriteWordLine;

constexpr const char* kSourceName = "imagelayer";
constexpr int32_t kNoWordSite = 480;
// The fewest bytes a masking point line ("0 0 0 true") and a tracking point record can take:
// a count beyond what the rest of the text holds is refused before anything is made for it.
constexpr int64_t kMaskingPointBytes = 4;
constexpr int64_t kTrackingPointBytes = 30;

// Dividing the rest avoids a product that could overflow: with 100 bytes left, up to 25 masking
// points or 3 tracking points fit. Passing means only that the count is possible; the records can
// still fail to read. A count of 0 fits even at the end of the text.
bool CountFits(QV_IoStream& stream, int32_t count, int64_t bytesEach)
{
    if (count < 0)
        return false;
    int64_t rest = stream.Size() - stream.Tell();
    return rest >= 0 && count <= rest / bytesEach;
}

} // namespace

// The readers and writers of the rows that are no plain field, and the table; a friend of the
// layer's.
struct ImageLayerBlock {
    // A layer read again (undo) must not go on showing the picture of its old path.
    static bool Image(ImageLayer& layer, QV_IoStream& stream, int32_t&)
    {
        // Read into a local first, so that a failed read leaves the layer's path and picture as
        // they were. An unchanged path keeps the picture already loaded.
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
        // Set before the read, so that a failure of the height leaves 519 in site and can be told
        // from one of the width. The width has been stored by then.
        site = 519;
        return ReadFieldValue(stream, layer.fShapeHeight);
    }

    static bool MaskingPoints(ImageLayer& layer, QV_IoStream& stream, int32_t& site)
    {
        int32_t count = 0;
        // The count is tested only once it has been read, and before the loop trusts it.
        if (!ReadFieldValue(stream, count) || !CountFits(stream, count, kMaskingPointBytes))
            return false;
        for (int32_t i = 0; i < count; i++) {
            QV_Vector2 position;
            int32_t tolerance = 0;
            bool restore = false;
            // Each of the three values sets its own number before it is read, so site names the
            // one that failed.
            site = 532;
            if (!stream.ReadVector2(position))
                return false;
            site = 533;
            if (!ReadFieldValue(stream, tolerance))
                return false;
            site = 534;
            if (!ReadFieldValue(stream, restore))
                return false;
            // Added only when the whole line has been read, so a broken line adds no partial
            // point. The points of earlier lines stay in the list.
            layer.AddMaskingPoint(position, tolerance, restore);
        }
        // Pixels loaded earlier do not match the list just read, so they are dropped even when the
        // count is 0.
        layer.fPicture.Free();
        return true;
    }

    static bool TrackingPoints(ImageLayer& layer, QV_IoStream& stream, int32_t&)
    {
        int32_t count = 0;
        if (!ReadFieldValue(stream, count) || !CountFits(stream, count, kTrackingPointBytes))
            return false;
        // The points read replace those held, and the old ones are deleted here since the layer
        // owns them.
        layer.ClearTrackingPoints();
        layer.fTrackingPoints.reserve(count > 2 ? count : 2);
        for (int32_t i = 0; i < count; i++) {
            auto* point = new TrackingPoint(layer.CurFrame());
            // The list takes the point before its values are read. If Load fails, the half-read
            // point still belongs to the layer and ClearTrackingPoints will delete it.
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
        // Depends on reverse_movie standing before audio_file in the block, as the field table
        // writes them. In the other order the sound would be loaded with the old flag.
        layer.SetAudioFile(path.Buffer(), layer.fReverseMovie);
        return true;
    }

    static void WritePsdBounds(ImageLayer& layer, QV_IoStream& stream)
    {
        BeginLine(stream, "psd_layer_bounds ");
        stream.WriteRect(layer.fPsdLayerBounds);
        stream.WriteNewline();
    }

    static void WriteShape(ImageLayer& layer, QV_IoStream& stream)
    {
        BeginLine(stream, "shape ");
        // Width first, then height on the same line, the order in which Shape reads them.
        stream.WriteFloat(layer.fShapeWidth);
        stream.WriteSpace();
        stream.WriteFloat(layer.fShapeHeight);
        stream.WriteNewline();
    }

    // A layer without masking points writes no line at all. Load empties the list beforehand, so
    // the missing keyword reads back as no points.
    static bool HasMaskingPoints(ImageLayer& layer, QV_IoStream&) { return !layer.fMaskingPoints.empty(); }

    // One indented line for each point, holding x, y, tolerance and restore. MaskingPoints reads
    // by position, so a change of order or a new value has to be made in both.
    static void WriteMaskingPoints(ImageLayer& layer, QV_IoStream& stream)
    {
        WriteIntLine(stream, "num_masking_points ", layer.CountMaskingPoints());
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

    // As with the masking points, an empty list is left out and Load's clearing stands in for it.
    static bool HasTrackingPoints(ImageLayer& layer, QV_IoStream&) { return !layer.fTrackingPoints.empty(); }

    // The count must equal the number of records after it, because TrackingPoints reads exactly
    // that many. Each point writes its own record, which its Load has to be able to read.
    static void WriteTrackingPoints(ImageLayer& layer, QV_IoStream& stream)
    {
        WriteIntLine(stream, "num_tracking_points ", layer.CountTrackingPoints());
        for (TrackingPoint* point : layer.fTrackingPoints)
            point->Save(stream);
    }

    static const KavoFieldTable<ImageLayer>& Fields();
    static void Write(ImageLayer& layer, QV_IoStream& stream);
};

namespace {

using Row = KavoField<ImageLayer>;
using B = ImageLayerBlock;
using L = ImageLayer;

// The image values, then the audio part with the movie's sound: written as the audio layer's
// section, read with the movie's own rules.
const KavoFieldSection<ImageLayer> kSections[] = {
    {"### image layer values", false},
    {"### audio layer values", true},
};

} // namespace

// The table is built on the first call and then shared by all image layers, so its rows hold no
// state of any one layer. Rows that name no member bring both a reader and a writer. The image and
// audio_file rows name a member but bring their own reader, because reading them does more than
// store a value.
const KavoFieldTable<ImageLayer>& ImageLayerBlock::Fields()
{
    // After the generic fields, in the order of writing. The tracking points' channels are the
    // layer's own entries (imagelayer.cpp); the sound's channels are the audio layer's entries.
    static const Row kFields[] = {
        {"image", 494, FieldAt<&L::imagePath>, {}, 0, nullptr, B::Image},
        {"interpreted_fps", 498, FieldAt<&L::fInterpretedFps>},
        {"avi_alpha", 499, FieldAt<&L::fAviAlpha>},
        {"movie_looping", 500, FieldAt<&L::fMovieLooping>},
        {"reverse_movie", 501, FieldAt<&L::fReverseMovie>},
        {"toon_effect", 503, FieldAt<&L::fToonEffect>},
        {"toon_min_edge_threshold", 504, FieldAt<&L::fToonMinEdge>},
        {"toon_max_edge_threshold", 505, FieldAt<&L::fToonMaxEdge>},
        {"toon_gray_threshold", 506, FieldAt<&L::fToonGray>},
        {"toon_black_threshold", 507, FieldAt<&L::fToonBlack>},
        {"toon_saturation", 508, FieldAt<&L::fToonSaturation>},
        {"toon_lightness", 509, FieldAt<&L::fToonLightness>},
        {"toon_quantize", 510, FieldAt<&L::fToonQuantize>},
        {"sampling_mode", 512, FieldAt<&L::fSamplingMode>},
        {"psd_layer_bounds", 514, nullptr, {}, 0, nullptr, B::PsdBounds, B::WritePsdBounds},
        {"shape", 518, nullptr, {}, 0, nullptr, B::Shape, B::WriteShape},
        {"num_masking_points", 529, nullptr, {}, 0, B::HasMaskingPoints, B::MaskingPoints, B::WriteMaskingPoints},
        {"num_tracking_points", 544, nullptr, {}, 0, B::HasTrackingPoints, B::TrackingPoints, B::WriteTrackingPoints},
        {"audio_file", 561, FieldAt<&L::fAudioFile>, {}, 1, nullptr, B::AudioFile},
        {"spatial_positioning", 566, FieldAt<&L::fSpatialPositioning>, {}, 1},
        {"audio_level", 567, FieldAt<&L::fAudioLevel>, {}, 1, nullptr, nullptr, nullptr, FIELD_IN_BASE},
        {"audio_jump", 568, FieldAt<&L::fJumpToFrame>, {}, 1, nullptr, nullptr, nullptr, FIELD_IN_BASE},
    };
    static const KavoFieldTable<ImageLayer> table(kFields);
    return table;
}

// The block is a brace, the generic values, an empty line, then the two sections and the closing
// brace.
void ImageLayerBlock::Write(ImageLayer& layer, QV_IoStream& stream)
{
    WriteWordLine(stream, "{");
    stream.IncreaseIndent();
    layer.WriteGenericValues(stream);
    stream.WriteNewline();

    Fields().WriteSections(kSections, layer, stream);
    // The indent goes back before the closing brace, so that it lines up with the opening one and
    // the caller's indent is restored.
    stream.DecreaseIndent();
    WriteWordLine(stream, "}");
}

const KavoFieldTable<ImageLayer>& ImageLayer::OwnFields()
{
    return ImageLayerBlock::Fields();
}

void ImageLayer::Save(QV_IoStream& stream)
{
    ImageLayerBlock::Write(*this, stream);
}

// Resets what a block may leave out, then reads it keyword by keyword through the field table.
// Without these resets a layer read again would keep old values: the point lists, for one, are not
// written when empty.
bool ImageLayer::Load(QV_IoStream& stream)
{
    ClearPoses();
    fInterpretedFps = -1.0f;
    // Differs from the 6 of a new layer: a block that does not mention toon_quantize ends up with
    // 0.
    fToonQuantize = 0;
    // Must be tested before the list is cleared. A picture that had masking points may have their
    // floods in its pixels, and afterwards nothing would show that.
    if (!fMaskingPoints.empty())
        fPicture.Free();
    fMaskingPoints.clear();
    // With the list empty there is no last point, and -1 is also the value a new layer starts
    // with.
    fLastMaskingPoint = -1;
    ClearTrackingPoints();
    // Remembered before reading, because the toon_effect row overwrites the flag.
    const bool toonBefore = fToonEffect;
    const bool read = ReadLayerBlock(stream, kSourceName, kNoWordSite, [&](KavoBlockReader& words) {
        return OwnFields().ReadKeyword(*this, stream, words.Keyword(), kSourceName);
    });
    // The pixels held were made for the other setting, so they are dropped. This runs even when
    // reading failed, since the flag may have changed before the failure.
    if (fToonEffect != toonBefore)
        fPicture.Free();
    return read;
}
