// The legacy document: its header, document block and top-level layers, the current text it
// writes, and the converter installed for the document reader.
#include "legacy/document/legacydocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"
#include "legacy/layers/grouplayer.h"
#include "legacy/legacypath.h"
#include "lib_kavo/document/kavolegacyconverter.h"

// The record as the document reader holds it, without knowing its parts.
struct KavoLegacyDocument {
    // Owned here between the reader's calls, until FreeForReader takes it out.
    std::unique_ptr<LegacyDocument> record;
};

namespace {

// Compared as a whole word when reading, and written unchanged at the head of the current text.
const char* const kHeader = "application/x-vnd.qv_kavodoc";
constexpr int32_t kWordBytes = 256;
// The converter writes version 11, so its own output is refused if it is read here again.
constexpr int32_t kNewestVersion = 10;
// Below it the camera translation is a 2D channel, and the document has no depth.
constexpr int32_t kDepthVersion = 9;
// Four decimals, as the older program kept it, not the square root of 3.
constexpr float kCameraZ = 1.7321f;
// The range a new document has, for a document with nothing animated.
constexpr int32_t kNewDocumentEndFrame = 240;

// One document keyword's values; false when one cannot be read or is refused.
using KeywordReader = bool (*)(QV_IoStream& stream, LegacyDocument& record, int32_t& selected);

struct Keyword {
    const char* word;
    KeywordReader read;
};

// Takes effect from its place in the text onwards: later keywords look at fVersion, and the stream
// is told the version too. For version 8 both depth flags go off, though a later allow_3d or
// depth_sort line can set them again.
bool ReadVersion(QV_IoStream& stream, LegacyDocument& record, int32_t&)
{
    int32_t version = 0;
    if (!stream.ReadInt(version) || version > kNewestVersion)
        return false;
    record.fVersion = version;
    if (version < kDepthVersion) {
        record.fAllow3D = false;
        record.fDepthSort = false;
    }
    stream.SetVersion(version);
    return true;
}

// With the field as a template argument, each flag gets a plain function of its own that fits the
// keyword table's function pointer.
template <bool LegacyDocument::*Field>
bool ReadFlag(QV_IoStream& stream, LegacyDocument& record, int32_t&)
{
    return stream.ReadBool(record.*Field);
}

template <typename Channel, Channel LegacyDocument::*Field>
bool ReadChannel(QV_IoStream& stream, LegacyDocument& record, int32_t&)
{
    return (record.*Field).Load(stream);
}

// The older program's camera looked the other way in x and y.
void NegateCameraXY(kavo_v4::AnimVec3& position)
{
    // Each frame already has a key, so SetValue only replaces its value, and the key count and
    // codes stay as they are during the loop. The new vector is complete before the slot that at
    // refers to is overwritten. (2, -3, 5) becomes (-2, 3, 5).
    for (int32_t i = 0; i < position.CountKeys(); ++i) {
        const QV_Vector3& at = position.KeyValue(i);
        position.SetValue(position.KeyFrame(i), QV_Vector3(-at.x, -at.y, at.z));
    }
}

bool ReadCameraTranslation(QV_IoStream& stream, LegacyDocument& record, int32_t&)
{
    // Relies on the version line having come earlier; without one the record counts as version 10
    // and a 3D channel is read. In version 8 a key (2, 3) becomes (2, 3, 1.7321) here and (-2, -3,
    // 1.7321) after the sign change.
    if (record.fVersion < kDepthVersion) {
        kavo_v4::AnimVec2 flat;
        if (!flat.Load(stream))
            return false;
        for (int32_t i = 0; i < flat.CountKeys(); ++i) {
            const int32_t frame = flat.KeyFrame(i);
            const QV_Vector2& at = flat.KeyValue(i);
            // The value is set first because a key inserted by SetValue gets code 1; the next line
            // then gives it the code that was read. A key at frame 0 overwrites the constructor's.
            record.fCameraPosition.SetValue(frame, QV_Vector3(at.x, at.y, kCameraZ));
            record.fCameraPosition.SetKeyInterp(frame, flat.KeyCode(i));
        }
    } else if (!record.fCameraPosition.Load(stream)) {
        return false;
    }
    // Only this keyword changes the signs. The camera_position keyword loads the same channel and
    // keeps them as read.
    NegateCameraXY(record.fCameraPosition);
    return true;
}

bool ReadSoundtrack(QV_IoStream& stream, LegacyDocument& record, int32_t&)
{
    return kavo_v4::ReadLegacyPath(stream, record.fSoundtrack);
}

bool ReadSelectedLayer(QV_IoStream& stream, LegacyDocument&, int32_t& selected)
{
    // Only remembered for now, since the layers it counts may still follow. SelectLayer uses it
    // once the whole text is read.
    return stream.ReadInt(selected);
}

// A failed block or a 128th layer fails the whole reading; the layer is deleted either way.
bool ReadLayer(QV_IoStream& stream, LegacyDocument& record, int32_t&)
{
    int32_t type = 0;
    if (!stream.ReadInt(type))
        return false;
    std::unique_ptr<kavo_v4::KavoLayer> layer = kavo_v4::CreateLayerOfType(type);
    if (!layer->Load(stream) || record.fLayerCount >= LegacyDocument::kMaxLayers - 1)
        return false;
    // The layer is handed the record's address, so the record must stay where it is in memory
    // while its layers live.
    layer->SetDocument(&record);
    record.fLayers[record.fLayerCount++] = std::move(layer);
    return true;
}

// Words are matched exactly, and their order in the table does not matter because each occurs
// once. A reader must take all of its keyword's values, or the main loop would go on to read the
// rest as keywords.
const Keyword kKeywords[] = {
    {"version", ReadVersion},
    // The current reader refuses a frame of no pixels, which it would divide by.
    {"dimensions",
     [](QV_IoStream& stream, LegacyDocument& record, int32_t&) {
         return stream.ReadInt(record.fWidth) && stream.ReadInt(record.fHeight) && record.fWidth > 0 &&
                record.fHeight > 0;
     }},
    // Frames are timed by it, so the current reader refuses a rate that is not above 0.
    {"fps",
     [](QV_IoStream& stream, LegacyDocument& record, int32_t&) {
         // The test for a finite number also turns away NaN and infinity; infinity would pass the
         // comparison with 0.
         return stream.ReadFloat(record.fFps) && std::isfinite(record.fFps) && record.fFps > 0.0f;
     }},
    {"back_color",
     [](QV_IoStream& stream, LegacyDocument& record, int32_t&) { return stream.ReadColor(record.fBackColor); }},
    {"noise_grain",
     [](QV_IoStream& stream, LegacyDocument& record, int32_t&) { return stream.ReadInt(record.fNoiseGrain); }},
    {"allow_3d", ReadFlag<&LegacyDocument::fAllow3D>},
    {"depth_sort", ReadFlag<&LegacyDocument::fDepthSort>},
    {"distance_sort", ReadFlag<&LegacyDocument::fDistanceSort>},
    {"depth_of_field",
     [](QV_IoStream& stream, LegacyDocument& record, int32_t&) {
         // One flag and three numbers, in the same order in which WriteDocumentLines puts them
         // out.
         return stream.ReadBool(record.fDepthOfField) && stream.ReadFloat(record.fDofDistance) &&
                stream.ReadFloat(record.fDofRange) && stream.ReadFloat(record.fDofBlur);
     }},
    {"soundtrack", ReadSoundtrack},
    {"camera_translation", ReadCameraTranslation},
    {"camera_position", ReadChannel<kavo_v4::AnimVec3, &LegacyDocument::fCameraPosition>},
    {"camera_scale", ReadChannel<kavo_v4::AnimVal, &LegacyDocument::fCameraScale>},
    {"camera_rotation", ReadChannel<kavo_v4::AnimVal, &LegacyDocument::fCameraRotation>},
    {"camera_pitch_yaw", ReadChannel<kavo_v4::AnimVec2, &LegacyDocument::fCameraPitchYaw>},
    {"selected_layer", ReadSelectedLayer},
    {"layer", ReadLayer},
};

// The selected layer, or the topmost visible one above layer 0, or layer 0; it is made visible.
void SelectLayer(LegacyDocument& record, int32_t selected)
{
    // Without layers fCurLayer stays null.
    if (record.fLayerCount == 0)
        return;
    int32_t index = selected;
    // A negative number means that no layer was named. With four layers of which the top one is
    // hidden and the next visible, the search goes from 3 to 2. It stops at 0 even when that layer
    // is hidden.
    if (index < 0) {
        index = record.fLayerCount - 1;
        while (index > 0 && !record.fLayers[index]->fVisible)
            --index;
    }
    // A number past the end selects the top layer: 9 with four layers gives 3.
    index = std::min(index, record.fLayerCount - 1);
    record.fCurLayer = record.fLayers[index].get();
    record.fCurLayer->fVisible = true;
}

void WriteKeywordLine(QV_IoStream& stream, const char* keyword, const char* value)
{
    stream.WriteString(keyword);
    stream.WriteSpace();
    stream.WriteString(value);
    stream.WriteNewline();
}

void WriteIntLine(QV_IoStream& stream, const char* keyword, int32_t value)
{
    stream.WriteString(keyword);
    stream.WriteSpace();
    stream.WriteInt(value);
    stream.WriteNewline();
}

const char* FlagWord(bool flag) { return flag ? "true" : "false"; }

// The channel is not const because saving one with a cycle adds keys to it. No line end is written
// here, unlike in the other line writers; what follows the keyword is left to the channel.
void WriteChannelLine(QV_IoStream& stream, const char* keyword, kavo_v4::AnimChannel& channel)
{
    stream.WriteString(keyword);
    stream.WriteSpace();
    channel.Save(stream);
}

void WriteDocumentLines(LegacyDocument& record, QV_IoStream& stream)
{
    stream.WriteString(kHeader);
    stream.WriteNewline();
    // Fixed, whatever version the record was read from.
    WriteIntLine(stream, "version", 11);
    stream.WriteString("dimensions ");
    stream.WriteInt(record.fWidth);
    stream.WriteSpace();
    stream.WriteInt(record.fHeight);
    stream.WriteNewline();
    // An end before the start would be no range; a new document's end is what the reader keeps.
    const int32_t duration = record.AnimDuration();
    stream.WriteString("frame_range 1 ");
    // The duration is taken before the channels are saved below, because saving a cycle adds keys
    // that would lengthen it. A last key at 48 gives the range 1 to 48, and a duration of 0 gives
    // 1 to 240.
    stream.WriteInt(duration < 1 ? kNewDocumentEndFrame : duration);
    stream.WriteNewline();
    stream.WriteString("fps ");
    stream.WriteFloat(record.fFps);
    stream.WriteNewline();
    stream.WriteString("back_color ");
    stream.WriteColor(record.fBackColor);
    stream.WriteNewline();
    WriteIntLine(stream, "noise_grain", record.fNoiseGrain);
    WriteKeywordLine(stream, "allow_3d", FlagWord(record.fAllow3D));
    WriteKeywordLine(stream, "depth_sort", FlagWord(record.fDepthSort));
    WriteKeywordLine(stream, "distance_sort", FlagWord(record.fDistanceSort));
    // The reader takes the values past the line's end.
    stream.WriteString("depth_of_field ");
    stream.WriteNewline();
    stream.WriteString(FlagWord(record.fDepthOfField));
    for (float value : {record.fDofDistance, record.fDofRange, record.fDofBlur}) {
        stream.WriteSpace();
        stream.WriteFloat(value);
    }
    stream.WriteNewline();
    stream.WriteString("soundtrack ");
    stream.WriteQuoted(record.fSoundtrack.Buffer());
    stream.WriteNewline();
    // The camera channels go out under other keywords than they came in with: position as
    // camera_track, scale as camera_zoom, rotation as camera_roll, and pitch and yaw as
    // camera_pan_tilt.
    WriteChannelLine(stream, "camera_track", record.fCameraPosition);
    WriteChannelLine(stream, "camera_zoom", record.fCameraScale);
    WriteChannelLine(stream, "camera_roll", record.fCameraRotation);
    WriteChannelLine(stream, "camera_pan_tilt", record.fCameraPitchYaw);
}

KavoLegacyDocument* ReadForReader(QV_FileStream& file)
{
    // Reads the file anew by its path instead of going on from the given stream's position.
    std::unique_ptr<LegacyDocument> record = ReadLegacyDocument(file.Path());
    // A failed record is freed on return, and the null result tells the caller that nothing was
    // read.
    if (record->fFailed)
        return nullptr;
    // The caller owns the result and must hand it back to FreeForReader.
    return new KavoLegacyDocument {std::move(record)};
}

void WriteForReader(KavoLegacyDocument* held, QV_IoStream& stream)
{
    WriteLegacyDocumentAsCurrent(*held->record, stream);
}

void FreeForReader(KavoLegacyDocument* held)
{
    // Null is accepted. The record is moved out first, so the delete below finds only an empty
    // pointer in the holder.
    if (held)
        FreeLegacyDocument(std::move(held->record));
    delete held;
}

// The functions stand in the order read, write, free. The object lasts as long as the program,
// since InstallLegacyConverter passes on its address.
const KavoLegacyConverter kConverter = {ReadForReader, WriteForReader, FreeForReader};

} // namespace

// These values remain for every keyword that the text does not contain. A null path becomes an
// empty one, which ReadLegacyDocument then reports as a failure.
LegacyDocument::LegacyDocument(const char* path)
    : fFailed(false)
    , fVersion(kNewestVersion)
    , fCurFrame(0)
    , fPath(path ? path : "")
    , fCurLayer(nullptr)
    , fWidth(320)
    , fHeight(240)
    , fFps(24.0f)
    , fBackColor {255, 255, 255, 255}
    , fNoiseGrain(0)
    , fAllow3D(true)
    , fDepthSort(false)
    , fDistanceSort(false)
    , fDepthOfField(false)
    , fDofDistance(2.0f)
    , fDofRange(1.0f)
    , fDofBlur(0.05f)
    , fLayerCount(0)
{
    // The channels already have a key at frame 0, so these calls replace its value and add none.
    // An untouched camera therefore still has a duration of 0.
    fCameraPosition.SetValue(0, QV_Vector3(0.0f, 0.0f, kCameraZ));
    fCameraScale.SetValue(0, 1.0f);
}

void LegacyDocument::SetCurFrame(int32_t frame)
{
    if (frame == fCurFrame)
        return;
    fCurFrame = frame;
    for (int32_t i = 0; i < fLayerCount; ++i)
        fLayers[i]->SetCurFrame(frame);
}

int32_t LegacyDocument::AnimDuration() const
{
    // The 0 in the list keeps the result from going negative, whatever the channels report.
    int32_t duration = std::max({0, fCameraPosition.LastKeyFrame(), fCameraScale.LastKeyFrame(),
                                 fCameraRotation.LastKeyFrame(), fCameraPitchYaw.LastKeyFrame()});
    for (int32_t i = 0; i < fLayerCount; ++i)
        duration = std::max(duration, fLayers[i]->AnimDuration());
    return duration;
}

std::unique_ptr<LegacyDocument> ReadLegacyDocument(const char* path)
{
    auto record = std::make_unique<LegacyDocument>(path);
    QV_FileStream file;
    // Open returns 0 on success. The empty path is tested first, so no attempt is made to open it.
    if (record->fPath.IsEmpty() || file.Open(record->fPath.Buffer(), true) != 0) {
        record->fFailed = true;
        return record;
    }
    ReadLegacyDocumentStream(file, *record);
    file.Close();
    return record;
}

void ReadLegacyDocumentStream(QV_IoStream& stream, LegacyDocument& record)
{
    // The version in the record, 10 for a new one, applies until a version line changes it.
    stream.Rewind();
    stream.SetVersion(record.fVersion);
    char word[kWordBytes];
    if (!stream.ReadWord(kWordBytes, word) || std::strcmp(word, kHeader) != 0) {
        record.fFailed = true;
        return;
    }
    // Stays -1 when there is no selected_layer line, which makes SelectLayer search for a visible
    // layer.
    int32_t selected = -1;
    // When no further word can be read the loop simply ends, and this does not count as a failure.
    while (stream.ReadWord(kWordBytes, word)) {
        // A comment on the last line, without a line end after it, ends the file.
        if (word[0] == '#') {
            if (!stream.SkipLine())
                break;
            continue;
        }
        const auto keyword = std::find_if(std::begin(kKeywords), std::end(kKeywords),
                                          [&word](const Keyword& k) { return std::strcmp(k.word, word) == 0; });
        // Any other word, and so each of its values, is passed over.
        if (keyword != std::end(kKeywords) && !keyword->read(stream, record, selected)) {
            // Reading stops at once. Layers read so far stay in the record, but none is selected,
            // so fCurLayer is still null.
            record.fFailed = true;
            return;
        }
    }
    // Must wait until all layers are in, because the number may come before them in the text.
    SelectLayer(record, selected);
}

int32_t WriteLegacyDocumentAsCurrent(LegacyDocument& record, QV_IoStream& stream)
{
    // The text is written with the layers at frame 0. The old frame is put back at the end, after
    // a write error too.
    const int32_t kept = record.fCurFrame;
    record.SetCurFrame(0);
    WriteDocumentLines(record, stream);
    // Layers go out in stored order, bottom first. After a write error no further layer is
    // started; since the result is 0 even then, the caller has to ask the stream.
    for (int32_t i = 0; i < record.fLayerCount && !stream.HasWriteError(); ++i) {
        WriteIntLine(stream, "layer_type", record.fLayers[i]->LayerType());
        record.fLayers[i]->Save(stream);
    }
    record.SetCurFrame(kept);
    return 0;
}

void FreeLegacyDocument(std::unique_ptr<LegacyDocument> record)
{
    // Ownership came with the argument, so the caller's pointer is already empty. The layers go
    // with the record.
    record.reset();
}

void InstallLegacyConverter()
{
    // Only the address is stored, so calling this again changes nothing.
    KavoLegacyConverter::Installed = &kConverter;
}
