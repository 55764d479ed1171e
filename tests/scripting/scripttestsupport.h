// Shared pieces of the script host's tests: an application with windows, fonts and the console
// installed on the test's thread, one interpreter, and readers of the console's lines.
#pragma once

#include "framework/core/application/printscripterror.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/shellstate.h"
#include "scripting/qv_luaconsole.h"
#include "scripting/qv_luastate.h"
#include "scripting/qvi_consoleview.h"
#include "scripting/scriptconsole.h"
#include "tests/framework/gui/windowtestsupport.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace scripttest {

struct ConsoleLine {
    std::string text;
    rgb_color color;
};

inline bool operator==(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

const rgb_color kDarkRed { 128, 0, 0, 255 };
const rgb_color kRed { 255, 0, 0, 255 };

// Everything the console holds now; empty without a console.
inline std::vector<ConsoleLine> ConsoleLines()
{
    std::vector<ConsoleLine> lines;
    QV_LuaConsole* console = QV_LuaConsole::Current();
    if (!console || !console->ConsoleView())
        return lines;
    QVi_ConsoleView* view = console->ConsoleView();
    for (int32_t i = 0; i < view->CountLines(); ++i)
        lines.push_back(ConsoleLine { view->LineText(i), view->LineColor(i) });
    return lines;
}

inline std::vector<std::string> ConsoleTexts()
{
    std::vector<std::string> texts;
    for (const ConsoleLine& line : ConsoleLines())
        texts.push_back(line.text);
    return texts;
}

class ScriptTest : public windowtest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        BuildAlphaTables();
        ASSERT_TRUE(CreateBuiltinFonts());
        ResetInterfaceColors();
        InstallScriptConsole();
        fState = std::make_unique<QV_LuaState>();
        ASSERT_NE(fState->Interpreter(), nullptr);
    }
    void TearDown() override
    {
        fState.reset();
        UninstallScriptConsole();
        WindowTest::TearDown();
        ClearRecordedScriptErrors();
        ResetInterfaceColors();
        DeleteFonts();
        MainWindow = nullptr;
    }

    lua_State* L() const { return fState->Interpreter(); }

    // Runs the source as a chunk; the test fails when it does not load or run.
    void Run(const char* source)
    {
        ASSERT_EQ(luaL_dostring(L(), source), 0) << lua_tostring(L(), -1);
    }

    // Closes the console, so the next lines start a new one.
    void CloseConsole()
    {
        if (QV_LuaConsole* console = QV_LuaConsole::Current())
            console->DestroyWindow();
        ASSERT_EQ(QV_LuaConsole::Current(), nullptr);
    }

    std::unique_ptr<QV_LuaState> fState;
};

} // namespace scripttest
