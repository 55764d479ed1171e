// The whole body of a wizard character in one view: the pelvis and torso of each family, then
// the head, limbs, hands and feet; and random line widths over a finished character.
#pragma once

#include <cstdint>

#include "lib_kavo/forward.h"

class CharacterParams;

// Each draws into the record's part layers, on the skeleton of the view's bone layer; the
// record's working fields and bones describe that view. None changes the record.
// Pelvis and torso by view, in shirt and trouser colours with a waistband and belt line.
void BuildHumanBody(const CharacterParams& record, BoneLayer& owner, int32_t view);
// One skin-coloured pelvis and torso for every view, no head, limbs without garments.
void BuildCreatureBody(const CharacterParams& record, BoneLayer& owner, int32_t view);
// Straight bands with a ball at every joint, all skin-coloured.
void BuildMannequinBody(const CharacterParams& record, BoneLayer& owner, int32_t view);

// Every point of every vector layer at or below the layer gets a width between 0.75 and 1.5
// times the line width, one QV_Rand draw per point. A layer whose transform shrinks it to
// nothing keeps its widths.
void RandomizeLineWidths(const CharacterParams& record, KavoLayer* layer);
