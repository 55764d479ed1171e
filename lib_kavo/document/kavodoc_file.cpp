// KavoDoc: the document text: header, version, project values, styles, camera and layer blocks.
//
// The reader takes keywords in any order; the section lines are comments. A failure stops the
// reading and leaves everything read before it in the document; the stream keeps the first
// failure text. Saving writes a temporary file beside the document and puts it in place of the
// old one only when every byte was written, so a failed save never costs the saved document.
#include "lib_kavo/document/kavodoc.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/core/text/localize.h"
#include "lib_kavo/document/kavolegacyconverter.h"
#include "lib_kavo/kavorecordio.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/styles/k_style.h"
#include "platform/system/platform_file.h"
#include "platform/system/platform_time.h"

const KavoLegacyConverter* KavoLegacyConverter::Installed = nullptr;

namespace {

constexpr const char* kHeader = "application/x-vnd.qv_kavodoc";
constexpr const char* kSourceName = "kavodoc";
constexpr int32_t kCurrentVersion = KavoDoc::kFileVersion;
constexpr int32_t kOldestVersion = 8;
constexpr int32_t kNewestLegacyVersion = 10;
constexpr int32_t kSaveFailed = -7;

// Failure sites of the reader.
constexpr int32_t kNoWordSite = 96;
constexpr int32_t kVersionSite = 120;
constexpr int32_t kWidthSite = 179;
constexpr int32_t kHeightSite = 180;
constexpr int32_t kStartFrameSite = 186;
constexpr int32_t kEndFrameSite = 187;
constexpr int32_t kFpsSite = 200;
constexpr int32_t kLayerSite = 296;

void WriteLine(QV_IoStream& stream, const char* text)
{
    stream.WriteString(text);
    stream.WriteNewline();
}

void BeginLine(QV_IoStream& stream, const char* keyword)
{
    stream.WriteString(keyword);
    stream.WriteSpace();
}

void WriteFlag(QV_IoStream& stream, bool flag)
{
    KavoRecordIO::WriteFlag(stream, flag);
}

// A line break inside the comment would start a line the reader takes for a keyword, and the
// document would no longer open.
void WriteCommentLines(QV_IoStream& stream, const char* comment)
{
    QV_String line("### ");
    for (const char* c = comment; *c; ++c)
        line.AppendChar(*c == '\n' || *c == '\r' ? ' ' : *c);
    WriteLine(stream, line.Buffer());
    QV_String created(Platform::LocalTimeText().c_str());
    created.TrimLeft();
    created.TrimRight();
    stream.WriteString("### Created: ");
    WriteLine(stream, created.Buffer());
}

int32_t AddClamped(int32_t value, int64_t added)
{
    int64_t sum = static_cast<int64_t>(value) + added;
    return static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
}

// One read of a whole document from one stream.
class DocumentReader {
public:
    DocumentReader(KavoDoc& doc, QV_IoStream& stream)
        : fDoc(doc)
        , fStream(stream)
        , fWord(new char[QV_IoStream::kWorkBufferSize])
        , fSelected(-1)
        , fHasSelected(false)
    {
        fWord[0] = 0;
    }

    bool Read();

private:
    enum class Step { kGoOn, kFailed, kFinished };
    using Handler = Step (DocumentReader::*)();
    struct Keyword {
        const char* keyword;
        Handler handle;
    };

    bool ReadKeywords();
    Step Dispatch(const char* word);
    Step Fail(int32_t site);
    Step FailWith(const char* text);
    void Finish();
    void AppendLayer(KavoLayer* layer);

    Step ReadVersion();
    Step ReadFromConverter();
    Step ReadDimensions();
    Step ReadFrameRange();
    Step ReadFps();
    Step ReadBackColor();
    Step ReadDepthOfField();
    Step ReadRenderStyle();
    Step ReadSoundtrack();
    Step ReadStyle();
    Step ReadLayer();
    Step ReadSelectedLayer();

    // The two integers of a line, taken only together: each must be readable and pass the check
    // (with its index and the pair read so far), else the line fails at that value's site.
    template <typename Check>
    bool ReadIntPair(int32_t (&pair)[2], int32_t firstSite, int32_t secondSite, Check passes)
    {
        for (int32_t i = 0; i < 2; ++i) {
            if (!fStream.ReadInt(pair[i]) || !passes(i, pair)) {
                Fail(i == 0 ? firstSite : secondSite);
                return false;
            }
        }
        return true;
    }
    Step ReadInt(int32_t& value, int32_t site) { return fStream.ReadInt(value) ? Step::kGoOn : Fail(site); }
    Step ReadFloat(float& value, int32_t site) { return fStream.ReadFloat(value) ? Step::kGoOn : Fail(site); }
    Step ReadBool(bool& value, int32_t site) { return fStream.ReadBool(value) ? Step::kGoOn : Fail(site); }
    // The keywords of one value straight into a field of the document.
    template <int32_t KavoDoc::*Field, int32_t Site>
    Step IntValue() { return ReadInt(fDoc.*Field, Site); }
    template <float KavoDoc::*Field, int32_t Site>
    Step FloatValue() { return ReadFloat(fDoc.*Field, Site); }
    template <bool KavoDoc::*Field, int32_t Site>
    Step FlagValue() { return ReadBool(fDoc.*Field, Site); }
    template <typename Channel, Channel KavoDoc::*Field, int32_t Site>
    Step ChannelValue() { return (fDoc.*Field).Load(fStream, true) ? Step::kGoOn : Fail(Site); }

    static const Keyword kKeywords[];

    KavoDoc& fDoc;
    QV_IoStream& fStream;
    std::unique_ptr<char[]> fWord;
    int32_t fSelected;
    bool fHasSelected;
    // The converted text was read by a reader of its own, which also finished the document.
    bool fConverted = false;
};

const DocumentReader::Keyword DocumentReader::kKeywords[] = {
    {"version", &DocumentReader::ReadVersion},
    {"dimensions", &DocumentReader::ReadDimensions},
    {"frame_range", &DocumentReader::ReadFrameRange},
    {"fps", &DocumentReader::ReadFps},
    {"back_color", &DocumentReader::ReadBackColor},
    {"noise_grain", &DocumentReader::IntValue<&KavoDoc::fNoiseGrain, 202>},
    {"allow_3d", &DocumentReader::FlagValue<&KavoDoc::fAllow3D, 203>},
    {"depth_sort", &DocumentReader::FlagValue<&KavoDoc::fDepthSort, 204>},
    {"distance_sort", &DocumentReader::FlagValue<&KavoDoc::fDistanceSort, 205>},
    {"depth_of_field", &DocumentReader::ReadDepthOfField},
    {"global_render_style", &DocumentReader::ReadRenderStyle},
    {"stereo_mode", &DocumentReader::IntValue<&KavoDoc::fStereoMode, 235>},
    {"stereo_separation", &DocumentReader::FloatValue<&KavoDoc::fStereoSeparation, 242>},
    {"extra_swf_frame", &DocumentReader::FlagValue<&KavoDoc::fExtraSwfFrame, 248>},
    {"soundtrack", &DocumentReader::ReadSoundtrack},
    {"style", &DocumentReader::ReadStyle},
    {"camera_track", &DocumentReader::ChannelValue<AnimVec3, &KavoDoc::fCameraTrack, 289>},
    {"camera_zoom", &DocumentReader::ChannelValue<AnimVal, &KavoDoc::fCameraZoom, 290>},
    {"camera_roll", &DocumentReader::ChannelValue<AnimVal, &KavoDoc::fCameraRoll, 291>},
    {"camera_pan_tilt", &DocumentReader::ChannelValue<AnimVec2, &KavoDoc::fCameraPanTilt, 292>},
    {"layer_type", &DocumentReader::ReadLayer},
    {"selected_layer", &DocumentReader::ReadSelectedLayer},
};

// The layers are only appended while reading: the drawing order is built and the document
// brought to its frame once the whole text is read, since a layer brought to a frame may run its
// script, and that must see the whole document (and ask for trust only after it was read).
bool DocumentReader::Read()
{
    const bool read = ReadKeywords();
    fDoc.RebuildLayerList();
    if (read && !fConverted) {
        // Frame changes pass over hidden layers, but a layer just read starts at the document's
        // frame whether shown or not, as any layer added to a document does.
        for (KavoLayer* layer : fDoc.fLayers) {
            if (!layer->visible || layer->renderOnly)
                layer->SetCurFrame(fDoc.fCurFrame);
        }
        fDoc.SetCurFrame(fDoc.fCurFrame);
    }
    return read;
}

bool DocumentReader::ReadKeywords()
{
    char* word = fWord.get();
    if (!fStream.ReadWord(QV_IoStream::kWorkBufferSize, word)) {
        Fail(kNoWordSite);
        return false;
    }
    if (std::strcmp(word, kHeader) != 0) {
        QV_String text("Bad file header: ");
        text.Append(word);
        FailWith(text.Buffer());
        return false;
    }
    fDoc.fFileVersion = -1;
    for (;;) {
        // The stream gives no empty word: a read that fails at the end of the text is the end.
        if (!fStream.ReadWord(QV_IoStream::kWorkBufferSize, word)) {
            if (fStream.AtEnd())
                break;
            Fail(kNoWordSite);
            return false;
        }
        if (word[0] == 0)
            break;
        if (word[0] == '#') {
            fStream.SkipLine();
            continue;
        }
        Step step = Dispatch(word);
        if (step == Step::kFailed)
            return false;
        if (step == Step::kFinished) {
            fConverted = true;
            return !fDoc.fReadError;
        }
    }
    Finish();
    return true;
}

DocumentReader::Step DocumentReader::Dispatch(const char* word)
{
    for (const Keyword& entry : kKeywords) {
        if (std::strcmp(entry.keyword, word) == 0)
            return (this->*entry.handle)();
    }
    KavoRecordIO::StoreUnknownKeyword(fStream, word);
    return Fail(0);
}

// A site of 0 adds no text of its own: the failure's text is already stored.
DocumentReader::Step DocumentReader::Fail(int32_t site)
{
    fDoc.fReadError = true;
    if (site > 0)
        KavoRecordIO::StoreReadError(fStream, kSourceName, site);
    return Step::kFailed;
}

DocumentReader::Step DocumentReader::FailWith(const char* text)
{
    fStream.SetErrorText(text);
    return Fail(0);
}

// Without a stored choice the topmost visible layer above the bottom one is selected. The
// stored index is kept inside the list both ways: a negative one named no layer at all.
void DocumentReader::Finish()
{
    const int32_t count = fDoc.CountLayers();
    if (count > 0) {
        int32_t index = 0;
        if (fHasSelected) {
            index = fSelected < 0 ? 0 : fSelected >= count ? count - 1 : fSelected;
        } else {
            for (int32_t i = count - 1; i >= 1; --i) {
                if (fDoc.fLayers[i]->visible) {
                    index = i;
                    break;
                }
            }
        }
        fDoc.fSelLayer = fDoc.fLayers[index];
        fDoc.fSelLayer->visible = true;
    }
    if (fDoc.fStereoSeparation > 0.0f && fDoc.fStereoMode == 0)
        fDoc.fStereoMode = 1;
    fDoc.RelinkStyles();
}

DocumentReader::Step DocumentReader::ReadVersion()
{
    if (fDoc.fFileVersion >= 0) {
        KavoRecordIO::StoreUnknownKeyword(fStream, "version");
        return Fail(0);
    }
    int32_t version = 0;
    if (!fStream.ReadInt(version))
        return Fail(kVersionSite);
    if (version > kCurrentVersion)
        return FailWith(Localize("/Kavo/Document/FileIsTooNew=This file is from a newer version of Velmo Studio, "
                                 "and cannot be opened by this version."));
    if (version < kOldestVersion)
        return FailWith("This file is from a very old version of Velmo Studio, and must be updated with the "
                        "updater application.");
    if (version <= kNewestLegacyVersion && fStream.IsFileStream())
        return ReadFromConverter();
    fStream.SetVersion(version);
    fDoc.fFileVersion = version;
    return Step::kGoOn;
}

// The converter reads the old file and writes it out as current text, which this same reader
// then reads from memory; that ends the reading of the file.
DocumentReader::Step DocumentReader::ReadFromConverter()
{
    const char* couldNotOpen = "This appears to be an older Velmo Studio file, but it couldn't be opened.";
    const KavoLegacyConverter* converter = KavoLegacyConverter::Installed;
    auto* file = dynamic_cast<QV_FileStream*>(&fStream);
    KavoLegacyDocument* record = converter && file ? converter->ReadLegacyDocument(*file) : nullptr;
    if (!record)
        return FailWith(couldNotOpen);
    QV_MemStream converted;
    bool opened = converted.Open(0) == 0;
    converted.SetVersion(kCurrentVersion);
    if (opened)
        converter->WriteLegacyDocumentAsCurrent(record, converted);
    converter->FreeLegacyDocument(record);
    if (!opened || converted.HasWriteError())
        return FailWith(couldNotOpen);
    converted.Rewind();
    fDoc.ReadDocument(converted);
    if (!converted.ErrorText().IsEmpty())
        fStream.SetErrorText(converted.ErrorText().Buffer());
    else if (fDoc.fReadError)
        fStream.SetErrorText(couldNotOpen);
    return fDoc.fReadError ? Step::kFailed : Step::kFinished;
}

// A frame of no pixels, or a negative one, would be divided by.
DocumentReader::Step DocumentReader::ReadDimensions()
{
    int32_t size[2] = {0, 0};
    if (!ReadIntPair(size, kWidthSite, kHeightSite, [](int32_t i, const int32_t (&pair)[2]) { return pair[i] > 0; }))
        return Step::kFailed;
    fDoc.fWidth = size[0];
    fDoc.fHeight = size[1];
    return Step::kGoOn;
}

// An end of 0 or less runs to the end of the animation; any other end before the start is no range.
DocumentReader::Step DocumentReader::ReadFrameRange()
{
    int32_t range[2] = {0, 0};
    auto inOrder = [](int32_t i, const int32_t (&pair)[2]) { return i == 0 || pair[1] <= 0 || pair[1] >= pair[0]; };
    if (!ReadIntPair(range, kStartFrameSite, kEndFrameSite, inOrder))
        return Step::kFailed;
    fDoc.fStartFrame = range[0];
    fDoc.fEndFrame = range[1];
    return Step::kGoOn;
}

DocumentReader::Step DocumentReader::ReadFps()
{
    float fps = 0.0f;
    if (!fStream.ReadFloat(fps) || !std::isfinite(fps) || fps <= 0.0f)
        return Fail(kFpsSite);
    fDoc.fFps = fps;
    return Step::kGoOn;
}

DocumentReader::Step DocumentReader::ReadBackColor()
{
    return fStream.ReadColor(fDoc.fBackColor) ? Step::kGoOn : Fail(201);
}

DocumentReader::Step DocumentReader::ReadDepthOfField()
{
    if (ReadBool(fDoc.fDofEnabled, 209) != Step::kGoOn || ReadFloat(fDoc.fDofDistance, 210) != Step::kGoOn
        || ReadFloat(fDoc.fDofRange, 211) != Step::kGoOn)
        return Step::kFailed;
    return ReadFloat(fDoc.fDofBlur, 212);
}

// The flag that applies the style to every layer came with format 29; before, it was always on.
DocumentReader::Step DocumentReader::ReadRenderStyle()
{
    KavoRenderStyle& style = fDoc.fRenderStyle;
    if (ReadInt(style.fFillStyle, 218) != Step::kGoOn || ReadInt(style.fLineStyle, 219) != Step::kGoOn
        || ReadInt(style.fLayerStyle, 220) != Step::kGoOn)
        return Step::kFailed;
    if (fStream.Version() < 29) {
        style.fApplyToAll = true;
        return Step::kGoOn;
    }
    return ReadBool(style.fApplyToAll, 223);
}

// Old documents named one soundtrack; it becomes an audio layer that starts at the first frame
// and plays that file (only a regular file is read, as for every audio layer).
DocumentReader::Step DocumentReader::ReadSoundtrack()
{
    if (!fStream.ReadPath(fDoc.fSoundtrack))
        return Fail(254);
    if (fDoc.fSoundtrack.IsEmpty())
        return Step::kGoOn;
    auto* audio = new AudioLayer;
    audio->SetAudioFile(fDoc.fSoundtrack.Buffer(), false);
    audio->SetName(fDoc.fSoundtrack.FileName().Buffer());
    audio->timingOffset = AddClamped(1, -static_cast<int64_t>(fDoc.fStartFrame));
    AppendLayer(audio);
    fDoc.fSoundtrack.Set("");
    return Step::kGoOn;
}

DocumentReader::Step DocumentReader::ReadStyle()
{
    auto* style = new K_Style;
    if (!style->Load(fStream, false, false)) {
        delete style;
        return Fail(272);
    }
    fDoc.AddStyle(style);
    return Step::kGoOn;
}

DocumentReader::Step DocumentReader::ReadLayer()
{
    int32_t type = 0;
    if (!fStream.ReadInt(type))
        return Fail(kLayerSite);
    KavoLayer* layer = KavoLayer::CreateLayerOfType(type);
    if (!layer->Load(fStream)) {
        delete layer;
        return Fail(kLayerSite);
    }
    AppendLayer(layer);
    return Step::kGoOn;
}

void DocumentReader::AppendLayer(KavoLayer* layer)
{
    layer->SetDocument(&fDoc);
    fDoc.fLayers.push_back(layer);
}

DocumentReader::Step DocumentReader::ReadSelectedLayer()
{
    if (ReadInt(fSelected, 313) != Step::kGoOn)
        return Step::kFailed;
    fHasSelected = true;
    return Step::kGoOn;
}

} // namespace

KavoDoc::KavoDoc(QV_IoStream& stream)
{
    Init();
    ReadDocument(stream);
}

bool KavoDoc::ReadDocument(QV_IoStream& stream)
{
    return DocumentReader(*this, stream).Read();
}

void KavoDoc::WriteStaticValues(QV_IoStream& stream)
{
    WriteLine(stream, "### static values");
    BeginLine(stream, "dimensions");
    stream.WriteInt(fWidth);
    stream.WriteSpace();
    stream.WriteInt(fHeight);
    stream.WriteNewline();
    BeginLine(stream, "frame_range");
    stream.WriteInt(fStartFrame);
    stream.WriteSpace();
    stream.WriteInt(fEndFrame);
    stream.WriteNewline();
    BeginLine(stream, "fps");
    stream.WriteFloat(fFps);
    stream.WriteNewline();
    BeginLine(stream, "back_color");
    stream.WriteColor(fBackColor);
    stream.WriteNewline();
    BeginLine(stream, "noise_grain");
    stream.WriteInt(fNoiseGrain);
    stream.WriteNewline();
    BeginLine(stream, "allow_3d");
    WriteFlag(stream, fAllow3D);
    stream.WriteNewline();
    BeginLine(stream, "depth_sort");
    WriteFlag(stream, fDepthSort);
    stream.WriteNewline();
    BeginLine(stream, "distance_sort");
    WriteFlag(stream, fDistanceSort);
    stream.WriteNewline();
    BeginLine(stream, "depth_of_field");
    WriteFlag(stream, fDofEnabled);
    for (float value : {fDofDistance, fDofRange, fDofBlur}) {
        stream.WriteSpace();
        stream.WriteFloat(value);
    }
    stream.WriteNewline();
    BeginLine(stream, "global_render_style");
    for (int32_t value : {fRenderStyle.fFillStyle, fRenderStyle.fLineStyle, fRenderStyle.fLayerStyle}) {
        stream.WriteInt(value);
        stream.WriteSpace();
    }
    WriteFlag(stream, fRenderStyle.fApplyToAll);
    stream.WriteNewline();
    BeginLine(stream, "stereo_mode");
    stream.WriteInt(fStereoMode);
    stream.WriteNewline();
    BeginLine(stream, "stereo_separation");
    stream.WriteFloat(fStereoSeparation);
    stream.WriteNewline();
    BeginLine(stream, "extra_swf_frame");
    WriteFlag(stream, fExtraSwfFrame);
    stream.WriteNewline();
    BeginLine(stream, "soundtrack");
    stream.WritePath(fSoundtrack.Buffer());
    stream.WriteNewline();
}

int32_t KavoDoc::WriteDocument(QV_IoStream& stream, const char* comment)
{
    const KavoDoc* outerWriting = WritingDocument(stream);
    SetWritingDocument(stream, this);
    const int32_t previousFrame = fCurFrame;
    SetCurFrame(0);

    WriteLine(stream, kHeader);
    BeginLine(stream, "version");
    stream.WriteInt(kCurrentVersion);
    stream.WriteNewline();
    if (comment && comment[0])
        WriteCommentLines(stream, comment);
    stream.WriteNewline();
    WriteStaticValues(stream);

    stream.WriteNewline();
    WriteLine(stream, "### styles");
    for (K_Style* style : fStyles) {
        WriteLine(stream, "style");
        style->Save(stream, false, false);
    }

    stream.WriteNewline();
    WriteLine(stream, "### animated values");
    WriteLine(stream, "camera_track");
    fCameraTrack.Save(stream, true);
    WriteLine(stream, "camera_zoom");
    fCameraZoom.Save(stream, true);
    WriteLine(stream, "camera_roll");
    fCameraRoll.Save(stream, true);
    WriteLine(stream, "camera_pan_tilt");
    fCameraPanTilt.Save(stream, true);

    stream.WriteNewline();
    WriteLine(stream, "### layers");
    WriteLayerBlocks(stream, LayerWriterThreads());

    SetCurFrame(previousFrame);
    SetWritingDocument(stream, outerWriting);
    return 0;
}

// The old file is replaced only by a whole new one: a full disk or a failing rename leaves it
// as it was, and the document stays unsaved.
int32_t KavoDoc::WriteFile(const char* path, const char* comment)
{
    if (!path || !*path)
        return kSaveFailed;
    QV_String temporary(path);
    temporary.Append(".tmp");
    QV_FileStream file;
    if (file.Open(temporary.Buffer(), false, true) != 0)
        return kSaveFailed;
    file.SetVersion(kCurrentVersion);
    WriteDocument(file, comment);
    file.Close();
    if (file.HasWriteError() || !Platform::ReplaceFile(temporary.Buffer(), path)) {
        Platform::RemoveFile(temporary.Buffer());
        return kSaveFailed;
    }
    return 0;
}

int32_t KavoDoc::Save(const char* comment)
{
    if (fPath.IsEmpty() || WriteFile(fPath.Buffer(), comment) != 0)
        return kSaveFailed;
    fFileVersion = kCurrentVersion;
    fDirty = false;
    return 0;
}

bool KavoDoc::WriteToMemory(QV_MemStream& memory, const char* comment)
{
    if (memory.Open(4096) != 0)
        return false;
    memory.SetVersion(kFileVersion);
    WriteDocument(memory, comment);
    return !memory.HasWriteError();
}

std::unique_ptr<KavoDoc> KavoDoc::CopyThroughMemory(const char* comment)
{
    QV_MemStream memory;
    if (!WriteToMemory(memory, comment))
        return nullptr;
    memory.Rewind();
    auto copy = std::make_unique<KavoDoc>();
    // The copy's layer scripts run only as the open document's do; it never asks.
    copy->TakeScriptTrust(*this);
    if (!copy->ReadDocument(memory))
        return nullptr;
    copy->SetPath(fPath.Buffer());
    return copy;
}
