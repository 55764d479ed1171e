// The wizard character's fifteen bones and their rest pose in each view.
#pragma once

#include <cstdint>

#include "lib_kavo/forward.h"

class CharacterParams;

// Fills an empty skeleton from the record's build sizes (CharacterParams::SetBuildSizes) and
// points the record's fSkeleton, fBones and fBoneIndex at it.
void BuildCharacterSkeleton(CharacterParams& record, K_Skeleton& skeleton);

// Each sets the positions and angles at frame 0 and the angle limits of the bones in fBones;
// the caller then updates the bone matrices.
void PoseFront(CharacterParams& record);
void PoseBack(CharacterParams& record);
void PoseSide(CharacterParams& record);
void PoseFront34(CharacterParams& record);
void PoseBack34(CharacterParams& record);
// The pose of the view (VIEW_FRONT to VIEW_BACK); nothing for any other number.
void PoseView(CharacterParams& record, int32_t view);
