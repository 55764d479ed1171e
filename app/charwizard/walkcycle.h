// The looping two-step walk the wizard keys into a character's skeleton, and the skeleton
// steps it is made of.
#pragma once

#include <cstdint>

class CharacterParams;

// Keys one walk cycle into the record's skeleton for the view (CharacterView, one view), into
// whatever timeline or action of the bone layer is current, and leaves every bone at frame 0.
// Needs the record's document (its frame rate), posed skeleton and rest matrices.
void BuildWalkCycle(int32_t view, CharacterParams& record);

// Every bone takes its channels' values at the frame, within its angle limits about the angle
// of its first key; then the matrices are rebuilt.
void SetSkeletonFrame(CharacterParams& record, int32_t frame);
// Keys every bone's angle at the frame, and its position and scale when they are animated.
void KeyAllBones(CharacterParams& record, int32_t frame);
// Keys the current angle of the skeleton's bone and of its ancestors up to the first one that
// has more than one child.
void KeyAngleChain(int32_t bone, int32_t frame, CharacterParams& record);
