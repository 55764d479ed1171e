// The range error prints the fixed wording once and hands back the caller's fallback.
#include "framework/core/application/rangeerror.h"

#include <gtest/gtest.h>

#include "framework/core/application/printscripterror.h"

TEST(RangeError, PrintsTheOperationWithTheFixedWordingAndAnswersTheFallback)
{
    ClearRecordedScriptErrors();
    EXPECT_EQ(RangeError("AnimChannel:GetKeyInterpModeByID", 1), 1);
    EXPECT_EQ(RangeError<const char*>("K_Mesh:Point", nullptr), nullptr);
    EXPECT_FLOAT_EQ(RangeError("K_Curve:SegmentLength", 0.0f), 0.0f);
    RangeError("K_Shape::GetEdge");
    ASSERT_EQ(RecordedScriptErrorCount(), 4);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "AnimChannel:GetKeyInterpModeByID - out of range");
    EXPECT_STREQ(RecordedScriptError(1).Buffer(), "K_Mesh:Point - out of range");
    EXPECT_STREQ(RecordedScriptError(2).Buffer(), "K_Curve:SegmentLength - out of range");
    EXPECT_STREQ(RecordedScriptError(3).Buffer(), "K_Shape::GetEdge - out of range");
    ClearRecordedScriptErrors();
}
