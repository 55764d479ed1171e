// CharacterParams: the record the character wizard builds a character from, its built-in presets,
// its random draws and its text form.
#pragma once

#include <cstdint>

#include "app/charwizard/charactercodes.h"
#include "framework/core/forward.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/values/rgb_color.h"
#include "lib_kavo/forward.h"

// One adjustable number. Nothing keeps value inside [min, max] but ApplyLimits and Randomize:
// stored presets and the built-in ones may lie outside it.
struct CharacterRange {
    CharacterRange(float minimum, float maximum) : min(minimum), max(maximum) {}

    float value = 0.0f;
    float min;
    float max;
};

// Lengths and widths are in document units before the overall Scale. The part documents are
// not owned: they belong to the dialog's lists.
class CharacterParams {
public:
    // Reads as the Man preset, with the line width of the preference.
    CharacterParams();

    // Each preset sets the type, the preference's line width and its localised name; none
    // touches the part documents, RandomizeLineWidth or ScaleCompensation.
    void SetPresetMan();
    void SetPresetWoman();
    void SetPresetBoy();
    void SetPresetGirl();
    void SetPresetCreature();
    void SetPresetMannequin();
    void SetPresetBighead();

    // A new random character of the current type. The draws come from QV_Rand in a fixed order,
    // so a seed gives the same character.
    void Randomize();
    // Narrow shoulders take thin arms, and the belly holds both legs; a mannequin is left alone.
    void ApplyLimits();
    // The document, the line width and the sizes a build derives from the persisted fields.
    void SetBuildSizes(KavoDoc* document);

    int32_t CharacterType = CHAR_MAN;
    CharacterRange Scale{0.3f, 1.0f};
    CharacterRange HeadHeight{0.1f, 1.0f};
    CharacterRange TorsoHeight{0.1f, 1.0f};
    CharacterRange LegLength{0.1f, 1.0f};
    CharacterRange ArmLength{0.1f, 1.0f};
    CharacterRange ShoulderWidth{0.01f, 0.75f};
    CharacterRange BellyWidth{0.079f, 0.4f};
    CharacterRange HipWidth{0.01f, 0.262f};
    CharacterRange FootLength{0.01f, 0.25f};
    CharacterRange HandLength{0.01f, 0.25f};
    // 0 bare skin, 1 short, 2 long.
    int32_t PantsType = 2;
    int32_t ShirtType = 2;
    KavoDoc* HandDoc = nullptr;
    KavoDoc* FeetDoc = nullptr;
    CharacterRange ArmWidth{0.005f, 0.15f};
    CharacterRange LegWidth{0.005f, 0.15f};
    CharacterRange ArmMuscles{0.25f, 2.39f};
    CharacterRange LegMuscles{0.25f, 2.1f};
    KavoDoc* HeadDoc = nullptr;
    CharacterRange TopHeadScale{0.25f, 2.0f};
    CharacterRange MiddleHeadScale{0.25f, 2.0f};
    CharacterRange BottomHeadScale{0.25f, 2.0f};
    CharacterRange NeckWidth{0.0f, 0.5f};
    CharacterRange FacialHorizontalCorrection{-0.25f, 0.25f};
    CharacterRange FacialVerticalCorrection{-0.25f, 0.25f};
    KavoDoc* MouthDoc = nullptr;
    CharacterRange MouthSize{0.01f, 0.229f};
    CharacterRange MouthHeight{0.0f, 0.635f};
    KavoDoc* EyesDoc = nullptr;
    CharacterRange EyeSize{0.01f, 0.271f};
    CharacterRange EyeHeight{0.282f, 1.0f};
    CharacterRange EyeSpacing{0.05f, 0.601f};
    KavoDoc* NoseDoc = nullptr;
    CharacterRange NoseSize{0.02f, 0.25f};
    CharacterRange NoseHeight{0.25f, 0.75f};
    KavoDoc* HeadPropDoc = nullptr;
    CharacterRange HeadPropSize{0.1f, 0.75f};
    CharacterRange HeadPropHeight{0.75f, 1.5f};
    CharacterRange StepsPerSecond{0.5f, 10.0f};
    CharacterRange StepDistance{0.1f, 0.75f};
    CharacterRange StepHeight{0.0f, 1.0f};
    CharacterRange ArmSwing{0.1f, 1.0f};
    CharacterRange TorsoBend{0.01f, 0.75f};
    // Part documents paint (255, 255, 0) fills in the skin, (0, 255, 255) fills in the hair and
    // black lines in the line colour.
    rgb_color SkinColor;
    rgb_color HairColor;
    rgb_color LineColor;
    rgb_color PantsColor;
    rgb_color ShirtColor;
    // In pixels.
    float LineWidth = 1.0f;
    bool RandomizeLineWidth = false;
    // Keeps line widths constant under layer scaling.
    bool ScaleCompensation = true;
    QV_String Name;

    // What a build works with, rewritten by every build; after one they describe the last view
    // built. The document and all references are not owned.
    KavoDoc* fDoc = nullptr;
    // LineWidth over the document's height, and over Scale too with ScaleCompensation.
    float fLineWidth = 0.0f;
    float fTotalHeight = 0.0f;
    float fHeadShare = 0.0f;
    float fTorsoShare = 0.0f;
    float fLegShare = 0.0f;
    float fArmWidthTop = 0.0f;
    float fArmWidthMid = 0.0f;
    float fArmWidthEnd = 0.0f;
    float fLegWidthTop = 0.0f;
    float fLegWidthMid = 0.0f;
    float fLegWidthEnd = 0.0f;
    // Skeleton indices of the bones, in CharacterBone order.
    int32_t fBoneIndex[CHAR_BONE_COUNT] = {};
    K_Skeleton* fSkeleton = nullptr;
    K_Bone* fBones[CHAR_BONE_COUNT] = {};
    // Null where the part comes from a part document or is absent.
    MeshLayer* fPartLayers[CHAR_PART_COUNT] = {};

private:
    void ApplyPresetColumn(int32_t column);
};

// Sets the record's keys in the message, in their fixed order: part documents as their file
// names ("" for none).
void WriteCharacterPreset(QV_Message& message, const CharacterParams& record);
// Sets the fields whose keys are present and parse, part documents apart: the dialog resolves
// those by name. Ranges are not clamped; colour channels are kept within 0 to 255.
void ReadCharacterPreset(const QV_Message& message, CharacterParams& record);

// How far the value lies from min towards max; 0 for a range of no width, which only a crafted
// preset holds.
float RangeFraction(const CharacterRange& range);

// A value between 32.5 % and 67.5 % of the way from min to max, from one QV_Rand draw.
void RandomizeRange(CharacterRange& range);
