// MainLayer: the document it shows, the active tool script with its option row in the tool
// strip, and which tools are shown for the document.
#include <cmath>

#include "app/application/kavo.h"
#include "app/mainlayer/mainlayer.h"
#include "app/mainlayer/statusbar.h"
#include "app/mainwindow/kavownd.h"
#include "app/palettes/actionwnd.h"
#include "app/palettes/timelinewnd.h"
#include "app/palettes/toolwnd.h"
#include "app/librarywindows/gorvewnd.h"
#include "framework/gui/docking/qv_dockingwnd.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/labels/qv_staticpicture.h"
#include "framework/media/qv_audioplayer.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/kavo/kavoview.h"
#include "scripting/kavo/scriptinterface.h"
#include "scripting/kavo/scriptmanager.h"
#include "scripting/qv_luastate.h"

namespace {

// Attaches a document to the layer or detaches it, and keeps the active tool script and its option
// row matched to it. SetDocument leads through DocumentChanged to ReselectTool, which refreshes
// the shown tools and activates the current one again. Tools are addressed by their index in the
// script manager's shown list, sent to the tool panel as 3600 plus the index, or given straight to
// ActivateTool when there is no panel. ActivateTool passes the tool to the views and rebuilds the
// option row.
constexpr int32_t kOptionGap = 8;

ScriptManager* Scripts()
{
    Kavo* application = TheKavo();
    return application ? application->scriptManager : nullptr;
}

// Returns null for an index outside the shown list or when there is no script manager, so callers
// need only one test.
ToolScript* ShownTool(int32_t index)
{
    ScriptManager* scripts = Scripts();
    if (!scripts || index < 0 || index >= scripts->fShownTools.CountItems())
        return nullptr;
    return static_cast<ToolScript*>(scripts->fShownTools.ItemAt(index));
}

int32_t ShownIndexOf(const ToolScript* tool)
{
    ScriptManager* scripts = Scripts();
    return scripts && tool ? scripts->fShownTools.IndexOf(const_cast<ToolScript*>(tool)) : -1;
}

} // namespace

// Accepts null. Playback and layer state are reset before the views are rebuilt and the change is
// announced, so handlers of the messages find values of the new document.
void MainLayer::SetDocument(KavoDoc* document)
{
    fDocument = document;
    fPhysicsActive = false;
    fMeasuredFps = document ? document->Fps() : 0.0f;
    fPlayEnd = 1;
    // An end frame below 1 counts as not set, and the animation's duration is used in its place.
    if (document)
        fPlayEnd = document->EndFrame() < 1 ? document->AnimDuration() : document->EndFrame();
    fLayerFlat = false;
    SetViewLayout(1);
    RenderViews();
    InvalidateAll();
    DocumentChanged();
    fLastFrame = 0;
    SendWhat(1006);
    SendWhat(1004);
}

// Detaches the document without deleting it. The sound goes first, along with fVoiceLayers, which
// holds plain pointers to the document's layers.
void MainLayer::ResetToolState()
{
    if (fSoundPlayer)
        fSoundPlayer->Reset();
    fVoiceLayers.clear();
    // Must be sent while fDocument is still set: the playback handler ignores 1103 without a
    // document, and StopPlayback reads the frame rate from it.
    SendWhat(1103);
    if (fStatusBar) {
        fStatusBar->fHelpText = "";
        fStatusBar->SetInfoText("");
    }
    DeleteViews();
    fViewCount = 0;
    if (fDocument) {
        fDocument = nullptr;
        fPhysicsActive = false;
        fPlayEnd = 1;
        RenderViews();
        InvalidateAll();
    }
    SendWhat(1000);
}

// Takes each view out of the layer before deleting it, and clears both the slot and fActiveView so
// that no pointer to a deleted view is left.
void MainLayer::DeleteViews()
{
    for (KavoView*& view : fViews) {
        if (!view)
            continue;
        RemoveView(view);
        delete view;
        view = nullptr;
    }
    fActiveView = nullptr;
}

void MainLayer::DocumentChanged()
{
    // Kept with the commands' record, as the main window's 1005 reaches the layer here.
    fReceived.push_back(1005);
    if (!fDocument)
        return;
    ReselectTool();
    SendWhat(1000);
    if (KavoWnd* window = MainWindow()) {
        // The three windows are cast to their common base to share one loop; those that don't
        // exist are null and skipped.
        for (QV_Handler* handler : { static_cast<QV_Handler*>(window->timelinePanel),
                                     static_cast<QV_Handler*>(window->actionWindow),
                                     static_cast<QV_Handler*>(window->gorveWindow) }) {
            if (handler)
                handler->SendWhat(1006);
        }
    }
    RedrawViews();
}

// A null tool is allowed and leaves no tool active, with empty help text and no option row.
void MainLayer::ActivateTool(ToolScript* tool)
{
    // The refusal comes before any change, so the previous tool stays active.
    if (tool && KavoGlobals::BeginnerMode && !tool->IsBeginnerScript())
        return;
    if (fActiveView && fActiveView->AcceptsFocus())
        SetFocusView(fActiveView);
    fActiveTool = tool;
    if (fStatusBar) {
        fStatusBar->fHelpText = tool ? tool->fDescription : QV_String();
        fStatusBar->Draw();
    }
    if (fDocument)
        fDocument->fCurrentTool = tool ? tool->fTableName : QV_String();
    for (KavoView* view : fViews) {
        if (view)
            view->SetTool(tool);
    }
    if (fActiveView)
        SetFocusView(fActiveView);
    else
        SetFocusView(nullptr);
    // Must run before the new row is built, since it deletes everything in the strip except the
    // permanent controls.
    ClearToolOptions();
    if (tool)
        BuildToolOptions(tool);
    fToolStrip->Render();
    fToolStrip->Invalidate();
    RedrawViews();
}

void MainLayer::ClearToolOptions()
{
    // Runs backwards because removing a child shifts the ones after it. The library button, the
    // wizard button and the beginner box belong to the strip and stay.
    for (int32_t i = fToolStrip->CountChildren() - 1; i >= 0; --i) {
        QV_View* child = fToolStrip->ChildAt(i);
        if (child == fLibraryButton || child == fWizardButton || child == fBeginnerBox)
            continue;
        fToolStrip->RemoveChild(child);
        delete child;
    }
    // Both pointed at children just deleted.
    fToolOptions = nullptr;
    fToolPicture = nullptr;
}

void MainLayer::BuildToolOptions(ToolScript* tool)
{
    const int32_t stripHeight = fToolStrip->Height();
    int32_t x = kOptionGap;
    // Without a large icon the options start at the gap itself; with one they start a gap after
    // its right edge.
    if (tool->fLargeIcon.Width() > 0) {
        auto* picture = new QV_StaticPicture(&tool->fLargeIcon, "");
        fToolStrip->AddChild(picture);
        picture->MoveTo(x, (stripHeight - picture->Height()) / 2);
        fToolPicture = picture;
        x = picture->Frame().right + kOptionGap;
    }
    fToolOptions = new QV_LayoutView(FOLLOW_LEFT | FOLLOW_TOP, QV_LayoutView::DIRECTION_ROW, kOptionGap, 0, 0);
    ScriptInterface tools(fDocument, fActiveView);
    tool->DoLayout(&tools, fToolOptions);
    // The row must be laid out before its height is used to centre it below.
    fToolOptions->Layout();
    fToolStrip->AddChild(fToolOptions);
    // Centred, then one pixel higher: a strip of 40 and a row of 24 give 20 - 12 - 1 = 7.
    const double top = stripHeight / 2.0 - fToolOptions->Height() / 2.0 - 1.0;
    fToolOptions->MoveTo(x, static_cast<int32_t>(std::lround(top)));
    tool->UpdateWidgets(&tools);
}

void MainLayer::ActivateShownTool(int32_t index)
{
    ToolScript* tool = ShownTool(index);
    if (!tool)
        return;
    // A tool with fButton set is sent to this layer as a message and does not become the active
    // tool here; other tools go through the panel if there is one.
    if (tool->fButton) {
        SendWhat(3600 + index);
        return;
    }
    KavoWnd* window = MainWindow();
    if (window && window->toolPanel)
        window->toolPanel->SendWhat(3600 + index);
    else
        ActivateTool(tool);
}

void MainLayer::ReselectTool()
{
    ScriptManager* scripts = Scripts();
    if (!scripts)
        return;
    KavoWnd* window = MainWindow();
    ScriptInterface relevance(fDocument, nullptr);
    // The panel is laid out again only when the update reports a change.
    if (scripts->UpdateRelevantTools(&relevance)) {
        if (window && window->timelinePanel)
            window->timelinePanel->SendWhat(1007);
        if (window && window->toolPanel)
            RelayoutToolPalette(window->toolPanel);
    }
    ToolScript* tool = fActiveTool;
    // A tool with fButton set is not activated again by a change of document.
    if (!tool || tool->fButton)
        return;
    ScriptInterface enabled(fDocument, fActiveView);
    if (!tool->IsEnabled(&enabled))
        return;
    // Looked up after the update of the shown tools. A tool not in the list gives -1 and is
    // activated directly.
    const int32_t index = ShownIndexOf(tool);
    if (window && window->toolPanel && index >= 0)
        window->toolPanel->SendWhat(3600 + index);
    else
        ActivateTool(tool);
}

// Lays the tools out first, because a floating window then takes its size from the palette. A
// palette docked in this layer needs the whole layer rendered instead.
void MainLayer::RelayoutToolPalette(ToolWnd* palette)
{
    palette->LayoutTools();
    if (palette->DockLayer() == this) {
        RenderViews();
        InvalidateAll();
        return;
    }
    if (QV_DockingWnd* floating = palette->FloatingWindow()) {
        floating->SetClientSize(palette->Width(), palette->Height());
        palette->Render();
        palette->Invalidate();
    }
}

void MainLayer::SelectToolByName(const char* name)
{
    ScriptManager* scripts = Scripts();
    if (!fDocument || !scripts || !name)
        return;
    for (int32_t i = 0; i < scripts->fShownTools.CountItems(); ++i) {
        auto* tool = static_cast<ToolScript*>(scripts->fShownTools.ItemAt(i));
        if (tool->fSpacer || tool->fTableName != name)
            continue;
        // The first tool with this name settles it: if it is disabled or barred in beginner mode,
        // nothing is activated and the search still ends.
        ScriptInterface enabled(fDocument, fActiveView);
        if (tool->IsEnabled(&enabled) && (!KavoGlobals::BeginnerMode || tool->IsBeginnerScript()))
            ActivateShownTool(i);
        return;
    }
}
