// Runs of the application with a tool folder of the tests' own: tools that log the keys they
// are given, a button script, a disabled tool and tools named like the program's drawing tools.
#pragma once

#include <lua.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "scripting/kavo/kavoscript.h"
#include "scripting/kavo/scriptmanager.h"
#include "tests/app/mainlayer/mainlayerrun.h"

namespace test {

// A beginner tool named table whose OnKeyDown logs "<table> <code> <shift><ctrl><alt>" (flags
// as 0 or 1) into the global list Log; extra adds to its table.
inline std::string LoggingTool(const std::string& table, const std::string& extra = "")
{
    return "ScriptName = \"" + table + "\"\n" + table + " = {}\n" + "function " + table +
           ":Description() return \"" + table + " help\" end\n" + "function " + table +
           ":IsBeginnerScript() return true end\n" + "function " + table +
           ":OnKeyDown(si, e) Log = Log or {} table.insert(Log, \"" + table +
           " \" .. e.keyCode .. \" \" .. (e.shiftKey and 1 or 0) .. (e.ctrlKey and 1 or 0) .. (e.altKey and 1 or 0)) "
           "end\n" +
           extra;
}

class ToolScriptRun : public MainLayerRun {
protected:
    void SetUp() override
    {
        MainLayerRun::SetUp();
        const std::string folder = fRoot + "/program/scripts/tool/";
        std::filesystem::create_directories(folder);
        WriteFile(folder + "Pen.lua",
                  LoggingTool("Pen", "function Pen:DoLayout(si, layout)\n"
                                     "  layout:AddChild(QV.GUI.TextControl(60, \"12\", -10000))\n"
                                     "  layout:AddChild(QV.GUI.Button(\"Go\", -9999))\n"
                                     "end\n"));
        WriteFile(folder + "Off.lua", LoggingTool("Off", "function Off:IsEnabled() return OffEnabled == true end\n"));
        WriteFile(folder + "Other.lua", LoggingTool("Other"));
        WriteFile(folder + "Expert.lua",
                  LoggingTool("Expert", "function Expert:IsBeginnerScript() return false end\n"));
        WriteFile(folder + "Clear.lua", LoggingTool("Clear", "function Clear:Run() table.insert(Log, 'ran') end\n"));
        WriteFile(folder + "QV_TranslatePoints.lua", LoggingTool("QV_TranslatePoints"));
        WriteFile(folder + "QV_AddPoint.lua", LoggingTool("QV_AddPoint"));
        WriteFile(folder + "QV_CreateShape.lua", LoggingTool("QV_CreateShape"));
        WriteFile(folder + "QV_BindPoints.lua", LoggingTool("QV_BindPoints"));
        WriteFile(folder + "QV_VideoTracking.lua", LoggingTool("QV_VideoTracking"));
        WriteFile(folder + "_tool_list.txt",
                  "tool Pen p tool Off o tool Other O spacer tool Expert x button Clear c tool QV_TranslatePoints t "
                  "tool QV_AddPoint a tool QV_CreateShape s tool QV_BindPoints b tool QV_VideoTracking v");
    }

    // The shown tool of that script name; null when none.
    static ToolScript* Tool(TestKavo& app, const char* name)
    {
        ScriptManager* scripts = app.scriptManager;
        for (int32_t i = 0; scripts && i < scripts->fShownTools.CountItems(); ++i) {
            auto* tool = static_cast<ToolScript*>(scripts->fShownTools.ItemAt(i));
            if (tool->fTableName == name)
                return tool;
        }
        return nullptr;
    }

    static int32_t ShownIndex(TestKavo& app, const char* name)
    {
        return app.scriptManager->fShownTools.IndexOf(Tool(app, name));
    }

    // Runs a statement in the scripts' interpreter.
    static void RunLua(TestKavo& app, const std::string& source)
    {
        lua_State* interpreter = app.scriptManager->Interpreter();
        ASSERT_EQ(luaL_dostring(interpreter, source.c_str()), 0) << lua_tostring(interpreter, -1);
    }

    // What the tools logged since the last call, which empties the log.
    static std::vector<std::string> TakeLog(TestKavo& app)
    {
        lua_State* interpreter = app.scriptManager->Interpreter();
        std::vector<std::string> lines;
        lua_getglobal(interpreter, "Log");
        if (lua_istable(interpreter, -1)) {
            for (int i = 1;; ++i) {
                lua_rawgeti(interpreter, -1, i);
                if (lua_isnil(interpreter, -1)) {
                    lua_pop(interpreter, 1);
                    break;
                }
                lines.push_back(lua_tostring(interpreter, -1));
                lua_pop(interpreter, 1);
            }
        }
        lua_pop(interpreter, 1);
        luaL_dostring(interpreter, "Log = {}");
        return lines;
    }
};

} // namespace test
