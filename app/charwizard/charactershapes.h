// The shapes of a character's body parts: the shape made from a selection, joint circles,
// segment bands and the head.
#pragma once

#include <cstdint>

#include "framework/core/values/rgb_color.h"
#include "lib_kavo/forward.h"

class CharacterParams;

// One shape in the character's style over the selected segments of the mesh, filled with the
// colour (the skin without one). A fill asked of a selection that encloses no area makes none.
void MakeCharacterShape(const CharacterParams& record, bool fill, K_Mesh& mesh, const rgb_color* color);

// A four-point circle of the radius (in layer units) about the point at the fraction of the
// skeleton's bone, and its filled shape. A bone index outside the skeleton draws nothing.
void AddJointCircle(const CharacterParams& record, BoneLayer& owner, int32_t bone, MeshLayer& layer, float radius,
                    float fraction);

// A four-point band from the point at fraction a of bone a, half-width widthA, to the point at
// fraction b of bone b, half-width widthB, every corner at the curvature. Two ends at one place
// give no band.
void AddSegmentQuad(const CharacterParams& record, BoneLayer& owner, int32_t boneA, float fractionA, float widthA,
                    int32_t boneB, float fractionB, float widthB, MeshLayer& layer, float curvature);

// The eight-point head in the head layer, shaped by the three head scales; nothing when the
// head comes from a part document.
void AddHeadOutline(const CharacterParams& record);
