// The seven built-in characters, one column each.
#include "app/charwizard/characterparams.h"

#include "framework/core/text/localize.h"
#include "lib_kavo/kavoglobals.h"

namespace {

// Applies a built-in character by copying one column out of three tables into the record. Each
// table row pairs a pointer to a CharacterParams field with one value per preset, and the
// SetPreset methods pass their column to ApplyPresetColumn, which walks the range, type and colour
// rows and then sets line width and name. These enumerators are the column numbers, so their order
// must match the cells of every row and of kPresetNames. Cells marked KEPT let the earlier state
// show through, which makes the result of Creature and Mannequin depend on what the record held
// before.
enum PresetColumn : int32_t {
    PRESET_MAN,
    PRESET_WOMAN,
    PRESET_BOY,
    PRESET_GIRL,
    PRESET_CREATURE,
    PRESET_MANNEQUIN,
    PRESET_BIGHEAD,
    PRESET_COUNT
};

// Localize runs when a preset is applied, not when this table is initialised.
const char* const kPresetNames[PRESET_COUNT] = {
    "/CharacterWizard/Man=Man",         "/CharacterWizard/Woman=Woman",         "/CharacterWizard/Boy=Boy",
    "/CharacterWizard/Girl=Girl",       "/CharacterWizard/Creature=Creature",   "/CharacterWizard/Mannequin=Mannequin",
    "/CharacterWizard/Bighead=Bighead",
};

// The member pointer lets one loop serve all the ranges. A row with too few values still compiles
// and the missing ones become 0, so a new preset needs a cell in each row.
struct RangeRow {
    CharacterRange CharacterParams::*field;
    float values[PRESET_COUNT];
};

// Creature and Mannequin put NeckWidth above its maximum; the body geometry takes it as it is.
const RangeRow kRangeRows[] = {
    {&CharacterParams::Scale, {1.0f, 0.95f, 0.756f, 0.7f, 1.0f, 1.0f, 0.733f}},
    {&CharacterParams::HeadHeight, {0.2f, 0.2f, 0.508f, 0.508f, 0.1f, 0.2f, 1.0f}},
    {&CharacterParams::TorsoHeight, {0.3f, 0.3f, 0.378f, 0.378f, 1.0f, 0.3f, 0.17f}},
    {&CharacterParams::LegLength, {0.423f, 0.5f, 0.443f, 0.443f, 0.1f, 0.5f, 0.175f}},
    {&CharacterParams::ArmLength, {0.4f, 0.373f, 0.294f, 0.294f, 0.14f, 0.4f, 0.1f}},
    {&CharacterParams::ShoulderWidth, {0.292f, 0.165f, 0.141f, 0.141f, 0.321f, 0.2f, 0.141f}},
    {&CharacterParams::BellyWidth, {0.214f, 0.161f, 0.166f, 0.166f, 0.274f, 0.1f, 0.167f}},
    {&CharacterParams::HipWidth, {0.102f, 0.105f, 0.075f, 0.075f, 0.09f, 0.15f, 0.075f}},
    {&CharacterParams::FootLength, {0.145f, 0.083f, 0.105f, 0.105f, 0.034f, 0.15f, 0.054f}},
    {&CharacterParams::HandLength, {0.127f, 0.121f, 0.133f, 0.133f, 0.074f, 0.15f, 0.082f}},
    {&CharacterParams::ArmWidth, {0.051f, 0.032f, 0.034f, 0.034f, 0.034f, 0.05f, 0.023f}},
    {&CharacterParams::LegWidth, {0.055f, 0.035f, 0.05f, 0.05f, 0.029f, 0.05f, 0.027f}},
    {&CharacterParams::ArmMuscles, {1.405f, 1.255f, 0.979f, 0.979f, 1.0f, 1.0f, 0.994f}},
    {&CharacterParams::LegMuscles, {1.435f, 1.569f, 0.873f, 0.873f, 1.0f, 1.0f, 0.736f}},
    {&CharacterParams::TopHeadScale, {0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 1.0f}},
    {&CharacterParams::MiddleHeadScale, {0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 1.0f}},
    {&CharacterParams::BottomHeadScale, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f}},
    {&CharacterParams::NeckWidth, {0.109f, 0.144f, 0.0989f, 0.0989f, 1.0f, 1.0f, 0.138f}},
    {&CharacterParams::FacialHorizontalCorrection, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.037f}},
    {&CharacterParams::FacialVerticalCorrection, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {&CharacterParams::MouthSize, {0.0769f, 0.0769f, 0.0769f, 0.0769f, 0.065f, 0.0769f, 0.0769f}},
    {&CharacterParams::MouthHeight, {0.238f, 0.238f, 0.238f, 0.238f, 0.0f, 0.238f, 0.238f}},
    {&CharacterParams::EyeSize, {0.0719f, 0.0719f, 0.0719f, 0.0719f, 0.0329f, 0.0719f, 0.107f}},
    {&CharacterParams::EyeHeight, {0.541f, 0.541f, 0.541f, 0.541f, 0.282f, 0.541f, 0.541f}},
    {&CharacterParams::EyeSpacing, {0.281f, 0.281f, 0.281f, 0.281f, 0.454f, 0.281f, 0.175f}},
    {&CharacterParams::NoseSize, {0.082f, 0.082f, 0.082f, 0.082f, 0.082f, 0.082f, 0.128f}},
    {&CharacterParams::NoseHeight, {0.409f, 0.409f, 0.409f, 0.409f, 0.409f, 0.409f, 0.409f}},
    {&CharacterParams::HeadPropSize, {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}},
    {&CharacterParams::HeadPropHeight, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    {&CharacterParams::StepsPerSecond, {2.5f, 3.0f, 3.0f, 3.0f, 3.5f, 3.0f, 3.0f}},
    {&CharacterParams::StepDistance, {0.5f, 0.314f, 0.5f, 0.5f, 0.298f, 0.5f, 0.5f}},
    {&CharacterParams::StepHeight, {0.3f, 0.287f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}},
    {&CharacterParams::ArmSwing, {0.5f, 0.294f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
    {&CharacterParams::TorsoBend, {0.25f, 0.104f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}},
};

// A cell that leaves the field as the previous preset left it.
constexpr int32_t KEPT = -1;

// Clothing codes run from 0 to 2, so the KEPT value of -1 cannot be mistaken for one.
struct TypeRow {
    int32_t CharacterParams::*field;
    int32_t values[PRESET_COUNT];
};

const TypeRow kTypeRows[] = {
    {&CharacterParams::CharacterType,
     {CHAR_MAN, CHAR_WOMAN, CHAR_BOY, CHAR_GIRL, CHAR_CREATURE, CHAR_MANNEQUIN, CHAR_BIGHEAD}},
    {&CharacterParams::PantsType, {2, 2, 1, 1, KEPT, KEPT, 1}},
    {&CharacterParams::ShirtType, {1, 2, 1, 2, KEPT, KEPT, 1}},
};

// The channels are wider than the bytes of rgb_color so that a cell can hold -1; in a byte it
// would turn into 255, a valid channel.
struct ColorCell {
    int32_t r, g, b;
};

constexpr ColorCell KEPT_COLOR = {KEPT, KEPT, KEPT};

// A cell is either a full colour or KEPT_COLOR. Mixing KEPT into a single channel does not work,
// because ApplyPresetColumn looks at red alone.
struct ColorRow {
    rgb_color CharacterParams::*field;
    ColorCell values[PRESET_COUNT];
};

// Alpha is always 255.
const ColorRow kColorRows[] = {
    {&CharacterParams::SkinColor,
     {{243, 200, 168}, {243, 200, 168}, {243, 200, 168}, {243, 200, 168}, {122, 159, 97}, {203, 223, 233},
      {237, 204, 179}}},
    {&CharacterParams::HairColor,
     {{140, 134, 80}, {214, 215, 129}, {157, 151, 103}, {244, 234, 144}, {67, 65, 41}, KEPT_COLOR, {174, 94, 16}}},
    {&CharacterParams::LineColor, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {&CharacterParams::PantsColor,
     {{73, 103, 153}, {198, 230, 174}, {73, 77, 153}, {230, 220, 174}, KEPT_COLOR, KEPT_COLOR, {153, 126, 73}}},
    {&CharacterParams::ShirtColor,
     {{178, 46, 46}, {195, 180, 228}, {170, 178, 46}, {211, 124, 212}, KEPT_COLOR, KEPT_COLOR, {46, 167, 178}}},
};

} // namespace

// The column must be below PRESET_COUNT, as it indexes the tables unchecked. ApplyLimits is not
// called, so the numbers arrive exactly as typed: Mannequin keeps its belly of 0.1 although leg
// and hip width add up to 0.2.
void CharacterParams::ApplyPresetColumn(int32_t column)
{
    // Only value is written; min and max stay as the class declares them.
    for (const RangeRow& row : kRangeRows)
        (this->*row.field).value = row.values[column];
    for (const TypeRow& row : kTypeRows) {
        if (row.values[column] != KEPT)
            this->*row.field = row.values[column];
    }
    for (const ColorRow& row : kColorRows) {
        const ColorCell& cell = row.values[column];
        // For a kept cell the whole assignment is skipped, alpha included.
        if (cell.r != KEPT)
            this->*row.field = {uint8_t(cell.r), uint8_t(cell.g), uint8_t(cell.b), 255};
    }
    // A line width set on the record before is lost with each preset.
    LineWidth = KavoGlobals::CharWizLineWidth;
    Name = Localize(kPresetNames[column]);
}

// The constructor relies on this column having no KEPT cell, since trouser and shirt colours have
// no initial value of their own.
void CharacterParams::SetPresetMan()
{
    ApplyPresetColumn(PRESET_MAN);
}

// This column has no KEPT cell either, so the outcome does not depend on the preset before.
void CharacterParams::SetPresetWoman()
{
    ApplyPresetColumn(PRESET_WOMAN);
}

// Also the first step of SetPresetGirl, so a change here runs for girls too.
void CharacterParams::SetPresetBoy()
{
    ApplyPresetColumn(PRESET_BOY);
}

// A girl is a boy with her own scale, colours and clothing; her column repeats his proportions.
void CharacterParams::SetPresetGirl()
{
    SetPresetBoy();
    // Must come second: both columns write the same fields, and the reverse order would leave the
    // boy's name, Scale of 0.756 and colours.
    ApplyPresetColumn(PRESET_GIRL);
}

// Clothing types and colours stay: after Woman the record still holds long trousers in (198, 230,
// 174). HeadHeight is at its minimum of 0.1, so SetBuildSizes leaves the head share unreduced at
// 0.1 / 1.2 = 0.083.
void CharacterParams::SetPresetCreature()
{
    ApplyPresetColumn(PRESET_CREATURE);
}

// Keeps the hair colour as well as the clothing, so after Creature the hair remains (67, 65, 41).
void CharacterParams::SetPresetMannequin()
{
    ApplyPresetColumn(PRESET_MANNEQUIN);
}

void CharacterParams::SetPresetBighead()
{
    SetPresetMannequin();
    // Runs last so that the type, name and sizes end as Bighead's; this column fills in the hair
    // and clothing that Mannequin leaves alone.
    ApplyPresetColumn(PRESET_BIGHEAD);
}
