// kavo_v4::SwitchLayer: its older block, the switch data file, the morph between children and the
// current switch block.
#include "legacy/layers/switchlayer.h"

#include <algorithm>
#include <cstring>

#include "framework/core/streams/qv_filestream.h"
#include "legacy/layers/layerlines.h"
#include "legacy/layers/meshlayer.h"
#include "legacy/legacypath.h"
#include "lib_kavo/channels/animstring.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "platform/system/platform_file.h"

namespace kavo_v4 {

namespace {

constexpr int32_t kSwitchLayerType = 5;
constexpr int32_t kMeshLayerType = 1;
// The header line is read into this many bytes, its end not counted.
constexpr int32_t kLineBytes = 128;

// Every key but one at frame 0 that comes first.
void KeepStartKey(AnimString& keys)
{
    const int32_t kept = keys.CountKeys() > 0 && keys.KeyFrame(0) == 0 ? 1 : 0;
    for (int32_t i = keys.CountKeys() - 1; i >= kept; --i)
        keys.DeleteKey(keys.KeyFrame(i));
}

MeshLayer* VectorChild(const GroupLayer& group, const QV_String& name)
{
    for (int32_t i = 0; i < group.fNumLayers; ++i) {
        KavoLayer& child = *group.fLayers[i];
        if (child.LayerType() == kMeshLayerType && child.fName == name)
            return dynamic_cast<MeshLayer*>(&child);
    }
    return nullptr;
}

} // namespace

int32_t SwitchLayer::LayerType() const
{
    return kSwitchLayerType;
}

int32_t SwitchLayer::AnimDuration() const
{
    return std::max(fSwitchKeys.LastKeyFrame(), KavoLayer::AnimDuration());
}

bool SwitchLayer::Load(QV_IoStream& stream)
{
    fSwitchPath = "";
    return ReadGroupBlock(stream, [this, &stream](KavoBlockReader& word) {
        bool read = true;
        if (word.Is("expanded")) {
            read = stream.ReadBool(fExpanded);
        } else if (word.Is("switch")) {
            read = ReadLegacyPath(stream, fSwitchPath);
            if (read)
                LoadSwitchFile();
        } else if (word.Is("switch_interpolation")) {
            read = stream.ReadBool(fInterpolation);
        } else if (word.Is("switch_keys")) {
            read = fSwitchKeys.LoadDroppingRepeatedStart(stream);
        } else {
            return OwnKeyword::kNotMine;
        }
        return read ? OwnKeyword::kRead : OwnKeyword::kFailed;
    });
}

// The file is read whole into a channel of its own first: only a file with the header replaces
// keys, so a missing or damaged one loses none of those the document holds. The path comes from
// a document, so a pipe or a device is never opened.
void SwitchLayer::LoadSwitchFile()
{
    const char* path = fSwitchPath.Buffer();
    if (!path || !*path || !Platform::IsReadableRegularFile(path))
        return;
    QV_FileStream file;
    if (file.Open(path, true) != 0)
        return;
    char header[kLineBytes] = "";
    file.ReadLine(kLineBytes, header);
    if (std::strcmp(header, "KavoSwitch1") != 0)
        return;
    ::AnimString read;
    ReadSwitchPairs(file, read);
    file.Close();
    KeepStartKey(fSwitchKeys);
    // The file's keys come in rising frames, so each lands at the end of the list.
    for (int32_t i = 0; i < read.CountKeys(); ++i) {
        const int32_t frame = read.GetKeyWhen(i);
        const QV_String& name = read.GetValue(frame);
        if (name.Length() > 0)
            fSwitchKeys.SetValue(frame, name);
    }
    SetCurFrame(fCurFrame);
}

// Setting the frame the layer stands at again leaves the morph as it is: applied twice it would
// carry the points further.
void SwitchLayer::SetCurFrame(int32_t frame)
{
    const bool moved = frame != fCurFrame;
    SetChildrenFrame(frame);
    fCurFrame = frame;
    if (!moved || !fInterpolation || frame <= 0)
        return;
    QV_String before;
    QV_String after;
    float fraction = 0.0f;
    fSwitchKeys.GetValueParts(frame, before, after, fraction);
    MeshLayer* from = VectorChild(*this, before);
    const MeshLayer* to = VectorChild(*this, after);
    if (!from || !to || from == to || from->fMesh.fNumPoints != to->fMesh.fNumPoints)
        return;
    for (int32_t p = 0; p < from->fMesh.fNumPoints; ++p) {
        QV_Vector2& at = from->fMesh.fPoints[static_cast<size_t>(p)]->fPos;
        const QV_Vector2& target = to->fMesh.fPoints[static_cast<size_t>(p)]->fPos;
        at.x += fraction * (target.x - at.x);
        at.y += fraction * (target.y - at.y);
    }
}

void SwitchLayer::Save(QV_IoStream& stream)
{
    stream.WriteString("\t{");
    stream.WriteNewline();
    WriteValues(stream);
    LayerLines::WriteFlagLine(stream, "expanded", fExpanded);
    LayerLines::WriteQuotedLine(stream, "switch_data", fSwitchPath.Buffer());
    LayerLines::WriteFlagLine(stream, "switch_interpolation", fInterpolation);
    LayerLines::BeginLine(stream, "switch_keys");
    fSwitchKeys.Save(stream);
    WriteChildren(stream);
    stream.WriteString("\t}");
    stream.WriteNewline();
}

} // namespace kavo_v4
