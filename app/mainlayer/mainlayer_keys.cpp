// MainLayer: the keys (tool shortcut letters, playback and view keys, the space-bar tap and
// hold, key events for the active tool), the script reload and dropped files.
//
// Design note. KeyDown runs its steps in a fixed order and most of them end the handling; a
// tool's shortcut letter goes on, so that the letter still reaches the base handling. The
// space bar is watched from its first press to its release: a tap plays, a hold of a second
// or more gives the tool one space event, and a press that stops playback is forgotten.
#include <algorithm>
#include <string>

#include "app/application/kavo.h"
#include "app/canvas/canvasview.h"
#include "app/mainlayer/mainlayer.h"
#include "app/mainwindow/kavownd.h"
#include "app/palettes/layerwnd.h"
#include "app/palettes/stylewnd.h"
#include "app/palettes/timelinewnd.h"
#include "framework/core/application/printscripterror.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_path.h"
#include "framework/gui/eventcodes.h"
#include "framework/media/qv_audioplayer.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/styles/k_brush.h"
#include "platform/system/platform_desktop.h"
#include "scripting/kavo/kavoevents.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/kavo/kavoview.h"
#include "scripting/kavo/scriptinterface.h"
#include "scripting/kavo/scriptmanager.h"

namespace {

constexpr int32_t kSpace = ' ';
constexpr int32_t kF13 = KEY_F1 + 12;
constexpr int32_t kF14 = KEY_F1 + 13;
// 5 degrees, the single-precision value.
constexpr float kTurnStep = 0.08726647f;
// A release sooner than this after the press is a tap.
constexpr float kTapSeconds = 1.0f;
// The view flag and the quality flags a reload clears.
constexpr int32_t kViewFlagCleared = 0x200;
constexpr int32_t kQualityFlagsCleared = 0x200 | 0x400;
// Layers keep a shortcut letter for this many actions.
constexpr int32_t kKeyedActions = 128;

bool IsDrawingTool(const ToolScript* tool)
{
    for (const char* name : { "QV_AddPoint", "QV_TranslatePoints", "QV_CreateShape", "QV_BindPoints" }) {
        if (tool->fTableName == name)
            return true;
    }
    return false;
}

int32_t Lower(int32_t key)
{
    return key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
}

int32_t Upper(int32_t key)
{
    return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

ScriptManager* Scripts()
{
    Kavo* application = TheKavo();
    return application ? application->scriptManager : nullptr;
}

// LEFT steps back, Shift+LEFT rewinds, Ctrl+Alt+LEFT goes to the previous key; RIGHT the
// same forwards. 0 for other modifiers.
int32_t StepCommand(bool left, int32_t modifiers)
{
    if (modifiers == 0)
        return left ? 1102 : 1105;
    if (modifiers == MODIFIER_SHIFT)
        return left ? 1101 : 1106;
    if (modifiers == (MODIFIER_CONTROL | MODIFIER_ALT))
        return left ? 1100 : 1107;
    return 0;
}

QV_String Lowered(const QV_String& text)
{
    QV_String lowered = text;
    lowered.ToLower();
    return lowered;
}

} // namespace

void MainLayer::KeyDown(int32_t key, int32_t modifiers)
{
    if (fPlaying) {
        // A letter bound to an action of the selected layer becomes a pose and playback goes on.
        // Any other key first sends 1103; the space bar ends there, the rest continue below like a
        // normal press.
        if (fDocument && KeyTriggersAction(key))
            return;
        SendWhat(1103);
        if (key == kSpace) {
            // The bar counts as down while the watch stays stopped. Repeated presses then can't
            // start the watch, and KeyUp sees nothing watched, so the release neither plays nor
            // reaches the tool.
            fSpaceDown = true;
            fSpaceWatch.Stop();
            return;
        }
    } else if (key == kSpace && !fSpaceDown && !fSpaceWatch.fRunning && fDocument) {
        // Further presses from a held key find the flag set and leave the watch alone; restarting
        // it would make a long hold measure as a tap.
        fSpaceDown = true;
        fSpaceWatch.Start();
    }

    QV_View* focus = FocusView();
    if (focus && focus != fActiveView) {
        // While another view has the focus, keys go through the base handling, and Return and
        // Escape hand the focus back to the first canvas view. The shortcuts and tools below
        // aren't reached.
        if (key == KEY_RETURN || key == KEY_ESCAPE)
            SetFocusView(fViews[0]);
        else
            QV_Layer::KeyDown(key, modifiers);
        // A space typed into that view must not count as a tap when it is released.
        fSpaceWatch.Stop();
        return;
    }
    if (HandleCommandKey(key, modifiers))
        return;
    // Space is held back here because KeyUp decides between playing and the tool's space event.
    if (fDocument && fActiveView && fActiveTool && key != kSpace)
        PassKeyToTool(key, modifiers);
    QV_Layer::KeyDown(key, modifiers);
}

bool MainLayer::HandleCommandKey(int32_t key, int32_t modifiers)
{
    const bool shift = (modifiers & MODIFIER_SHIFT) != 0;
    const bool ctrl = (modifiers & MODIFIER_CONTROL) != 0;
    const bool alt = (modifiers & MODIFIER_ALT) != 0;
    KavoWnd* window = MainWindow();
    // Shift is let through, so 'B' and 'b' choose the same tool. The key goes on to the tests
    // below even when a tool was chosen.
    if (!ctrl && !alt && fDocument)
        UseToolShortcut(key);
    if (!ctrl && (key == '[' || key == ']')) {
        if (StyleWnd* style = window ? window->stylePanel : nullptr)
            key == '[' ? style->DecreaseLineWidth() : style->IncreaseLineWidth();
        return true;
    }
    TimelineWnd* timeline = window ? window->timelinePanel : nullptr;
    if (alt) {
        int32_t command = 0;
        if (key == 'c' || key == 'C')
            command = 3140;
        else if (key == 'v' || key == 'V')
            command = 3141;
        else if (key == KEY_DELETE || key == KEY_BACKSPACE)
            command = 3142;
        // With a document these keys end here even if there is no timeline to take the command.
        // Without one they go on to the tests below.
        if (command && fDocument) {
            if (timeline)
                timeline->SendWhat(command);
            return true;
        }
        // The turn doesn't end the handling: the key still goes on to HandleViewKey and,
        // unanswered there, to the tool.
        if ((key == kF14 || key == kF13) && fActiveView) {
            if (auto* canvas = dynamic_cast<CanvasView*>(fActiveView))
                canvas->SetRotation(canvas->Rotation() + (key == kF14 ? kTurnStep : -kTurnStep));
            fActiveView->DrawMe();
        }
    }
    if (key == KEY_F5) {
        if (alt)
            ReloadScripts();
        else if (modifiers == 0)
            SendWhat(3136);
        return true;
    }
    return HandleViewKey(key, modifiers, shift, ctrl);
}

bool MainLayer::HandleViewKey(int32_t key, int32_t modifiers, bool shift, bool ctrl)
{
    KavoWnd* window = MainWindow();
    switch (key) {
    case KEY_PAGEDOWN:
    case KEY_PAGEUP:
    case KEY_END:
        if (window && window->timelinePanel)
            window->timelinePanel->KeyDown(key, modifiers);
        return true;
    case KEY_HOME:
    case KEY_ESCAPE:
        // Home passes 2, Shift+Escape 1, and Escape without Shift 0.
        if (fActiveView)
            fActiveView->ResetView(key == KEY_HOME ? 2 : (shift ? 1 : 0));
        return true;
    case KEY_TAB:
        if (modifiers != 0)
            break;
        SendWhat(3146);
        return true;
    case KEY_RETURN:
        SendWhat(3144);
        return true;
    default:
        break;
    }
    if (fDocument && (key == KEY_LEFT || key == KEY_RIGHT)) {
        // Modifiers are compared exactly, so Ctrl+LEFT alone gives 0 and the key goes on to the
        // tool.
        const int32_t command = StepCommand(key == KEY_LEFT, modifiers);
        if (command) {
            SendWhat(command);
            return true;
        }
    }
    if (ctrl && (key == '-' || key == '=')) {
        if (auto* canvas = dynamic_cast<CanvasView*>(fActiveView)) {
            // Kept within the zoom the view can draw: endless halving would reach 0.
            const float zoom = canvas->Zoom() * (key == '-' ? 0.5f : 2.0f);
            canvas->SetZoom(std::clamp(zoom, CanvasView::kMinZoom, CanvasView::kMaxBoxZoom));
            canvas->DrawMe();
        }
        return true;
    }
    return false;
}

// Picks the first shown tool with this letter that is enabled. A disabled one is skipped, so two
// tools can share a letter if one is usable at a time. A key of 0 is refused, since it would match
// tools whose shortcut is 0.
void MainLayer::UseToolShortcut(int32_t key)
{
    ScriptManager* scripts = Scripts();
    const int32_t letter = Lower(key);
    if (!scripts || letter <= 0)
        return;
    for (int32_t i = 0; i < scripts->fShownTools.CountItems(); ++i) {
        auto* tool = static_cast<ToolScript*>(scripts->fShownTools.ItemAt(i));
        if (tool->fSpacer || tool->fShortcutKey != letter)
            continue;
        ScriptInterface enabled(fDocument, fActiveView);
        if (!tool->IsEnabled(&enabled))
            continue;
        ActivateShownTool(i);
        return;
    }
}

void MainLayer::PassKeyToTool(int32_t key, int32_t modifiers)
{
    const bool erases = key == KEY_DELETE || key == KEY_BACKSPACE;
    // Away from frame 0, when the setting is on, Delete and Backspace are withheld from the tool
    // unless it is QV_VideoTracking.
    if (erases && fDocument->CurFrame() != 0 && KavoGlobals::DisableDrawingToolsNonZero &&
        fActiveTool->fTableName != "QV_VideoTracking")
        return;
    RunToolKey(key, modifiers);
}

void MainLayer::RunToolKey(int32_t key, int32_t modifiers)
{
    KeyEvent event;
    event.view = fActiveView;
    event.SetKeyCode(key);
    event.shiftKey = (modifiers & MODIFIER_SHIFT) != 0;
    event.ctrlKey = (modifiers & MODIFIER_CONTROL) != 0;
    event.altKey = (modifiers & MODIFIER_ALT) != 0;
    // Document, selection and frame are noted before the tool runs, to tell afterwards what it
    // changed. After the tool's call this pointer is first compared with fDocument and followed
    // only if they still match.
    KavoDoc* document = fDocument;
    KavoLayer* layer = document->fSelLayer;
    const int32_t frame = document->CurFrame();
    {
        ScriptInterface tools(document, fActiveView);
        fActiveTool->OnKeyDown(&tools, &event);
    }
    SendWhat(1006);
    // The tool may have closed or replaced the document.
    if (fDocument != document)
        return;
    if (document->fSelLayer != layer) {
        if (KavoWnd* window = MainWindow())
            window->SendWhat(1005);
    }
    if (fDocument == document && document->CurFrame() != frame)
        SendWhat(1004);
}

void MainLayer::KeyUp(int32_t key, int32_t modifiers)
{
    if (key != kSpace) {
        QV_Layer::KeyUp(key, modifiers);
        return;
    }
    // False when, for instance, the press stopped playback or was typed into another view; neither
    // branch below runs then.
    const bool watched = fSpaceWatch.fRunning;
    // A release after 0.3 s sends 1104, one after 1.4 s gives the tool a space event. On frame 0
    // with a drawing tool even the short tap goes to the tool.
    if (fDocument && !fPlaying && watched && fSpaceWatch.Elapsed() < kTapSeconds &&
        !(fDocument->CurFrame() == 0 && fActiveTool && IsDrawingTool(fActiveTool))) {
        SendWhat(1104);
    } else if (fDocument && fActiveView && fActiveTool && watched) {
        RunToolKey(kSpace, modifiers);
    }
    fSpaceWatch.Stop();
    // Without this reset the next press would be taken for a repeat and not be timed.
    fSpaceDown = false;
}

bool MainLayer::KeyTriggersAction(int32_t key)
{
    if (!fDocument || !fDocument->fSelLayer)
        return false;
    const int32_t letter = Upper(key);
    int32_t frame = fDocument->CurFrame();
    // While the sound plays a range ahead, the frame comes from the sound's position and not from
    // the document.
    if (fSoundPlayer && fSoundPlayer->PlaysRangeAhead() && fMeasuredFps > 0.0f) {
        const double position = fSoundPlayer->CurrentTime();
        frame = static_cast<int32_t>(std::lround(fDocument->Fps() * position - 0.5 / fMeasuredFps));
    }
    KavoLayer* layer = fDocument->fSelLayer;
    const int32_t actions = std::min(layer->CountActions(), kKeyedActions);
    bool inserted = false;
    for (int32_t i = 0; i < actions; ++i) {
        // A key of 0 would match entries that hold 0, so it is refused. The loop doesn't stop at
        // the first match: actions sharing a letter each insert a pose.
        if (layer->actionKeys[i] != letter || letter == 0)
            continue;
        // The name is copied: inserting may not change the list, but the text is the layer's.
        const std::string name = layer->ActionName(i);
        layer->InsertPose(name.c_str(), frame, true);
        inserted = true;
    }
    return inserted;
}

void MainLayer::ReloadScripts()
{
    KavoGlobals::QualityFlags &= ~kQualityFlagsCleared;
    for (KavoView* view : fViews) {
        if (view)
            view->SetQualityFlags(view->QualityFlags() & ~kViewFlagCleared);
    }
    // The tool is let go before the scripts are reloaded, so fActiveTool doesn't point into the
    // old set meanwhile. ReselectTool chooses again at the end.
    ActivateTool(nullptr);
    CloseScriptConsoleWindow();
    if (KavoWnd* window = MainWindow())
        window->ReloadScripts();
    else if (ScriptManager* scripts = Scripts())
        scripts->ReloadScripts();
    // Styles of open documents still point at the brushes: the cleared ones are kept aside.
    ClearBrushList();
    LoadBrushImages(QV_App::ProgramFolder());
    SendWhat(3250);
    SendWhat(3250);
    ReselectTool();
    UpdatePlaybackControls();
}

void MainLayer::FileDropped(const char* path, int32_t x, int32_t y, int32_t)
{
    DropFile(path, QV_Point(x, y));
}

// The drop position isn't used. With no document open the path is handed on as 3111 just as it
// came. With one, the kind of file decides the command, MIME category first and extension second.
void MainLayer::DropFile(const char* path, const QV_Point&)
{
    if (!path || !*path)
        return;
    if (!fDocument) {
        QV_Message open(3111);
        open.Set("path", path);
        DispatchMessage(&open);
        return;
    }
    KavoWnd* window = MainWindow();
    if (window && !window->layerPanel)
        window->SendWhat(3251);
    std::string resolved;
    // A missing path is kept as given, so the type tests still have a name to work on.
    if (Platform::ResolvePath(path, &resolved) == Platform::PATH_MISSING)
        resolved = path;
    const QV_Path file(resolved.c_str());
    const QV_String category = file.MimeCategory();
    const QV_String extension = Lowered(file.Extension());
    int32_t command = 0;
    // Images go straight to the layer panel. The panel is tested again, since the 3251 above may
    // not have produced one; the drop then ends without a message.
    if (category == "image") {
        if (fActiveView && window && window->layerPanel)
            window->layerPanel->PostNewImageLayer(file.Buffer());
        return;
    }
    if (category == "video")
        command = 3128;
    else if (category == "audio")
        command = 3133;
    else if (extension == "obj" || extension == "gvs" || extension == "gvz")
        command = 3134;
    else if (extension == "svg" || extension == "xml")
        command = 3129;
    else if (extension == "ai")
        command = 3130;
    else if (extension == "eps")
        command = 3131;
    QV_Message message(command);
    message.Set("path", file.Buffer());
    // 0 means that no kind matched. A document file is then recognized by its full MIME type and
    // goes to the window as 3126; for other files nothing is sent.
    if (command) {
        DispatchMessage(&message);
    } else if (file.GetMimeType() == "application/x-vnd.qv_kavodoc" && window) {
        message.fWhat = 3126;
        window->DispatchMessage(&message);
    }
}
