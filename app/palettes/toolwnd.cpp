// ToolWnd: the panel with its title and an empty body; its tool commands already activate tools.
#include "app/palettes/toolwnd.h"

#include "app/application/kavo.h"
#include "app/mainlayer/mainlayer.h"
#include "app/mainwindow/kavownd.h"
#include "framework/core/records/qv_message.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/kavo/scriptmanager.h"

namespace {

// Kept short: the record only shows what came last.
constexpr size_t kMostRecorded = 64;

} // namespace

ToolWnd::ToolWnd(KavoWnd* mainWindow, KavoDoc* document)
    : PalettePanel("Tools", mainWindow, "ToolWnd", QV_Rect(0, 0, 99, 399))
{
    SetDocument(document);
}

void ToolWnd::HandleMessage(QV_Message* message)
{
    if (!message || message->fWhat < 3600 || message->fWhat > 3799) {
        PalettePanel::HandleMessage(message);
        return;
    }
    if (fToolCommands.size() >= kMostRecorded)
        fToolCommands.erase(fToolCommands.begin());
    fToolCommands.push_back(message->fWhat);
    Kavo* application = TheKavo();
    ScriptManager* scripts = application ? application->scriptManager : nullptr;
    const int32_t index = message->fWhat - 3600;
    if (!scripts || index >= scripts->fShownTools.CountItems() || !fMainWindow || !QV_Wnd::IsLiveWindow(fMainWindow))
        return;
    auto* tool = static_cast<ToolScript*>(scripts->fShownTools.ItemAt(index));
    if (tool->fSpacer || tool->fButton)
        return;
    fMainWindow->currentTool = tool;
    if (fMainWindow->mainLayer)
        fMainWindow->mainLayer->ActivateTool(tool);
}
