// The record's construction, its cross-field limits and its random characters.
//
// Randomize draws in a fixed order, one QV_Rand call per draw, so that a seed always gives the
// same character; adding, removing or moving a draw changes every character after it.
#include "app/charwizard/characterparams.h"

#include <algorithm>
#include <cmath>

#include "framework/core/text/localize.h"
#include "framework/core/values/hsl_conversion.h"
#include "framework/core/values/qv_crandom.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"

namespace {

// Turns a character record from adjustable numbers into the sizes a build needs. The constructor
// loads the Man preset, Randomize redraws the fields for the current CharacterType and finishes
// with ApplyLimits, and SetBuildSizes derives line width, height shares and limb widths. Those
// derived fields go stale when a persisted field changes, until SetBuildSizes runs again. The two
// palettes are indexed by a draw modulo a literal 13 or 12, so an entry added or removed needs the
// same change in Randomize.
constexpr rgb_color kSkinTones[13] = {
    {243, 200, 168, 255}, {229, 220, 177, 255}, {226, 185, 143, 255}, {76, 48, 4, 255},
    {223, 185, 151, 255}, {199, 122, 88, 255}, {255, 224, 196, 255}, {187, 109, 74, 255},
    {227, 194, 124, 255}, {187, 109, 74, 255}, {102, 76, 50, 255}, {137, 103, 69, 255},
    {170, 140, 102, 255},
};

constexpr rgb_color kHairColors[12] = {
    {140, 134, 80, 255}, {214, 215, 129, 255}, {157, 151, 103, 255}, {191, 183, 119, 255},
    {128, 216, 238, 255}, {238, 237, 128, 255}, {201, 201, 197, 255}, {43, 41, 35, 255},
    {89, 79, 47, 255}, {244, 142, 221, 255}, {100, 181, 87, 255}, {174, 94, 16, 255},
};

// Saturation, lightness and alpha stay; the hue comes from a new draw.
rgb_color WithRandomHue(rgb_color color)
{
    // A grey stays grey, since its saturation is 0, but the draw is still consumed.
    uint8_t hue, saturation, lightness;
    RgbToHsl(color.r, color.g, color.b, hue, saturation, lightness);
    hue = static_cast<uint8_t>(QV_Rand() % 256);
    HslToRgb(hue, saturation, lightness, color.r, color.g, color.b);
    return color;
}

// Never gives 0 (bare skin): an even draw is short, an odd one long.
int32_t RandomClothingType()
{
    return QV_Rand() % 2 == 0 ? 1 : 2;
}

} // namespace

CharacterParams::CharacterParams()
    : SkinColor{203, 223, 233, 255}, HairColor{140, 134, 80, 255}, LineColor{0, 0, 0, 255},
      LineWidth(KavoGlobals::CharWizLineWidth), Name(Localize("/CharacterWizard/Untitled=Untitled"))
{
    // Replaces the skin, hair, line width and name initialised above, and gives PantsColor and
    // ShirtColor their first explicit values.
    SetPresetMan();
}

void RandomizeRange(CharacterRange& range)
{
    const float span = range.max - range.min;
    const float low = range.min + 0.15f * span;
    const float high = range.min + 0.85f * span;
    // t runs from 0.25 to 0.75 for draws of 0 to 32767. For HeadHeight, 0.1 to 1.0, low is 0.235
    // and high 0.865, so the value lands between 0.3925 and 0.7075.
    const float t = static_cast<float>(0.25 + 0.5 * QV_Rand() / 32767.0);
    range.value = low + (high - low) * t;
}

void CharacterParams::Randomize()
{
    const bool creature = CharacterType == CHAR_CREATURE;
    for (CharacterRange* range : {&HeadHeight, &TorsoHeight, &LegLength, &ArmLength, &ShoulderWidth, &BellyWidth,
                                  &HipWidth, &FootLength, &HandLength, &ArmWidth, &LegWidth, &ArmMuscles, &LegMuscles})
        RandomizeRange(*range);
    // The three creature-only draws sit between the shared ones, so one seed gives a creature
    // different values from here on than a man.
    if (creature)
        RandomizeRange(FacialVerticalCorrection);
    RandomizeRange(TopHeadScale);
    RandomizeRange(BottomHeadScale);
    // Takes no draw: the middle is the mean of the other two, so the head has no sudden bulge or
    // waist.
    MiddleHeadScale.value = (BottomHeadScale.value + TopHeadScale.value) * 0.5f;
    RandomizeRange(MouthSize);
    if (creature)
        RandomizeRange(MouthHeight);
    RandomizeRange(EyeSize);
    if (creature)
        RandomizeRange(EyeHeight);
    for (CharacterRange* range : {&EyeSpacing, &NoseSize, &StepDistance, &StepHeight, &ArmSwing, &TorsoBend})
        RandomizeRange(*range);

    // Long arms would reach below the feet.
    fTotalHeight = TorsoHeight.value + HeadHeight.value + LegLength.value;
    // No zero check is needed, as the three heights were just drawn well above 0.
    fHeadShare = HeadHeight.value / fTotalHeight;
    fTorsoShare = TorsoHeight.value / fTotalHeight;
    fLegShare = LegLength.value / fTotalHeight;
    // With all three heights at 0.5 each share is 1/3, and the arm is capped at 0.75 * 2/3 = 0.5.
    ArmLength.value = std::min(ArmLength.value, 0.75f * (fTorsoShare + fLegShare));
    ArmLength.value = std::clamp(ArmLength.value, ArmLength.min, ArmLength.max);

    // A mannequin keeps its skin and uses no draw here.
    if (creature)
        SkinColor = WithRandomHue(SkinColor);
    else if (CharacterType != CHAR_MANNEQUIN)
        SkinColor = kSkinTones[QV_Rand() % 13];
    HairColor = kHairColors[QV_Rand() % 12];
    PantsType = RandomClothingType();
    ShirtType = RandomClothingType();
    // Only the saturation and lightness of these colours survive the hue draws below. Creatures
    // and mannequins start from the colours they already have.
    switch (CharacterType) {
    case CHAR_MAN:
    case CHAR_BOY:
    case CHAR_BIGHEAD:
        PantsColor = {73, 103, 153, 255};
        ShirtColor = {178, 46, 46, 255};
        break;
    case CHAR_WOMAN:
    case CHAR_GIRL:
        PantsColor = {198, 230, 174, 255};
        ShirtColor = {195, 180, 228, 255};
        break;
    default:
        break;
    }
    ShirtColor = WithRandomHue(ShirtColor);
    PantsColor = WithRandomHue(PantsColor);
    ApplyLimits();
}

void CharacterParams::ApplyLimits()
{
    if (CharacterType == CHAR_MANNEQUIN)
        return;
    // The bound grows with the shoulders from 0.01875 to 0.15; shoulders halfway along their range
    // allow arms up to 0.084.
    const float u = (ShoulderWidth.value - ShoulderWidth.min) / (ShoulderWidth.max - ShoulderWidth.min);
    const float narrowest = 0.125f * ArmWidth.max;
    const float bound = narrowest + u * (ArmWidth.max - narrowest);
    if (ArmWidth.value > bound)
        ArmWidth.value = bound;
    const float legs = LegWidth.value + HipWidth.value;
    if (legs > BellyWidth.value)
        BellyWidth.value = legs;
}

// Crafted presets may hold heights that sum to nothing and a scale of 0; those give no share
// and an undivided line width rather than infinities.
void CharacterParams::SetBuildSizes(KavoDoc* document)
{
    fDoc = document;
    // Starts from LineWidth on each call, so repeated builds do not divide twice. 2 pixels in a
    // document 480 high at Scale 0.5 give 2 / 480 / 0.5 = 0.0083.
    fLineWidth = LineWidth;
    if (document && document->Height() > 0)
        fLineWidth /= static_cast<float>(document->Height());
    if (ScaleCompensation && Scale.value != 0.0f)
        fLineWidth /= Scale.value;

    fTotalHeight = HeadHeight.value + TorsoHeight.value + LegLength.value;
    const bool sized = fTotalHeight > 0.0f;
    fHeadShare = sized ? HeadHeight.value / fTotalHeight : 0.0f;
    fTorsoShare = sized ? TorsoHeight.value / fTotalHeight : 0.0f;
    fLegShare = sized ? LegLength.value / fTotalHeight : 0.0f;
    if (CharacterType == CHAR_CREATURE) {
        // A creature's head sits in its torso: the taller the head, the less of it shows.
        fHeadShare *= 1.0f - 0.75f * RangeFraction(HeadHeight);
    }

    fArmWidthTop = ArmWidth.value;
    fArmWidthMid = 0.75f * ArmWidth.value;
    // Muscles below 1 thin the middle; larger values leave it at three quarters of the top.
    if (ArmMuscles.value < 1.0f)
        fArmWidthMid *= ArmMuscles.value;
    fArmWidthEnd = 0.5f * ArmWidth.value;
    fLegWidthTop = LegWidth.value;
    fLegWidthMid = 0.75f * LegWidth.value;
    if (LegMuscles.value < 1.0f)
        fLegWidthMid *= LegMuscles.value;
    fLegWidthEnd = 0.5f * LegWidth.value;
}

float RangeFraction(const CharacterRange& range)
{
    // The result is not clamped: a NeckWidth of 1.0 in the range 0 to 0.5 gives 2.
    const float width = range.max - range.min;
    const float fraction = width != 0.0f ? (range.value - range.min) / width : 0.0f;
    return std::isfinite(fraction) ? fraction : 0.0f;
}
