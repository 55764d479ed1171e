// A wizard character posed for one view in a bone layer, with an empty vector layer per body
// part, as a build has them before the body is drawn.
#pragma once

#include <memory>

#include "app/charwizard/characterparams.h"
#include "app/charwizard/characterskeleton.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace charwizard_test {

inline const char* const kViewNames[6] = {"", "Front", "Front 3/4", "Side", "Back 3/4", "Back"};

inline QV_Vector2 Through(const QV_Matrix& matrix, const QV_Vector2& point)
{
    QV_Vector2 result = point;
    matrix.Transform(result);
    return result;
}

// At 24 frames per second, a Man unless another preset is given.
class PosedCharacter {
public:
    explicit PosedCharacter(int32_t view, void (CharacterParams::*preset)() = &CharacterParams::SetPresetMan)
        : fView(view)
    {
        (record.*preset)();
    }

    // Builds the skeleton from the record as it stands, poses it and gives it its part layers.
    void Pose()
    {
        record.SetBuildSizes(&document);
        BuildCharacterSkeleton(record, *owner.Skeleton());
        PoseView(record, fView);
        owner.Skeleton()->UpdateBoneMatrix(-1);
        for (int32_t part = 0; part < CHAR_PART_COUNT; ++part) {
            fParts[part] = std::make_unique<MeshLayer>();
            record.fPartLayers[part] = fParts[part].get();
        }
    }

    int32_t View() const { return fView; }
    K_Bone& Bone(CharacterBone bone) { return *record.fBones[bone]; }
    int32_t Index(CharacterBone bone) const { return record.fBoneIndex[bone]; }
    MeshLayer& Layer(CharacterPart part) { return *fParts[part]; }
    K_Mesh& Mesh(CharacterPart part) { return fParts[part]->Mesh(); }

    // A layer position in the bone's rest frame.
    QV_Vector2 InBoneFrame(CharacterBone bone, const QV_Vector2& position)
    {
        QV_Matrix inverse = Bone(bone).fRestMatrix;
        inverse.Invert();
        return Through(inverse, position);
    }

    KavoDoc document;
    BoneLayer owner;
    CharacterParams record;

private:
    int32_t fView;
    std::unique_ptr<MeshLayer> fParts[CHAR_PART_COUNT];
};

} // namespace charwizard_test
