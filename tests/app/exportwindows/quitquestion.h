// Closing an export window while it renders asks first: the question and the close that answers it.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/gui/qv_wnd.h"
#include "platform/windows/platform_events.h"
#include "tests/app/shell_fixture.h"

namespace test {

// The window is asked to close and the question, if any, gets the answer (0 No, 1 Yes).
inline void CloseAnswering(QV_Wnd* window, int answer)
{
    Platform::NativeEvent close;
    close.kind = Platform::NATIVE_CLOSE;
    ShellAlerts::Current().answers = { answer };
    window->WindowProcedure(close);
}

// The one alert shown so far is the question whether to stop the render.
inline void ExpectQuitQuestion()
{
    const auto& shown = ShellAlerts::Current().shown;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, ALERT_EXCLAMATION);
    EXPECT_EQ(shown[0].message, "Rendering in progress.");
    EXPECT_EQ(shown[0].detail, "Are you sure you want to quit?");
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string> { "No", "Yes" }));
}

} // namespace test
