// PrefsDlog: the four tabs, loading and storing the preferences, themes and live colours.
#include "app/dialogs/prefsdlog.h"

#include <cstring>

#include "app/application/kavoprefs.h"
#include "app/mainwindow/kavownd.h"
#include "framework/core/application/filedialog.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/application/shellopen.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/directoryiterator.h"
#include "framework/core/text/localize.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/shellstate.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/buttons/qv_radiobutton.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_box.h"
#include "framework/gui/widgets/labels/qv_staticpicture.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "framework/gui/widgets/tabs/qv_tabview.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/kavoglobals.h"

namespace {

constexpr int32_t kSpacing = 8;
constexpr int32_t kPopupWidth = 200;
constexpr int32_t kThemeWidth = 128;
constexpr int32_t kAccountFieldWidth = 256;
constexpr int32_t kButtonWidth = 64;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
// The first column takes options 0 to 8, and the other ten of the nineteen go in the second.
// BuildOptions opens and closes its columns by this number, so moving an entry across that
// boundary in the table also moves its box to the other column.
constexpr int32_t kLeftOptions = 9;

using G = KavoGlobals;
using P = KavoPrefs;

// One check box of the Options tab, tied to its setting by a getter and a setter. The lambdas
// capture nothing, so they convert to plain function pointers, and an inverted or doubled setting
// needs no special case in UpdateWidgets. An entry's position is its index in fOptions, so the box
// and the setting always pair up by order.
struct Option {
    const char* label;
    bool (*get)();
    void (*set)(bool);
};

// Nine on the left, ten on the right; the library and the two legacy modes are inverted.
const Option kOptionTable[PrefsDlog::kOptionCount] = {
    { "/Dialogs/Preferences/AutoAssistBoneLocking=Auto-assist with bone locking keyframes",
      [] { return G::AutoLockKeys; }, [](bool on) { G::AutoLockKeys = on; } },
    { "/Dialogs/Preferences/ScaleCompensation=Scale compensation for new layers",
      [] { return G::ScaleCompensation; }, [](bool on) { G::ScaleCompensation = on; } },
    { "/Dialogs/Preferences/ShowPathsForNewLayers=Show paths for new layers",
      [] { return G::ConstructionCurvesOn; }, [](bool on) { G::ConstructionCurvesOn = on; } },
    { "/Dialogs/Preferences/AutoName=Auto-name bones and shapes",
      [] { return G::AutoNaming; }, [](bool on) { G::AutoNaming = on; } },
    { "/Dialogs/Preferences/BoxZoom=Zoom with drag box",
      [] { return G::ZoomBox; }, [](bool on) { G::ZoomBox = on; } },
    { "/Dialogs/Preferences/ConsolidateChannels=Consolidate timeline channels",
      [] { return G::UseMasterAnimChannel; }, [](bool on) { G::UseMasterAnimChannel = on; } },
    { "/Dialogs/Preferences/StatusAtTopOfWindow=Status bar at top of window",
      [] { return G::TopStatusBar; }, [](bool on) { G::TopStatusBar = on; } },
    { "/Dialogs/Preferences/UseOldLibrary=Use old library",
      [] { return !P::UseGorveLibrary; }, [](bool on) { P::UseGorveLibrary = !on; } },
    { "/Dialogs/Preferences/InlineLayerNaming=Inline layer naming",
      [] { return G::InlineLayerNaming; }, [](bool on) { G::InlineLayerNaming = on; } },
    { "/Dialogs/Preferences/HighlightFrame0=Highlight frame 0",
      [] { return G::MarkZero; }, [](bool on) { G::MarkZero = on; } },
    { "/Dialogs/Preferences/EnableDrawingToolsOnlyOnFrame0=Enable drawing tools only on frame 0",
      [] { return G::DisableDrawingToolsNonZero; }, [](bool on) { G::DisableDrawingToolsNonZero = on; } },
    { "/Dialogs/Preferences/SMPTE=Use SMPTE timecode",
      [] { return G::UseSMPTE; }, [](bool on) { G::UseSMPTE = on; } },
    { "/Dialogs/Preferences/AnglesInDegrees=Show angles in degrees in timeline",
      [] { return G::UseDegreesInTimeline; }, [](bool on) { G::UseDegreesInTimeline = on; } },
    { "/Dialogs/Preferences/DisableCustomCursors=Disable custom tool cursors",
      [] { return P::DisableCursors; },
      // The framework's copy is the one the windows obey.
      [](bool on) { P::DisableCursors = on; DisableCursors = on; } },
    { "/Dialogs/Preferences/DisableAudio=Disable audio feedback",
      [] { return G::DisableAudioFeedback; }, [](bool on) { G::DisableAudioFeedback = on; } },
    { "/Dialogs/Preferences/LegacyCurvesForNewLayers=Legacy curves for new layers",
      [] { return G::CurveInterpretation == 0; }, [](bool on) { G::CurveInterpretation = on ? 0 : 1; } },
    { "/Dialogs/Preferences/NearestNeighborSampling=Nearest neighbor sampling for new image layers",
      [] { return G::ImageSamplingMode == 0; }, [](bool on) { G::ImageSamplingMode = on ? 0 : 1; } },
    { "/Dialogs/Preferences/AutoSaveForCrashRecovery=Auto save for crash recovery",
      [] { return P::AutoSave; }, [](bool on) { P::AutoSave = on; } },
    { "/Dialogs/Preferences/AutoCenterNewLayers=Auto center new layers",
      [] { return G::AutoCenterNewLayers; }, [](bool on) { G::AutoCenterNewLayers = on; } },
};

// Pairs a menu label with an interpolation mode. The menu item's code comes from the entry's
// position, not from the mode value, so the modes need not be consecutive.
struct Interp {
    const char* label;
    int32_t mode;
};

// Item codes are kInterpFirst plus the index, so the seven entries use 4201 to 4207. There is room
// for nine before the codes reach kStartupDefault at 4210.
const Interp kInterpTable[] = {
    { "/Dialogs/Preferences/Interpolation/Smooth=Smooth", INTERP_SMOOTH },
    { "/Dialogs/Preferences/Interpolation/Linear=Linear", INTERP_LINEAR },
    { "/Dialogs/Preferences/Interpolation/Step=Step", INTERP_STEP },
    { "/Dialogs/Preferences/Interpolation/EaseInOut=Ease In/Out", INTERP_EASE },
    { "/Dialogs/Preferences/Interpolation/Noisy=Noisy", INTERP_NOISY },
    { "/Dialogs/Preferences/Interpolation/EaseIn=Ease In", INTERP_EASE_IN },
    { "/Dialogs/Preferences/Interpolation/EaseOut=Ease Out", INTERP_EASE_OUT },
};
// Bounds the menu, the search for the current mode and the check on the chosen item, so a new
// table entry is picked up by all three.
constexpr int32_t kInterpCount = sizeof(kInterpTable) / sizeof(kInterpTable[0]);

// A locale code as it appears in the string file names, with the name shown in the language menu.
struct Language {
    const char* code;
    const char* name;
};

// English is not listed because BuildLanguages adds it itself as the first entry. A language found
// on disk but absent here gets no menu item.
const Language kKnownLanguages[] = {
    { "FR", "Français" }, { "DE", "Deutsch" }, { "JA", "Japanese" }, { "ZH-T", "Chinese" },
};

// Must agree with the theme items added in BuildInterfaceColors and with the columns of kThemes.
// HandleMessage also uses it to tell which message codes are themes.
constexpr int32_t kThemeCount = 4;

// One interface colour in every theme: the first index is the theme, the second the red, green or
// blue part. Alpha is not stored, and ApplyTheme sets it to 255.
struct ThemeColor {
    uint8_t rgb[kThemeCount][3];
};

// By interface colour index; Light Gray, Dark Gray, Blue Gray, Light Green.
const ThemeColor kThemes[INTERFACE_COLOR_COUNT] = {
    { { { 207, 207, 207 }, { 57, 57, 57 }, { 183, 194, 197 }, { 234, 243, 213 } } },
    { { { 0, 0, 0 }, { 255, 255, 255 }, { 0, 0, 0 }, { 0, 0, 0 } } },
    { { { 137, 137, 137 }, { 175, 175, 175 }, { 255, 255, 255 }, { 130, 153, 85 } } },
    { { { 245, 248, 250 }, { 120, 120, 120 }, { 59, 70, 75 }, { 174, 198, 128 } } },
    { { { 255, 0, 0 }, { 219, 219, 219 }, { 68, 100, 110 }, { 192, 0, 0 } } },
    { { { 123, 123, 123 }, { 113, 113, 113 }, { 133, 152, 159 }, { 130, 153, 85 } } },
    { { { 204, 204, 204 }, { 148, 148, 148 }, { 202, 211, 214 }, { 219, 229, 205 } } },
    { { { 228, 228, 228 }, { 209, 209, 209 }, { 246, 247, 248 }, { 226, 230, 218 } } },
    { { { 163, 163, 163 }, { 73, 73, 73 }, { 154, 174, 180 }, { 152, 168, 120 } } },
    { { { 179, 5, 5 }, { 255, 177, 25 }, { 46, 55, 58 }, { 47, 71, 1 } } },
    { { { 223, 223, 223 }, { 60, 60, 60 }, { 241, 242, 243 }, { 181, 198, 148 } } },
    { { { 170, 170, 170 }, { 100, 100, 100 }, { 132, 153, 158 }, { 236, 241, 225 } } },
    { { { 215, 214, 197 }, { 164, 164, 164 }, { 215, 221, 223 }, { 240, 244, 232 } } },
    { { { 176, 176, 176 }, { 102, 102, 102 }, { 88, 105, 110 }, { 142, 164, 98 } } },
    { { { 114, 121, 184 }, { 43, 43, 43 }, { 140, 166, 174 }, { 99, 124, 50 } } },
    { { { 150, 150, 150 }, { 164, 164, 164 }, { 117, 149, 159 }, { 203, 219, 171 } } },
    { { { 207, 207, 207 }, { 37, 37, 37 }, { 211, 220, 223 }, { 218, 231, 193 } } },
    { { { 186, 186, 186 }, { 101, 101, 101 }, { 131, 160, 171 }, { 240, 245, 231 } } },
    { { { 197, 197, 197 }, { 43, 43, 43 }, { 215, 221, 221 }, { 240, 247, 225 } } },
    { { { 216, 216, 216 }, { 60, 60, 60 }, { 238, 242, 244 }, { 181, 198, 148 } } },
    { { { 144, 144, 144 }, { 100, 100, 100 }, { 136, 152, 158 }, { 236, 241, 225 } } },
    { { { 238, 238, 186 }, { 110, 49, 0 }, { 85, 166, 193 }, { 187, 220, 124 } } },
    { { { 241, 245, 247 }, { 255, 228, 135 }, { 196, 206, 210 }, { 232, 240, 216 } } },
    { { { 234, 204, 204 }, { 255, 177, 25 }, { 177, 195, 201 }, { 188, 232, 102 } } },
    { { { 239, 243, 245 }, { 202, 202, 202 }, { 158, 184, 192 }, { 235, 247, 213 } } },
    { { { 161, 184, 201 }, { 96, 96, 96 }, { 119, 185, 207 }, { 249, 252, 242 } } },
    { { { 203, 205, 225 }, { 255, 177, 25 }, { 205, 212, 215 }, { 182, 198, 150 } } },
    { { { 101, 126, 145 }, { 255, 205, 5 }, { 165, 190, 199 }, { 48, 52, 40 } } },
};

// The four columns of the GUI Colors tab, seven colours each, by index order.
constexpr int32_t kColorsPerColumn = 7;

// Takes the part of a file name between its first and second dot, or up to the end if there is
// only one dot. "Main.FR.txt" gives "FR" and "Main.FR" gives "FR" too. A name without a dot gives
// an empty code.
QV_String LocaleCode(const char* fileName)
{
    QV_String code;
    const char* dot = std::strchr(fileName, '.');
    if (!dot)
        return code;
    for (const char* c = dot + 1; *c && *c != '.'; ++c)
        code.AppendChar(*c);
    return code;
}

// Returns a pointer into the static table, so the caller need not copy or free it, or null for a
// code that has no display name.
const char* KnownLanguage(const QV_String& code)
{
    for (const Language& language : kKnownLanguages) {
        if (code == language.code)
            return language.name;
    }
    return nullptr;
}

// Makes one item the popup's single checked entry. A negative code leaves nothing checked, which
// UpdateWidgets uses when the stored locale matches no entry of fLanguages.
void CheckOnly(QV_PopupMenu* popup, int32_t code)
{
    popup->Menu()->UncheckAll();
    if (code >= 0)
        popup->Menu()->SetChecked(code, true);
    popup->Invalidate();
}

// The per-installation home page of the video service, when it is a web address.
QV_String VideoServiceAddress()
{
    QV_String address;
    if (gApp)
        gApp->fAppSettings.GetStringCopy("VideoServiceAddress", address);
    // A missing setting, a missing application object and a value that is not a web address all
    // end up as the empty string, so the badge has just one "no link" case to deal with.
    if (!IsWebAddress(address.Buffer()))
        address.Set("");
    return address;
}

} // namespace

// The line width is saved before any tab is built, and each colour's original is saved as its row
// is built, so OnClose can restore both. The four Build calls create every control that
// UpdateWidgets touches, so none of them may be left out while UpdateWidgets still uses its
// members.
PrefsDlog::PrefsDlog(QV_Wnd* owner)
    : QV_Dialog(Localize("/Dialogs/Preferences/Title=Preferences"), owner)
    , fOriginalLineWidth(G::LineWidth)
{
    fName = "PrefsDlog";
    auto* layout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);
    fTabs = new QV_TabView;
    // The order of these four calls fixes the tab numbers that ActivateTab takes: 0 is Options and
    // 3 is GUI Colors.
    fTabs->AddTab(Localize("/Dialogs/Preferences/Options=Options"), BuildOptions());
    fTabs->AddTab(Localize("/Dialogs/Preferences/WebUploads=Web Uploads"), BuildWebUploads());
    fTabs->AddTab(Localize("/Dialogs/Preferences/EditorColors=Editor Colors"), BuildEditorColors());
    fTabs->AddTab(Localize("/Dialogs/Preferences/GUI Colors=GUI Colors"), BuildInterfaceColors());
    layout->AddChild(fTabs, QV_View::ALIGN_LEFT);
    AddOkCancelRow(layout);
    AddView(layout);
}

PrefsDlog::~PrefsDlog() = default;

// The number is passed on without a range check, so the caller must give 0 to 3.
void PrefsDlog::ActivateTab(int32_t tab)
{
    fTab = tab;
    fTabs->SelectTab(tab);
}

QV_View* PrefsDlog::BuildOptions()
{
    auto* page = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);
    page->PushH(QV_View::ALIGN_LEFT, kSpacing);
    // A column is opened before boxes 0 and 9 and closed after boxes 8 and 18. Each PushV
    // therefore has its Pop, and the Pop after the loop closes the surrounding row.
    for (int32_t i = 0; i < kOptionCount; ++i) {
        if (i == 0 || i == kLeftOptions)
            page->PushV(QV_View::ALIGN_TOP, 0);
        fOptions[i] = new QV_CheckBox(Localize(kOptionTable[i].label), 0, kFollow);
        page->AddChild(fOptions[i], QV_View::ALIGN_LEFT);
        if (i == kLeftOptions - 1 || i == kOptionCount - 1)
            page->Pop();
    }
    page->Pop();

    // The labels and the popups are two separate columns side by side. They line up only by order,
    // so a new setting needs its label and its popup inserted at the same position in both.
    page->PushH(QV_View::ALIGN_LEFT, kSpacing);
    page->PushV(QV_View::ALIGN_TOP, kSpacing);
    page->AddChild(new QV_StaticText(Localize("/Dialogs/Preferences/DefaultInterpolation=Default interpolation:")),
                   QV_View::ALIGN_RIGHT);
    page->AddChild(new QV_StaticText(Localize("/Dialogs/Preferences/StartupFile=Startup file:")), QV_View::ALIGN_RIGHT);
    page->AddChild(new QV_StaticText(Localize("/Dialogs/Preferences/Language=Language (restart required):")),
                   QV_View::ALIGN_RIGHT);
    page->Pop();
    page->PushV(QV_View::ALIGN_TOP, kSpacing);

    fInterp = new QV_PopupMenu(kPopupWidth, true, kFollow);
    auto* interp = new QV_Menu("Interpolation");
    for (int32_t i = 0; i < kInterpCount; ++i)
        interp->AddItem(Localize(kInterpTable[i].label), 0, kInterpFirst + i, 0);
    fInterp->SetMenu(interp);
    page->AddChild(fInterp, QV_View::ALIGN_LEFT);

    fStartup = new QV_PopupMenu(kPopupWidth, true, kFollow);
    auto* startup = new QV_Menu("Startup");
    startup->AddItem(Localize("/Dialogs/Preferences/StartupFileMenu/DefaultStartupFile=Default Startup File"), 0,
                     kStartupDefault, 0);
    startup->AddItem(Localize("/Dialogs/Preferences/StartupFileMenu/EmptyDocument=Empty Document"), 0, kStartupEmpty, 0);
    startup->AddItem(Localize("/Dialogs/Preferences/StartupFileMenu/OtherFile=Other File..."), 0, kStartupOther, 0);
    fStartup->SetMenu(startup);
    page->AddChild(fStartup, QV_View::ALIGN_LEFT);

    fLanguage = new QV_PopupMenu(kPopupWidth, true, kFollow);
    // The menu has to be attached before BuildLanguages runs, because that method fetches it
    // through fLanguage->Menu() and adds items to it.
    fLanguage->SetMenu(new QV_Menu("Language"));
    BuildLanguages();
    page->AddChild(fLanguage, QV_View::ALIGN_LEFT);
    page->Pop();
    page->Pop();
    return page;
}

// Fills fLanguages and the language menu from the names of the files in the "Strings" resource
// folder. English comes first without needing a file, so the menu has at least one item even when
// the folder yields nothing.
void PrefsDlog::BuildLanguages()
{
    QV_Menu* menu = fLanguage->Menu();
    fLanguages.assign(1, QV_String("EN"));
    menu->AddItem("English", 0, kLanguageFirst, 0);
    const QV_Path folder = QV_Path::Joined(QV_App::ResourcesFolder().Buffer(), "Strings");
    DirectoryIterator files(folder.Buffer());
    // The limit counts English, so at most 31 further codes are taken from the folder, and the
    // rest are ignored.
    while (static_cast<int32_t>(fLanguages.size()) < kLanguageRoom) {
        const char* name = files.Next();
        if (!name)
            break;
        const QV_String code = LocaleCode(name);
        // English already holds entry 0, and a second entry would show it twice in the menu.
        if (code == "EN")
            continue;
        // The index is taken before the push, so it is the position the new code gets. Every code
        // takes a place in fLanguages, even one without a menu item, and the item codes follow
        // those places. If the folder yields FR, an unnamed code and then DE, they get entries 1,
        // 2 and 3, and Deutsch gets code 4223. Numbering only the visible items would make
        // UpdateWidgets store the wrong locale.
        const int32_t index = static_cast<int32_t>(fLanguages.size());
        fLanguages.push_back(code);
        if (const char* language = KnownLanguage(code))
            menu->AddItem(language, 0, kLanguageFirst + index, 0);
    }
}

QV_View* PrefsDlog::BuildWebUploads()
{
    auto* page = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);
    page->AddChild(new QV_StaticText(Localize("/Dialogs/Preferences/CreateAccount=In order to upload to a sharing "
                                              "website, you'll first need to create an account with that site.")),
                   QV_View::ALIGN_LEFT);
    page->PushH(QV_View::ALIGN_LEFT, kSpacing);
    const QV_String address = VideoServiceAddress();
    fBadge = new QV_StaticPicture(GetResourceImage("YouTubeBadge"), address.Buffer());
    // The picture is given the same address as its link. It is empty when VideoServiceAddress
    // found no web address.
    fBadge->fUrl = address;
    page->AddChild(fBadge, QV_View::ALIGN_CENTER);
    page->PushV(QV_View::ALIGN_CENTER, 0);
    page->AddChild(new QV_StaticText(Localize("/Dialogs/Preferences/Username=Username:")), QV_View::ALIGN_LEFT);
    fUser = new QV_TextControl(kAccountFieldWidth, "", 0, FIELD_TEXT);
    page->AddChild(fUser, QV_View::ALIGN_LEFT);
    page->AddChild(new QV_StaticText(Localize("/Dialogs/Preferences/Password=Password:")), QV_View::ALIGN_LEFT);
    fPassword = new QV_TextControl(kAccountFieldWidth, "", 0, FIELD_PASSWORD);
    page->AddChild(fPassword, QV_View::ALIGN_LEFT);
    fPrivate = new QV_CheckBox(Localize("/Dialogs/Preferences/PrivateUploads=Private uploads"), 0, kFollow);
    page->AddChild(fPrivate, QV_View::ALIGN_LEFT);
    page->Pop();
    page->Pop();
    return page;
}

// Ties a swatch to a live colour. The row keeps the pointer itself, so the colour must outlive the
// dialog and must not move; the callers pass globals and references from InterfaceColor. The row
// also copies the colour's present value, which is what Cancel restores, so rows have to be added
// before anything edits the colours.
void PrefsDlog::AddColorRow(QV_LayoutView* layout, const char* label, rgb_color* color)
{
    // At the limit neither label nor swatch is added, so no swatch can appear that ShowColors and
    // OnClose would not know about.
    if (static_cast<int32_t>(fColorRows.size()) >= kColorRowRoom)
        return;
    layout->AddChild(new QV_StaticText(label), QV_View::ALIGN_LEFT);
    auto* swatch = new QV_ColorSwatch(false, *color, kSwatchChanged);
    // Edits arrive in HandleMessage as kSwatchChanged, which copies the swatches into the colours
    // and redraws.
    swatch->fLive = true;
    layout->AddChild(swatch, QV_View::ALIGN_LEFT);
    fColorRows.push_back({ swatch, color, *color });
}

QV_View* PrefsDlog::BuildEditorColors()
{
    auto* page = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);
    page->PushH(QV_View::ALIGN_CENTER, kSpacing);
    page->PushV(QV_View::ALIGN_TOP, 0);
    AddColorRow(page, Localize("/Dialogs/Preferences/Background=Background"), &G::BackCol);
    AddColorRow(page, Localize("/Dialogs/Preferences/Object=Object"), &G::ElemCol);
    AddColorRow(page, Localize("/Dialogs/Preferences/Selection=Selection"), &G::SelCol);
    page->Pop();
    page->PushV(QV_View::ALIGN_TOP, 0);
    AddColorRow(page, Localize("/Dialogs/Preferences/Inactive=Inactive"), &G::InacCol);
    AddColorRow(page, Localize("/Dialogs/Preferences/DefaultFill=Default fill"), &G::FillCol);
    AddColorRow(page, Localize("/Dialogs/Preferences/DefaultEdge=Default edge"), &G::LineCol);
    page->Pop();
    page->Pop();
    page->PushH(QV_View::ALIGN_LEFT, kSpacing);
    page->AddChild(new QV_StaticText(Localize("/Dialogs/Preferences/DefaultStrokeWidth=Default stroke width:")),
                   QV_View::ALIGN_CENTER);
    // The text here is only a starting value: UpdateWidgets(false) replaces it with the current
    // width in pixels.
    fStrokeWidth = new QV_TextControl(0, "100.00", 0, FIELD_UFLOAT);
    page->AddChild(fStrokeWidth, QV_View::ALIGN_CENTER);
    page->Pop();
    page->AddChild(new QV_Button(Localize("/Dialogs/Preferences/Reset=Reset"), kEditorReset, kButtonWidth, false, kFollow),
                   QV_View::ALIGN_CENTER);
    return page;
}

QV_View* PrefsDlog::BuildInterfaceColors()
{
    auto* page = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);
    fTheme = new QV_PopupMenu(kThemeWidth, false, kFollow);
    auto* themes = new QV_Menu(Localize("/Dialogs/Preferences/ColorTheme=Color Theme"));
    // The order of the items must match the theme columns of kThemes, because ApplyTheme gets the
    // item's code minus kThemeFirst as its column. Dark Gray, code 4251, is column 1.
    themes->AddItem(Localize("/Dialogs/Preferences/LightGray=Light Gray"), 0, kThemeFirst, 0);
    themes->AddItem(Localize("/Dialogs/Preferences/DarkGray=Dark Gray"), 0, kThemeFirst + 1, 0);
    themes->AddItem(Localize("/Dialogs/Preferences/BlueGray=Blue Gray"), 0, kThemeFirst + 2, 0);
    themes->AddItem(Localize("/Dialogs/Preferences/LightGreen=Light Green"), 0, kThemeFirst + 3, 0);
    fTheme->SetMenu(themes);
    page->AddChild(fTheme, QV_View::ALIGN_LEFT);

    page->PushH(QV_View::ALIGN_LEFT, kSpacing);
    page->PushV(QV_View::ALIGN_TOP, kSpacing);
    page->PushH(QV_View::ALIGN_LEFT, kSpacing);
    // Seven colours go in each column: index 0 opens the first and index 6 closes it, index 7
    // opens the second, and so on. The pushes and pops balance only while INTERFACE_COLOR_COUNT is
    // a multiple of seven; otherwise the last column would stay open and the Pop calls after the
    // loop would close the wrong levels.
    for (int32_t i = 0; i < INTERFACE_COLOR_COUNT; ++i) {
        if (i % kColorsPerColumn == 0)
            page->PushV(QV_View::ALIGN_TOP, 0);
        // Builds a label in the same "path=text" form as the literal ones, with the colour's key
        // serving both as the last part of the path and as the text.
        QV_String key("/Dialogs/Preferences/Colors/");
        key.Append(InterfaceColorKey(i));
        key.AppendChar('=');
        key.Append(InterfaceColorKey(i));
        AddColorRow(page, Localize(key.Buffer()), &InterfaceColor(i));
        if (i % kColorsPerColumn == kColorsPerColumn - 1)
            page->Pop();
    }
    page->Pop();
    page->AddChild(new QV_Button(Localize("/Dialogs/Preferences/Reset=Reset"), kInterfaceReset, kButtonWidth, false,
                                 kFollow),
                   QV_View::ALIGN_CENTER);
    page->Pop();

    // These widgets are examples that let the user judge the interface colours while editing them.
    // They are not kept in members, and UpdateWidgets neither fills nor reads them.
    auto* samples = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_ROW, kSpacing, kSpacing, kSpacing);
    samples->PushV(QV_View::ALIGN_TOP, kSpacing);
    samples->AddChild(new QV_Button(Localize("/Dialogs/Preferences/Button1=Button 1"), 0, 0, false, kFollow),
                      QV_View::ALIGN_LEFT);
    auto* disabled = new QV_Button(Localize("/Dialogs/Preferences/Disabled=Disabled"), 0, 0, false, kFollow);
    disabled->Enable(false);
    samples->AddChild(disabled, QV_View::ALIGN_LEFT);
    samples->AddChild(new QV_CheckBox(Localize("/Dialogs/Preferences/Checkbox=Checkbox"), 0, kFollow),
                      QV_View::ALIGN_LEFT);
    samples->AddChild(new QV_RadioButton(Localize("/Dialogs/Preferences/RadioButton=Radio button"), 0),
                      QV_View::ALIGN_LEFT);
    const char* sampleText = Localize("/Dialogs/Preferences/TextControl=Text control");
    samples->AddChild(new QV_TextControl(kButtonWidth, sampleText, 0, FIELD_TEXT), QV_View::ALIGN_LEFT);
    auto* disabledText = new QV_TextControl(kButtonWidth, sampleText, 0, FIELD_TEXT);
    disabledText->Enable(false);
    samples->AddChild(disabledText, QV_View::ALIGN_LEFT);
    samples->Pop();
    samples->AddChild(new QV_ScrollBar(true, 128, 0, kFollow | QV_View::FOLLOW_BOTTOM), QV_View::ALIGN_TOP);
    auto* box = new QV_Box(Localize("/Dialogs/Preferences/SampleWidgets=Sample Widgets"));
    box->AddChild(samples);
    page->AddChild(box, QV_View::ALIGN_TOP);
    page->Pop();

    fLargeFonts = new QV_CheckBox(Localize("/Dialogs/Preferences/UseLargeFonts=Use large fonts"), 0, kFollow);
    page->AddChild(fLargeFonts, QV_View::ALIGN_LEFT);
    page->AddChild(new QV_StaticText(Localize("/Dialogs/Preferences/RestartApplication=NOTE: Restart Velmo Studio if "
                                              "you make any changes here.")),
                   QV_View::ALIGN_LEFT);
    return page;
}

// Loading and storing are mirror halves, so a new control needs a line in both. The colours are
// the exception: loading shows them through ShowColors, but storing skips them because the
// swatches and themes have already written them.
void PrefsDlog::UpdateWidgets(bool toValues)
{
    if (!toValues) {
        for (int32_t i = 0; i < kOptionCount; ++i) {
            fOptions[i]->SetValue(kOptionTable[i].get());
            fOptions[i]->Invalidate();
        }
        // A stored mode that is not in the table shows as the first entry, Smooth, and OK then
        // stores Smooth.
        int32_t interp = kInterpFirst;
        for (int32_t i = 0; i < kInterpCount; ++i) {
            if (kInterpTable[i].mode == G::DefaultInterp)
                interp = kInterpFirst + i;
        }
        CheckOnly(fInterp, interp);
        // One string holds three choices: "Startup" means the default file, an empty string the
        // empty document, and anything else is a path. The path is copied to fStartupPath so that
        // OK writes it back unchanged if the user leaves the choice alone.
        if (P::StartupFile == "Startup") {
            CheckOnly(fStartup, kStartupDefault);
        } else if (P::StartupFile.IsEmpty()) {
            CheckOnly(fStartup, kStartupEmpty);
        } else {
            fStartupPath = P::StartupFile;
            CheckOnly(fStartup, kStartupOther);
        }
        QV_String locale("EN");
        if (gApp)
            gApp->fUserSettings.GetStringCopy("Locale", locale);
        // The first matching entry wins. With no match the value stays -1, and CheckOnly then
        // clears every check instead of showing a language that is not in use.
        int32_t language = -1;
        for (size_t i = 0; i < fLanguages.size() && language < 0; ++i) {
            if (fLanguages[i] == locale)
                language = kLanguageFirst + static_cast<int32_t>(i);
        }
        CheckOnly(fLanguage, language);
        ShowColors();
        bool large = false;
        if (gApp)
            gApp->fUserSettings.GetBool("UseLargeFonts", large);
        fLargeFonts->SetValue(large);
        // The stored password never goes into a field where it could be read back.
        fUser->SetValue(KavoCredentials::YTU.Buffer());
        fPassword->SetValue("");
        fPrivate->SetValue(P::YouTubePrivateUploads);
        // The width is stored as a fraction of the project height and shown in pixels. With a
        // height of 720 and a stored width of 0.0125, the field shows 9.
        fStrokeWidth->SetValue(static_cast<float>(G::ProjHeight) * G::LineWidth);
        return;
    }

    // Despite its name this holds the previous value of UseGorveLibrary, not whether the old
    // library was in use. It must be read before the loop below, whose setters overwrite that
    // flag; the comparison further down needs both values.
    const bool oldLibrary = P::UseGorveLibrary;
    for (int32_t i = 0; i < kOptionCount; ++i)
        kOptionTable[i].set(fOptions[i]->Value());

    // Turns the item's code back into a table index: 4203 gives 2, which is Step. A code outside
    // the table falls back to Smooth, so the table is never read out of bounds.
    const int32_t interp = fInterp->Menu()->FirstCheckedMsg() - kInterpFirst;
    G::DefaultInterp = interp >= 0 && interp < kInterpCount ? kInterpTable[interp].mode : INTERP_SMOOTH;

    switch (fStartup->Menu()->FirstCheckedMsg()) {
    case kStartupDefault:
        P::StartupFile.Set("Startup");
        break;
    case kStartupEmpty:
        P::StartupFile.Set("");
        break;
    // fStartupPath holds either the path loaded from the preferences or the one picked since in
    // the file chooser.
    case kStartupOther:
        P::StartupFile = fStartupPath;
        break;
    default:
        break;
    }

    // A code that does not fall on an entry of fLanguages leaves the stored locale as it was.
    const int32_t language = fLanguage->Menu()->FirstCheckedMsg() - kLanguageFirst;
    if (gApp && language >= 0 && language < static_cast<int32_t>(fLanguages.size()))
        gApp->fUserSettings.Set("Locale", fLanguages[language]);
    if (gApp)
        gApp->fUserSettings.Set("UseLargeFonts", fLargeFonts->Value());

    // An empty password field keeps the stored one; no user name means no account.
    KavoCredentials::YTU.Set(fUser->Value());
    // The user name is tested first, so clearing it also clears the stored password, even if
    // something was typed in the password field.
    if (KavoCredentials::YTU.IsEmpty())
        KavoCredentials::YTP.Set("");
    else if (*fPassword->Value())
        KavoCredentials::YTP.Set(fPassword->Value());
    P::YouTubePrivateUploads = fPrivate->Value();

    // The cast gives null when the dialog has no parent or its parent is another kind of window,
    // and the library step is then skipped. The step comes after the option setters, so the
    // library is reopened with the new flag already in place.
    auto* mainWindow = dynamic_cast<KavoWnd*>(fParentWnd);
    if (oldLibrary != P::UseGorveLibrary && mainWindow && mainWindow->libraryWindow) {
        // Closed, then opened again in the new kind.
        for (int32_t i = 0; i < 2; ++i) {
            QV_Message command(3255);
            mainWindow->HandleMessage(&command);
        }
    }

    // The inverse of the loading step: 9 pixels at a height of 720 is stored as 0.0125. A height
    // of zero would mean dividing by zero, so the old width is kept.
    if (G::ProjHeight > 0)
        G::LineWidth = fStrokeWidth->FloatValue() / static_cast<float>(G::ProjHeight);
}

// Copies the colours into the swatches, the opposite direction to the kSwatchChanged branch of
// HandleMessage.
void PrefsDlog::ShowColors()
{
    for (const ColorRow& row : fColorRows)
        row.swatch->SetValue(*row.color);
}

// Takes a column of kThemes and does not check it, so callers must pass 0 to kThemeCount - 1. It
// overwrites the live interface colours at once; the editor colours are left alone, and Cancel can
// still restore everything from the rows.
void PrefsDlog::ApplyTheme(int32_t theme)
{
    for (int32_t i = 0; i < INTERFACE_COLOR_COUNT; ++i) {
        const uint8_t* rgb = kThemes[i].rgb[theme];
        InterfaceColor(i) = rgb_color{ rgb[0], rgb[1], rgb[2], 255 };
    }
    // The swatches must follow the new colours before the next edit. A swatch edit copies all
    // swatches back into the colours, so stale ones would undo the theme.
    ShowColors();
    Redraw();
}

void PrefsDlog::Redraw()
{
    RenderViews();
    InvalidateAll();
}

// Handles two messages that share the code kStartupOther: the popup's item, which carries no path,
// and the file chooser's answer, which does. The first opens the chooser and the second stores the
// result, so the path in the message decides which step this is.
void PrefsDlog::ChooseStartupFile(QV_Message* message)
{
    QV_String path;
    if (message->GetStringCopy("path", path)) {
        // The path is only held in the dialog here. P::StartupFile changes when
        // UpdateWidgets(true) stores it.
        fStartupPath = path;
        CheckOnly(fStartup, kStartupOther);
        return;
    }
    // Cancelling the chooser leaves the empty document.
    CheckOnly(fStartup, kStartupEmpty);
    // Builds the filter's name from the application's name, or just " Files" when there is no
    // application object.
    QV_String filter(gApp ? gApp->fName.Buffer() : "");
    filter.Append(" Files");
    ShowOpenFileDialog(Localize("/Windows/Main/Open=Open"), this, Window(), kStartupOther, filter.Buffer(),
                       "*.velm;*.kavo;*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg");
}

void PrefsDlog::HandleMessage(QV_Message* message)
{
    const int32_t what = message->fWhat;
    if (what == kStartupOther) {
        ChooseStartupFile(message);
    } else if (what == kEditorReset) {
        // The reset writes to the live settings straight away, so Cancel has to undo it: the
        // colours through their rows and the width through fOriginalLineWidth.
        G::BackCol = { 241, 242, 228, 255 };
        G::ElemCol = { 51, 102, 102, 255 };
        G::SelCol = { 255, 0, 0, 255 };
        G::InacCol = { 203, 152, 152, 255 };
        G::FillCol = { 255, 255, 255, 255 };
        G::LineCol = { 0, 0, 0, 255 };
        if (G::ProjHeight > 0)
            G::LineWidth = 4.0f / static_cast<float>(G::ProjHeight);
        // Brings the swatches and the stroke width field in line with the values just set. With
        // the width at 4 divided by the height, the field shows 4.
        UpdateWidgets(false);
        Redraw();
    } else if (what >= kThemeFirst && what < kThemeFirst + kThemeCount) {
        // Code 4252 gives theme 2, Blue Gray.
        ApplyTheme(what - kThemeFirst);
    } else if (what == kInterfaceReset) {
        // Resetting the interface colours means applying the first theme, Light Gray, not
        // returning to the colours the dialog opened with.
        ApplyTheme(0);
    } else if (what == kSwatchChanged) {
        // The message is not asked which swatch changed; all rows are copied. This is harmless for
        // the others only as long as each swatch already shows its colour, which is why the theme
        // and reset paths refresh the swatches.
        for (const ColorRow& row : fColorRows)
            *row.color = row.swatch->Value();
        Redraw();
    } else {
        QV_Dialog::HandleMessage(message);
    }
}

// On any result but Cancel the colours stay as they are, since they were already changed live.
void PrefsDlog::OnClose(int32_t result)
{
    if (result == MSG_CANCEL) {
        for (const ColorRow& row : fColorRows)
            *row.color = row.original;
        // The width is not a colour row, so it needs its own saved copy. The editor colour reset
        // may have changed it without OK.
        G::LineWidth = fOriginalLineWidth;
    }
    // The dialog is only detached, not deleted, because its caller owns it. The test covers a
    // dialog that is not on a window.
    if (Window())
        Window()->RemoveLayer(this);
}
