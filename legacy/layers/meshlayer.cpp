// kavo_v4::MeshLayer: its older block, its current block and the layer at a frame.
#include "legacy/layers/meshlayer.h"

#include <algorithm>
#include <vector>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/qv_matrix.h"
#include "legacy/layers/layerlines.h"
#include "legacy/skeleton/k_skeleton.h"
#include "lib_kavo/kavoblockreader.h"

namespace kavo_v4 {

namespace {

// The current vector layer's type number.
constexpr int32_t kMeshLayerType = 1;
// A point's bone index for the flexible binding to the whole skeleton.
constexpr int32_t kFlexibleBone = -2;

// Pairs a block keyword with the function that reads its value; a false result fails the whole
// block.
struct MeshKeyword {
    const char* keyword;
    bool (*read)(MeshLayer& layer, QV_IoStream& stream);
};

// Each field named in the table below gets its own instance, and the field's type selects the
// ReadFieldValue overload.
template <auto Field>
bool ReadField(MeshLayer& layer, QV_IoStream& stream)
{
    return ReadFieldValue(stream, layer.*Field);
}

// Both numbers stand on one older line, amplitude first; WriteVectorLines splits them into
// noise_amp and noise_scale.
bool ReadNoiseValues(MeshLayer& layer, QV_IoStream& stream)
{
    return stream.ReadFloat(layer.fNoiseAmp) && stream.ReadFloat(layer.fNoiseScale);
}

// The block reader has already taken the word "cMesh" from the stream, so the mesh starts reading
// behind it.
bool ReadMesh(MeshLayer& layer, QV_IoStream& stream)
{
    return layer.fMesh.LoadAfterKeyword(stream);
}

const MeshKeyword kKeywords[] = {
    {"noisy_shapes", ReadField<&MeshLayer::fNoisyShapes>},
    {"noisy_lines", ReadField<&MeshLayer::fNoisyLines>},
    {"animated_noise", ReadField<&MeshLayer::fAnimatedNoise>},
    {"noise_values", ReadNoiseValues},
    {"extra_lines", ReadField<&MeshLayer::fExtraLines>},
    {"cMesh", ReadMesh},
};

} // namespace

// These values stay in force for each keyword the block leaves out, and Save writes them like
// values that were read.
MeshLayer::MeshLayer()
    : fNoisyShapes(false)
    , fNoisyLines(false)
    , fAnimatedNoise(false)
    , fNoiseAmp(0.033333335f)
    , fNoiseScale(0.13333334f)
    , fExtraLines(0)
{
}

int32_t MeshLayer::LayerType() const
{
    return kMeshLayerType;
}

// The mesh is emptied first, so a block without "cMesh" does not keep an earlier drawing. Words
// outside this layer's table are handed back as kNotMine and go to KavoLayer::ReadValue.
bool MeshLayer::Load(QV_IoStream& stream)
{
    fMesh.Empty();
    return ReadBlock(stream, [this, &stream](KavoBlockReader& word) {
        const MeshKeyword* entry = FindKeywordEntry(kKeywords, word.Keyword());
        if (!entry)
            return OwnKeyword::kNotMine;
        return entry->read(*this, stream) ? OwnKeyword::kRead : OwnKeyword::kFailed;
    });
}

// Common lines come first, then the vector lines, all inside one pair of braces. Saving changes
// the layer: WriteValues scales its alpha channels in place.
void MeshLayer::Save(QV_IoStream& stream)
{
    stream.WriteString("{");
    stream.WriteNewline();
    WriteValues(stream);
    WriteVectorLines(stream);
    stream.WriteString("}");
    stream.WriteNewline();
}

void MeshLayer::WriteVectorLines(QV_IoStream& stream)
{
    LayerLines::WriteFlagLine(stream, "noisy_shapes", fNoisyShapes);
    LayerLines::WriteFlagLine(stream, "noisy_lines", fNoisyLines);
    LayerLines::WriteFlagLine(stream, "animated_noise", fAnimatedNoise);
    LayerLines::WriteFloatLine(stream, "noise_amp", fNoiseAmp);
    LayerLines::WriteFloatLine(stream, "noise_scale", fNoiseScale);
    LayerLines::WriteIntLine(stream, "extra_lines", fExtraLines);
    stream.WriteString("\tmesh");
    stream.WriteNewline();
    // Once a write has failed the mesh block is left out.
    if (!stream.HasWriteError())
        fMesh.Save(stream);
}

// Asking for the frame already shown does nothing. Otherwise the channels place the points first,
// and the bones then move those fresh positions.
void MeshLayer::SetCurFrame(int32_t frame)
{
    if (frame == fCurFrame)
        return;
    fMesh.SetFrame(frame);
    // Frame 0 is the rest pose, so there the points stay exactly where their channels put them.
    if (K_Skeleton* skeleton = ParentSkeleton(); skeleton && frame != 0)
        FollowBones(*skeleton, frame);
    fCurFrame = frame;
}

// The bones move points in the bone layer's space: into it by the layer's own transform, and
// back out by its inverse. A layer flattened to nothing cannot be left again, and its points
// stay where their channels put them.
void MeshLayer::FollowBones(K_Skeleton& skeleton, int32_t frame)
{
    QV_Matrix toBones;
    GetLayerTransform(frame, toBones);
    QV_Matrix fromBones = toBones;
    if (!fromBones.Invert())
        return;
    for (int32_t p = 0; p < fMesh.fNumPoints; ++p) {
        K_Point& point = *fMesh.fPoints[static_cast<size_t>(p)];
        QV_Matrix moved;
        if (point.fBoneIndex >= 0) {
            if (const K_Bone* bone = skeleton.GetBone(point.fBoneIndex))
                moved = bone->fDeformMatrix;
        } else if (point.fBoneIndex == kFlexibleBone) {
            // The flexible matrix is chosen by the point's position at frame 0, taken into the
            // bones' space, so a point keeps its binding while its own channel moves it.
            QV_Vector2 rest = point.fAnimPos.GetValue(0);
            toBones.Transform(rest);
            moved = skeleton.FlexibleMatrix(rest.x, rest.y);
        } else {
            // Other negative indexes mean the point is bound to no bone.
            continue;
        }
        // The order matters: with the layer shifted by (2, 0) and a bone moving things by (0, 1),
        // a point at (1, 0) goes to (3, 0), then (3, 1), and back to (1, 1).
        toBones.Transform(point.fPos);
        moved.Transform(point.fPos);
        fromBones.Transform(point.fPos);
    }
}

void MeshLayer::DeleteParentBone(int32_t bone)
{
    const K_Skeleton* skeleton = ParentSkeleton();
    if (!skeleton)
        return;
    const std::vector<int32_t> renumbered = skeleton->RemapTable(bone);
    // An index past the table's end becomes -1, which FollowBones skips.
    auto remap = [&renumbered](int32_t index) {
        return index < static_cast<int32_t>(renumbered.size()) ? renumbered[static_cast<size_t>(index)] : -1;
    };
    if (fParentBone >= 0)
        fParentBone = remap(fParentBone);
    for (int32_t p = 0; p < fMesh.fNumPoints; ++p) {
        K_Point& point = *fMesh.fPoints[static_cast<size_t>(p)];
        // Only real bone indexes are renumbered; -2 must stay, or the point would lose its
        // flexible binding.
        if (point.fBoneIndex >= 0)
            point.fBoneIndex = remap(point.fBoneIndex);
    }
}

int32_t MeshLayer::AnimDuration() const
{
    return std::max(fMesh.AnimDuration(), KavoLayer::AnimDuration());
}

} // namespace kavo_v4
