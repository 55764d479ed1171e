// The 28 named interface colours that every widget draws with, kept in the per-user settings.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/core/values/rgb_color.h"

// In the order the settings store them.
enum InterfaceColorIndex {
    IC_WINDOW_BACKGROUND = 0,
    IC_TEXT,
    IC_DISABLED_TEXT,
    IC_SELECTED_TEXT,
    IC_WARNING_TEXT,
    IC_WIDGET_OUTLINE,
    IC_WIDGET_FILL,
    IC_WIDGET_HIGHLIGHT,
    IC_WIDGET_SHADOW,
    IC_WIDGET_MARK,
    IC_BUTTON_GRADIENT1,
    IC_BUTTON_GRADIENT2,
    IC_TEXT_BACKGROUND,
    IC_DISABLED_TEXT_BACKGROUND,
    IC_SELECTION,
    IC_BOX_OUTLINE,
    IC_BOX_GRADIENT1,
    IC_BOX_GRADIENT2,
    IC_TAB_BACKGROUND,
    IC_TAB_GRADIENT1,
    IC_TAB_GRADIENT2,
    IC_TOOL_TIP_BACKGROUND,
    IC_PROGRESS_BACKGROUND1,
    IC_PROGRESS_BACKGROUND2,
    IC_PROGRESS_GRADIENT1,
    IC_PROGRESS_GRADIENT2,
    IC_THUMB_GRADIENT1,
    IC_THUMB_GRADIENT2,
    INTERFACE_COLOR_COUNT
};

// The colours are process-wide and read at the time of use; they hold their defaults until
// the settings are loaded. The preferences dialog changes them through InterfaceColor.
// An index outside the table reads and writes a spare entry, so a bad index draws in black
// instead of touching other memory.
rgb_color& InterfaceColor(int32_t index);
// The settings key of an index ("WindowBackground", ...); "" outside the table.
const char* InterfaceColorKey(int32_t index);
// The index of a settings key, compared byte for byte; -1 when it names no colour.
int32_t FindInterfaceColor(const char* key);
// The built-in colour of an index, alpha 255; transparent black outside the table.
rgb_color DefaultInterfaceColor(int32_t index);
// Every colour back to its default.
void ResetInterfaceColors();

// Each key that the record holds is read as four numbers limited to 0..255 (missing trailing
// numbers keep the current channel) and then made solid; absent keys keep their colour.
void LoadInterfaceColors(const QV_Message& settings);
// Stores all 28 colours under their keys, as "r g b a", but only into a record that already
// holds at least one value, so an empty settings record stays empty.
void SaveInterfaceColors(QV_Message& settings);

// Has the application's run operation load and save the colours with the per-user settings.
// Any program that links the colour code has this done before main.
void InstallInterfaceColorHandlers();
