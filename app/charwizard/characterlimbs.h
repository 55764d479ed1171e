// The limbs of a character: muscled arm and leg outlines with their sleeves and trouser legs,
// mitten hands and wedge feet.
#pragma once

#include <cstdint>

#include "app/charwizard/charactercodes.h"
#include "lib_kavo/forward.h"

class CharacterParams;

// The outline of the skeleton's bone, half-width widthOrigin at its origin and widthTip at its
// tip, the muscle bulging on the +y side (the -y side with flip), with a short round tip when
// asked; then its shape and, by the clothing, a sleeve or trouser-leg overlay. The limb must be
// the first content of the layer. A creature wears nothing; the record is not changed.
void AddLimbOutline(const CharacterParams& record, BoneLayer& owner, MeshLayer& layer, int32_t bone, float widthOrigin,
                    float widthTip, float muscle, bool shortTip, bool flip);

// The hand (CHAR_BONE_HAND_L or CHAR_BONE_HAND_R) with its thumb on the side the view shows; none
// when the hands come from a part document.
void AddCharacterHand(const CharacterParams& record, BoneLayer& owner, CharacterBone hand, int32_t view);
// The foot (CHAR_BONE_FOOT_L or CHAR_BONE_FOOT_R), a wedge turned to the view; none when the feet
// come from a part document.
void AddCharacterFoot(const CharacterParams& record, BoneLayer& owner, CharacterBone foot, int32_t view);

// Both arms with their hands and both legs with their feet, each limb in its own layer, in the
// order left arm, right arm, left leg, right leg.
void AddCharacterLimbs(const CharacterParams& record, BoneLayer& owner, int32_t view);
