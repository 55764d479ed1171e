// The numbers of the character wizard: kinds of character, views, bones and body parts.
#pragma once

#include <cstdint>

// The values of CharacterParams::CharacterType.
enum CharacterKind : int32_t {
    CHAR_MAN = 0,
    CHAR_WOMAN = 1,
    CHAR_BOY = 2,
    CHAR_GIRL = 3,
    CHAR_CREATURE = 4,
    CHAR_MANNEQUIN = 5,
    CHAR_BIGHEAD = 6
};

enum CharacterView : int32_t {
    VIEW_ALL = 0,
    VIEW_FRONT = 1,
    VIEW_FRONT34 = 2,
    VIEW_SIDE = 3,
    VIEW_BACK34 = 4,
    VIEW_BACK = 5
};

// The order of the record's bone fields; the skeleton's own indices differ (the head comes last).
enum CharacterBone : int32_t {
    CHAR_BONE_PELVIS,
    CHAR_BONE_TORSO,
    CHAR_BONE_HEAD,
    CHAR_BONE_UPPER_ARM_L,
    CHAR_BONE_FOREARM_L,
    CHAR_BONE_HAND_L,
    CHAR_BONE_UPPER_ARM_R,
    CHAR_BONE_FOREARM_R,
    CHAR_BONE_HAND_R,
    CHAR_BONE_THIGH_L,
    CHAR_BONE_SHIN_L,
    CHAR_BONE_FOOT_L,
    CHAR_BONE_THIGH_R,
    CHAR_BONE_SHIN_R,
    CHAR_BONE_FOOT_R,
    CHAR_BONE_COUNT
};

// The order of the record's body-part layers.
enum CharacterPart : int32_t {
    CHAR_PART_PELVIS,
    CHAR_PART_TORSO,
    CHAR_PART_HEAD,
    CHAR_PART_BELT,
    CHAR_PART_UPPER_ARM_L,
    CHAR_PART_FOREARM_L,
    CHAR_PART_HAND_L,
    CHAR_PART_UPPER_ARM_R,
    CHAR_PART_FOREARM_R,
    CHAR_PART_HAND_R,
    CHAR_PART_THIGH_L,
    CHAR_PART_SHIN_L,
    CHAR_PART_FOOT_L,
    CHAR_PART_THIGH_R,
    CHAR_PART_SHIN_R,
    CHAR_PART_FOOT_R,
    CHAR_PART_COUNT
};

// The body-part layer a bone carries; the belt has no bone of its own.
inline CharacterPart PartOfBone(CharacterBone bone)
{
    return static_cast<CharacterPart>(bone < CHAR_BONE_UPPER_ARM_L ? bone : bone + 1);
}
