// KavoWnd: construction, start-up, closing and the command table.
#include "app/mainwindow/kavownd.h"

#include "app/application/kavo.h"
#include "app/dialogs/aboutwindow.h"
#include "app/librarywindows/gorvewnd.h"
#include "app/librarywindows/librarywnd.h"
#include "app/exportwindows/audiorecordingwnd.h"
#include "app/exportwindows/batchwnd.h"
#include "app/mainlayer/mainlayer.h"
#include "app/mainwindow/kavownd_internal.h"
#include "app/palettes/actionwnd.h"
#include "app/palettes/layerwnd.h"
#include "app/palettes/stylewnd.h"
#include "app/palettes/timelinewnd.h"
#include "app/palettes/toolwnd.h"
#include "app/application/kavoprefs.h"
#include "framework/core/application/alert.h"
#include "framework/core/application/printscripterror.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/screenquery.h"
#include "framework/gui/shellstate.h"
#include "framework/gui/qv_view.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "platform/system/platform_file.h"
#include "platform/windows/platform_window.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/kavo/kavoview.h"
#include "scripting/kavo/scriptmanager.h"

#include <cstdio>

namespace {

// Runs the main window from construction to teardown and routes its messages. The constructor
// publishes the window, reads the recent files and shows it, which leads to Startup, where the
// scripts, the main layer and the first document follow in that order. Messages then enter
// HandleMessage, which sorts them by number range before its switch. HandOutDocument gives the
// current document to the panels and windows, and DetachPalettes takes it back from them. Closing
// asks CanClose first, and OnDestroy then saves the panels' state and takes the remaining windows
// down.
KavoWnd* gMainWnd = nullptr;


} // namespace

using kavownd::UserSettings;

KavoWnd* TheMainWindow()
{
    return gMainWnd;
}

QV_Path StartupDocumentPath()
{
    QV_Path path = QV_App::ProgramFolder();
    path.AppendComponent("Startup");
    path.AppendComponent("StartupFile.velm");
    return path;
}

KavoWnd::KavoWnd(const char* commandLinePath)
    : QV_Wnd(0, TheKavo() ? TheKavo()->Title().Buffer() : "", true, nullptr, QV_Rect(32, 32, 287, 159))
    , openPath(commandLinePath ? commandLinePath : "")
{
    autosavePath = TheKavo()->PrefsFolder();
    autosavePath.AppendComponent("Autosave.velm");
    // Set before Show, because Show runs Startup and code reached from there must already find
    // this window through TheMainWindow.
    gMainWnd = this;
    FitToScreen();
    fLocationKeyName = "KavoWnd";
    fShapeKeyName = "KavoWnd";
    for (int32_t i = 0; i < kRecentFileCount; ++i)
        UserSettings().GetStringCopy(kavownd::kRecentFileKeys[i], recentFiles[i]);
    Show();
    MainWindow = this;
}

KavoWnd::~KavoWnd()
{
    // Both globals are cleared only while they still point here, so a window that goes late cannot
    // wipe out the entry of one made after it.
    if (gMainWnd == this)
        gMainWnd = nullptr;
    if (MainWindow == this)
        MainWindow = nullptr;
    // A second instance never touches the first one's autosave file.
    if (TheKavo() && !TheKavo()->fAlreadyRunning)
        Platform::RemoveFile(autosavePath.Buffer());
    // The window owns the document. CanClose normally leaves none behind, and deleting null does
    // nothing.
    delete document;
    document = nullptr;
}

void KavoWnd::FitToScreen()
{
    const QV_Rect usable = GetScreenRect();
    // An inverted rectangle means there is no usable screen area, so size and position stay as
    // they are.
    if (usable.right < usable.left || usable.bottom < usable.top)
        return;
    // The screen's corners are inclusive: its width is right - left + 1.
    SetClientSize(usable.right + 1 - usable.left - 15, usable.bottom + 1 - usable.top - 15);
    // The 15 taken off the size above leaves a margin on both sides: for a usable width of 0 to
    // 1023 the client area is 1009 wide and starts at 8.
    MoveTo(usable.left + 8, usable.top + 8);
}

void KavoWnd::UpdateTitle()
{
    QV_String title;
    if (document) {
        title = document->Name();
        title.Append(" - ");
    }
    title.Append(TheKavo()->Title());
    SetTitle(title.Buffer());
}

// The order of the steps matters. The main layer must exist before ChooseFirstDocument runs,
// because that method uses mainLayer directly, and the autosave question comes before it because a
// yes changes openPath.
void KavoWnd::Startup()
{
    ShowAboutWindow(this, ABOUT_SPLASH);
    const QV_Rect client = ClientRect();
    const QV_Rect usable = GetScreenRect();
    // Both sides of the comparison leave out the extra 1 of inclusive rectangles, which cancels
    // out. The window is refitted when it is too large in either direction.
    if (usable.right >= usable.left &&
        (client.right - client.left > usable.right - usable.left || client.bottom - client.top > usable.bottom - usable.top))
        FitToScreen();
    AskForInterfaceMode();
    ReloadScripts();

    mainLayer = new MainLayer(ClientRect());
    AddLayer(mainLayer);

    bool recovered = false;
    // A second instance leaves the first one's live autosave alone.
    if (!TheKavo()->fAlreadyRunning && Platform::IsReadableRegularFile(autosavePath.Buffer())) {
        const int answer = Alert(this, ALERT_EXCLAMATION,
                                 Localize("/Windows/Main/AutoSaveRecover1=It appears that a file was not properly saved last time."),
                                 Localize("/Windows/Main/AutoSaveRecover2=Would you like to recover it?"), nullptr,
                                 Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"), nullptr);
        // Answer 0 is the first button, Yes. Otherwise openPath stays as the command line set it,
        // and the usual choice of a first document follows.
        if (answer == 0) {
            openPath = autosavePath;
            recovered = true;
        }
    }
    ChooseFirstDocument(recovered);
    // The timer sends 1501, which HandleMessage turns into Autosave. It is started last, after the
    // first document has been chosen, and OnDestroy stops it.
    fAutosaveTimer = StartTimer(kAutosaveSeconds, this, 1501);
}

void KavoWnd::AskForInterfaceMode()
{
    bool beginner = true;
    // A stored choice is used without asking. Otherwise the answer goes into KavoGlobals, where 0,
    // the first button, means beginner mode; this method does not write it to the settings.
    if (UserSettings().GetBool("BeginnerMode", beginner)) {
        KavoGlobals::BeginnerMode = beginner;
        return;
    }
    const int answer = Alert(nullptr, 3, Localize("/Application/ChooseInterface=Choose your user interface:"), nullptr,
                             nullptr, Localize("/Application/BeginnerMode=Beginner Mode"),
                             Localize("/Application/StandardMode=Standard Mode"), nullptr);
    KavoGlobals::BeginnerMode = answer == 0;
}

// Goes by precedence: openPath, from the command line or an accepted autosave, comes before the
// StartupFile preference. In that preference "Startup" stands for the document beside the program,
// an empty value for a new document, and other values are taken as a path. A start-up file that
// cannot be read also ends in a new document.
void KavoWnd::ChooseFirstDocument(bool recovered)
{
    if (!openPath.IsEmpty()) {
        // The autosave file goes at the next normal end: it is no recent file.
        OpenDocumentFile(openPath.Buffer(), false, !recovered);
        if (recovered && document) {
            // The empty path cuts the recovered document loose from Autosave.velm, and the title
            // is built again because it shows the name changed here.
            document->fPath = "";
            document->fName = Localize("/Windows/Main/RecoveredFile=Recovered File.velm");
            UpdateTitle();
        }
        return;
    }
    QV_Path path;
    if (KavoPrefs::StartupFile == "Startup") {
        path = StartupDocumentPath();
    } else if (KavoPrefs::StartupFile.IsEmpty()) {
        NewDocument();
        return;
    } else {
        path = KavoPrefs::StartupFile;
    }
    if (!Platform::IsReadableRegularFile(path.Buffer())) {
        NewDocument();
        return;
    }
    OpenDocument(path.Buffer(), true);
    if (document) {
        // The start-up file is just a starting point: with no path and a neutral name, the
        // document no longer refers to the file it was read from.
        document->fPath = "";
        document->fName = "Untitled.velm";
        document->SetCurFrame(0);
        mainLayer->RedrawViews();
    }
}

// Asks in stages and stops at the first refusal: the base class, the document, the export windows
// from last to first, then the batch window. What has closed by then stays closed, so a false
// result can still mean that some windows have gone.
bool KavoWnd::CanClose()
{
    // The document is being worked on with the window's lock let go: it stays until that ends.
    if (busy || !QV_Wnd::CanClose())
        return false;
    // Noted while libraryWindow is still set, since OnDestroy and WindowClosed both clear it.
    UserSettings().Set("LibraryWnd_Open", libraryWindow != nullptr);
    CloseDocument();
    // A document still set after CloseDocument counts as a refusal, and the export windows are
    // then left alone.
    if (document)
        return false;
    // Runs backwards because windows that agree are removed on the way. With three windows the
    // order is 2, 1, 0, and a refusal at 1 leaves 1 and 0 open.
    for (int32_t i = exportWindows.CountItems() - 1; i >= 0; --i) {
        QV_Wnd* window = static_cast<QV_Wnd*>(exportWindows.ItemAt(i));
        if (!window->CanClose())
            return false;
        exportWindows.Remove(window);
        window->DestroyWindow();
    }
    if (batchWindow) {
        if (!batchWindow->CanClose())
            return false;
        QV_Wnd* window = batchWindow;
        // Cleared before the window is destroyed, so a WindowClosed call arriving meanwhile finds
        // no match for it.
        batchWindow = nullptr;
        window->DestroyWindow();
    }
    return true;
}

void KavoWnd::OnDestroy()
{
    PalettePanel* panels[4] = { layerPanel, toolPanel, timelinePanel, stylePanel };
    const char* keys[4] = { "LayerWnd_Docked", "ToolWnd_Docked", "TimelineWnd_Docked", "StyleWnd_Docked" };
    // The fields are cleared before the panels close. If closing one leads back into WindowClosed,
    // nothing matches there, and the panel is deleted just once, in the loop below.
    layerPanel = nullptr;
    toolPanel = nullptr;
    timelinePanel = nullptr;
    stylePanel = nullptr;
    for (int32_t i = 0; i < 4; ++i) {
        if (!panels[i])
            continue;
        // Docking state and shape are saved while the panel is still open. TogglePanel reads the
        // same key when it next makes the panel.
        UserSettings().Set(keys[i], !panels[i]->IsFloating());
        panels[i]->SaveShape();
        panels[i]->Close();
        delete panels[i];
    }
    QV_Wnd* owned[4] = { actionWindow, libraryWindow, recordingWindow, gorveWindow };
    actionWindow = nullptr;
    libraryWindow = nullptr;
    recordingWindow = nullptr;
    gorveWindow = nullptr;
    for (QV_Wnd* window : owned) {
        // These are copies of the pointers, and destroying one window may have taken another with
        // it, so each is checked for life before it is used.
        if (window && IsLiveWindow(window))
            window->DestroyWindow();
    }
    for (QV_ArrayList* list : { &renderWindows, &exportWindows }) {
        while (list->CountItems() > 0) {
            QV_Wnd* window = static_cast<QV_Wnd*>(list->ItemAt(list->CountItems() - 1));
            // Removing the entry first shortens the list on every pass, so the loop ends even when
            // a window in it is no longer alive.
            list->Remove(window);
            if (IsLiveWindow(window))
                window->DestroyWindow();
        }
    }
    if (fAutosaveTimer) {
        StopTimer(fAutosaveTimer);
        fAutosaveTimer = 0;
    }
    Platform::HideNativeWindow(NativeHandle());
    Kavo* application = TheKavo();
    if (application) {
        // The application lets go of its pointer before the quit is posted, so nothing that runs
        // on the way out reaches this window through it.
        application->mainWindow = nullptr;
        application->PostQuit();
    }
}

// Adds up the parts that share the window, so that resizing cannot squeeze them out. Floating
// panels take no room and are left out; before the main layer exists, a fixed 300 by 200 applies.
void KavoWnd::MinMaxSize(QV_Point& minimum, QV_Point& maximum)
{
    maximum = QV_Point(8192, 8192);
    if (!mainLayer) {
        minimum = QV_Point(300, 200);
        return;
    }
    auto width = [](QV_View* view) { return view ? view->Width() : 0; };
    auto height = [](QV_View* view) { return view ? view->Height() : 0; };
    // The second interface font's line height; the fonts step has run in the program.
    QV_Font* secondFont = InterfaceFont(FONT_ROLE_BOLD);
    const int32_t smallLine = secondFont ? secondFont->LineHeight() : 16;
    int32_t minWidth = width(mainLayer->fPlaybackRow);
    // A docked layer panel stands beside the playback row with 5 between them: a row of 500 and a
    // panel of 200 need 705.
    if (layerPanel && !layerPanel->IsFloating())
        minWidth += 5 + layerPanel->Width();
    // The middle band must hold the taller of the docked style and tool panels, and is at least 64
    // high.
    int32_t tallest = 64;
    if (stylePanel && !stylePanel->IsFloating() && stylePanel->Height() > tallest)
        tallest = stylePanel->Height();
    if (toolPanel && !toolPanel->IsFloating() && toolPanel->Height() > tallest)
        tallest = toolPanel->Height();
    // With a tool strip of 30, a status bar of 20, a playback strip of 40, a line height of 16 and
    // the middle band at 64, the sum is 30 + 20 + 16 + 3 + 64 + 40 + 2 = 175. A docked timeline
    // 120 high adds another 139.
    int32_t minHeight = height(mainLayer->fToolStrip) + height(mainLayer->fStatusBar) + smallLine + 3 + tallest +
                        height(mainLayer->fPlaybackStrip) + 2;
    if (timelinePanel && !timelinePanel->IsFloating())
        minHeight += smallLine + 3 + timelinePanel->Height();
    minimum = QV_Point(minWidth, minHeight);
}

// Finds the closing window by comparing pointers and drops the reference to it. The four panels
// are also deleted here, while the other windows are only forgotten, since they delete themselves.
void KavoWnd::WindowClosed(QV_Handler* window)
{
    if (!window)
        return;
    if (window == batchWindow) {
        batchWindow = nullptr;
        return;
    }
    PalettePanel* palette = nullptr;
    const char* key = nullptr;
    if (window == layerPanel) {
        palette = layerPanel;
        key = "LayerWnd_Docked";
        layerPanel = nullptr;
    } else if (window == toolPanel) {
        palette = toolPanel;
        key = "ToolWnd_Docked";
        toolPanel = nullptr;
    } else if (window == timelinePanel) {
        palette = timelinePanel;
        key = "TimelineWnd_Docked";
        timelinePanel = nullptr;
    } else if (window == stylePanel) {
        palette = stylePanel;
        key = "StyleWnd_Docked";
        stylePanel = nullptr;
    }
    if (palette) {
        // With false stored, TogglePanel lets the panel float when it is next made.
        UserSettings().Set(key, false);
        // The panel's window has gone and nothing else holds the panel.
        delete palette;
        return;
    }
    if (window == actionWindow)
        actionWindow = nullptr;
    else if (window == libraryWindow)
        libraryWindow = nullptr;
    else if (window == recordingWindow)
        recordingWindow = nullptr;
    else if (window == gorveWindow)
        gorveWindow = nullptr;
    const int32_t render = renderWindows.IndexOf(window);
    if (render >= 0) {
        renderWindows.Remove(window);
        // When a render window closes, the one added last among those remaining is told that it is
        // active.
        if (renderWindows.CountItems() > 0)
            static_cast<QV_Wnd*>(renderWindows.ItemAt(renderWindows.CountItems() - 1))->Activated();
    }
    const int32_t exported = exportWindows.IndexOf(window);
    if (exported >= 0)
        exportWindows.Remove(window);
}

void KavoWnd::ReloadScripts()
{
    ScriptManager* scripts = TheKavo() ? TheKavo()->scriptManager : nullptr;
    if (!scripts)
        return;
    const QV_String toolName = currentTool ? currentTool->fTableName : QV_String();
    // Cleared before the reload, so that nothing running during it can follow a pointer to a
    // deleted record. The name copied above is what links the old record to the new one.
    currentTool = nullptr;
    scripts->ReloadScripts();
    if (toolName.IsEmpty())
        return;
    for (int32_t i = 0; i < scripts->fToolScripts.CountItems(); ++i) {
        auto* tool = static_cast<ToolScript*>(scripts->fToolScripts.ItemAt(i));
        // Spacers and buttons are passed over because HandleMessage does not make them the current
        // tool either, even if one bears the same name.
        if (!tool->fSpacer && !tool->fButton && tool->fTableName == toolName) {
            currentTool = tool;
            return;
        }
    }
}

void KavoWnd::UpdateAllViews(bool stopped)
{
    if (mainLayer)
        mainLayer->RebuildSoundtrack();
    for (QV_Handler* handler : std::initializer_list<QV_Handler*> { layerPanel, toolPanel, timelinePanel, stylePanel,
                                                                    actionWindow, libraryWindow, recordingWindow,
                                                                    gorveWindow }) {
        // The timeline gets 1007 instead of 1006 when stopped is true; the others get 1006 in both
        // cases.
        if (handler)
            handler->SendWhat(handler == timelinePanel && stopped ? 1007 : 1006);
    }
    if (mainLayer)
        mainLayer->SendWhat(1000);
}

// Gives the current document, which may be null, to whatever is open. Panels made later receive it
// through their constructor in TogglePanel, so a new kind of window that holds the document needs
// an entry here and in DetachPalettes.
void KavoWnd::HandOutDocument()
{
    UpdateTitle();
    if (layerPanel)
        layerPanel->SetDocument(document);
    if (toolPanel)
        toolPanel->SetDocument(document);
    if (timelinePanel)
        timelinePanel->SetDocument(document);
    if (stylePanel)
        stylePanel->SetDocument(document);
    if (actionWindow)
        actionWindow->SetDocument(document, this);
    if (gorveWindow)
        gorveWindow->SetDocument(document);
    if (mainLayer)
        mainLayer->SetDocument(document);
}

// Takes the document away from the panels, the action window and the gorve window. The main layer
// is not among them, so a caller has to see to it separately.
void KavoWnd::DetachPalettes()
{
    if (layerPanel) {
        layerPanel->SetDocument(nullptr);
        layerPanel->SendWhat(1006);
    }
    if (toolPanel)
        toolPanel->SetDocument(nullptr);
    if (timelinePanel)
        timelinePanel->SetDocument(nullptr);
    if (actionWindow)
        actionWindow->SetDocument(nullptr, this);
    if (gorveWindow)
        gorveWindow->SetDocument(nullptr);
    if (stylePanel) {
        // The current style goes before the document does, so the panel is not left holding a
        // style without a document.
        stylePanel->ClearCurrentStyle();
        stylePanel->SetDocument(nullptr);
        stylePanel->Refresh();
        stylePanel->SendWhat(1006);
    }
}

// Makes the panel on the first call and, while it exists, switches it between docked and floating
// on later ones. A new panel docks or floats by its stored key, and floats if there is no main
// layer to dock into. The field is passed by reference, so one body can fill and switch all four
// panel types.
template <typename Palette>
void KavoWnd::TogglePanel(Palette*& field, const char* key, int32_t followFlags)
{
    if (field) {
        if (field->IsFloating())
            field->Dock(mainLayer, followFlags);
        else
            field->Float();
        return;
    }
    field = new Palette(this, document);
    bool docked = true;
    UserSettings().GetBool(key, docked);
    if (docked && mainLayer)
        field->Dock(mainLayer, followFlags);
    else
        field->Float();
}

void KavoWnd::TogglePalette(int32_t what)
{
    switch (what) {
    case 3250:
        TogglePanel(toolPanel, "ToolWnd_Docked", FOLLOW_LEFT | FOLLOW_TOP);
        if (toolPanel)
            toolPanel->UpdateToolStates();
        break;
    case 3251:
        TogglePanel(layerPanel, "LayerWnd_Docked", FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
        break;
    case 3252:
        TogglePanel(timelinePanel, "TimelineWnd_Docked", FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM);
        break;
    // HandleWindowCommand passes on what it does not handle itself from 3250 to 3257, so 3253
    // arrives here and means the style panel.
    default:
        TogglePanel(stylePanel, "StyleWnd_Docked", FOLLOW_TOP | FOLLOW_RIGHT);
        break;
    }
}

void KavoWnd::ReopenLibraryWindow()
{
    if (!libraryWindow)
        libraryWindow =
            new LibraryWnd(this, KavoPrefs::UseGorveLibrary ? LibraryWnd::kPageLayout : LibraryWnd::kFolderLayout, false);
}

// The four window commands are toggles. The fields are not cleared here when a window is
// destroyed: WindowClosed does that, and the next command then makes a new window.
void KavoWnd::HandleWindowCommand(int32_t what)
{
    switch (what) {
    case 3254:
        if (actionWindow)
            actionWindow->DestroyWindow();
        else
            actionWindow = new ActionWnd(document, this);
        break;
    case 3255:
        if (libraryWindow)
            libraryWindow->DestroyWindow();
        else
            libraryWindow = new LibraryWnd(this, KavoPrefs::UseGorveLibrary ? 7 : 5);
        break;
    case 3256:
        if (recordingWindow)
            recordingWindow->DestroyWindow();
        else
            recordingWindow = new AudioRecordingWnd(this);
        break;
    case 3257:
        if (gorveWindow)
            gorveWindow->DestroyWindow();
        else
            gorveWindow = new GorveWnd(this, document);
        break;
    default:
        TogglePalette(what);
        break;
    }
}

// The order of the tests matters. The busy check stands before all routing, so no later branch can
// let a refused command through; then come the number ranges, the switch, and the base class for
// whatever is left.
void KavoWnd::HandleMessage(QV_Message* message)
{
    if (!message)
        return;
    const int32_t what = message->fWhat;
    // While a render window draws the document, nothing may replace or change it.
    if (busy && ChangesDocument(what))
        return;
    // Covers -10000 to -9000, both included.
    if (what >= -10000 && what < -8999) {
        if (mainLayer)
            mainLayer->HandleMessage(message);
        return;
    }
    if (what >= 3600 && what <= 3799) {
        ScriptManager* scripts = TheKavo()->scriptManager;
        // 3600 is the first tool shown, so 3605 means index 5. The range has room for 200 tools,
        // and a number past the last one is ignored.
        const int32_t index = what - 3600;
        // The numbers count the tools shown, as the tools palette and the main layer do.
        if (!scripts || index >= scripts->fShownTools.CountItems())
            return;
        ToolScript* tool = static_cast<ToolScript*>(scripts->fShownTools.ItemAt(index));
        if (!tool || tool->fSpacer)
            return;
        // A button acts through the main layer and leaves currentTool unchanged.
        if (tool->fButton) {
            if (mainLayer)
                mainLayer->HandleMessage(message);
            return;
        }
        currentTool = tool;
        if (mainLayer)
            mainLayer->ActivateTool(tool);
        return;
    }
    if (what >= 10000 && what <= 10103) {
        if (timelinePanel)
            timelinePanel->HandleChannelCommand(what);
        return;
    }
    if (what >= 3300 && what <= 3304) {
        // A copy, because opening a document may rearrange recentFiles while the path is still in
        // use. 3302 means entry 2, and an empty entry does nothing.
        const QV_Path path = recentFiles[what - 3300];
        if (!path.IsEmpty())
            OpenDocument(path.Buffer(), false);
        return;
    }
    if (what >= 3250 && what <= 3257) {
        HandleWindowCommand(what);
        return;
    }
    switch (what) {
    case -1014:
        if (mainLayer && mainLayer->fActiveView)
            mainLayer->fActiveView->HandleMessage(message);
        return;
    case -1010:
        if (mainLayer)
            mainLayer->HandleMessage(message);
        return;
    case -1009:
        ShowAboutWindow(this, ABOUT_BOX);
        return;
    case -1008:
        // CanClose does the asking and closes the document, so the window is destroyed only when
        // it agrees.
        if (CanClose())
            DestroyWindow();
        return;
    case 1000:
        if (mainLayer)
            mainLayer->SendWhat(1000);
        return;
    case 1001:
        if (mainLayer)
            mainLayer->RedrawViews();
        return;
    case 1003:
        if (mainLayer) {
            // Unlike 1001, which goes straight to RedrawViews, this renders the views first, so
            // the redraw shows a new picture.
            mainLayer->RenderViews();
            mainLayer->RedrawViews();
            mainLayer->SendWhat(1000);
        }
        return;
    case 1004:
    case 1103:
    case 1105:
    case 3212:
        if (mainLayer)
            mainLayer->HandleMessage(message);
        return;
    case 1005:
        if (mainLayer)
            mainLayer->DocumentChanged();
        return;
    case 1006:
        UpdateAllViews(false);
        return;
    case 1008:
        if (mainLayer && mainLayer->fActiveView)
            mainLayer->fActiveView->SetFocus(true);
        return;
    case 1010:
        LibraryFile(message);
        return;
    case 1501:
        Autosave();
        return;
    case 3110:
    case 3111:
    case 3112:
    case 3113:
    case 3114:
        HandleFileCommand(message);
        return;
    default:
        // 3258 lies just past the window commands tested above, so it gets this far and joins the
        // document commands.
        if ((what >= 3115 && what <= 3135) || what == 3258) {
            HandleDocumentCommand(message);
            return;
        }
        if (what >= 3280 && what <= 3294) {
            HandleHelpCommand(message);
            return;
        }
        QV_Wnd::HandleMessage(message);
        return;
    }
}
