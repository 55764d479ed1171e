// MainLayer: the menu bar, the Import menu built from the content library, the recent files
// and the enabled and checked state of the items.
#include "app/mainlayer/mainlayer.h"

#include <iterator>

#include "app/mainwindow/kavownd.h"
#include "app/mainwindow/kavownd_internal.h"
#include "app/palettes/layerwnd.h"
#include "app/palettes/stylewnd.h"
#include "app/palettes/timelinewnd.h"
#include "app/palettes/toolwnd.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/directoryiterator.h"
#include "framework/core/text/localize.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_menubar.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "platform/system/platform_desktop.h"
#include "scripting/kavo/scriptinterface.h"

namespace {

// Builds the application's menu bar from constant row tables and keeps its items in step with the
// document. BuildMenuBar walks kMenus, remembers the two submenus that are filled at run time,
// then adds the recent file slots and a recursive listing of the content library. UpdateMenus
// later works on the finished bar through command numbers alone, so a number in a table must agree
// with the ranges tested further down. It does nothing until the bar exists, and it hands over to
// UpdateDocumentItems once a document is present.
enum RowKind { ROW_ITEM, ROW_SEPARATOR, ROW_OPEN_RECENT, ROW_IMPORT };

// A literal's last character is its shortcut; the modifiers are those beside Ctrl.
struct MenuRow {
    // Decides which other fields count: a separator uses none of them, and the two submenu rows
    // use only the literal.
    RowKind kind;
    // Goes to Localize whole, and AddMenuItem then cuts the shortcut character off the result. A
    // space in that place means no shortcut. Submenu rows and the titles in kMenus do not pass
    // through AddMenuItem, so their literals must end with the text itself.
    const char* literal;
    int32_t command;
    int32_t modifiers;
};

constexpr int32_t kShift = 1;
constexpr MenuRow kSeparator = { ROW_SEPARATOR, nullptr, 0, 0 };

constexpr MenuRow Item(const char* literal, int32_t command, int32_t modifiers = 0)
{
    return { ROW_ITEM, literal, command, modifiers };
}

// Row order is menu order. Without a document UpdateMenus turns off 3112 to 3133, so the number
// given to a new row here also decides whether it works with nothing open. New, Open and Quit lie
// outside that range.
const MenuRow kFileRows[] = {
    Item("/Menus/File/New=NewN", 3110),
    Item("/Menus/File/Open=Open...O", 3111),
    { ROW_OPEN_RECENT, "/Menus/File/OpenRecent/OpenRecent=Open Recent", 0, 0 },
    Item("/Menus/File/Close=CloseW", 3112),
    kSeparator,
    Item("/Menus/File/Save=SaveS", 3113),
    Item("/Menus/File/SaveAs=Save As... ", 3114),
    Item("/Menus/File/GatherMedia=Gather Media... ", 3115),
    kSeparator,
    Item("/Menus/File/ProjectSettings=Project Settings...P", 3117, kShift),
    kSeparator,
    { ROW_IMPORT, "/Menus/File/Import/Import=Import", 0, 0 },
    kSeparator,
    Item("/Menus/File/Preview=PreviewR", 3119),
    Item("/Menus/File/ExportAnimation=Export Animation...E", 3120),
    Item("/Menus/File/UploadToYouTube=Upload To YouTube... ", 3123),
    Item("/Menus/File/UploadToFacebook=Upload To Facebook®... ", 3124),
    kSeparator,
    Item("/Menus/File/Quit=QuitQ", -1008),
};

// Added by BuildMenuBar below the library entries. These numbers fall inside the File range that
// is switched off without a document.
const MenuRow kImportRows[] = {
    Item("/Menus/File/Import/VelmoStudioObject=Velmo Studio Object... ", 3126),
    Item("/Menus/File/Import/Image=Image... ", 3127),
    Item("/Menus/File/Import/Movie=Movie... ", 3128),
    Item("/Menus/File/Import/AudioFile=Audio File... ", 3133),
};

// The Preferences number, -1010, is repeated in UpdateMenus as the exception that stays usable
// without a document, so change both together.
const MenuRow kEditRows[] = {
    Item("/Menus/Edit/Undo=UndoZ", 3137),
    Item("/Menus/Edit/Redo=RedoZ", 3138, kShift),
    kSeparator,
    Item("/Menus/Edit/Cut=CutX", 3139),
    Item("/Menus/Edit/Copy=CopyC", 3140),
    Item("/Menus/Edit/Paste=PasteV", 3141),
    Item("/Menus/Edit/Clear=Clear ", 3142),
    kSeparator,
    Item("/Menus/Edit/SelectAll=Select AllA", 3143),
    Item("/Menus/Edit/SelectNone=Select None ", 3144),
    Item("/Menus/Edit/SelectInverse=Select InverseI", 3145),
    Item("/Menus/Edit/SelectConnected=Select Connected ", 3146),
    kSeparator,
    Item("/Menus/Edit/Preferences=Preferences... ", -1010),
};

const MenuRow kDrawRows[] = {
    Item("/Menus/Draw/InsertText=Insert Text...T", 3150),
    kSeparator,
    Item("/Menus/Draw/Peak=PeakP", 3154),
    Item("/Menus/Draw/Smooth=SmoothM", 3155),
    kSeparator,
    Item("/Menus/Draw/RaiseShape=Raise Shape ", 3156),
    Item("/Menus/Draw/LowerShape=Lower Shape ", 3157),
    Item("/Menus/Draw/RaiseToFront=Raise To Front ", 3158),
    Item("/Menus/Draw/LowerToBack=Lower To Back ", 3159),
    kSeparator,
    Item("/Menus/Draw/TraceImage=Trace Image... ", 3160),
    kSeparator,
    Item("/Menus/Draw/HideShape=Hide ShapeH", 3161, kShift),
    Item("/Menus/Draw/ShowAllShapes=Show All ShapesS", 3162, kShift),
    kSeparator,
    // The string table keeps this one under the Bone menu's key.
    Item("/Menus/Bone/FreezePoints=Freeze PointsF", 3163),
    Item("/Menus/Draw/ResetPoints=Reset Points ", 3164),
    Item("/Menus/Draw/ResetAllPoints=Reset All Points ", 3165),
};

const MenuRow kBoneRows[] = {
    Item("/Menus/Bone/ReleasePoints=Release Points ", 3170),
    Item("/Menus/Bone/FlexiBindPoints=Flexi-Bind Points ", 3172),
    kSeparator,
    Item("/Menus/Bone/ReleaseLayer=Release Layer ", 3173),
    Item("/Menus/Bone/FlexiBindLayer=Flexi-Bind Layer ", 3174),
    kSeparator,
    Item("/Menus/Bone/HideControlledBones=Hide Controlled Bones ", 3175),
    kSeparator,
    Item("/Menus/Bone/TrackBoneToVideo=Track Bone To Video... ", 3176),
    kSeparator,
    Item("/Menus/Bone/FreezePose=Freeze PoseF", 3177),
    Item("/Menus/Bone/ResetBone=Reset Bone ", 3178),
    Item("/Menus/Bone/ResetAllBones=Reset All Bones ", 3179),
};

const MenuRow kAnimationRows[] = {
    Item("/Menus/Animation/AllowFrameSkipping=Allow Frame Skipping ", 3200),
    kSeparator,
    Item("/Menus/Animation/ClearLayerAnimation=Clear Animation From Layer ", 3201),
    Item("/Menus/Animation/ClearDocumentAnimation=Clear Animation From Document ", 3202),
    Item("/Menus/Animation/ResetAllChannels=Reset All Layer Channels ", 3203),
    Item("/Menus/Animation/SetLayerStartTime=Set Layer Start Time ", 3204),
    Item("/Menus/Animation/AlignLayerWithCamera=Align Layer With Camera ", 3205),
    kSeparator,
    Item("/Menus/Animation/SelectAllKeyframes=Select All Keyframes ", 3206),
    Item("/Menus/Animation/RescaleKeyframes=Rescale Keyframes... ", 3207),
    Item("/Menus/Animation/CopyCurrentFrame=Copy Current Frame... ", 3208),
    kSeparator,
    Item("/Menus/Animation/BlendMorphs=Blend Morphs...B", 3209, kShift),
    kSeparator,
    Item("/Menus/Animation/TrackLayerToVideo=Track Layer To Video... ", 3210),
    kSeparator,
    Item("/Menus/Animation/MuteAudio=Mute Audio ", 3214),
    Item("/Menus/Animation/RestartAudioTrack=Restart Audio Track ", 3216),
    Item("/Menus/Animation/AudioLevel=Audio Level... ", 3217),
};

const MenuRow kViewRows[] = {
    Item("/Menus/View/Reset=Reset ", 3180),
    Item("/Menus/View/ShowOutputOnly=Show Output OnlyJ", 3192),
};

// A command's distance from 3250 is its index in the checks array of UpdateWindowMenu: Library,
// 3255, takes entry 5. Renumbering a row moves its check mark to another window's state.
const MenuRow kWindowRows[] = {
    Item("/Menus/Window/Tools=Tools ", 3250),
    Item("/Menus/Window/Layers=Layers ", 3251),
    Item("/Menus/Window/Timeline=Timeline[", 3252),
    Item("/Menus/Window/Style=Style]", 3253),
    Item("/Menus/Window/Library=LibraryL", 3255, kShift),
    Item("/Menus/Window/AudioRecording=Audio Recording ", 3256),
};

// Neither UpdateMenus nor UpdateDocumentItems touches these commands, so they keep the state they
// were built with.
const MenuRow kHelpRows[] = {
    Item("/Menus/Help/QuickStartGuide...=Quick Start Guide... ", 3292),
    Item("/Menus/Help/Help...=Help... ", 3280),
    Item("/Menus/Help/OpenContentLibrary=Open Content Library... ", 3287),
    Item("/Menus/Help/OnlineTutorials=Online Tutorials... ", 3285),
    Item("/Menus/Help/WelcomeScreen=Welcome Screen... ", 3286),
    Item("/Menus/Help/TechnicalSupport=Technical Support... ", 3294),
    Item("/Menus/Help/DownloadBonusContentPack=Download Bonus Content Pack... ", 3289),
    Item("/Menus/Help/OnlineVideoGallery=Online Video Gallery... ", 3290),
    kSeparator,
    Item("/Menus/Help/AboutVelmoStudioDovra=About Velmo Studio Dovra... ", -1009),
    Item("/Menus/Help/AboutScripts=About Scripts... ", 3281),
    kSeparator,
    Item("/Menus/Help/CheckForUpdates=Check For Updates... ", 3283),
};

// Pairs a pointer with a length so that tables of different sizes fit in one array. The rows are
// not copied and must outlive the entry, as the constant tables do.
struct MenuTable {
    const char* title;
    const MenuRow* rows;
    size_t count;
};

// Takes the table by reference to an array so that N is deduced from it. Adding a row needs no
// count changed by hand, and a plain pointer does not compile.
template <size_t N>
constexpr MenuTable Table(const char* title, const MenuRow (&rows)[N])
{
    return { title, rows, N };
}

// The order is that of the bar and also fixes the positions used by kFirstDocumentMenu and
// kLastDocumentMenu: File is 0, Edit 1, View 5, Window 6 and Help 7. Moving or inserting a menu
// means adjusting those two constants.
const MenuTable kMenus[] = {
    Table("/Menus/File/File=File", kFileRows),
    Table("/Menus/Edit/Edit=Edit", kEditRows),
    Table("/Menus/Draw/Draw=Draw", kDrawRows),
    Table("/Menus/Bone/Bone=Bone", kBoneRows),
    Table("/Menus/Animation/Animation=Animation", kAnimationRows),
    Table("/Menus/View/View=View", kViewRows),
    Table("/Menus/Window/Window=Window", kWindowRows),
    Table("/Menus/Help/Help=Help", kHelpRows),
};

// Edit, Draw, Bone, Animation and View: every item but Preferences needs a document.
constexpr int32_t kFirstDocumentMenu = 1;
constexpr int32_t kLastDocumentMenu = 5;

// Callers know a command but not the menu that holds it, so each top-level menu is asked in turn.
void SetChecked(QV_MenuBar& bar, int32_t command, bool checked)
{
    for (int32_t m = 0; m < bar.CountMenus(); ++m)
        bar.MenuAt(m)->SetChecked(command, checked);
}

// Submenu rows are passed over without a word, because only BuildMenuBar can store the pointers
// they produce. It calls this with a count of 1 for ordinary rows and with the full table for the
// Import rows.
void AddRows(QV_Menu* menu, const MenuRow* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        // A separator is an item with no text and command 0. UpdateMenus relies on that 0 to leave
        // separators alone.
        if (rows[i].kind == ROW_SEPARATOR)
            menu->AddItem("", 0, 0, 0);
        else if (rows[i].kind == ROW_ITEM)
            AddMenuItem(menu, Localize(rows[i].literal), rows[i].command, rows[i].modifiers);
    }
}

// Accepts null and answers false. The type is tested before the cast, and the cast result is
// tested again before use.
bool IsMovieWithTrackingPoints(KavoLayer* layer)
{
    auto* image = layer && layer->LayerType() == LT_IMAGE ? dynamic_cast<ImageLayer*>(layer) : nullptr;
    return image && image->IsMovieLayer() && image->CountTrackingPoints() > 0;
}

// Another layer beside the current one (in its group, or at the top level) is a movie with
// tracking points.
bool TrackedMovieBeside(KavoDoc& document, KavoLayer* current)
{
    // Without a current layer, or when its parent is not a group, the group stays null and the
    // document's top level is searched instead. Groups found on the way are not entered.
    auto* group = current ? dynamic_cast<GroupLayer*>(current->Parent()) : nullptr;
    const int32_t count = group ? group->CountLayers() : document.CountLayers();
    for (int32_t i = 0; i < count; ++i) {
        KavoLayer* layer = group ? group->Layer(i) : document.Layer(i);
        // The current layer is left out, so a tracked movie that is itself selected does not
        // count. In a group of a movie and a drawing, the answer is true with the drawing selected
        // and false with the movie selected.
        if (layer != current && IsMovieWithTrackingPoints(layer))
            return true;
    }
    return false;
}

} // namespace

// Splits the shortcut off the text and adds the item. "SaveS" becomes the label "Save" with
// shortcut S, and "Clear " becomes "Clear" with none. A null menu is ignored and null text counts
// as empty.
void AddMenuItem(QV_Menu* menu, const char* text, int32_t command, int32_t modifiers)
{
    if (!menu)
        return;
    QV_String label(text ? text : "");
    char shortcut = 0;
    // Only a plain character can be a shortcut: the tail of a longer UTF-8 character stays.
    const unsigned char last = label.IsEmpty() ? 0 : static_cast<unsigned char>(label.Buffer()[label.Length() - 1]);
    // A label of a single character is kept whole, so cutting never leaves an empty one. A last
    // byte of 0x80 or more belongs to a longer character, and cutting it would break the text, so
    // such a label stays uncut and has no shortcut.
    if (label.Length() > 1 && last < 0x80) {
        shortcut = last == ' ' ? 0 : static_cast<char>(last);
        label = label.Left(label.Length() - 1);
    }
    menu->AddItem(label.Buffer(), shortcut, command, modifiers);
}

// The loop over the tables must come first, as it creates fRecentMenu and fImportMenu. The steps
// after it use both without a null test, so the tables must keep one row of each submenu kind.
void MainLayer::BuildMenuBar()
{
    fMenuBar = new QV_MenuBar;
    for (const MenuTable& table : kMenus) {
        auto* menu = new QV_Menu(Localize(table.title));
        fMenuBar->AddMenu(menu);
        for (size_t i = 0; i < table.count; ++i) {
            const MenuRow& row = table.rows[i];
            if (row.kind == ROW_OPEN_RECENT) {
                // The submenu gets no title of its own, as the visible label is given when it is
                // attached. The pointer is kept because its contents are added after the loop.
                fRecentMenu = new QV_Menu("");
                menu->AddSubmenu(fRecentMenu, Localize(row.literal));
            } else if (row.kind == ROW_IMPORT) {
                fImportMenu = new QV_Menu("");
                menu->AddSubmenu(fImportMenu, Localize(row.literal));
            } else {
                AddRows(menu, &row, 1);
            }
        }
    }
    // All slots are made once, as placeholders numbered from 3300. FillRecentFilesMenu only
    // relabels them, so they have to exist before it is called.
    for (int32_t i = 0; i < KavoWnd::kRecentFileCount; ++i)
        fRecentMenu->AddItem("-", 0, 3300 + i, 0);
    FillRecentFilesMenu();
    // Without an application object there is no library folder to ask for, and the Import menu
    // then holds just its fixed rows.
    if (gApp)
        BuildLibraryImportMenu(fImportMenu, UserLibraryFolder(*gApp).Buffer());
    // The line is wanted only between library entries and the fixed rows. With an empty library it
    // would stand at the top of the menu.
    if (fImportMenu->CountItems() > 0)
        fImportMenu->AddItem("", 0, 0, 0);
    AddRows(fImportMenu, kImportRows, std::size(kImportRows));
}

// Checks that the folder resolves to a real one, then starts the recursion with that resolved path
// as its first ancestor, so that a link back to the root is recognised too. A null argument or
// anything but a folder leaves the menu as it was.
void MainLayer::BuildLibraryImportMenu(QV_Menu* menu, const char* folder)
{
    std::string resolved;
    if (!menu || !folder || Platform::ResolvePath(folder, &resolved) != Platform::PATH_FOLDER)
        return;
    std::vector<std::string> path { resolved };
    AddLibraryFolder(menu, folder, path);
}

// Adds one folder's entries and calls itself for the folders inside it. A name without an
// extension is tried as a folder, and one with an extension is judged as a media file. The path
// argument holds the resolved folders from the root down to this one and is the same again on
// return.
void MainLayer::AddLibraryFolder(QV_Menu* menu, const char* folder, std::vector<std::string>& path)
{
    DirectoryIterator listing(folder);
    while (const char* entry = listing.Next()) {
        const QV_String name(entry);
        const QV_Path full = QV_Path::Joined(folder, name.Buffer());
        const int32_t dot = name.FindLast('.');
        // "Clip.MOV" yields "mov" once lowered, so the comparisons below ignore case. A name that
        // ends in a dot yields nothing and is treated like one without a dot.
        QV_String extension = dot < 0 ? QV_String() : name.Mid(dot + 1, name.Length());
        extension.ToLower();
        if (extension.IsEmpty()) {
            // Only a folder that is not already on the way down, so that a link back up ends.
            std::string resolved;
            // The path already holds the root, so its size is one more than the current depth.
            // With a limit of 2, the root (size 1) and its folders (size 2) may descend, but the
            // folders below those (size 3) may not.
            if (static_cast<int32_t>(path.size()) > kMaxLibraryDepth ||
                Platform::ResolvePath(full.Buffer(), &resolved) != Platform::PATH_FOLDER)
                continue;
            bool onPath = false;
            for (const std::string& above : path)
                onPath = onPath || above == resolved;
            // Resolved paths are compared, since a link has another name than the folder it leads
            // to. Only ancestors are checked, so a folder reached through two separate links is
            // listed under both.
            if (onPath)
                continue;
            auto* submenu = new QV_Menu("");
            // Must be matched by the pop after the call. Otherwise the next sibling would see this
            // folder as an ancestor and the depth limit would be reached too early.
            path.push_back(resolved);
            AddLibraryFolder(submenu, full.Buffer(), path);
            path.pop_back();
            // Attached only after it is filled, so a folder with nothing to import leaves no empty
            // submenu. In that case nothing else holds the pointer and it is deleted here.
            if (submenu->CountItems() > 0)
                menu->AddSubmenu(submenu, name.Buffer());
            else
                delete submenu;
            continue;
        }
        const QV_String category = full.MimeCategory();
        // The two project extensions are accepted by name, and everything else has to be video,
        // audio or image by its MIME category.
        if (extension != "velm" && extension != "kavo" && category != "video" && category != "audio" &&
            category != "image")
            continue;
        // The extension is not empty here, so a dot was found and the cut position is valid.
        const QV_String base = name.Left(dot);
        // A PNG that shares its base name with a project, movie or JPEG is taken for that file's
        // thumbnail. "Tree.png" is left out beside "Tree.velm" but listed when it stands alone.
        if (full.GetMimeType() == "image/png") {
            bool thumbnail = false;
            for (const char* partner : { ".velm", ".kavo", ".mov", ".jpg" })
                thumbnail = thumbnail || QV_Path::Joined(folder, (base + partner).Buffer()).Exists();
            if (thumbnail)
                continue;
        }
        // Caps the list so that command numbers stay within kMaxLibraryItems of the first. The
        // walk goes on after the cap, but later folders then stay empty and are dropped.
        if (static_cast<int32_t>(fImportItems.size()) >= kMaxLibraryItems)
            continue;
        // The number is the first library command plus the item's index, so the third file found
        // gets kFirstLibraryCommand + 2. Entries must therefore not be removed from the middle of
        // fImportItems.
        const int32_t command = kFirstLibraryCommand + static_cast<int32_t>(fImportItems.size());
        fImportItems.push_back({ command, full });
        // The menu is sorted while fImportItems stays in the order of discovery, so an item has to
        // be looked up by its command and not by its place in the menu.
        menu->AddItemAlphabetically(base.Buffer(), 0, command);
    }
}

// Can be called again whenever the stored list changes, as it rewrites every slot. A slot with no
// stored path, or an empty one, goes back to a disabled "-".
void MainLayer::FillRecentFilesMenu()
{
    if (!fRecentMenu)
        return;
    for (int32_t i = 0; i < KavoWnd::kRecentFileCount; ++i) {
        QV_String path;
        const bool stored = gApp && gApp->fUserSettings.GetStringCopy(kavownd::kRecentFileKeys[i], path) &&
                            !path.IsEmpty();
        // Shows only the file name, so files of the same name in different folders look alike
        // here. The temporary path and name last until the call returns, which keeps the buffer
        // valid for it.
        fRecentMenu->SetItemLabel(3300 + i, stored ? QV_Path(path).FileName().Buffer() : "-");
        fRecentMenu->SetEnabled(3300 + i, stored);
    }
}

// The Window menu is refreshed in either case, as palettes can float without a document. The rest
// is either computed by UpdateDocumentItems or switched off here.
void MainLayer::UpdateMenus()
{
    if (!fMenuBar)
        return;
    UpdateWindowMenu();
    if (fDocument) {
        UpdateDocumentItems();
        return;
    }
    for (int32_t command = 3112; command <= 3133; ++command)
        fMenuBar->SetEnabled(command, false);
    // Goes by what the menus contain and not by number, so a new row in them is switched off here
    // without further work. It also needs a rule in UpdateDocumentItems, or it stays off once a
    // document is open.
    for (int32_t m = kFirstDocumentMenu; m <= kLastDocumentMenu; ++m) {
        QV_Menu* menu = fMenuBar->MenuAt(m);
        for (int32_t i = 0; menu && i < menu->CountItems(); ++i) {
            const int32_t command = menu->CodeAt(i);
            if (command != 0 && command != -1010)
                menu->SetEnabled(command, false);
        }
    }
    // Only the mark is cleared. KavoGlobals::HideOffscreen keeps its value, and
    // UpdateDocumentItems shows it again when there is a document.
    SetChecked(*fMenuBar, 3192, false);
}

void MainLayer::UpdateWindowMenu()
{
    KavoWnd* window = MainWindow();
    // A palette counts when it floats in a window of its own.
    auto floating = [this](QV_DockingView* palette) { return palette && palette->DockLayer() != this; };
    // Entry i belongs to command 3250 + i, so the order matters. The first four are panels that
    // must float to be marked, while the last four need only a window that exists. Without a main
    // window all are false.
    const bool checks[8] = {
        window && floating(window->toolPanel),     window && floating(window->layerPanel),
        window && floating(window->timelinePanel), window && floating(window->stylePanel),
        window && window->actionWindow,            window && window->libraryWindow,
        window && window->recordingWindow,         window && window->gorveWindow,
    };
    for (int32_t i = 0; i < 8; ++i)
        SetChecked(*fMenuBar, 3250 + i, checks[i]);
}

// Must be called with a document set, as UpdateMenus ensures, because it is dereferenced at once.
// The state is gathered first, and the two tables then turn it into enabled items and check marks.
void MainLayer::UpdateDocumentItems()
{
    KavoDoc& document = *fDocument;
    KavoLayer* layer = document.fSelLayer;
    ScriptInterface counts(fDocument, nullptr);
    const int32_t frame = document.CurFrame();
    // With no layer selected the type is unknown, so the rules for vector and image layers come
    // out false without tests of their own.
    const int32_t type = layer ? layer->LayerType() : LT_UNKNOWN;
    const bool vector = type == LT_VECTOR;
    const int32_t points = counts.CountPoints();
    const int32_t selectedPoints = counts.CountSelectedPoints();
    const int32_t bones = counts.CountBones();
    const int32_t selectedBones = counts.CountSelectedBones();
    const bool selectedShapes = counts.CountSelectedShapes() > 0;
    const bool boundToBones = layer && layer->Parent() && layer->Parent()->IsBoneType();
    const bool trackedMovie = TrackedMovieBeside(document, layer);
    const bool sound = layer && layer->IsAudioType();
    const bool copyable = IsCopyable();
    const bool pasteable = IsPasteable();

    // Both ends of a range are included. A command that no range covers keeps its earlier state.
    // The bone conditions do not ask for a vector layer: Select All is on with no points and three
    // bones.
    const struct {
        int32_t first;
        int32_t last;
        bool enabled;
    } rules[] = {
        { 3112, 3115, true },
        { 3117, 3117, true },
        { 3119, 3120, true },
        { 3123, 3124, true },
        { 3126, 3128, true },
        { 3133, 3133, true },
        { 3137, 3137, document.IsUndoable() },
        { 3138, 3138, document.CanRedo() },
        { 3139, 3140, copyable },
        { 3141, 3141, pasteable },
        { 3142, 3142, true },
        { 3143, 3143, (vector && points > 0) || bones > 0 },
        { 3144, 3144, true },
        { 3145, 3145, (vector && points > 0) || bones > 0 },
        { 3146, 3146, selectedPoints > 0 || selectedBones > 0 },
        { 3150, 3150, vector },
        { 3154, 3155, vector && selectedPoints > 0 },
        { 3156, 3159, selectedShapes },
        { 3160, 3160, type == LT_IMAGE },
        { 3161, 3161, selectedShapes },
        { 3162, 3162, counts.CountShapes() > 0 },
        { 3163, 3163, vector && frame != 0 && points > 0 },
        { 3164, 3164, vector && frame != 0 && selectedPoints > 0 },
        { 3165, 3165, vector && frame != 0 && points > 0 },
        { 3170, 3170, boundToBones && vector && selectedPoints > 0 },
        { 3172, 3172, boundToBones && vector && selectedPoints > 0 },
        { 3173, 3174, boundToBones },
        { 3175, 3175, frame != 0 },
        { 3176, 3176, selectedBones == 1 && trackedMovie },
        { 3177, 3177, frame != 0 && bones > 0 },
        { 3178, 3178, selectedBones > 0 },
        { 3179, 3179, bones > 0 },
        { 3180, 3180, true },
        { 3192, 3192, true },
        { 3200, 3202, true },
        { 3203, 3203, frame > 0 },
        { 3204, 3208, true },
        { 3209, 3209, frame > 0 && layer && layer->CountActions() > 0 },
        { 3210, 3210, trackedMovie },
        { 3214, 3214, true },
        { 3216, 3217, sound },
    };
    // The rule from 3156 to 3159, for example, sets the four raise and lower commands from the
    // single answer whether a shape is selected.
    for (const auto& rule : rules) {
        for (int32_t command = rule.first; command <= rule.last; ++command)
            fMenuBar->SetEnabled(command, rule.enabled);
    }
    // Marks mirror global settings and are independent of the rules above, so an item can be
    // disabled and still show its mark.
    const struct {
        int32_t command;
        bool checked;
    } checks[] = {
        { 3175, KavoGlobals::HideControlledBones },
        { 3192, KavoGlobals::HideOffscreen },
        { 3200, KavoGlobals::FrameSkipping },
        { 3214, KavoGlobals::MuteSoundtrack },
    };
    for (const auto& check : checks)
        SetChecked(*fMenuBar, check.command, check.checked);
}
