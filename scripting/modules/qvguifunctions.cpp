// The functions of the script module QV.GUI that are no factory of their own.
#include "scripting/modules/qvguifunctions.h"

#include <lua.hpp>

#include "framework/core/application/alert.h"
#include "framework/core/text/qv_string.h"
#include "framework/gui/shellstate.h"
#include "framework/gui/widgets/qv_basewidget.h"
#include "scripting/gui/qv_simpledialog.h"
#include "scripting/gui/qvi_opensavehandler.h"
#include "scripting/modules/scriptvaluerelease.h"

namespace {

// Scripts run on the user-interface thread only, so one answer at a time is kept.
QV_String& LastPath()
{
    static QV_String path;
    return path;
}

} // namespace

const char* ScriptOpenFile(const char* title)
{
    LastPath() = OpenFile(title);
    return LastPath().Buffer();
}

const char* ScriptSaveFile(const char* title)
{
    LastPath() = SaveFile(title);
    return LastPath().Buffer();
}

int32_t ScriptAlert(int32_t kind, const char* line1, const char* line2, const char* line3, const char* button1,
    const char* button2, const char* button3)
{
    return Alert(MainWindow, kind, line1, line2, line3, button1, button2, button3);
}

void RedrawWidget(QV_BaseWidget* self)
{
    self->Redraw(true);
}

void DeleteScriptDialog(QV_SimpleDialog* self, lua_State* interpreter)
{
    if (self->IsWindowOwned()) {
        luaL_error(interpreter, "dialog belongs to its window in function 'delete'");
        return;
    }
    if (self->IsPopupOwned()) {
        luaL_error(interpreter, "dialog belongs to its popup in function 'delete'");
        return;
    }
    // The destructor retires the dialog's boxes; this one, on the stack, for certain.
    delete self;
    ReleaseScriptValue(interpreter, 1);
}
