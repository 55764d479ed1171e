// How points bound to a skeleton as a whole follow its bones: flexible and region binding.
#pragma once

#include "framework/core/forward.h"
#include "lib_kavo/forward.h"

// Every bone pulls a point (given in rest-pose coordinates) by its point matrix, with a
// weight that falls off with the point's distance from the bone's rest segment:
//   flexible: length / (1 + 1000 (distance / strength)^4), normalised over all bones;
//   region:   1 - smoothstep(distance / radius) inside radius = 0.5 strength length, and a
//             point outside every region rides rigidly on the bone whose region edge is
//             nearest.
// Bones whose length or strength is near zero pull nothing. Each bone's fFlexiWeight keeps
// its weight of the last evaluation.
class FlexiBinding {
public:
    // out may be the input's own storage.
    static void Transform(K_Skeleton& skeleton, QV_Vector2& out, float x, float y);
    // The turn the skeleton gives a short horizontal step at the point, about the point,
    // followed by the point's own displacement; the local stretch is left out.
    static void PointMatrix(K_Skeleton& skeleton, QV_Matrix& out, float x, float y);

private:
    static float RestDistance(const K_Bone& bone, const QV_Vector2& point);
};
