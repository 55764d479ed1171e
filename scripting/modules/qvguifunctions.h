// The functions of the script module QV.GUI that are no factory of their own, its numbers that
// the framework spells otherwise, and the members bound through helpers.
#pragma once

#include <cstdint>

#include "framework/gui/qv_view.h"
#include "scripting/forward.h"

class QV_BaseWidget;

// The layout view's alignments and spacings under the names scripts use.
enum QvGuiLayoutNumber {
    ALIGN_LEFT = QV_View::ALIGN_LEFT,
    ALIGN_TOP = QV_View::ALIGN_TOP,
    ALIGN_CENTER = QV_View::ALIGN_CENTER,
    ALIGN_RIGHT = QV_View::ALIGN_RIGHT,
    ALIGN_BOTTOM = QV_View::ALIGN_BOTTOM,
    ALIGN_FILL = QV_View::ALIGN_FILL,
    DEFAULT_PADDING = 8,
    DEFAULT_INDENT = 16,
};

// The alert kinds; ALERT_QUESTION is the framework's own name.
enum QvGuiAlertKind {
    ALERT_INFO = 0,
    ALERT_WARNING = 1,
};

// The chosen path, "" when the user cancelled. The text stays valid until the next call of
// either function; the binding copies it into the interpreter at once.
const char* ScriptOpenFile(const char* title);
const char* ScriptSaveFile(const char* title);

// The alert box over the main window. A null line is left out and a null label gives no
// button, so a script's explicit nil differs from leaving the argument out.
int32_t ScriptAlert(int32_t kind, const char* line1, const char* line2, const char* line3, const char* button1,
    const char* button2, const char* button3);

// Redraw of script widgets: paints the widget now and invalidates it.
void RedrawWidget(QV_BaseWidget* self);

// delete of a script dialog. A dialog that was shown belongs to its window, and deleting it
// raises an error instead; otherwise it is deleted and its box retired.
void DeleteScriptDialog(QV_SimpleDialog* self, lua_State* interpreter);
