// ToolScript: the tool handlers that the tools palette, the canvas and the tool-options bar
// call, each followed by a collection step.
#include "scripting/kavo/kavoscript.h"

#include "framework/gui/interfacecolors.h"
#include "framework/gui/qv_cursor.h"

namespace {

// Each tool event becomes one CallOwnHandler call, with the script interface as first argument and
// the event's own object after it. LoadInfo must have stored the table name before, or these calls
// do nothing. OnInputDeviceEvent and the NonDragMouseMove flag take a boolean back; the other
// events ignore what the script answers.
const char* const kNoLabel = "<No Label>";

} // namespace

// The cursor starts null, so the destructor's delete does nothing for a tool that never got one.
ToolScript::ToolScript(QV_LuaState* host, const char* path)
    : Script(host, path)
    , fSpacer(false)
    , fButton(false)
    , fLabel(kNoLabel)
    , fNonDragMouseMove(false)
    , fShortcutKey(0)
    , fColor(InterfaceColor(IC_WIDGET_FILL))
    , fCursor(nullptr)
{
}

ToolScript::~ToolScript()
{
    // Its destructor destroys the platform cursor; the pictures free their pixels themselves.
    delete fCursor;
}

int32_t ToolScript::LoadInfo(const char* tableName)
{
    Script::LoadInfo(tableName);
    ReadText("UILabel", fLabel);
    // The flag's present value serves as the default: false on a first load, and whatever was read
    // before if the record is loaded again without the method.
    CallOwnHandler("NonDragMouseMove", {}, false, &fNonDragMouseMove);
    return 0;
}

void ToolScript::DoLayout(ScriptInterface* scriptInterface, QV_LayoutView* layout)
{
    CallOwnHandler("DoLayout", { { scriptInterface, "ScriptInterface", 0 }, { layout, "QV_LayoutView", 0 } }, true);
}

void ToolScript::UpdateWidgets(ScriptInterface* scriptInterface)
{
    // A spacer has no table and asks nothing, not even of KAVO.
    if (!HasTable())
        return;
    // The result is ignored on purpose of order: KAVO is asked next whether or not the tool has
    // this method.
    CallOwnHandler("UpdateWidgets", { { scriptInterface, "ScriptInterface", 0 } }, true);
    // Uses CallHandler directly, as CallOwnHandler would search the tool's own table. The
    // interface is passed anew because its boxes were retired after the call above.
    CallHandler("KAVO", "RunUpdateTable", { { scriptInterface, "ScriptInterface", 0 } }, true);
}

void ToolScript::HandleMessage(ScriptInterface* scriptInterface, KavoView* view, int32_t message)
{
    // The null type name makes CallHandler push the third field: message 7 reaches the script as
    // the number 7, after the interface and the view.
    CallOwnHandler("HandleMessage",
                   { { scriptInterface, "ScriptInterface", 0 }, { view, "KavoView", 0 }, { nullptr, nullptr, message } },
                   true);
}

void ToolScript::OnMouseDown(ScriptInterface* scriptInterface, MouseEvent* event)
{
    CallOwnHandler("OnMouseDown", { { scriptInterface, "ScriptInterface", 0 }, { event, "MouseEvent", 0 } }, true);
}

void ToolScript::OnMouseMoved(ScriptInterface* scriptInterface, MouseEvent* event)
{
    CallOwnHandler("OnMouseMoved", { { scriptInterface, "ScriptInterface", 0 }, { event, "MouseEvent", 0 } }, true);
}

void ToolScript::OnMouseUp(ScriptInterface* scriptInterface, MouseEvent* event)
{
    CallOwnHandler("OnMouseUp", { { scriptInterface, "ScriptInterface", 0 }, { event, "MouseEvent", 0 } }, true);
}

void ToolScript::OnKeyDown(ScriptInterface* scriptInterface, KeyEvent* event)
{
    CallOwnHandler("OnKeyDown", { { scriptInterface, "ScriptInterface", 0 }, { event, "KeyEvent", 0 } }, true);
}

bool ToolScript::OnInputDeviceEvent(ScriptInterface* scriptInterface, InputDeviceEvent* event)
{
    bool used = false;
    CallOwnHandler("OnInputDeviceEvent",
                   { { scriptInterface, "ScriptInterface", 0 }, { event, "InputDeviceEvent", 0 } }, true, &used);
    return used;
}

void ToolScript::DrawMe(ScriptInterface* scriptInterface, KavoView* view)
{
    // The view's boxes outlast this call; the view's destructor retires them.
    CallOwnHandler("DrawMe", { { scriptInterface, "ScriptInterface", 0 }, { view, "KavoView", 0 } }, true);
}
