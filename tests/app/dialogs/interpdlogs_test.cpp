// The noisy and cycle interpolation dialogs: what they show, what OK writes back, the values
// they refuse and correct.
#include <gtest/gtest.h>

#include <cmath>

#include "app/dialogs/interpdlogs.h"
#include "framework/gui/widgets/buttons/qv_radiobutton.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"

namespace {

TEST(NoiseDlogTest, ShowsTheValuesAndReturnsTheScalesReciprocal)
{
    float amplitude = 0.1f;
    float scale = 2.0f;
    {
        // The dialog works on the caller's variables, but only UpdateWidgets(true) writes to them.
        // This one is destroyed without that call, so scale must still be 2.
        NoiseDlog dialog(nullptr, amplitude, scale);
        dialog.UpdateWidgets(false);
        EXPECT_FLOAT_EQ(dialog.fAmplitudeField->FloatValue(), 0.1f);
        EXPECT_FLOAT_EQ(dialog.fScaleField->FloatValue(), 2.0f);
    }
    EXPECT_FLOAT_EQ(scale, 2.0f) << "closed without OK: the values stay";

    NoiseDlog dialog(nullptr, amplitude, scale);
    dialog.UpdateWidgets(false);
    ASSERT_TRUE(dialog.OnValidate());
    dialog.UpdateWidgets(true);
    EXPECT_FLOAT_EQ(amplitude, 0.1f);
    // The field shows the scale as it was passed in, while OK stores its reciprocal: 2 on screen
    // comes back as 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(scale, 0.5f);
}

// A scale outside 0.001 .. 1000 is put to the bound and OK refused once; 0 would have stored
// an infinite b.
TEST(NoiseDlogTest, AScaleOutsideItsRangeIsCorrectedAndRefusedOnce)
{
    // Typing 0 puts 0.001 in the field, which is stored as 1 / 0.001 = 1000; 5000 becomes 1000 and
    // is stored as 0.001. The second OnValidate passes because the field then holds the corrected
    // value.
    const struct {
        const char* typed;
        float corrected;
    } cases[] = { { "0", 0.001f }, { "0.0001", 0.001f }, { "5000", 1000.0f } };
    for (const auto& c : cases) {
        float amplitude = 0.3f;
        float scale = 2.0f;
        NoiseDlog dialog(nullptr, amplitude, scale);
        dialog.UpdateWidgets(false);
        dialog.fScaleField->SetValue(c.typed);
        EXPECT_FALSE(dialog.OnValidate()) << c.typed;
        EXPECT_FLOAT_EQ(dialog.fScaleField->FloatValue(), c.corrected) << c.typed;
        EXPECT_TRUE(dialog.OnValidate()) << c.typed;
        dialog.UpdateWidgets(true);
        EXPECT_TRUE(std::isfinite(scale)) << c.typed;
        EXPECT_FLOAT_EQ(scale, 1.0f / c.corrected) << c.typed;
    }
}

TEST(CycleDlogTest, OpensAbsoluteAndReturnsByMode)
{
    // OK fills the output that belongs to the chosen mode and sets the other to -1: absolute 1
    // gives target 1 and framesBack -1, relative 12 gives framesBack 12 and target -1. Zero is a
    // valid absolute frame, but as a relative distance it is refused once and raised to 1.
    const struct {
        bool relative;
        const char* typed;
        bool accepted;
        const char* shownAfter;
        int32_t framesBack;
        int32_t target;
    } cases[] = {
        { false, "1", true, "1", -1, 1 },
        { true, "12", true, "12", 12, -1 },
        { false, "0", true, "0", -1, 0 },
        { true, "0", false, "1", 1, -1 },
    };
    for (const auto& c : cases) {
        int32_t framesBack = -1;
        int32_t target = 1;
        CycleDlog dialog(nullptr, framesBack, target);
        dialog.UpdateWidgets(false);
        EXPECT_TRUE(dialog.fAbsolute->Value());
        EXPECT_FALSE(dialog.fRelative->Value());
        EXPECT_EQ(dialog.fValueField->IntValue(), 1);
        // Both buttons are set explicitly, so the pair is consistent whether or not setting one
        // clears the other.
        dialog.fRelative->SetValue(c.relative);
        dialog.fAbsolute->SetValue(!c.relative);
        dialog.fValueField->SetValue(c.typed);
        EXPECT_EQ(dialog.OnValidate(), c.accepted) << c.typed;
        EXPECT_STREQ(dialog.fValueField->Value(), c.shownAfter) << c.typed;
        // Validation may correct the field but must not touch the outputs; they still hold the
        // starting values -1 and 1 at this point.
        EXPECT_EQ(framesBack, -1) << "nothing is written before OK";
        EXPECT_EQ(target, 1);
        if (!c.accepted) {
            EXPECT_TRUE(dialog.OnValidate()) << "the corrected value is taken";
        }
        dialog.UpdateWidgets(true);
        EXPECT_EQ(framesBack, c.framesBack) << c.typed;
        EXPECT_EQ(target, c.target) << c.typed;
    }
}

} // namespace
