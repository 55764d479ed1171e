// CharacterWizardDialog: the widgets read into and from the record, the preview rebuilt into a
// document of the dialog's own, and the final build into the user's document.
#include "app/charwizard/characterwizarddialog.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "app/charwizard/characterbuilder.h"
#include "app/dialogs/layerpreview.h"
#include "framework/core/application/alert.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/core/values/qv_crandom.h"
#include "framework/gui/dialogs/alertbox.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/layout/qv_padview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_slider.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_box.h"
#include "framework/gui/widgets/labels/qv_divider.h"
#include "framework/gui/widgets/labels/qv_dynamictext.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/tabs/qv_tabview.h"
#include "framework/gui/widgets/widgetmetrics.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "platform/system/platform_file.h"

namespace {

using P = CharacterParams;
using Field = CharacterRange CharacterParams::*;

constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
constexpr int32_t kButtonWidth = 64;
constexpr int32_t kSliderWidth = 200;
constexpr int32_t kSwatchWidth = 70;
constexpr int32_t kPreviewWidth = 300;
constexpr int32_t kPreviewHeight = 500;
// The tables of labels, part names and preset functions all have this length and are indexed by
// message number minus kPresetMan. A new built-in preset needs a row in each of them, in the same
// position, and a message number inside the range that HandleMessage tests.
constexpr int32_t kBuiltInPresets = 7;
// The top of the range OnValidate accepts for the stroke width; the bottom is 0.
constexpr float kMostStrokeWidth = 255.0f;

// The view slider's positions.
struct ViewPlace {
    // Passed to BuildCharacter when a single view is wanted.
    int32_t view;
    // Index of this view's layer among the children of a character built with VIEW_ALL.
    int32_t child;
    // True for the half of the turn that reuses a view's drawing flipped horizontally instead of
    // having one of its own.
    bool mirrored;
    const char* label;
};
// Nine stops of a full turn made from five drawings: positions 5 to 8 repeat children 3 to 0 with
// the flip on. Position 6, for example, is child 2, the side view, mirrored. HandleMessage and
// RebuildPreview test for the side views by the literal positions 2 and 6, so moving rows means
// changing those tests too.
const ViewPlace kViewPlaces[] = {
    { VIEW_FRONT, 0, false, "/Dialogs/CharacterWizardDialog/Front=Front" },
    { VIEW_FRONT34, 1, false, "/Dialogs/CharacterWizardDialog/Front34=Front 3/4" },
    { VIEW_SIDE, 2, false, "/Dialogs/CharacterWizardDialog/Side=Side" },
    { VIEW_BACK34, 3, false, "/Dialogs/CharacterWizardDialog/Back34=Back 3/4" },
    { VIEW_BACK, 4, false, "/Dialogs/CharacterWizardDialog/Back=Back" },
    { VIEW_BACK34, 3, true, "/Dialogs/CharacterWizardDialog/Back34=Back 3/4" },
    { VIEW_SIDE, 2, true, "/Dialogs/CharacterWizardDialog/Side=Side" },
    { VIEW_FRONT34, 1, true, "/Dialogs/CharacterWizardDialog/Front34=Front 3/4" },
    { VIEW_FRONT, 0, true, "/Dialogs/CharacterWizardDialog/Front=Front" },
};
constexpr int32_t kViewPlaceCount = static_cast<int32_t>(sizeof kViewPlaces / sizeof kViewPlaces[0]);

// Folder, first popup item and preset key of each part kind.
struct PartKindInfo {
    // Subfolder of the program's "Character Wizard" folder that holds the documents of this kind;
    // also used as the menu's name.
    const char* folder;
    const char* firstItem;
    // Key under which a user preset stores the file name of the chosen document.
    const char* presetKey;
};
const char* const kGeneric = "/Dialogs/CharacterWizardDialog/Generic=<Generic>";
const char* const kNone = "/Dialogs/CharacterWizardDialog/None=<None>";
// Looked up by PART_ constant, so the rows must stay in the order of those constants. RecordDoc
// pairs the same constants with the record's pointers and has to agree with the keys here.
const PartKindInfo kPartKinds[CharacterWizardDialog::PART_KINDS] = {
    { "Hands", kGeneric, "HandDoc" },   { "Feet", kGeneric, "FeetDoc" },   { "Heads", kGeneric, "HeadDoc" },
    { "Eyes", kNone, "EyesDoc" },       { "Mouths", kNone, "MouthDoc" },   { "Noses", kNone, "NoseDoc" },
    { "Head Props", kNone, "HeadPropDoc" },
};

// The part documents of each built-in preset, by file name: hands, feet, head, mouth, eyes,
// nose; null sets none.
struct PresetParts {
    const char* hands;
    const char* feet;
    const char* head;
    const char* mouth;
    const char* eyes;
    const char* nose;
};
// Rows follow the message numbers from kPresetMan upwards, as the labels in BuildPresetsMenu and
// the functions in ApplyBuiltInPreset do. The fifth row leaves feet, head and nose unset, and the
// last leaves everything unset.
const PresetParts kPresetParts[kBuiltInPresets] = {
    { "Square.velm", "Bowling Shoes.velm", "Boy Spiky.velm", "Velmo Boy.velm", "Basic Velmo.velm",
      "Velmo Basic.velm" },
    { "Female Red Nails.velm", "Female Sandals.velm", "Woman Curls.velm", "Female Velmo Pink.velm",
      "Female Velmo Brown.velm", "Velmo Basic.velm" },
    { "Simple.velm", "Bowling Shoes.velm", "Boy Short Wavy.velm", "Cartoon Black.velm", "Cartoon Simple.velm",
      "Simple.velm" },
    { "Female Red Nails.velm", "Female Sandals.velm", "Girl Pigtails.velm", "Female Velmo Red.velm",
      "Female Velmo Brown.velm", "Toon.velm" },
    { "Long Fingers.velm", nullptr, nullptr, "Cartoon Red.velm", "Animated Toon.velm", nullptr },
    { "Long Fingers.velm", "Simple.velm", "Chunk.velm", "Moustache.velm", "Cartoon Simple.velm", "Round.velm" },
    { nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
};

// The sliders that are enabled and disabled together with the walk checkbox.
const Field kWalkFields[] = { &P::StepsPerSecond, &P::StepDistance, &P::StepHeight, &P::ArmSwing, &P::TorsoBend };
// The sliders that can be used only while the head popup stands on its first item.
const Field kHeadShapeFields[] = { &P::TopHeadScale, &P::MiddleHeadScale, &P::BottomHeadScale };

// Sliders hold whole numbers, so record values travel as thousandths and ReadValues divides them
// by 1000 again. Rounding matters: 0.7f is slightly below 0.7, and 699.99999 would be cut to 699,
// making a value creep down each time it went through the slider. lround gives 700.
int32_t Thousandths(float value)
{
    return static_cast<int32_t>(std::lround(double(value) * 1000.0));
}

// Labels in one column, their widgets in the column beside it.
struct Rows {
    std::vector<std::pair<const char*, QV_View*>> rows;
    void Add(const char* label, QV_View* widget) { rows.emplace_back(label, widget); }
    // Fills the label column completely before the widget column, so both must get one entry for
    // each row to stay level; a null label still adds an empty text for that reason. The widgets
    // themselves are handed to the new layout, so lay out a given Rows once only, either here or
    // through Box.
    QV_LayoutView* Layout() const
    {
        auto* layout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_ROW, 8, 0, 0);
        layout->PushV(QV_View::ALIGN_TOP, 4);
        for (const auto& row : rows)
            layout->AddChild(new QV_StaticText(row.first ? Localize(row.first) : ""), QV_View::ALIGN_LEFT);
        layout->Pop();
        layout->PushV(QV_View::ALIGN_TOP, 4);
        for (const auto& row : rows)
            layout->AddChild(row.second, QV_View::ALIGN_LEFT);
        layout->Pop();
        return layout;
    }
    QV_Box* Box(const char* title) const
    {
        auto* box = new QV_Box(Localize(title));
        box->AddChild(Layout());
        return box;
    }
};

} // namespace

// The order of construction matters. The preset store and the part lists come first because the
// menus are filled from them, then all the widgets, and last the starting preset, whose handler
// writes to nearly every widget. From then on fRecord is the centre: widgets are read into it,
// presets are copied out of it to the widgets, and both the preview and the final character are
// built from it.
CharacterWizardDialog::CharacterWizardDialog(KavoDoc* document, QV_Wnd* parentWindow)
    : QV_Dialog(Localize("/Dialogs/CharacterWizardDialog/Title=Character Wizard"), parentWindow)
    , fDocument(document)
    , fPreviewDoc(std::make_unique<KavoDoc>())
    , fPresets("")
{
    // Seeded from the clock in whole seconds, so two dialogs opened within the same second start
    // with the same seed.
    QV_Srand(static_cast<uint32_t>(std::time(nullptr)));
    fName = "CharacterWizardDialog";
    // Without an application object there is no preferences folder, and the store stays as the
    // initializer list made it.
    if (gApp) {
        fPresetsFolder = gApp->PrefsFolder();
        fPresetsFolder.AppendComponent("Character Wizard Presets");
        // The folder is created before the store is pointed at it, so a first run has somewhere to
        // save.
        Platform::CreateFolder(fPresetsFolder.Buffer());
        fPresets = CharacterPresetStore(fPresetsFolder.Buffer());
    }
    QV_Path partsFolder = QV_App::ProgramFolder();
    partsFolder.AppendComponent("Character Wizard");
    // Has to run before the tabs are built: BuildPartMenu is given each list by reference and asks
    // it for its labels.
    for (int32_t kind = 0; kind < PART_KINDS; ++kind)
        fPartLists[kind] = std::make_unique<CharacterPartList>(
            QV_Path::Joined(partsFolder.Buffer(), kPartKinds[kind].folder).Buffer());

    auto* layout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    layout->PushH(QV_View::ALIGN_CENTER, 8);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/CharacterWizardDialog/Presets=Presets:")),
                     QV_View::ALIGN_CENTER);
    fPresetsPopup = new QV_PopupMenu(kPopupWidth, true, kFollow);
    BuildPresetsMenu();
    layout->AddChild(fPresetsPopup, QV_View::ALIGN_CENTER);
    layout->AddChild(new QV_ShortButton("+", kAddPreset), QV_View::ALIGN_CENTER);
    layout->AddChild(new QV_ShortButton("-", kDeletePreset), QV_View::ALIGN_CENTER);
    layout->Pop();
    layout->AddChild(new QV_Divider(false), QV_View::ALIGN_FILL);

    layout->PushH(QV_View::ALIGN_LEFT, 8);
    fTabs = new QV_TabView;
    fTabs->AddTab(Localize("/Dialogs/CharacterWizardDialog/Body=Body"), BuildBodyTab());
    fTabs->AddTab(Localize("/Dialogs/CharacterWizardDialog/Face=Face"), BuildFaceTab());
    fTabs->AddTab(Localize("/Dialogs/CharacterWizardDialog/Movement=Movement"), BuildMovementTab());
    fTabs->AddTab(Localize("/Dialogs/CharacterWizardDialog/Clothing=Clothing"), BuildClothingTab());
    fTabs->AddTab(Localize("/Dialogs/CharacterWizardDialog/Style=Style"), BuildStyleTab());
    layout->AddChild(fTabs, QV_View::ALIGN_TOP);
    layout->PushV(QV_View::ALIGN_TOP, 8);
    fPreview = new LayerPreview;
    fPreview->fSmooth = false;
    fPreview->SetSize(kPreviewWidth, kPreviewHeight);
    layout->AddChild(fPreview, QV_View::ALIGN_LEFT);
    fViewSlider = new QV_Slider(kPreviewWidth, true, kShowView);
    // Positions run from 0 to 8, one for each row of kViewPlaces.
    fViewSlider->SetRange(0, kViewPlaceCount - 1);
    layout->AddChild(fViewSlider, QV_View::ALIGN_LEFT);
    layout->PushH(QV_View::ALIGN_LEFT, 0);
    fAllViews = new QV_CheckBox(Localize("/Dialogs/CharacterWizardDialog/ExportAllViews=Export all views"), 0, kFollow);
    layout->AddChild(fAllViews, QV_View::ALIGN_CENTER);
    layout->AddChild(new QV_PadView(96, 1), QV_View::ALIGN_CENTER);
    // The starting text matches position 1, which the slider is given below.
    fViewLabel = new QV_DynamicText(Localize("/Dialogs/CharacterWizardDialog/Front34=Front 3/4"), 80, 0);
    layout->AddChild(fViewLabel, QV_View::ALIGN_CENTER);
    layout->Pop();
    layout->Pop();
    layout->Pop();

    layout->PushH(QV_View::ALIGN_RIGHT, 8);
    auto* ok = new QV_Button(Localize("/Strings/OK=OK"), MSG_OK, kButtonWidth, true, kFollow);
    auto* cancel = new QV_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kButtonWidth, false, kFollow);
    auto* randomize =
        new QV_Button(Localize("/Dialogs/CharacterWizardDialog/Randomize=Randomize"), kRandomize, 0, false, kFollow);
    layout->AddChild(ok, QV_View::ALIGN_LEFT);
    layout->AddChild(cancel, QV_View::ALIGN_LEFT);
    layout->AddChild(randomize, QV_View::ALIGN_LEFT);
    layout->Pop();
    AddView(layout);
    fDefaultButton = ok;
    fCancelButton = cancel;

    // WalkFrame takes its position in the walk from this watch. It is started once and not
    // restarted when the preview is rebuilt, so changing a slider doesn't throw the walk back to
    // its first frame.
    fStopWatch.Start();
    fViewSlider->SetValue(1);
    fAllViews->SetValue(true);
    // SetChecked only marks the item; the message that follows is what fills the record and builds
    // the first character, by the same route as a pick from the menu. It has to stay last, because
    // ApplyBuiltInPreset goes through the sliders, popups, swatches and the preview.
    fPresetsPopup->Menu()->SetChecked(kPresetMan, true);
    SendWhat(kPresetMan);
}

CharacterWizardDialog::~CharacterWizardDialog()
{
    // The views go with the layer; the preview must not be asked to draw a document that went.
    if (fPreview) {
        // Members are destroyed after this body but before the base class's destructor runs, so
        // fPreviewDoc goes while the view may still exist.
        fPreview->fDoc = nullptr;
        fPreview->fLayer = nullptr;
    }
}

// Ties one range of the record to one slider. The pair stored in fSliders is what UpdateWidgets
// and ReadValues loop over, so a slider made here takes part in both directions without further
// code. The limits are copied now, a range of 0.5 to 2 becoming 500 to 2000; a later change to min
// or max in the record doesn't reach the slider. The value is set later by UpdateWidgets.
QV_Slider* CharacterWizardDialog::MakeParamSlider(Field field)
{
    auto* slider = new QV_Slider(kSliderWidth, false, kReadValues);
    slider->fContinuous = true;
    const CharacterRange& range = fRecord.*field;
    slider->SetRange(Thousandths(range.min), Thousandths(range.max));
    fSliders.push_back({ field, slider });
    return slider;
}

// Compares member pointers one by one. Null means that no slider was made for the field, which
// EnableSlider accepts.
QV_Slider* CharacterWizardDialog::SliderOf(Field field) const
{
    for (const ParamSlider& entry : fSliders) {
        if (entry.field == field)
            return entry.slider;
    }
    return nullptr;
}

// The item number carries the choice: kNoPart for the first item and kNoPart + 1 + i for entry i
// of the list. SelectedPartDoc and ShowPartDoc convert with the same offset, so all three must
// change together, and the list must keep its order for as long as the menu is in use.
QV_PopupMenu* CharacterWizardDialog::BuildPartMenu(const char* firstItem, const char* folderName,
                                                   CharacterPartList& list)
{
    auto* popup = new QV_PopupMenu(kPopupWidth, true, kFollow);
    auto* menu = new QV_Menu(folderName);
    // A null first item falls back to the generic label.
    menu->AddItem(Localize(firstItem ? firstItem : kGeneric), 0, kNoPart, 0);
    // Numbers past the last popup item belong to other commands.
    for (int32_t i = 0; i < list.Count() && kNoPart + 1 + i <= kLastPopupItem; ++i)
        menu->AddItem(list.Label(i).Buffer(), 0, kNoPart + 1 + i, 0);
    popup->SetMenu(menu);
    return popup;
}

KavoDoc* CharacterWizardDialog::LoadPartDoc(CharacterPartList& list, int32_t index)
{
    return list.Load(index);
}

KavoDoc* CharacterWizardDialog::FindPartDoc(const char* fileName, CharacterPartList& list)
{
    return list.Find(fileName);
}

KavoDoc* CharacterWizardDialog::SelectedPartDoc(CharacterPartList& list, QV_PopupMenu* popup)
{
    // The reverse of the numbering in BuildPartMenu: kNoPart + 3 gives index 2. The first item,
    // and any number outside the popup range, means no document.
    const int32_t checked = popup->Menu()->FirstCheckedMsg();
    if (checked <= kNoPart || checked > kLastPopupItem)
        return nullptr;
    return LoadPartDoc(list, checked - kNoPart - 1);
}

// Moves the check mark to match the record. A null document selects the first item; a document
// that isn't in this list leaves the popup as it was, since there is no item to stand for it.
void CharacterWizardDialog::ShowPartDoc(CharacterPartList& list, KavoDoc* document, QV_PopupMenu* popup)
{
    const int32_t index = list.IndexOf(document);
    if (document && index < 0)
        return;
    QV_Menu* menu = popup->Menu();
    menu->UncheckAll();
    menu->SetChecked(document ? kNoPart + 1 + index : kNoPart, true);
    popup->Redraw(true);
}

KavoDoc* CharacterWizardDialog::RandomPartDoc(CharacterPartList& list)
{
    return list.Random();
}

// Returns a reference to the pointer itself, so that loops over the kinds can assign through it as
// well as read it. Any kind without a case of its own ends up at the head prop.
KavoDoc*& CharacterWizardDialog::RecordDoc(int32_t kind)
{
    switch (kind) {
    case PART_HANDS: return fRecord.HandDoc;
    case PART_FEET: return fRecord.FeetDoc;
    case PART_HEADS: return fRecord.HeadDoc;
    case PART_EYES: return fRecord.EyesDoc;
    case PART_MOUTHS: return fRecord.MouthDoc;
    case PART_NOSES: return fRecord.NoseDoc;
    default: return fRecord.HeadPropDoc;
    }
}

// Black is only a placeholder until UpdateWidgets copies in the record's colour. UpdateWidgets and
// ReadValues use every swatch without a null check, so each index needs its swatch before the
// first preset is applied.
QV_ColorSwatch* CharacterWizardDialog::MakeSwatch(int32_t index)
{
    fSwatches[index] = new QV_ColorSwatch(false, rgb_color { 0, 0, 0, 255 }, kReadValues);
    fSwatches[index]->SetSize(kSwatchWidth, StandardWidgetHeight());
    return fSwatches[index];
}

// The record's type is the item number minus kNoPart, so Short is 1 and Long is 2. The numbers lie
// in the range of the part popups, which is how a pick here also reaches ReadPopups.
QV_PopupMenu* CharacterWizardDialog::MakeTypePopup(const char* menuName)
{
    auto* popup = new QV_PopupMenu(kPopupWidth, true, kFollow);
    auto* menu = new QV_Menu(menuName);
    menu->AddItem(Localize("/Dialogs/CharacterWizardDialog/ClothingTab/Short=Short"), 0, kNoPart + 1, 0);
    menu->AddItem(Localize("/Dialogs/CharacterWizardDialog/ClothingTab/Long=Long"), 0, kNoPart + 2, 0);
    popup->SetMenu(menu);
    return popup;
}

// Sliders need no member of their own, because fSliders finds them by field. The popups are kept
// in fPartPopups, since their check marks are read and set later.
QV_View* CharacterWizardDialog::BuildBodyTab()
{
    auto* column = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    Rows proportions;
    proportions.Add("/Dialogs/CharacterWizardDialog/BodyTab/Height=Height", MakeParamSlider(&P::Scale));
    proportions.Add("/Dialogs/CharacterWizardDialog/BodyTab/TorsoHeight=Torso height", MakeParamSlider(&P::TorsoHeight));
    proportions.Add("/Dialogs/CharacterWizardDialog/BodyTab/LegLength=Leg length", MakeParamSlider(&P::LegLength));
    proportions.Add("/Dialogs/CharacterWizardDialog/BodyTab/HeadHeight=Head height", MakeParamSlider(&P::HeadHeight));
    proportions.Add("/Dialogs/CharacterWizardDialog/BodyTab/BellyWidth=Belly width", MakeParamSlider(&P::BellyWidth));
    column->AddChild(proportions.Box("/Dialogs/CharacterWizardDialog/BodyTab/Proportions=Proportions"),
                     QV_View::ALIGN_FILL);
    Rows arms;
    arms.Add("/Dialogs/CharacterWizardDialog/BodyTab/ArmLength=Arm length", MakeParamSlider(&P::ArmLength));
    arms.Add("/Dialogs/CharacterWizardDialog/BodyTab/ShoulderWidth=Shoulder width", MakeParamSlider(&P::ShoulderWidth));
    arms.Add("/Dialogs/CharacterWizardDialog/BodyTab/ArmWidth=Arm width", MakeParamSlider(&P::ArmWidth));
    arms.Add("/Dialogs/CharacterWizardDialog/BodyTab/ArmMuscles=Arm muscles", MakeParamSlider(&P::ArmMuscles));
    arms.Add("/Dialogs/CharacterWizardDialog/BodyTab/HandLength=Hand length", MakeParamSlider(&P::HandLength));
    fPartPopups[PART_HANDS] = BuildPartMenu(kPartKinds[PART_HANDS].firstItem, "Hands", *fPartLists[PART_HANDS]);
    arms.Add("/Dialogs/CharacterWizardDialog/BodyTab/Hands=Hands", fPartPopups[PART_HANDS]);
    column->AddChild(arms.Box("/Dialogs/CharacterWizardDialog/BodyTab/Arms=Arms"), QV_View::ALIGN_FILL);
    Rows legs;
    legs.Add("/Dialogs/CharacterWizardDialog/BodyTab/HipWidth=Hip width", MakeParamSlider(&P::HipWidth));
    legs.Add("/Dialogs/CharacterWizardDialog/BodyTab/LegWidth=Leg width", MakeParamSlider(&P::LegWidth));
    legs.Add("/Dialogs/CharacterWizardDialog/BodyTab/LegMuscles=Leg muscles", MakeParamSlider(&P::LegMuscles));
    legs.Add("/Dialogs/CharacterWizardDialog/BodyTab/FootLength=Foot length", MakeParamSlider(&P::FootLength));
    fPartPopups[PART_FEET] = BuildPartMenu(kPartKinds[PART_FEET].firstItem, "Feet", *fPartLists[PART_FEET]);
    legs.Add("/Dialogs/CharacterWizardDialog/BodyTab/Feet=Feet", fPartPopups[PART_FEET]);
    column->AddChild(legs.Box("/Dialogs/CharacterWizardDialog/BodyTab/Legs=Legs"), QV_View::ALIGN_FILL);
    return column;
}

QV_View* CharacterWizardDialog::BuildFaceTab()
{
    // Builds the popup of a kind and stores it before returning it, so it can be used directly as
    // a row.
    auto popupOf = [this](int32_t kind) {
        fPartPopups[kind] = BuildPartMenu(kPartKinds[kind].firstItem, kPartKinds[kind].folder, *fPartLists[kind]);
        return fPartPopups[kind];
    };
    const char* size = "/Dialogs/CharacterWizardDialog/HeadTab/Size=Size";
    const char* height = "/Dialogs/CharacterWizardDialog/HeadTab/Height=Height";
    auto* column = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    column->PushH(QV_View::ALIGN_LEFT, 8);
    column->PushV(QV_View::ALIGN_TOP, 8);
    Rows head;
    head.Add("/Dialogs/CharacterWizardDialog/HeadTab/Head=Head", popupOf(PART_HEADS));
    head.Add("/Dialogs/CharacterWizardDialog/HeadTab/NeckWidth=Neck width", MakeParamSlider(&P::NeckWidth));
    head.Add("/Dialogs/CharacterWizardDialog/HeadTab/HeadTop=Head top", MakeParamSlider(&P::TopHeadScale));
    head.Add("/Dialogs/CharacterWizardDialog/HeadTab/HeadMiddle=Head middle", MakeParamSlider(&P::MiddleHeadScale));
    head.Add("/Dialogs/CharacterWizardDialog/HeadTab/HeadBottom=Head bottom", MakeParamSlider(&P::BottomHeadScale));
    column->AddChild(head.Box("/Dialogs/CharacterWizardDialog/HeadTab/Head=Head"), QV_View::ALIGN_FILL);
    Rows eyes;
    eyes.Add("/Dialogs/CharacterWizardDialog/HeadTab/Eyes=Eyes", popupOf(PART_EYES));
    eyes.Add(size, MakeParamSlider(&P::EyeSize));
    eyes.Add(height, MakeParamSlider(&P::EyeHeight));
    eyes.Add("/Dialogs/CharacterWizardDialog/HeadTab/Spacing=Spacing", MakeParamSlider(&P::EyeSpacing));
    column->AddChild(eyes.Box("/Dialogs/CharacterWizardDialog/HeadTab/Eyes=Eyes"), QV_View::ALIGN_FILL);
    column->Pop();
    column->PushV(QV_View::ALIGN_TOP, 8);
    Rows mouth;
    mouth.Add("/Dialogs/CharacterWizardDialog/HeadTab/Mouth=Mouth", popupOf(PART_MOUTHS));
    mouth.Add(size, MakeParamSlider(&P::MouthSize));
    mouth.Add(height, MakeParamSlider(&P::MouthHeight));
    column->AddChild(mouth.Box("/Dialogs/CharacterWizardDialog/HeadTab/Mouth=Mouth"), QV_View::ALIGN_FILL);
    Rows nose;
    nose.Add("/Dialogs/CharacterWizardDialog/HeadTab/Nose=Nose", popupOf(PART_NOSES));
    nose.Add(size, MakeParamSlider(&P::NoseSize));
    nose.Add(height, MakeParamSlider(&P::NoseHeight));
    column->AddChild(nose.Box("/Dialogs/CharacterWizardDialog/HeadTab/Nose=Nose"), QV_View::ALIGN_FILL);
    Rows prop;
    prop.Add("/Dialogs/CharacterWizardDialog/HeadTab/Prop=Prop", popupOf(PART_HEAD_PROPS));
    prop.Add(size, MakeParamSlider(&P::HeadPropSize));
    prop.Add(height, MakeParamSlider(&P::HeadPropHeight));
    column->AddChild(prop.Box("/Dialogs/CharacterWizardDialog/HeadTab/HeadProp=Head Prop"), QV_View::ALIGN_FILL);
    // The first Pop ends the right-hand column and the second the row that holds both columns. The
    // adjustments added afterwards therefore lie beneath the two of them.
    column->Pop();
    column->Pop();
    Rows adjustments;
    adjustments.Add("/Dialogs/CharacterWizardDialog/HeadTab/HorizontalAdjustment=Horizontal adjustment:",
                    MakeParamSlider(&P::FacialHorizontalCorrection));
    adjustments.Add("/Dialogs/CharacterWizardDialog/HeadTab/VerticalAdjustment=Vertical adjustment:",
                    MakeParamSlider(&P::FacialVerticalCorrection));
    column->AddChild(adjustments.Layout(), QV_View::ALIGN_LEFT);
    return column;
}

QV_View* CharacterWizardDialog::BuildMovementTab()
{
    auto* column = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    // Has a message of its own instead of kReadValues, because the walk sliders must be enabled or
    // disabled before the preview is rebuilt.
    fWalkBox = new QV_CheckBox(Localize("/Dialogs/CharacterWizardDialog/MovementTab/InsertWalkAction=Insert walk action"),
                               kWalkChanged, kFollow);
    fWalkBox->SetValue(true);
    column->AddChild(fWalkBox, QV_View::ALIGN_LEFT);
    Rows walk;
    walk.Add("/Dialogs/CharacterWizardDialog/MovementTab/StepsPerSecond=Steps per second",
             MakeParamSlider(&P::StepsPerSecond));
    walk.Add("/Dialogs/CharacterWizardDialog/MovementTab/StepDistance=Step distance", MakeParamSlider(&P::StepDistance));
    walk.Add("/Dialogs/CharacterWizardDialog/MovementTab/StepHeight=Step height", MakeParamSlider(&P::StepHeight));
    walk.Add("/Dialogs/CharacterWizardDialog/MovementTab/ArmSwing=Arm swing", MakeParamSlider(&P::ArmSwing));
    walk.Add("/Dialogs/CharacterWizardDialog/MovementTab/TorsoBend=Torso bend", MakeParamSlider(&P::TorsoBend));
    column->AddChild(walk.Layout(), QV_View::ALIGN_LEFT);
    return column;
}

QV_View* CharacterWizardDialog::BuildClothingTab()
{
    const char* type = "/Dialogs/CharacterWizardDialog/ClothingTab/Type=Type";
    const char* color = "/Dialogs/CharacterWizardDialog/ClothingTab/Color=Color";
    auto* column = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    Rows pants;
    fPantsPopup = MakeTypePopup("Pants Type");
    pants.Add(type, fPantsPopup);
    pants.Add(color, MakeSwatch(SWATCH_PANTS));
    column->AddChild(pants.Box("/Dialogs/CharacterWizardDialog/ClothingTab/Pant=Pants"), QV_View::ALIGN_FILL);
    Rows shirt;
    fShirtPopup = MakeTypePopup("Shirt Type");
    shirt.Add(type, fShirtPopup);
    shirt.Add(color, MakeSwatch(SWATCH_SHIRT));
    column->AddChild(shirt.Box("/Dialogs/CharacterWizardDialog/ClothingTab/Shirt=Shirt"), QV_View::ALIGN_FILL);
    return column;
}

QV_View* CharacterWizardDialog::BuildStyleTab()
{
    auto* column = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    // Sends kReadValues, as the swatches and the two checkboxes below do, so a change to any of
    // them goes through ReadValues and a rebuild.
    fStrokeWidth = new QV_TextControl(32, "0000", kReadValues, 4);
    fStrokeWidth->fWheelInc = 1.0f;
    fStrokeWidth->fConstantMessages = true;
    auto* width = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_ROW, 8, 0, 0);
    width->AddChild(fStrokeWidth, QV_View::ALIGN_CENTER);
    width->AddChild(new QV_ShortButton(Localize("/Dialogs/CharacterWizardDialog/StyleTab/SetAsDefault=Set As Default"),
                                       kSetDefaultWidth),
                    QV_View::ALIGN_CENTER);
    Rows style;
    style.Add("/Dialogs/CharacterWizardDialog/StyleTab/SkinColor=Skin color", MakeSwatch(SWATCH_SKIN));
    style.Add("/Dialogs/CharacterWizardDialog/StyleTab/HairColor=Hair color", MakeSwatch(SWATCH_HAIR));
    style.Add("/Dialogs/CharacterWizardDialog/StyleTab/StrokeColor=Stroke color", MakeSwatch(SWATCH_LINE));
    style.Add("/Dialogs/CharacterWizardDialog/StyleTab/StrokeWidth=Stroke width", width);
    column->AddChild(style.Layout(), QV_View::ALIGN_LEFT);
    fRandomizeWidth = new QV_CheckBox(
        Localize("/Dialogs/CharacterWizardDialog/StyleTab/RandomizeLineWidth=Randomize line width"), kReadValues, kFollow);
    fScaleCompensation = new QV_CheckBox(
        Localize("/Dialogs/CharacterWizardDialog/StyleTab/ScaleCompensation=Scale compensation"), kReadValues, kFollow);
    column->AddChild(fRandomizeWidth, QV_View::ALIGN_LEFT);
    column->AddChild(fScaleCompensation, QV_View::ALIGN_LEFT);
    return column;
}

// Can be called again after presets are added or deleted. An existing menu is emptied and
// refilled, not replaced. The check mark goes with the old items, so the caller has to check an
// item afterwards.
void CharacterWizardDialog::BuildPresetsMenu()
{
    QV_Menu* menu = fPresetsPopup->Menu();
    if (menu) {
        menu->RemoveAllItems();
    } else {
        menu = new QV_Menu("Presets");
        fPresetsPopup->SetMenu(menu);
    }
    static const char* const kNames[kBuiltInPresets] = {
        "/Dialogs/CharacterWizardDialog/Man=Man",           "/Dialogs/CharacterWizardDialog/Woman=Woman",
        "/Dialogs/CharacterWizardDialog/Boy=Boy",           "/Dialogs/CharacterWizardDialog/Girl=Girl",
        "/Dialogs/CharacterWizardDialog/Creature=Creature", "/Dialogs/CharacterWizardDialog/Bighead=Bighead",
        "/Dialogs/CharacterWizardDialog/Mannequin=Mannequin",
    };
    for (int32_t i = 0; i < kBuiltInPresets; ++i)
        menu->AddItem(Localize(kNames[i]), 0, kPresetMan + i, 0);
    // The store keeps the first hundred: the numbers after 9999 belong to other commands.
    fPresets.Scan();
    // The item number is kFirstUserPreset plus the index in the store, and HandleMessage subtracts
    // it again. The numbers hold only until the store is scanned or changed, which is why each
    // such change is followed by a rebuild of this menu.
    for (int32_t n = 0; n < fPresets.Count(); ++n) {
        // The item with message 0 that parts the built-in presets from the user's is added only
        // when there is a user preset.
        if (n == 0)
            menu->AddItem("", 0, 0, 0);
        // Given a value first, so that AddItem has a usable pointer even if the preset carries no
        // name.
        const char* name = "";
        fPresets.Preset(n)->GetString("PresetName", name);
        menu->AddItem(name, 0, kFirstUserPreset + n, 0);
    }
}

// Every lookup in kViewPlaces goes through here, and the clamp to 0 to 8 is what keeps those
// lookups inside the table. Without a slider the answer is 1, the position the dialog opens with.
int32_t CharacterWizardDialog::ViewPosition() const
{
    const int32_t position = fViewSlider ? fViewSlider->fValue : 1;
    return position < 0 ? 0 : (position >= kViewPlaceCount ? kViewPlaceCount - 1 : position);
}

// Half a frame, so the timer looks at the walk twice per frame: at 24 frames a second the period
// is about 0.021 seconds. A frame rate of zero or less is replaced by 24, which also avoids
// dividing by zero.
float CharacterWizardDialog::TimerPeriod() const
{
    const float fps = fPreviewDoc->Fps() > 0.0f ? fPreviewDoc->Fps() : 24.0f;
    return 0.5f / fps;
}

// Turns elapsed time into a frame from 1 to end, repeating. At 24 frames a second with an end of
// 48, 2.5 seconds gives 60 frames; the remainder by 48 is 12, so frame 13 is shown. Adding 1 skips
// frame 0, which holds the rest pose. An end of zero or less returns 1 before the remainder is
// taken.
int32_t CharacterWizardDialog::WalkFrame()
{
    const int32_t end = fPreviewDoc->EffectiveEndFrame();
    if (end <= 0)
        return 1;
    const double frames = std::round(double(fStopWatch.Elapsed()) * double(fPreviewDoc->Fps()));
    return static_cast<int32_t>(std::fmod(frames, double(end))) + 1;
}

// Falls back to the parent window while the dialog isn't in a window of its own.
QV_Wnd* CharacterWizardDialog::AlertOwner() const
{
    return Window() ? Window() : fParentWnd;
}

// The ranges are tested before the single commands, so a command numbered inside one of them would
// never reach the switch. Anything not recognised goes to QV_Dialog.
void CharacterWizardDialog::HandleMessage(QV_Message* message)
{
    const int32_t what = message->fWhat;
    if (what >= kPresetMan && what <= kPresetMannequin) {
        ApplyBuiltInPreset(what);
        return;
    }
    // The part popups and both clothing popups use the same numbers, so the message doesn't tell
    // which popup was used. ReadPopups therefore reads all of them.
    if (what >= kNoPart && what <= kLastPopupItem) {
        ReadPopups();
        return;
    }
    if (what >= kFirstUserPreset && what <= kLastUserPreset) {
        ApplyUserPreset(what - kFirstUserPreset);
        return;
    }
    switch (what) {
    case kReadValues:
        // The record must be current before the preview is built from it. The view message then
        // brings the sliders that depend on the view up to date.
        ReadValues();
        RebuildPreview();
        SendWhat(kShowView);
        return;
    case kAddPreset:
        AddUserPreset();
        return;
    case kDeletePreset:
        DeleteUserPreset();
        return;
    case kWalkChanged:
        EnableWalkSliders();
        SendWhat(kReadValues);
        return;
    case kSetDefaultWidth:
        KavoGlobals::CharWizLineWidth = fStrokeWidth->FloatValue();
        return;
    case kRandomize:
        RandomizeCharacter();
        return;
    case kShowView: {
        const int32_t position = ViewPosition();
        // Layer reports a document without layers.
        ShowView(fPreviewDoc->Layer(0));
        fPreview->Invalidate();
        // Neck width and horizontal adjustment can be changed only in the two side views,
        // positions 2 and 6.
        EnableSlider(&P::NeckWidth, position == 2 || position == 6);
        EnableSlider(&P::FacialHorizontalCorrection, position == 2 || position == 6);
        return;
    }
    case kTick:
        TimerTick();
        return;
    default:
        QV_Dialog::HandleMessage(message);
        return;
    }
}

// The timer needs a window, so it starts after the base class has attached. A timer left from an
// earlier attach is stopped first, which keeps it to one. The period is worked out here and not
// changed while the timer runs.
void CharacterWizardDialog::Attach()
{
    QV_Dialog::Attach();
    if (QV_Wnd* window = Window()) {
        if (fTimer)
            window->StopTimer(fTimer);
        fTimer = window->StartTimer(TimerPeriod(), this, kTick);
    }
}

// Stops the timer before the base class detaches, while Window() can still be asked. Clearing
// fTimer keeps the next Attach from stopping a number that no longer belongs to it.
void CharacterWizardDialog::Detach()
{
    if (QV_Wnd* window = Window()) {
        window->StopTimer(fTimer);
        fTimer = 0;
    }
    QV_Dialog::Detach();
}

// The flag is set before the base class handles the press, so that a rebuild caused by that
// handling already counts as part of a drag and builds just one view.
void CharacterWizardDialog::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    fMouseHeld = true;
    fRebuildPending = false;
    QV_Dialog::MouseDown(x, y, button, modifiers, event);
}

// The flag is cleared first, so the rebuild requested here makes all the views. It happens only if
// RebuildPreview ran during the press; a click that changed nothing costs no rebuild.
void CharacterWizardDialog::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    fMouseHeld = false;
    QV_Dialog::MouseUp(x, y, button, modifiers, event);
    if (fRebuildPending) {
        fRebuildPending = false;
        SendWhat(kReadValues);
    }
}

void CharacterWizardDialog::EnableSlider(Field field, bool enabled)
{
    if (QV_Slider* slider = SliderOf(field))
        slider->Enable(enabled);
}

void CharacterWizardDialog::EnableWalkSliders()
{
    for (Field field : kWalkFields)
        EnableSlider(field, fWalkBox->Value());
}

// Reads the check mark, not the record, so the head popup has to be up to date before this is
// called.
void CharacterWizardDialog::EnableHeadShapeSliders()
{
    const bool generic = fPartPopups[PART_HEADS]->Menu()->FirstCheckedMsg() == kNoPart;
    for (Field field : kHeadShapeFields)
        EnableSlider(field, generic);
}

// Works in two directions. With true it reads the widgets and builds into the user's document;
// with false it copies the record to the widgets and builds nothing, so callers follow it with
// RebuildPreview. The popups aren't read in the first case because ReadPopups has already put each
// pick into the record.
void CharacterWizardDialog::UpdateWidgets(bool toValues)
{
    if (toValues) {
        ReadValues();
        FinalBuild();
        return;
    }
    for (const ParamSlider& entry : fSliders)
        entry.slider->SetValue(Thousandths((fRecord.*entry.field).value));
    for (int32_t kind = 0; kind < PART_KINDS; ++kind)
        ShowPartDoc(*fPartLists[kind], RecordDoc(kind), fPartPopups[kind]);
    // The inverse of the subtraction in ReadPopups: type 2 checks item kNoPart + 2, Long.
    for (auto pair : { std::make_pair(fPantsPopup, fRecord.PantsType), std::make_pair(fShirtPopup, fRecord.ShirtType) }) {
        pair.first->Menu()->UncheckAll();
        pair.first->Menu()->SetChecked(kNoPart + pair.second, true);
        pair.first->Redraw(true);
    }
    fSwatches[SWATCH_PANTS]->SetValue(fRecord.PantsColor);
    fSwatches[SWATCH_SHIRT]->SetValue(fRecord.ShirtColor);
    fSwatches[SWATCH_SKIN]->SetValue(fRecord.SkinColor);
    fSwatches[SWATCH_HAIR]->SetValue(fRecord.HairColor);
    fSwatches[SWATCH_LINE]->SetValue(fRecord.LineColor);
    fStrokeWidth->SetValue(fRecord.LineWidth);
    fRandomizeWidth->SetValue(fRecord.RandomizeLineWidth);
    fScaleCompensation->SetValue(fRecord.ScaleCompensation);
    // Comes after the loop over the popups, since it depends on the item checked there.
    EnableHeadShapeSliders();
}

// Takes every slider, disabled ones included, so a disabled slider still supplies its value. A
// position of 1250 becomes 1.25. Only the value is written; the limits in the record stay. Part
// documents and clothing types are left to ReadPopups.
void CharacterWizardDialog::ReadValues()
{
    for (const ParamSlider& entry : fSliders)
        (fRecord.*entry.field).value = float(entry.slider->fValue) / 1000.0f;
    fRecord.PantsColor = fSwatches[SWATCH_PANTS]->Value();
    fRecord.ShirtColor = fSwatches[SWATCH_SHIRT]->Value();
    fRecord.SkinColor = fSwatches[SWATCH_SKIN]->Value();
    fRecord.HairColor = fSwatches[SWATCH_HAIR]->Value();
    fRecord.LineColor = fSwatches[SWATCH_LINE]->Value();
    fRecord.LineWidth = fStrokeWidth->FloatValue();
    fRecord.RandomizeLineWidth = fRandomizeWidth->Value();
    fRecord.ScaleCompensation = fScaleCompensation->Value();
}

// Sets all seven part pointers again, with null where the first item is checked, and then both
// clothing types. Slider values in the record stay as they were last read.
void CharacterWizardDialog::ReadPopups()
{
    for (int32_t kind = 0; kind < PART_KINDS; ++kind)
        RecordDoc(kind) = SelectedPartDoc(*fPartLists[kind], fPartPopups[kind]);
    fRecord.PantsType = fPantsPopup->Menu()->FirstCheckedMsg() - kNoPart;
    fRecord.ShirtType = fShirtPopup->Menu()->FirstCheckedMsg() - kNoPart;
    RebuildPreview();
    SendWhat(kShowView);
    EnableHeadShapeSliders();
    EnableWalkSliders();
}

// Clothing controls are off for the creature and the mannequin. The head prop controls are on for
// the creature alone, and the head popup is on for everyone but the creature.
void CharacterWizardDialog::ApplyPresetEnabling()
{
    const int32_t type = fRecord.CharacterType;
    const bool clothed = type != CHAR_CREATURE && type != CHAR_MANNEQUIN;
    // The casts give the list a single element type, which the loop needs in order to deduce it.
    for (QV_View* view : { static_cast<QV_View*>(fPantsPopup), static_cast<QV_View*>(fShirtPopup),
                           static_cast<QV_View*>(fSwatches[SWATCH_PANTS]),
                           static_cast<QV_View*>(fSwatches[SWATCH_SHIRT]) })
        view->Enable(clothed);
    fPartPopups[PART_HEAD_PROPS]->Enable(type == CHAR_CREATURE);
    EnableSlider(&P::HeadPropSize, type == CHAR_CREATURE);
    EnableSlider(&P::HeadPropHeight, type == CHAR_CREATURE);
    fPartPopups[PART_HEADS]->Enable(type != CHAR_CREATURE);
}

// Fills the whole record before a widget is touched: first the numbers and colours through the
// preset function, then the documents. Widgets, preview and enabling follow in that order, each
// relying on the finished record.
void CharacterWizardDialog::ApplyBuiltInPreset(int32_t what)
{
    using Preset = void (CharacterParams::*)();
    static const Preset kPresets[kBuiltInPresets] = {
        &P::SetPresetMan,      &P::SetPresetWoman,   &P::SetPresetBoy,       &P::SetPresetGirl,
        &P::SetPresetCreature, &P::SetPresetBighead, &P::SetPresetMannequin,
    };
    // kPresetMan + 2, for example, gives index 2, which picks SetPresetBoy here and the third row
    // of kPresetParts. The caller has already checked the range.
    const int32_t index = what - kPresetMan;
    (fRecord.*kPresets[index])();
    const PresetParts& parts = kPresetParts[index];
    // A null name gives a null document without a search.
    auto find = [this](const char* name, int32_t kind) {
        return name ? FindPartDoc(name, *fPartLists[kind]) : nullptr;
    };
    fRecord.HandDoc = find(parts.hands, PART_HANDS);
    fRecord.FeetDoc = find(parts.feet, PART_FEET);
    fRecord.HeadDoc = find(parts.head, PART_HEADS);
    fRecord.MouthDoc = find(parts.mouth, PART_MOUTHS);
    fRecord.EyesDoc = find(parts.eyes, PART_EYES);
    fRecord.NoseDoc = find(parts.nose, PART_NOSES);
    // None of the built-in presets names a head prop, so one left from the previous character is
    // removed here.
    fRecord.HeadPropDoc = nullptr;
    UpdateWidgets(false);
    RebuildPreview();
    ApplyPresetEnabling();
}

// An index without a preset leaves the record and the widgets alone. Otherwise the values come
// from ReadCharacterPreset, and the documents are looked up by file name here, because the preset
// stores names while the record needs pointers.
void CharacterWizardDialog::ApplyUserPreset(int32_t index)
{
    const QV_Message* preset = fPresets.Preset(index);
    if (!preset)
        return;
    ReadCharacterPreset(*preset, fRecord);
    for (int32_t kind = 0; kind < PART_KINDS; ++kind) {
        const char* name = nullptr;
        // All three checks must pass: the key is there, the pointer isn't null and the name isn't
        // empty. If one fails the part is set to null, so nothing of the previous character stays
        // behind.
        const bool named = preset->GetString(kPartKinds[kind].presetKey, name) && name && name[0];
        RecordDoc(kind) = named ? FindPartDoc(name, *fPartLists[kind]) : nullptr;
    }
    UpdateWidgets(false);
    RebuildPreview();
    ApplyPresetEnabling();
}

void CharacterWizardDialog::AddUserPreset()
{
    // Serves both as the text first shown in the prompt and as the place the answer is written to.
    QV_String typed(Localize("/Dialogs/CharacterWizardDialog/Untitled=Untitled"));
    if (!AlertOkCancel(AlertOwner(), Localize("/Dialogs/CharacterWizardDialog/NewPreset=New preset:"), typed) ||
        typed.IsEmpty())
        return;
    // Also without control characters, and never "." or "..".
    const QV_String name = CleanPresetName(typed.Buffer());
    // Tested again because cleaning can leave nothing of a name that wasn't empty when typed.
    if (name.IsEmpty())
        return;
    // The question is asked only when the name is taken. An answer of 0 is the first button, Yes;
    // any other answer leaves the stored preset as it is.
    if (fPresets.Exists(name.Buffer()) &&
        Alert(AlertOwner(), ALERT_QUESTION,
              Localize("/Dialogs/CharacterWizardDialog/ReplacePreset=A preset of that name exists. Replace it?"), nullptr,
              nullptr, Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"), nullptr) != 0)
        return;
    fPresets.Save(name.Buffer(), fRecord);
    BuildPresetsMenu();
    QV_Menu* menu = fPresetsPopup->Menu();
    menu->UncheckAll();
    // Looked up after the menu has been rebuilt, because the rebuild scans the store again and the
    // new preset may not come last in it.
    const int32_t index = fPresets.Find(name.Buffer());
    if (index >= 0)
        menu->SetChecked(kFirstUserPreset + index, true);
    fPresetsPopup->Redraw(true);
}

void CharacterWizardDialog::DeleteUserPreset()
{
    // Only a checked user preset gives an index inside the store. With a built-in preset checked
    // the button does nothing.
    const int32_t index = fPresetsPopup->Menu()->FirstCheckedMsg() - kFirstUserPreset;
    if (index < 0 || index >= fPresets.Count())
        return;
    if (Alert(AlertOwner(), ALERT_QUESTION,
              Localize("/Dialogs/CharacterWizardDialog/DeleteThisCharacterPreset=Delete this character preset?"), nullptr,
              nullptr, Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"), nullptr) != 0)
        return;
    fPresets.Delete(index);
    BuildPresetsMenu();
    // The rebuilt menu has no check mark and the deleted preset can't stay selected, so the dialog
    // returns to the first built-in preset. The message loads it, replacing the current character.
    fPresetsPopup->Menu()->SetChecked(kPresetMan, true);
    fPresetsPopup->Redraw(true);
    SendWhat(kPresetMan);
}

void CharacterWizardDialog::RandomizeCharacter()
{
    fRecord.Randomize();
    // Randomize picks the character type, and the type decides about the parts. For a mannequin no
    // documents are drawn here. A creature gets no nose and its head prop isn't touched; the other
    // types draw a nose and lose any head prop.
    if (fRecord.CharacterType != CHAR_MANNEQUIN) {
        fRecord.HandDoc = RandomPartDoc(*fPartLists[PART_HANDS]);
        fRecord.FeetDoc = RandomPartDoc(*fPartLists[PART_FEET]);
        fRecord.HeadDoc = RandomPartDoc(*fPartLists[PART_HEADS]);
        fRecord.MouthDoc = RandomPartDoc(*fPartLists[PART_MOUTHS]);
        fRecord.EyesDoc = RandomPartDoc(*fPartLists[PART_EYES]);
        if (fRecord.CharacterType == CHAR_CREATURE) {
            fRecord.NoseDoc = nullptr;
        } else {
            fRecord.NoseDoc = RandomPartDoc(*fPartLists[PART_NOSES]);
            fRecord.HeadPropDoc = nullptr;
        }
    }
    UpdateWidgets(false);
    RebuildPreview();
}

// Used for the preview and also for the character inserted in the user's document. The flip is set
// before the children are looked at, so it works for a character built with one view too. With
// fewer than five children there is nothing to switch between, and the label stays as it is.
void CharacterWizardDialog::ShowView(KavoLayer* layer)
{
    if (!layer)
        return;
    const ViewPlace& place = kViewPlaces[ViewPosition()];
    layer->fFlipH.SetValue(0, place.mirrored);
    auto* group = dynamic_cast<GroupLayer*>(layer);
    if (!group || group->CountLayers() < 5)
        return;
    // The switch layer chooses its child by name, so the index from the table is turned into the
    // name of that child. At position 6 this is the name of child 2, with the flip already on.
    if (auto* views = dynamic_cast<SwitchLayer*>(layer))
        views->SetValue(0, group->Layer(place.child)->Name());
    fViewLabel->SetValue(Localize(place.label));
}

// Replaces the preview's character, then scales and places it for the current tab. While the mouse
// is held only the visible view is built, to keep dragging quick, and MouseUp asks for the
// complete set afterwards.
void CharacterWizardDialog::RebuildPreview()
{
    if (fMouseHeld)
        fRebuildPending = true;
    // The preview document holds one character, at the front. It is taken out of the layer list,
    // the selection and the view before it is deleted, so none of them is left pointing at freed
    // memory.
    if (fPreviewDoc->CountLayers() > 0) {
        KavoLayer* old = fPreviewDoc->fLayers.front();
        fPreviewDoc->fLayers.erase(fPreviewDoc->fLayers.begin());
        fPreviewDoc->fSelLayer = nullptr;
        fPreviewDoc->RebuildLayerList();
        fPreview->fLayer = nullptr;
        delete old;
    }
    const int32_t view = fMouseHeld ? kViewPlaces[ViewPosition()].view : VIEW_ALL;
    KavoLayer* character = BuildCharacter(fRecord, fPreviewDoc.get(), false, view, fWalkBox->Value(), true, true);
    // Set even when no character results, because WalkFrame takes the length of its loop from the
    // document.
    fPreviewDoc->SetEndFrame(kPreviewEndFrame);
    // The view's layer was cleared above, so after a failed build it stays null.
    if (!character)
        return;

    const float H = fRecord.HeadHeight.value;
    const float T = fRecord.TorsoHeight.value;
    const float L = fRecord.LegLength.value;
    // Total height, by which the parts are divided to get their share of the figure.
    const float S = H + T + L;
    const bool onFace = fTabs->Selected() == kFaceTab && fRecord.CharacterType != CHAR_CREATURE;
    // The close-up belongs to the face tab and isn't used for the creature. The tests for zero or
    // less guard the divisions by H and S in the other branch.
    if (!onFace || H <= 0.0f || S <= 0.0f) {
        const float scale = 1.25f * fRecord.Scale.value;
        // Shows the whole figure, moved by the legs' share of the height: L = 2 and S = 4 give 0.5
        // - 0.7 = -0.2. The guard on S makes it -0.7 when there is no height to divide by.
        character->fTranslation.SetValue(0, QV_Vector3(0.0f, S > 0.0f ? L / S - 0.7f : -0.7f, 0.0f));
        character->fScale.SetValue(0, QV_Vector3(scale, scale, scale));
    } else {
        // Enlarges until the head's share of the height becomes 0.9. With H = 1, T = 1 and L = 2
        // the share is 0.25 and m is 3.6. The Scale of the record plays no part, so a short and a
        // tall character show their heads equally large.
        const float m = 0.9f / (H / S);
        // Moves a point three quarters of the way up the head to L / S. With the same numbers that
        // is 0.5 - 3.75 * 3.6 / 4 = -2.875.
        const float t = L / S - (T + L + 0.75f * H) * m / S;
        character->fScale.SetValue(0, QV_Vector3(m, m, m));
        if (fMouseHeld) {
            const int32_t position = ViewPosition();
            // The side view is shifted a little, to the other side when mirrored. The shift is put
            // on the character itself, outside its own scaling, and so has to be multiplied by m:
            // at 3.6 it is 0.18.
            const float u = position == 2 ? -0.05f * m : (position == 6 ? 0.05f * m : 0.0f);
            character->fTranslation.SetValue(0, QV_Vector3(u, t, 0.0f));
        } else {
            character->fTranslation.SetValue(0, QV_Vector3(0.0f, t, 0.0f));
            auto* group = dynamic_cast<GroupLayer*>(character);
            // With all views present only the side view, child 2, is shifted. It lies inside the
            // scaled and flipped character, so a plain -0.05 gives the same distance as the single
            // view's shift during a drag and changes sides with the flip. The picture doesn't jump
            // when the mouse is released.
            if (KavoLayer* side = group ? group->Layer(2) : nullptr)
                side->fTranslation.SetValue(0, QV_Vector3(-0.05f, 0.0f, 0.0f));
        }
    }
    // The new character starts at the current point of the walk on the movement tab and at the
    // rest pose elsewhere.
    fPreviewDoc->SetCurFrame(fTabs->Selected() == kMovementTab ? WalkFrame() : 0);
    ShowView(character);
    fPreview->fDoc = fPreviewDoc.get();
    fPreview->fLayer = character;
    fPreview->Invalidate();
}

// Notices a change of tab by comparing with the one seen at the last tick. Only entering or
// leaving the face tab needs a rebuild, because only there is the character framed differently;
// for the other tabs changing the frame is enough.
void CharacterWizardDialog::TimerTick()
{
    const int32_t tab = fTabs->Selected();
    if (tab != fShownTab && (tab == kFaceTab || fShownTab == kFaceTab))
        RebuildPreview();
    fShownTab = tab;
    if (tab == kMovementTab) {
        fPreviewDoc->SetCurFrame(WalkFrame());
        // On the movement tab each tick redraws. On the others one redraw follows the return to
        // frame 0, and later ticks do nothing.
        fPreview->Invalidate();
    } else if (fPreviewDoc->CurFrame() != 0) {
        fPreviewDoc->SetCurFrame(0);
        fPreview->Invalidate();
    }
}

bool CharacterWizardDialog::OnValidate()
{
    return ValidateFloat(fStrokeWidth, 0.0f, kMostStrokeWidth);
}

// Builds the character again from the record, this time in the user's document; the preview's
// layers aren't moved across. Without a document nothing happens, and fInserted keeps its value.
void CharacterWizardDialog::FinalBuild()
{
    if (!fDocument)
        return;
    fDocument->SetDirty();
    const bool allViews = fAllViews->Value();
    const ViewPlace& place = kViewPlaces[ViewPosition()];
    // With all views exported the slider only decides which one is showing; otherwise it decides
    // which single view is built.
    KavoLayer* character = BuildCharacter(fRecord, fDocument, true, allViews ? VIEW_ALL : place.view, true,
                                          fWalkBox->Value(), allViews);
    if (character) {
        // One step to undo, after the steps before it.
        fDocument->PrepInsertUndo(character);
        fDocument->SetSelLayer(character);
        // A full character needs its switch set as well as the flip, which ShowView does. A single
        // view has nothing to switch, so the flip is set directly.
        if (allViews)
            ShowView(fDocument->fSelLayer);
        else
            fDocument->fSelLayer->fFlipH.SetValue(0, place.mirrored);
    }
    // Null when the build gave no character.
    fInserted = character;
    if (Window()) {
        SendWhat(1005);
        SendWhat(1006);
    }
}
