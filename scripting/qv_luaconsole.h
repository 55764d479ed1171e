// QV_LuaConsole: the small tool window "Lua Console" that shows what scripts print, script
// errors and the program's range reports.
#pragma once

#include <cstdint>

#include "framework/core/values/rgb_color.h"
#include "framework/gui/qv_layer.h"
#include "framework/gui/qv_wnd.h"
#include "scripting/qvi_consoleview.h"

class QV_ScrollingView;

// At most one console lives. It appears with the first print; closed, it is gone with its lines,
// and the next print opens a new, empty one where the last one was. The user-interface thread
// only: other threads print through ScriptConsolePrint.
class QV_LuaConsole : public QV_Wnd {
public:
    // Appends the text, split at line feeds (a text without any is one line, so "" is an empty
    // line; the rest after the last line feed counts only when not empty), creating the console
    // first when there is none; then shows the newest line at the left margin.
    static void Print(const char* text, const rgb_color& color);
    // Null while there is no console.
    static QV_LuaConsole* Current();

    ~QV_LuaConsole() override;
    void Startup() override;
    // Client sizes from 128 x 100 to 8192 x 8192.
    void MinMaxSize(QV_Point& minimum, QV_Point& maximum) override;

    QV_ScrollingView* ScrollingView() const { return fScrollingView; }
    QVi_ConsoleView* ConsoleView() const { return fConsoleView; }

private:
    QV_LuaConsole();
    static QV_LuaConsole* Create();
    void Append(const char* text, const rgb_color& color);

    // Both belong to the window's layer.
    QV_ScrollingView* fScrollingView;
    QVi_ConsoleView* fConsoleView;
};

// The console's one layer, following all four edges of the window.
class QVi_ConsoleLayer : public QV_Layer {
public:
    QVi_ConsoleLayer();
    ~QVi_ConsoleLayer() override;
};
