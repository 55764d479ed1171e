// Runs of the application whose script manager holds the test's own tool list: records made
// here with their labels, groups, keys, pictures and beginner texts, and IsEnabled answers
// switched per script from the test.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "app/palettes/toolwnd.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/interfacecolors.h"
#include "lib_kavo/kavoglobals.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/kavo/scriptmanager.h"
#include "tests/app/mainlayer/mainlayerrun.h"

namespace test {

// One entry of the tool list. A tool has a table of its name whose IsEnabled answers false
// while the test has disabled it.
struct ToolEntry {
    std::string table;
    std::string group;
    std::string label;
    int32_t key = 0;
    bool spacer = false;
    bool button = false;
    // Without a picture the palette draws its placeholder.
    bool picture = true;
    bool beginner = true;
    bool shown = true;
    std::string description;
    std::string disabledDescription;
};

inline ToolEntry Tool(const std::string& table, const std::string& group = "Draw")
{
    ToolEntry entry;
    entry.table = table;
    entry.group = group;
    entry.label = table;
    return entry;
}

inline ToolEntry Spacer(const std::string& group = "Draw")
{
    ToolEntry entry;
    entry.group = group;
    entry.spacer = true;
    return entry;
}

// Solid pictures the tests look for in the palette's cells.
inline const rgb_color kIconColor = { 20, 40, 200, 255 };
inline const rgb_color kLargeIconColor = { 20, 160, 40, 255 };
constexpr int32_t kIconSize = 16;

inline void FillPicture(QV_BaseImage& picture, int32_t size, const rgb_color& color)
{
    ASSERT_EQ(picture.Allocate(size, size, 32), 0);
    QV_PixelBuffer pixels;
    ASSERT_EQ(picture.GetPixelBuffer(pixels), 0);
    FillImage(pixels, color);
}

// A 32-bit pixel as (r, g, b, a).
inline rgb_color PixelOf(const QV_BaseImage& image, int32_t x, int32_t y)
{
    QV_PixelBuffer pixels;
    EXPECT_EQ(image.GetPixelBuffer(pixels), 0);
    const uint8_t* p = pixels.PixelAt(x, y);
    return rgb_color { p[2], p[1], p[0], p[3] };
}

inline bool SameColor(const rgb_color& a, const rgb_color& b, int32_t tolerance = 0)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class ToolPaletteRun : public MainLayerRun {
protected:
    // Replaces the manager's (empty) tool lists with the entries: all of them in the tool list,
    // those shown in the shown list and the beginner ones in the beginner list.
    static void InstallTools(TestKavo& app, const std::vector<ToolEntry>& entries)
    {
        ScriptManager& scripts = *app.scriptManager;
        ASSERT_EQ(scripts.fToolScripts.CountItems(), 0) << "the runs load no tool scripts of their own";
        RunLua(app, "Disabled = {}");
        for (const ToolEntry& entry : entries) {
            auto* tool = new ToolScript(&scripts, "");
            tool->fSpacer = entry.spacer;
            tool->fButton = entry.button;
            tool->fGroupLabel = entry.group.c_str();
            tool->fLabel = entry.label.c_str();
            tool->fShortcutKey = entry.key;
            tool->fBeginnerDescription = entry.description.c_str();
            tool->fBeginnerDisabledDescription = entry.disabledDescription.c_str();
            if (!entry.spacer) {
                tool->fTableName = entry.table.c_str();
                tool->fName = entry.table.c_str();
                RunLua(app, entry.table + " = {} function " + entry.table + ":IsEnabled() return not Disabled['" +
                                entry.table + "'] end function " + entry.table + ":IsBeginnerScript() return " +
                                (entry.beginner ? "true" : "false") + " end");
                if (entry.picture) {
                    FillPicture(tool->fIcon, kIconSize, kIconColor);
                    FillPicture(tool->fLargeIcon, 2 * kIconSize, kLargeIconColor);
                }
            }
            scripts.fToolScripts.Add(tool);
            if (entry.shown)
                scripts.fShownTools.Add(tool);
            if (entry.beginner)
                scripts.fBeginnerTools.Add(tool);
        }
    }

    static void RunLua(TestKavo& app, const std::string& source)
    {
        lua_State* interpreter = app.scriptManager->Interpreter();
        ASSERT_EQ(luaL_dostring(interpreter, source.c_str()), 0) << lua_tostring(interpreter, -1);
    }

    static void SetEnabled(TestKavo& app, const std::string& table, bool enabled)
    {
        RunLua(app, "Disabled['" + table + "'] = " + (enabled ? "nil" : "true"));
    }

    static ToolScript* ToolAt(TestKavo& app, int32_t index)
    {
        return static_cast<ToolScript*>(app.scriptManager->fToolScripts.ItemAt(index));
    }

    // The window's own palette laid out again in the mode.
    static ToolWnd& Palette(KavoWnd& window, bool beginner)
    {
        KavoGlobals::BeginnerMode = beginner;
        window.toolPanel->LayoutTools();
        return *window.toolPanel;
    }

    static void Send(ToolWnd& palette, int32_t what)
    {
        QV_Message message(what);
        palette.HandleMessage(&message);
    }
};

} // namespace test
