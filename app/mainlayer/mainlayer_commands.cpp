// MainLayer: the command handler's entry, the steps its commands share, the framework and
// notification messages and the tool strip's commands. The other commands are handled in
// mainlayer_frames.cpp, mainlayer_playback.cpp, mainlayer_edit.cpp, mainlayer_draw.cpp,
// mainlayer_bones.cpp, mainlayer_view.cpp and mainlayer_animation.cpp.
#include "app/mainlayer/mainlayer.h"

#include "app/application/kavo.h"
#include "app/dialogs/prefsdlog.h"
#include "app/mainlayer/statusbar.h"
#include "app/mainwindow/kavownd.h"
#include "app/palettes/stylewnd.h"
#include "app/palettes/toolwnd.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/kavo/kavoview.h"
#include "scripting/kavo/scriptinterface.h"
#include "scripting/kavo/scriptmanager.h"

namespace {

K_Skeleton* SkeletonOf(KavoLayer* layer)
{
    // The type test is what makes the cast below valid. Null is accepted, so Targets can pass on
    // the parent of a layer that has none.
    if (!layer || !layer->IsBoneType())
        return nullptr;
    return static_cast<BoneLayer*>(layer)->Skeleton();
}

} // namespace

// Decides which messages HandleMessage keeps for the handlers; all others go to QV_Layer. A new
// command's number must be added here, or its case is never reached. For instance 3170 is kept
// through the switch and 3172 through a range, while 3171 goes to QV_Layer.
bool MainLayer::IsLayerCommand(int32_t what)
{
    // The negative range runs from -10000 to -9000, both included.
    if ((what >= 11000 && what <= 19999) || (what >= 3400 && what <= 3799) || (what >= -10000 && what < -8999))
        return true;
    if ((what >= 1100 && what <= 1108) || (what >= 3136 && what <= 3146) || (what >= 3150 && what <= 3165) ||
        (what >= 3172 && what <= 3195) || (what >= 3200 && what <= 3212))
        return true;
    switch (what) {
    case -1010:
    case 1000:
    case 1002:
    case 1004:
    case 3001:
    case 3002:
    case 3008:
    case 3009:
    case 3010:
    case 3170:
    case 3214:
    case 3216:
    case 3217:
        return true;
    default:
        return false;
    }
}

// Tells which commands are dropped while the window is busy. A new command that alters the
// document must be covered here as well as in IsLayerCommand.
bool MainLayer::ChangesDocument(int32_t what)
{
    // Copying, the view and the editor's own switches leave the document alone.
    switch (what) {
    // These four lie inside the ranges below, so they have to be ruled out first.
    case 3140:
    case 3175:
    case 3200:
    case 3214:
        return false;
    default:
        break;
    }
    // Numbers such as 1100 to 1108 and 3180 to 3195 are layer commands but in none of these
    // ranges, so they still get through while the window is busy.
    return (what >= 11000 && what <= 19999) || (what >= 3400 && what <= 3799) || (what >= -10000 && what < -8999) ||
           (what >= 3136 && what <= 3179) || (what >= 3200 && what <= 3217) || what == 3001 || what == 3002;
}

void MainLayer::HandleMessage(QV_Message* message)
{
    if (!message)
        return;
    const int32_t what = message->fWhat;
    if (!IsLayerCommand(what)) {
        QV_Layer::HandleMessage(message);
        return;
    }
    // The number is noted before the busy test, so a command that is then dropped is in the list
    // too. Only the newest kMaxReceived numbers are kept.
    fReceived.push_back(what);
    if (fReceived.size() > kMaxReceived)
        fReceived.erase(fReceived.begin(), fReceived.end() - kMaxReceived);
    message->FindInt("ActivateTab", fActivateTab);
    const KavoWnd* window = MainWindow();
    // Text insertion, for example, lets go of the window's lock and sets this flag while it fills
    // a mesh; a command that changed the document then could pull that mesh from under it.
    if (window && window->busy && ChangesDocument(what))
        return;
    // The handlers are asked in turn and the first to answer true ends the search. These three
    // work without the targets, which are gathered only when none of them took the message.
    if (HandleRangeCommand(message) || HandlePlaybackCommand(message) || HandleFrameCommand(message))
        return;
    const CommandTargets targets = Targets();
    if (HandleFrameworkCommand(message) || HandleEditCommand(message, targets) || HandleDrawCommand(message, targets) ||
        HandleBoneCommand(message, targets) || HandleViewCommand(message))
        return;
    HandleAnimationCommand(message, targets);
}

// Gathers what the selected layer offers for a single message; the pointers belong to the document
// and are not kept. A vector layer inside a bone layer, for example, gives a mesh and a parent
// skeleton but no skeleton of its own. Handlers must test each pointer they use.
MainLayer::CommandTargets MainLayer::Targets() const
{
    CommandTargets targets;
    if (!fDocument)
        return targets;
    targets.layer = fDocument->fSelLayer;
    if (!targets.layer)
        return targets;
    if (targets.layer->LayerType() == LT_VECTOR)
        targets.mesh = &static_cast<MeshLayer*>(targets.layer)->Mesh();
    targets.skeleton = SkeletonOf(targets.layer);
    targets.parentSkeleton = SkeletonOf(targets.layer->Parent());
    return targets;
}

// Has to run before the change it is meant to undo. It hands over the selected layer only, so a
// command that alters the whole document needs another way, as ClearDocumentAnimation shows.
void MainLayer::PrepareUndo()
{
    // PrepUndo without a layer would forget the whole history.
    if (!fDocument || !fDocument->fSelLayer)
        return;
    fDocument->PrepUndo(fDocument->fSelLayer);
    fDocument->SetDirty();
}

void MainLayer::Refresh()
{
    RedrawViews();
    SendWhat(1006);
}

// Takes the layer to frame 0 first, so that setting the document's frame is a real change of frame
// and the layer picks up its altered keys. The document itself does not move.
void MainLayer::ReturnToFrame(KavoLayer* layer)
{
    if (!layer || !fDocument)
        return;
    layer->SetCurFrame(0);
    layer->SetCurFrame(fDocument->CurFrame());
}

void MainLayer::ReturnDocumentToFrame()
{
    if (!fDocument)
        return;
    // The frame is read first, since going to 0 overwrites the document's current frame.
    const int32_t frame = fDocument->CurFrame();
    fDocument->SetCurFrame(0);
    fDocument->SetCurFrame(frame);
}

bool MainLayer::HandleFrameworkCommand(QV_Message* message)
{
    KavoWnd* window = MainWindow();
    switch (message->fWhat) {
    case -1010: {
        PrefsDlog dialog(window);
        int32_t tab = -1;
        if (message->FindInt("ActivateTab", tab))
            dialog.ActivateTab(tab);
        dialog.DoModal();
        // The preferences may have moved the status bar.
        const int32_t height = fStatusBar->Height();
        // At the top the bar starts one pixel below the tool strip: a strip whose bottom is 39
        // puts it at 40. At the bottom a layer 800 high with a bar of 20 puts it at 780.
        const int32_t top = KavoGlobals::TopStatusBar ? fToolStrip->Frame().bottom + 1 : Height() - height;
        fStatusBar->MoveTo(0, top);
        // The bar stretches with the layer's width and stays at the edge it was just moved to.
        fStatusBar->SetFollowFlags(QV_View::FOLLOW_LEFT | QV_View::FOLLOW_RIGHT |
                                   (KavoGlobals::TopStatusBar ? QV_View::FOLLOW_TOP : QV_View::FOLLOW_BOTTOM));
        ArrangePalettes(nullptr);
        RenderViews();
        SendWhat(1001);
        SendWhat(1006);
        InvalidateAll();
        DocumentChanged();
        return true;
    }
    case 1000:
        UpdatePlaybackControls();
        if (fActiveView)
            SetFocusView(fActiveView);
        if (window && window->stylePanel)
            window->stylePanel->SendWhat(1006);
        return true;
    case 1002:
        if (DocumentRendering())
            return true;
        // The active view is left out; only the others are redrawn, and none while the document is
        // rendering.
        for (KavoView* view : fViews) {
            if (view && view != fActiveView)
                view->DrawMe();
        }
        return true;
    case 3008:
        if (fActiveTool) {
            fActiveTool->ResetPrefs();
            ScriptInterface tools(fDocument, fActiveView);
            fActiveTool->UpdateWidgets(&tools);
        }
        return true;
    case 3009: {
        ScriptManager* scripts = TheKavo() ? TheKavo()->scriptManager : nullptr;
        // Every tool script is reset, but only the active tool's widgets are updated afterwards. A
        // missing script manager ends the loop at once.
        for (int32_t i = 0; scripts && i < scripts->fToolScripts.CountItems(); ++i) {
            auto* tool = static_cast<ToolScript*>(scripts->fToolScripts.ItemAt(i));
            if (tool)
                tool->ResetPrefs();
        }
        if (fActiveTool) {
            ScriptInterface tools(fDocument, fActiveView);
            fActiveTool->UpdateWidgets(&tools);
        }
        return true;
    }
    case 3010: {
        ToolWnd* tools = window ? window->toolPanel : nullptr;
        // A palette docked here is floated before the mode changes and docked again once its tools
        // are laid out for the new mode.
        if (tools && tools->DockLayer() == this)
            tools->Float();
        KavoGlobals::BeginnerMode = !KavoGlobals::BeginnerMode;
        // The box is set from the global switch, so the two agree however the command was sent.
        if (fBeginnerBox)
            fBeginnerBox->SetValue(KavoGlobals::BeginnerMode);
        ReselectTool();
        if (tools) {
            tools->LayoutTools();
            tools->Dock(this, QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
            SelectToolByName("QV_TranslateLayer");
        }
        UpdatePlaybackControls();
        return true;
    }
    default:
        return false;
    }
}
