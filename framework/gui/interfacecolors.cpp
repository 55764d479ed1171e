// The interface colour table, its defaults, and its reading from and storing into the settings.
#include "framework/gui/interfacecolors.h"

#include <cstring>

#include "framework/core/application/qv_app.h"
#include "framework/core/records/qv_message.h"

namespace {

// Keeps one live colour per index for the whole process, along with each index's settings key and
// built-in value. The index links the two arrays: a row of the constant table names and
// initialises the live entry at the same position. The live table is built on first use,
// InterfaceColor hands out references into it, and resetting, loading and saving go through those
// references. The last definition registers the load and save functions with QV_App while static
// objects are being initialised.
struct ColorEntry {
    const char* key;
    uint8_t red, green, blue;
};

// Rows match InterfaceColorIndex by position alone, so a new colour needs its row and its
// enumerator at the same place. One row too few would still compile and leave a null key for
// strcmp.
const ColorEntry kColorEntries[INTERFACE_COLOR_COUNT] = {
    { "WindowBackground", 207, 207, 207 },
    { "Text", 0, 0, 0 },
    { "DisabledText", 137, 137, 137 },
    { "SelectedText", 245, 248, 250 },
    { "WarningText", 255, 0, 0 },
    { "WidgetOutline", 123, 123, 123 },
    { "WidgetFill", 204, 204, 204 },
    { "WidgetHighlight", 228, 228, 228 },
    { "WidgetShadow", 163, 163, 163 },
    { "WidgetMark", 179, 5, 5 },
    { "ButtonGradient1", 223, 223, 223 },
    { "ButtonGradient2", 170, 170, 170 },
    { "TextBackground", 215, 214, 197 },
    { "DisabledTextBackground", 176, 176, 176 },
    { "Selection", 114, 121, 184 },
    { "BoxOutline", 150, 150, 150 },
    { "BoxGradient1", 207, 207, 207 },
    { "BoxGradient2", 186, 186, 186 },
    { "TabBackground", 197, 197, 197 },
    { "TabGradient1", 216, 216, 216 },
    { "TabGradient2", 144, 144, 144 },
    { "ToolTipBackground", 238, 238, 186 },
    { "ProgressBackground1", 241, 245, 247 },
    { "ProgressBackground2", 234, 204, 204 },
    { "ProgressGradient1", 239, 243, 245 },
    { "ProgressGradient2", 161, 184, 201 },
    { "ThumbGradient1", 203, 205, 225 },
    { "ThumbGradient2", 101, 126, 145 },
};

bool InTable(int32_t index)
{
    return index >= 0 && index < INTERFACE_COLOR_COUNT;
}

struct ColorTable {
    ColorTable()
    {
        // The defaults are asked for directly: ResetInterfaceColors would come back through
        // InterfaceColor to Table() while its static is still being built.
        for (int32_t index = 0; index < INTERFACE_COLOR_COUNT; ++index)
            colors[index] = DefaultInterfaceColor(index);
    }

    rgb_color colors[INTERFACE_COLOR_COUNT];
    rgb_color spare;
};

ColorTable& Table()
{
    // Local to the function, so a call made during another file's static initialisation still
    // finds the defaults in place.
    static ColorTable table;
    return table;
}

void LoadUserColors(QV_App* app)
{
    LoadInterfaceColors(app->fUserSettings);
}

void SaveUserColors(QV_App* app)
{
    SaveInterfaceColors(app->fUserSettings);
}

} // namespace

rgb_color& InterfaceColor(int32_t index)
{
    ColorTable& table = Table();
    if (InTable(index))
        return table.colors[index];
    // Cleared on each bad index, so a colour written to the spare entry earlier does not show up
    // later.
    table.spare = rgb_color();
    table.spare.a = 255;
    return table.spare;
}

const char* InterfaceColorKey(int32_t index)
{
    return InTable(index) ? kColorEntries[index].key : "";
}

int32_t FindInterfaceColor(const char* key)
{
    if (!key)
        return -1;
    for (int32_t index = 0; index < INTERFACE_COLOR_COUNT; ++index) {
        if (std::strcmp(kColorEntries[index].key, key) == 0)
            return index;
    }
    return -1;
}

rgb_color DefaultInterfaceColor(int32_t index)
{
    rgb_color color;
    if (!InTable(index))
        return color;
    color.r = kColorEntries[index].red;
    color.g = kColorEntries[index].green;
    color.b = kColorEntries[index].blue;
    color.a = 255;
    return color;
}

void ResetInterfaceColors()
{
    for (int32_t index = 0; index < INTERFACE_COLOR_COUNT; ++index)
        InterfaceColor(index) = DefaultInterfaceColor(index);
}

void LoadInterfaceColors(const QV_Message& settings)
{
    for (int32_t index = 0; index < INTERFACE_COLOR_COUNT; ++index) {
        rgb_color& color = InterfaceColor(index);
        // A stored alpha does not survive: "10 20 30 0" ends up as 10, 20, 30 with alpha 255.
        if (settings.GetColor(kColorEntries[index].key, color))
            color.a = 255;
    }
}

void SaveInterfaceColors(QV_Message& settings)
{
    if (settings.CountNames() == 0)
        return;
    for (int32_t index = 0; index < INTERFACE_COLOR_COUNT; ++index)
        settings.Set(kColorEntries[index].key, InterfaceColor(index));
}

void InstallInterfaceColorHandlers()
{
    QV_App::SetColorHandlers(LoadUserColors, SaveUserColors);
}

namespace {

// Programs that link the colour code have the application load and save the colours.
const bool gColorHandlersInstalled = (InstallInterfaceColorHandlers(), true);

} // namespace
