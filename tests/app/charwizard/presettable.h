// The built-in presets as published, kept apart from the code that writes them.
#pragma once

#include <cstdint>

#include "app/charwizard/characterparams.h"

namespace charwizard_test {

// The order here is the column order of the values arrays below and of kPresetNames, so the
// enumerators cannot be reordered alone. PRESETS has to stay last: it counts the presets and sizes
// those arrays.
enum { MAN, WOMAN, BOY, GIRL, CREATURE, MANNEQUIN, BIGHEAD, PRESETS };

// The presets as published, each cell the nearest 32-bit float to its decimal.
struct RangeFixture {
    const char* name;
    // A pointer to member lets one loop over the table reach the matching range in whatever record
    // it is applied to.
    CharacterRange CharacterParams::*field;
    float min, max;
    // A row with fewer than PRESETS values still compiles and gets 0 in the missing cells, so a
    // new preset needs a new cell in each row.
    float values[PRESETS];
};

// A row reads name, field, min, max, then the presets in enum order: for Scale, 0.3 and 1 are the
// limits and GIRL is the fourth value, 0.7. BOY and GIRL differ in Scale alone (0.756 and 0.7), so
// a change to any other cell of one column makes the two differ there as well.
inline const RangeFixture kRanges[] = {
    {"Scale", &CharacterParams::Scale, 0.3f, 1, {1, 0.95f, 0.756f, 0.7f, 1, 1, 0.733f}},
    {"HeadHeight", &CharacterParams::HeadHeight, 0.1f, 1, {0.2f, 0.2f, 0.508f, 0.508f, 0.1f, 0.2f, 1}},
    {"TorsoHeight", &CharacterParams::TorsoHeight, 0.1f, 1, {0.3f, 0.3f, 0.378f, 0.378f, 1, 0.3f, 0.17f}},
    {"LegLength", &CharacterParams::LegLength, 0.1f, 1, {0.423f, 0.5f, 0.443f, 0.443f, 0.1f, 0.5f, 0.175f}},
    {"ArmLength", &CharacterParams::ArmLength, 0.1f, 1, {0.4f, 0.373f, 0.294f, 0.294f, 0.14f, 0.4f, 0.1f}},
    {"ShoulderWidth", &CharacterParams::ShoulderWidth, 0.01f, 0.75f,
     {0.292f, 0.165f, 0.141f, 0.141f, 0.321f, 0.2f, 0.141f}},
    {"BellyWidth", &CharacterParams::BellyWidth, 0.079f, 0.4f, {0.214f, 0.161f, 0.166f, 0.166f, 0.274f, 0.1f, 0.167f}},
    {"HipWidth", &CharacterParams::HipWidth, 0.01f, 0.262f, {0.102f, 0.105f, 0.075f, 0.075f, 0.09f, 0.15f, 0.075f}},
    {"FootLength", &CharacterParams::FootLength, 0.01f, 0.25f, {0.145f, 0.083f, 0.105f, 0.105f, 0.034f, 0.15f, 0.054f}},
    {"HandLength", &CharacterParams::HandLength, 0.01f, 0.25f, {0.127f, 0.121f, 0.133f, 0.133f, 0.074f, 0.15f, 0.082f}},
    {"ArmWidth", &CharacterParams::ArmWidth, 0.005f, 0.15f, {0.051f, 0.032f, 0.034f, 0.034f, 0.034f, 0.05f, 0.023f}},
    {"LegWidth", &CharacterParams::LegWidth, 0.005f, 0.15f, {0.055f, 0.035f, 0.05f, 0.05f, 0.029f, 0.05f, 0.027f}},
    {"ArmMuscles", &CharacterParams::ArmMuscles, 0.25f, 2.39f, {1.405f, 1.255f, 0.979f, 0.979f, 1, 1, 0.994f}},
    {"LegMuscles", &CharacterParams::LegMuscles, 0.25f, 2.1f, {1.435f, 1.569f, 0.873f, 0.873f, 1, 1, 0.736f}},
    {"TopHeadScale", &CharacterParams::TopHeadScale, 0.25f, 2, {0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 1}},
    {"MiddleHeadScale", &CharacterParams::MiddleHeadScale, 0.25f, 2, {0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 1}},
    {"BottomHeadScale", &CharacterParams::BottomHeadScale, 0.25f, 2, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1}},
    {"NeckWidth", &CharacterParams::NeckWidth, 0, 0.5f, {0.109f, 0.144f, 0.0989f, 0.0989f, 1, 1, 0.138f}},
    {"FacialHorizontalCorrection", &CharacterParams::FacialHorizontalCorrection, -0.25f, 0.25f,
     {0, 0, 0, 0, 0, 0, 0.037f}},
    {"FacialVerticalCorrection", &CharacterParams::FacialVerticalCorrection, -0.25f, 0.25f, {0, 0, 0, 0, 0, 0, 0}},
    {"MouthSize", &CharacterParams::MouthSize, 0.01f, 0.229f,
     {0.0769f, 0.0769f, 0.0769f, 0.0769f, 0.065f, 0.0769f, 0.0769f}},
    {"MouthHeight", &CharacterParams::MouthHeight, 0, 0.635f, {0.238f, 0.238f, 0.238f, 0.238f, 0, 0.238f, 0.238f}},
    {"EyeSize", &CharacterParams::EyeSize, 0.01f, 0.271f,
     {0.0719f, 0.0719f, 0.0719f, 0.0719f, 0.0329f, 0.0719f, 0.107f}},
    {"EyeHeight", &CharacterParams::EyeHeight, 0.282f, 1, {0.541f, 0.541f, 0.541f, 0.541f, 0.282f, 0.541f, 0.541f}},
    {"EyeSpacing", &CharacterParams::EyeSpacing, 0.05f, 0.601f,
     {0.281f, 0.281f, 0.281f, 0.281f, 0.454f, 0.281f, 0.175f}},
    {"NoseSize", &CharacterParams::NoseSize, 0.02f, 0.25f, {0.082f, 0.082f, 0.082f, 0.082f, 0.082f, 0.082f, 0.128f}},
    {"NoseHeight", &CharacterParams::NoseHeight, 0.25f, 0.75f,
     {0.409f, 0.409f, 0.409f, 0.409f, 0.409f, 0.409f, 0.409f}},
    {"HeadPropSize", &CharacterParams::HeadPropSize, 0.1f, 0.75f, {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}},
    {"HeadPropHeight", &CharacterParams::HeadPropHeight, 0.75f, 1.5f, {1, 1, 1, 1, 1, 1, 1}},
    {"StepsPerSecond", &CharacterParams::StepsPerSecond, 0.5f, 10, {2.5f, 3, 3, 3, 3.5f, 3, 3}},
    {"StepDistance", &CharacterParams::StepDistance, 0.1f, 0.75f, {0.5f, 0.314f, 0.5f, 0.5f, 0.298f, 0.5f, 0.5f}},
    {"StepHeight", &CharacterParams::StepHeight, 0, 1, {0.3f, 0.287f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}},
    {"ArmSwing", &CharacterParams::ArmSwing, 0.1f, 1, {0.5f, 0.294f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
    {"TorsoBend", &CharacterParams::TorsoBend, 0.01f, 0.75f, {0.25f, 0.104f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}},
};

// The marker lies outside the values in use, types from 0 up and color channels from 0 to 255, so
// a kept cell cannot be mistaken for a real one. Leaving the cell out would give 0, which is a
// real type and a real channel value.
constexpr int K = -1; // kept

// Unlike RangeFixture this has no limits, since a type is one plain number per preset.
struct TypeFixture {
    const char* name;
    int32_t CharacterParams::*field;
    int32_t values[PRESETS];
};

// The CharacterType row repeats the enumerators' own numbers, so CREATURE is stored as 4. CREATURE
// and MANNEQUIN have K for both pants and shirt.
inline const TypeFixture kTypes[] = {
    {"CharacterType", &CharacterParams::CharacterType, {0, 1, 2, 3, 4, 5, 6}},
    {"PantsType", &CharacterParams::PantsType, {2, 2, 1, 1, K, K, 1}},
    {"ShirtType", &CharacterParams::ShirtType, {1, 2, 1, 2, K, K, 1}},
};

// The channels are plain ints because each must be able to hold the -1 of K as well as 0 to 255.
struct Rgb {
    int r, g, b;
};
// All three channels carry K, so r alone already tells a kept color from a real one, even from
// black with its three zeros.
constexpr Rgb KEPT = {K, K, K};

struct ColorFixture {
    const char* name;
    rgb_color CharacterParams::*field;
    Rgb values[PRESETS];
};

// MANNEQUIN keeps hair, pants and shirt colors, CREATURE only pants and shirt; the skin and line
// rows have a color in each column.
inline const ColorFixture kColors[] = {
    {"SkinColor", &CharacterParams::SkinColor,
     {{243, 200, 168}, {243, 200, 168}, {243, 200, 168}, {243, 200, 168}, {122, 159, 97}, {203, 223, 233},
      {237, 204, 179}}},
    {"HairColor", &CharacterParams::HairColor,
     {{140, 134, 80}, {214, 215, 129}, {157, 151, 103}, {244, 234, 144}, {67, 65, 41}, KEPT, {174, 94, 16}}},
    {"LineColor", &CharacterParams::LineColor, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {"PantsColor", &CharacterParams::PantsColor,
     {{73, 103, 153}, {198, 230, 174}, {73, 77, 153}, {230, 220, 174}, KEPT, KEPT, {153, 126, 73}}},
    {"ShirtColor", &CharacterParams::ShirtColor,
     {{178, 46, 46}, {195, 180, 228}, {170, 178, 46}, {211, 124, 212}, KEPT, KEPT, {46, 167, 178}}},
};

// The enum indexes this array, so both must change together. A missing name would leave a null
// pointer at the end rather than fail to compile.
inline const char* const kPresetNames[PRESETS] = {"Man", "Woman", "Boy", "Girl", "Creature", "Mannequin", "Bighead"};

} // namespace charwizard_test
