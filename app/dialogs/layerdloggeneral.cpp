// LayerDlogGeneral: building, filling and storing the General tab, and its file choosers.
#include "app/dialogs/layerdloggeneral.h"

#include <cmath>

#include "app/dialogs/layerdlog.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/core/values/rgb_color.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"
#include "platform/system/platform_file.h"

namespace {

// Builds the tab's controls from tables of labels and layer members, fills them from the layer at
// its current frame and writes them back on OK. Filling also remembers what the animated controls
// showed, and storing compares with that, so an untouched control adds no key; Fill therefore has
// to run before Store. The image and script paths are held by the page while the dialog is open,
// and their check boxes mirror whether a path is held. Those boxes and the outline switch act
// through messages, while the other controls are simply read when storing.
constexpr int32_t kSpacing = 8;
constexpr int32_t kNameWidth = 256;
constexpr int32_t kPopupWidth = 96;
constexpr int32_t kSwatchWidth = 64;
constexpr int32_t kSwatchHeight = 32;
// In pixels. The same limit bounds what filling shows and what validation accepts, for the blur
// and the auto shading alike.
constexpr int32_t kLengthLimit = 256;
constexpr int32_t kOutlineLimit = 30;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;

using General = LayerDlogGeneral;

// Pairs a check box with the layer member it shows; the pointer to member lets one loop read all
// the flags.
struct FlagRow {
    const char* label;
    bool KavoLayer::*field;
};

// Indexed by Flag, so the rows must keep the order of that enum. The first three rows use their
// member only for filling; Store passes those flags through the layer's setters.
const FlagRow kFlagRows[General::FLAG_COUNT] = {
    { "/Dialogs/LayerSettings/GeneralTab/HideInEditView=Hide in editing view", &KavoLayer::renderOnly },
    { "/Dialogs/LayerSettings/GeneralTab/DontRender=Don't render this layer", &KavoLayer::editOnly },
    // Stored through SetAnimatedLayerEffects, which reduces the effect keys.
    { "/Dialogs/LayerSettings/GeneralTab/AllowAnimatedLayerEffects=Allow animated layer effects",
      &KavoLayer::animatedLayerEffects },
    { "/Dialogs/LayerSettings/GeneralTab/RotateToFollowPath=Rotate to follow path", &KavoLayer::rotateToFollow },
    { "/Dialogs/LayerSettings/GeneralTab/RotateToFaceCamera=Rotate to face camera", &KavoLayer::faceCamera },
    { "/Dialogs/LayerSettings/GeneralTab/ScaleCompensation=Scale compensation", &KavoLayer::scaleCompensation },
    { "/Dialogs/LayerSettings/GeneralTab/ImmuneToCameraMovements=Immune to camera movements",
      &KavoLayer::cameraImmune },
    { "/Dialogs/LayerSettings/GeneralTab/ImmuneToDepthOfField=Immune to depth of field", &KavoLayer::dofImmune },
};

// Describes one number field: the animated channel behind it and how the channel's fraction
// becomes the whole number shown.
struct EffectRow {
    const char* label;
    AnimVal KavoLayer::*channel;
    // Lengths are shown in pixels of the frame height, the rest as percentages.
    bool length;
    // The largest number the field shows, in the field's own unit: pixels for a length, else
    // percent.
    int32_t limit;
};

// Indexed by Effect: a row moved without the enum would put a channel under another's label and
// limit.
const EffectRow kEffectRows[General::EFFECT_COUNT] = {
    { "/Dialogs/LayerSettings/GeneralTab/BlurRadius=Blur radius", &KavoLayer::fBlur, true, kLengthLimit },
    { "/Dialogs/LayerSettings/GeneralTab/Opacity=Opacity (%)", &KavoLayer::fAlpha, false, 100 },
    { "/Dialogs/LayerSettings/GeneralTab/AutoShading=Auto shading radius", &KavoLayer::ambientOcclusion, true,
      kLengthLimit },
};

// The position is the blend mode's number. Screen stands at index 2, so its item sends 6032 and
// storing writes mode 2; inserting a label in the middle would change the meaning of the modes
// after it.
const char* const kBlendModeLabels[General::kBlendModeCount] = {
    "/Menus/LayerBlendMode/Normal=Normal",         "/Menus/LayerBlendMode/Multiply=Multiply",
    "/Menus/LayerBlendMode/Screen=Screen",         "/Menus/LayerBlendMode/Overlay=Overlay",
    "/Menus/LayerBlendMode/Add=Add",               "/Menus/LayerBlendMode/Difference=Difference",
    "/Menus/LayerBlendMode/Hue=Hue",               "/Menus/LayerBlendMode/Saturation=Saturation",
    "/Menus/LayerBlendMode/Color=Color",           "/Menus/LayerBlendMode/Luminosity=Luminosity",
};

} // namespace

// Adds the controls from top to bottom. A child goes into whichever row or column is open, so each
// push needs its pop before the next part begins.
LayerDlogGeneral::LayerDlogGeneral(LayerDlog& dialog)
    : LayerDlogPage(dialog)
{
    KavoLayer* layer = Layer();
    fView->PushH(QV_View::ALIGN_LEFT, kSpacing);
    fView->AddChild(new QV_StaticText(Localize("/Dialogs/LayerSettings/GeneralTab/Name=Name")), QV_View::ALIGN_CENTER);
    fName = new QV_TextControl(kNameWidth, "", 0, FIELD_TEXT);
    // A patch is named after its target.
    fName->Enable(layer->LayerType() != LT_PATCH);
    fView->AddChild(fName, QV_View::ALIGN_CENTER);
    fView->Pop();

    fView->PushV(QV_View::ALIGN_LEFT, kSpacing);
    // These three flags and the five made in BuildOptionsBox fill all eight slots of fFlags. Fill
    // uses each slot without a null check, so a new flag needs a check box in one of these loops.
    for (Flag flag : { FLAG_HIDE_IN_EDIT_VIEW, FLAG_DONT_RENDER, FLAG_ANIMATED_EFFECTS })
        fFlags[flag] = AddCheckBox(fView, kFlagRows[flag].label);
    fView->Pop();

    fView->PushH(QV_View::ALIGN_FILL, kSpacing);
    BuildEffectsBox(fView);
    BuildOutlineBox(fView);
    fView->Pop();
    // Must run before the camera flag is enabled or disabled below, because it creates that check
    // box.
    BuildOptionsBox();
    // The camera moves only the top level.
    fFlags[FLAG_IMMUNE_TO_CAMERA]->Enable(layer->Parent() == nullptr);
}

void LayerDlogGeneral::BuildEffectsBox(QV_LayoutView* row)
{
    QV_LayoutView* box = AddBox(row, "/Dialogs/LayerSettings/GeneralTab/CompositingEffects=Compositing Effects (animated)");
    fVisible = AddCheckBox(box, "/Dialogs/LayerSettings/GeneralTab/Visible=Visible");
    // The labels go in the order of Effect, since the loop below adds the fields in that order
    // beside them.
    PushLabelledColumn(box, { kEffectRows[0].label, kEffectRows[1].label, kEffectRows[2].label });
    for (int32_t i = 0; i < EFFECT_COUNT; ++i)
        fEffects[i] = AddNumberField(box);
    // Two pops close what PushLabelledColumn opened, so the flip boxes stand below the fields and
    // not among them.
    box->Pop();
    box->Pop();
    fFlipH = AddCheckBox(box, "/Dialogs/LayerSettings/GeneralTab/FlipHorizontally=Flip horizontally");
    fFlipV = AddCheckBox(box, "/Dialogs/LayerSettings/GeneralTab/FlipVertically=Flip vertically");
}

void LayerDlogGeneral::BuildOutlineBox(QV_LayoutView* row)
{
    QV_LayoutView* box = AddBox(row, "/Dialogs/LayerSettings/GeneralTab/Outline=Outline (animated)");
    fOutline = AddCheckBox(box, "/Dialogs/LayerSettings/GeneralTab/OutlineOn=Outline on", kOutlineToggled);
    PushLabelledColumn(box, { "/Dialogs/LayerSettings/GeneralTab/Width=Width", "/Dialogs/LayerSettings/GeneralTab/Color=Color" });
    fOutlineWidth = AddNumberField(box);
    // Black is only a starting colour; Fill replaces it with the layer's.
    fOutlineColor = new QV_ColorSwatch(false, rgb_color { 0, 0, 0, 255 }, 0);
    fOutlineColor->SetSize(kSwatchWidth, kSwatchHeight);
    box->AddChild(fOutlineColor, QV_View::ALIGN_LEFT);
    box->Pop();
    box->Pop();
}

// Lays the options out as two columns side by side, with the blend mode in a row of its own below
// them.
void LayerDlogGeneral::BuildOptionsBox()
{
    QV_LayoutView* box = AddBox(fView, "/Dialogs/LayerSettings/GeneralTab/Options=Options");
    box->PushH(QV_View::ALIGN_LEFT, kSpacing);
    box->PushV(QV_View::ALIGN_TOP, kSpacing);
    for (Flag flag : { FLAG_ROTATE_TO_FOLLOW, FLAG_FACE_CAMERA })
        fFlags[flag] = AddCheckBox(box, kFlagRows[flag].label);
    fHsvImage = AddCheckBox(box, "/Dialogs/LayerSettings/GeneralTab/UseHSVModifierImage=Use HSV modifier image",
                            kHsvImageToggled);
    fScript = AddCheckBox(box, "/Dialogs/LayerSettings/GeneralTab/UseEmbeddedScriptFile=Embedded script file",
                          kScriptToggled);
    box->Pop();
    box->PushV(QV_View::ALIGN_TOP, kSpacing);
    for (Flag flag : { FLAG_SCALE_COMPENSATION, FLAG_IMMUNE_TO_CAMERA, FLAG_IMMUNE_TO_DOF })
        fFlags[flag] = AddCheckBox(box, kFlagRows[flag].label);
    box->Pop();
    box->Pop();

    box->PushH(QV_View::ALIGN_LEFT, kSpacing);
    box->AddChild(new QV_StaticText(Localize("/Dialogs/LayerSettings/GeneralTab/LayerBlendMode=Layer blending mode")),
                  QV_View::ALIGN_CENTER);
    fBlendMode = new QV_PopupMenu(kPopupWidth, true, kFollow);
    auto* menu = new QV_Menu("Blending");
    for (int32_t i = 0; i < kBlendModeCount; ++i)
        menu->AddItem(Localize(kBlendModeLabels[i]), 0, kBlendModeItem + i, 0);
    fBlendMode->SetMenu(menu);
    box->AddChild(fBlendMode, QV_View::ALIGN_CENTER);
    box->Pop();
}

// Reads every animated value at the layer frame, even when the effects are to be keyed at frame 0,
// so the tab shows what the layer has at the current frame.
void LayerDlogGeneral::Fill()
{
    KavoLayer* layer = Layer();
    const int32_t frame = LayerFrame();
    fName->SetValue(layer->Name());
    for (int32_t i = 0; i < FLAG_COUNT; ++i)
        fFlags[i]->SetValue(layer->*kFlagRows[i].field);
    FillEffects(frame);

    fShownOutline.on = layer->fLayerOutline.GetValue(frame);
    fOutline->SetValue(fShownOutline.on);
    // What the field shows is what an untouched field is compared with.
    fShownOutline.width = ShownPixels(layer->fOutlineWidth.GetValue(frame), kOutlineLimit);
    ShowNumber(fOutlineWidth, fShownOutline.width);
    // The colour is read back from the swatch, so storing compares two values that both came from
    // it and takes no conversion difference for a change.
    fOutlineColor->SetValue(layer->fOutlineColor.GetValue(frame).AsColorStruct());
    fShownOutline.color = fOutlineColor->Value();
    // Sent after the box is set, because the handler reads the box to enable or disable the width
    // and the colour.
    fDialog.SendWhat(kOutlineToggled);

    fHsvPath = layer->HsvImage();
    fHsvImage->SetValue(!fHsvPath.IsEmpty());
    fScriptPath = layer->LayerScript();
    fScript->SetValue(!fScriptPath.IsEmpty());

    QV_Menu* menu = fBlendMode->Menu();
    // Cleared first, so that filling again leaves no earlier mode checked beside the new one.
    menu->UncheckAll();
    menu->SetChecked(kBlendModeItem + layer->BlendingMode(), true);
    fBlendMode->Redraw(true);
}

void LayerDlogGeneral::FillEffects(int32_t frame)
{
    KavoLayer* layer = Layer();
    fShownVisible = layer->fVisibility.GetValue(frame);
    fVisible->SetValue(fShownVisible);
    for (int32_t i = 0; i < EFFECT_COUNT; ++i) {
        const EffectRow& row = kEffectRows[i];
        const float value = (layer->*row.channel).GetValue(frame);
        // The whole number is remembered, not the channel's value: an opacity of 0.5 is kept as
        // 50. A finer value in the channel survives as long as the field still reads the same
        // number.
        fShownEffects[i] = row.length ? ShownPixels(value, row.limit) : Shown(value, 100.0f, row.limit);
        ShowNumber(fEffects[i], fShownEffects[i]);
    }
    fShownFlipH = layer->fFlipH.GetValue(frame);
    fFlipH->SetValue(fShownFlipH);
    fShownFlipV = layer->fFlipV.GetValue(frame);
    fFlipV->SetValue(fShownFlipV);
}

// Writes the tab to the layer. The order matters: the animated effects flag goes first, since it
// decides at which frame the effects and the outline are keyed.
void LayerDlogGeneral::Store()
{
    KavoLayer* layer = Layer();
    layer->SetName(fName->Value());
    layer->SetRenderOnly(fFlags[FLAG_HIDE_IN_EDIT_VIEW]->Value());
    layer->SetEditOnly(fFlags[FLAG_DONT_RENDER]->Value());
    const bool animated = fFlags[FLAG_ANIMATED_EFFECTS]->Value();
    // Switching off reduces every effect channel to its value at the layer frame; a flag left
    // off must not do it again, or keys a script added would go on an untouched OK.
    if (animated != layer->HasAnimatedLayerEffects()) {
        // Brings the layer to the document's frame first, as the reduction keeps the values of
        // that frame.
        layer->SyncCurFrame(Document());
        layer->SetAnimatedLayerEffects(animated);
    }
    const int32_t layerFrame = LayerFrame();
    // Asked for only after the flag is stored: with the flag just switched off this is 0, with it
    // just switched on it is the layer frame.
    const int32_t effectsFrame = EffectsFrame();
    StoreEffects(layerFrame, effectsFrame);
    for (Flag flag : { FLAG_ROTATE_TO_FOLLOW, FLAG_FACE_CAMERA, FLAG_SCALE_COMPENSATION, FLAG_IMMUNE_TO_CAMERA,
                       FLAG_IMMUNE_TO_DOF })
        layer->*kFlagRows[flag].field = fFlags[flag]->Value();
    // An empty path is written too, which is how clearing a check box takes the image or the
    // script off the layer.
    layer->SetHsvImage(fHsvPath.Buffer());
    layer->SetLayerScript(fScriptPath.Buffer());
    // A mode the menu has no item for (a file may hold any number) stays until one is chosen.
    const int32_t blendMode = fBlendMode->Menu()->FirstChecked();
    // The index of the checked item is the mode itself; a negative index means that no item is
    // checked.
    if (blendMode >= 0)
        layer->SetBlendingMode(blendMode);
    StoreOutline(effectsFrame);
}

// Visibility and the flips are keyed at the layer frame whatever the animated effects flag says;
// the number fields are keyed at effectsFrame. Each is written only if it differs from what
// filling showed.
void LayerDlogGeneral::StoreEffects(int32_t layerFrame, int32_t effectsFrame)
{
    KavoLayer* layer = Layer();
    if (fVisible->Value() != fShownVisible)
        layer->fVisibility.SetValue(layerFrame, fVisible->Value());
    for (int32_t i = 0; i < EFFECT_COUNT; ++i) {
        const int32_t value = fEffects[i]->IntValue();
        if (value == fShownEffects[i])
            continue;
        const EffectRow& row = kEffectRows[i];
        // Turns the shown number back into the channel's fraction: 50 percent gives 50 / 100 =
        // 0.5, and 54 pixels in a frame 1080 high give 54 / 1080 = 0.05.
        const float scale = row.length ? FrameHeight() : 100.0f;
        (layer->*row.channel).SetValue(effectsFrame, static_cast<float>(value) / scale);
    }
    if (fFlipH->Value() != fShownFlipH)
        layer->fFlipH.SetValue(layerFrame, fFlipH->Value());
    if (fFlipV->Value() != fShownFlipV)
        layer->fFlipV.SetValue(layerFrame, fFlipV->Value());
}

// Keys all three outline channels together as soon as one of them differs, so a new colour alone
// also sets a key for the switch and the width.
void LayerDlogGeneral::StoreOutline(int32_t effectsFrame)
{
    const bool on = fOutline->Value();
    // Rounded to whole pixels like the width that was shown: 4.4 typed over a shown 4 counts as
    // unchanged, while 4.6 becomes 5 and is stored.
    const auto width = static_cast<int32_t>(std::lround(fOutlineWidth->FloatValue()));
    const rgb_color color = fOutlineColor->Value();
    if (on == fShownOutline.on && width == fShownOutline.width && PackColor(color) == PackColor(fShownOutline.color))
        return;
    KavoLayer* layer = Layer();
    layer->fLayerOutline.SetValue(effectsFrame, on);
    layer->fOutlineWidth.SetValue(effectsFrame, static_cast<float>(width) / FrameHeight());
    layer->fOutlineColor.SetValue(effectsFrame, color);
}

// Each call stands to the left of &&, so it runs even after an earlier field failed and all four
// fields are corrected in one pass. The other way round, the first failure would skip the rest.
bool LayerDlogGeneral::Validate()
{
    bool valid = ValidateTyped(fEffects[EFFECT_BLUR], 0, kLengthLimit);
    valid = ValidateTyped(fEffects[EFFECT_AUTO_SHADING], 0, kLengthLimit) && valid;
    valid = ValidateTyped(fEffects[EFFECT_OPACITY], 0, 100) && valid;
    return ValidateTyped(fOutlineWidth, 1, kOutlineLimit) && valid;
}

// Returns true for the messages of this tab's own controls, which tells the dialog not to pass
// them on.
bool LayerDlogGeneral::HandleMessage(QV_Message* message)
{
    switch (message->fWhat) {
    case kHsvImageToggled:
        HsvImageToggled(message);
        return true;
    case kScriptToggled:
        ScriptToggled(message);
        return true;
    case kOutlineToggled:
        fOutlineWidth->Enable(fOutline->Value());
        fOutlineColor->Enable(fOutline->Value());
        return true;
    default:
        // The popup checks the chosen mode itself; it is read on OK.
        return message->fWhat >= kBlendModeItem && message->fWhat < kBlendModeItem + kBlendModeCount;
    }
}

// Runs twice for one choice: first for the click, without a path, then for the chosen file, with
// one. The box ends up checked only while fHsvPath holds an image.
void LayerDlogGeneral::HsvImageToggled(QV_Message* message)
{
    QV_String path;
    if (message->GetStringCopy("path", path)) {
        fHsvPath = path;
        const bool image = fHsvPath.MimeCategory() == "image";
        if (!image)
            fHsvPath = "";
        fHsvImage->SetValue(image);
        return;
    }
    // The click has already changed the box, so an unchecked box here means the user has just
    // switched the image off.
    if (!fHsvImage->Value()) {
        fHsvPath = "";
        return;
    }
    // Checked only once an image has been chosen.
    fHsvImage->SetValue(false);
    fDialog.ChooseFile(kHsvImageToggled, Localize("/Dialogs/LayerSettings/SelectHSVImage=Select Image"),
                       "Image Files", ImageFileFilter.Buffer());
}

// Follows the same two passes as HsvImageToggled, with a stricter test of the chosen file.
void LayerDlogGeneral::ScriptToggled(QV_Message* message)
{
    QV_String path;
    if (message->GetStringCopy("path", path)) {
        fScriptPath = path;
        // The layer runs the file whenever it moves: only a regular file is kept (a pipe or a
        // device would hold the interpreter).
        const bool script = fScriptPath.Extension() == "lua" && Platform::IsReadableRegularFile(fScriptPath.Buffer());
        if (!script)
            fScriptPath = "";
        fScript->SetValue(script);
        // Choosing a script never trusts the document; a document not asked about yet is asked
        // now, while the user is here, and its answer decides whether the script ever runs.
        if (script && Document())
            Document()->LayerScriptsAllowed();
        return;
    }
    if (!fScript->Value()) {
        fScriptPath = "";
        return;
    }
    // Stays unchecked until a file has passed the test above, so the box cannot claim a script
    // while fScriptPath is empty.
    fScript->SetValue(false);
    fDialog.ChooseFile(kScriptToggled, Localize("/Dialogs/LayerSettings/SelectLuaScript=Select Lua Script"),
                       "Lua Files", "*.lua");
}

// Null for a patch, whose disabled name field could not take typing.
QV_TextControl* LayerDlogGeneral::FocusField()
{
    return fName->IsEnabled() ? fName : nullptr;
}
