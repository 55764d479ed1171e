// StyleWnd: binding a document, choosing what is shown and setting the controls from it.
#include <cmath>

#include "app/palettes/stylewnd.h"

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_dynamictext.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/mesh3d/k_material3d.h"
#include "lib_kavo/mesh3d/k_mesh3d.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/styles/k_style.h"

namespace {

// The width field shows hundredths of a pixel, halves rounded away from zero.
float ShownWidth(float width, float height)
{
    // Widths are kept as a fraction of the frame height, so 0.0125 in a frame 333 high is 4.1625
    // pixels; times 100 that is 416.25, which rounds to 416 and shows as 4.16.
    return std::round(width * height * 100.0f) / 100.0f;
}

// A null box is skipped, as in the two helpers below, so callers can set each control without
// first asking whether this palette has it.
void Check(QV_CheckBox* box, bool enabled, bool on)
{
    if (!box)
        return;
    box->Enable(enabled);
    box->SetValue(on);
}

void EnableIf(QV_View* view, bool enabled)
{
    if (view)
        view->Enable(enabled);
}

void EmptyField(QV_TextControl* field, bool enabled)
{
    if (!field)
        return;
    field->Enable(enabled);
    field->SetValue("");
}

} // namespace

// A missing document or a height of zero gives the constant instead, so a width can be turned into
// pixels and back without dividing by zero.
float StyleWnd::FrameHeight() const
{
    // Widths are divided by it.
    return fDocument && fDocument->Height() > 0 ? static_cast<float>(fDocument->Height()) : kHeightWithoutDocument;
}

KavoLayer* StyleWnd::CurrentLayer() const
{
    return fDocument ? fDocument->fSelLayer : nullptr;
}

// The layer type is tested before the static_cast, which checks nothing itself. Null covers both
// no layer and a layer of another kind, so callers need just one test.
Mesh3DLayer* StyleWnd::Current3DLayer() const
{
    KavoLayer* layer = CurrentLayer();
    return layer && layer->LayerType() == LT_3D ? static_cast<Mesh3DLayer*>(layer) : nullptr;
}

MeshLayer* StyleWnd::CurrentVectorLayer() const
{
    KavoLayer* layer = CurrentLayer();
    return layer && layer->LayerType() == LT_VECTOR ? static_cast<MeshLayer*>(layer) : nullptr;
}

// The default shape is prepared first, then the base class gets the document, and only then are
// the controls set: Refresh and what it calls read fDocument for the frame, the height and the
// current layer.
void StyleWnd::SetDocument(KavoDoc* document)
{
    KavoGlobals::EditedStyle = nullptr;
    K_Shape& defaults = DefaultShape();
    K_Style& style = defaults.fMyStyle;
    if (document) {
        // A colour that is nearly transparent would make new shapes invisible.
        struct Channel {
            AnimColor& channel;
            const rgb_color& fallback;
        };
        for (Channel colour : { Channel { style.fFillCol, KavoGlobals::FillCol },
                                Channel { style.fLineCol, KavoGlobals::LineCol } }) {
            rgb_color value = colour.channel.Value();
            // Alpha runs to 255: a value of 15 or less is replaced by the global colour, alpha
            // included, while 16 is kept.
            if (value.a < 16)
                value = colour.fallback;
            // The value was read above, before the channel is cleared; it goes back in as the
            // value at frame 0.
            colour.channel.Clear(0);
            colour.channel.SetValue(0, value);
        }
        style.fLineWidth = KavoGlobals::LineWidth;
        defaults.f3DThickness.Clear(0);
        defaults.f3DThickness.SetValue(0, 0.125f);
    } else {
        // Names and pointers of both inherited styles are emptied together, so neither is left
        // referring to a style that the other no longer gives.
        defaults.fInheritedStyleName.Set("");
        defaults.fInheritedStyle = nullptr;
        defaults.fInheritedStyleName2.Set("");
        defaults.fInheritedStyle2 = nullptr;
    }
    PalettePanel::SetDocument(document);
    defaults.SetFrame(document ? document->CurFrame() : 0);
    KavoGlobals::EditedStyle = nullptr;
    // Refresh returns early only for a layer shape, so passing the defaults sets the controls even
    // when the defaults were already shown.
    Refresh(&defaults);
    SendWhat(1006);
}

// Makes one shape the shown one. Null means the defaults. fShape, fStyle, fBrush and
// NewShapeProperties change together here, before UpdateControls reads them.
void StyleWnd::Refresh(K_Shape* shape)
{
    KavoGlobals::EditedStyle = nullptr;
    K_Shape& defaults = DefaultShape();
    K_Shape* last = KavoGlobals::NewShapeProperties;
    if ((!shape || shape == &defaults) && last && last != &defaults) {
        // An emptied selection leaves the defaults with the style of the shape shown last.
        defaults.CopyStyleProperties(last, false, false);
        // The copied colours can have keys, and Value() takes no frame, so the defaults are put on
        // the current frame before the swatches read them.
        defaults.SetFrame(fDocument ? fDocument->CurFrame() : 0);
    }
    if (!shape)
        shape = &defaults;
    // A layer shape already shown returns here with its controls untouched. A caller that needs
    // them set again must clear fShape first or call UpdateControls itself.
    if (shape == fShape && shape != &defaults)
        return;
    fShape = shape;
    fStyle = &shape->fMyStyle;
    fBrush = FindBrush(fStyle->fBrushName.Buffer());
    // ShownShapeIsHeld compares this pointer with fShape; if they differed, UpdateControls would
    // take the shape for gone and fall back to the defaults.
    KavoGlobals::NewShapeProperties = shape;
    UpdateControls();
}

// Fills the Shapes menu anew and shows what is selected in the current layer: a material of a 3D
// layer, a shape of a vector layer, or the defaults for any other layer or none.
void StyleWnd::RefreshFromSelection()
{
    if (Mesh3DLayer* layer = Current3DLayer()) {
        ClearShapesMenu();
        for (int32_t i = 0; i < layer->fMesh.CountMaterials(); ++i) {
            const K_Material3D* material = layer->fMesh.Material(i);
            AddShapesItem(material->name.IsEmpty() ? Localize("/Windows/Style/Default=Default")
                                                   : material->name.Buffer());
        }
        // What stands behind the material is the defaults, never a shape of another layer.
        Refresh(nullptr);
        UpdateControls();
        return;
    }
    if (MeshLayer* layer = CurrentVectorLayer()) {
        ClearShapesMenu();
        K_Mesh& mesh = layer->Mesh();
        K_Shape* selected = nullptr;
        for (int32_t i = 0; i < mesh.GetNumShapes(); ++i) {
            K_Shape* shape = mesh.GetShape(i);
            // Shapes without a name are left out of the menu, because a choice there is matched to
            // its shape by name.
            if (!shape->fName.IsEmpty())
                AddShapesItem(shape->fName.Buffer());
            // The first selected shape in mesh order is shown: with shapes 2 and 5 selected, it is
            // 2.
            if (!selected && shape->fSelected)
                selected = shape;
        }
        // Clearing fShape gets past the early return in Refresh, so a shape that stays selected is
        // still bound afresh, its brush looked up again included.
        if (selected)
            fShape = nullptr;
        Refresh(selected);
        UpdateControls();
        return;
    }
    ClearShapesMenu();
    Refresh(nullptr);
    UpdateControls();
}

// Tells whether fShape may still be read. The defaults always may; a layer shape must be the one
// NewShapeProperties names and also be found in the mesh of the current vector layer, so changing
// layers is enough to make this false.
bool StyleWnd::ShownShapeIsHeld() const
{
    if (fShape == &DefaultShape())
        return true;
    // The mesh clears this pointer as it destroys the shape: until then it names fShape.
    if (!fShape || KavoGlobals::NewShapeProperties != fShape)
        return false;
    MeshLayer* layer = CurrentVectorLayer();
    return layer && layer->Mesh().GetShapeID(fShape) >= 0;
}

bool StyleWnd::ShowsLayerShape() const
{
    return fShape && fShape != &DefaultShape() && ShownShapeIsHeld();
}

// Tells whether fMaterial still fits the current layer. Without a 3D layer, or with one that has
// no materials, only null fits. Otherwise the pointer must be in the mesh's list; it is compared
// and not followed, so one left over from another mesh does no harm here.
bool StyleWnd::ShownMaterialIsHeld() const
{
    Mesh3DLayer* layer = Current3DLayer();
    if (!layer)
        return !fMaterial;
    if (!fMaterial)
        return layer->fMesh.CountMaterials() == 0;
    for (int32_t i = 0; i < layer->fMesh.CountMaterials(); ++i) {
        if (layer->fMesh.Material(i) == fMaterial)
            return true;
    }
    return false;
}

// Though const, this can change the mesh: with no material selected, the first is chosen and
// marked selected.
K_Material3D* StyleWnd::ChooseMaterial() const
{
    Mesh3DLayer* layer = Current3DLayer();
    if (!layer || layer->fMesh.CountMaterials() == 0)
        return nullptr;
    K_Material3D* chosen = nullptr;
    // The loop runs to the end, so the last selected material wins: with 1 and 3 selected, it is
    // 3. Shapes go the other way, where the first one counts.
    for (int32_t i = 0; i < layer->fMesh.CountMaterials(); ++i) {
        K_Material3D* material = layer->fMesh.Material(i);
        if (material && material->selected)
            chosen = material;
    }
    if (!chosen)
        chosen = layer->fMesh.Material(0);
    if (chosen)
        chosen->selected = true;
    return chosen;
}

// Sets every control from the shown shape or material. The steps build on each other: the held
// test comes before anything reads the shape, fMaterial is chosen before the label and values that
// depend on it, and the effect popups come last because they follow the fill and stroke boxes.
void StyleWnd::UpdateControls()
{
    // A field being edited loses the focus (and commits) before it is set anew.
    DropOwnFocus();
    // This cannot go round forever: Refresh makes the defaults the shown shape, and those always
    // count as held when it calls back here.
    if (fShape && !ShownShapeIsHeld()) {
        // The shape has gone, or its layer is no longer the current one: the defaults stand
        // in, and Refresh sets the controls for them.
        Refresh(nullptr);
        return;
    }
    const float height = FrameHeight();
    fMaterial = ChooseMaterial();
    SetKindLabel();
    DrawBrushArea();
    if (fBrushArea)
        fBrushArea->Invalidate();
    if (!fShape || !fStyle) {
        ShowNothing();
        return;
    }
    EnableIf(fNameField, fShape != &DefaultShape());
    ShowValues(height);
    ShowEnabling();
    ShowEffects();
    EnableIf(fCopyButton, true);
    EnableIf(fPasteButton, fCopiedShape || fCopiedStyle);
    // ApplyEffectMenus finds the popup the user changed by comparing with these indexes. If they
    // were not recorded after the menus are set, an untouched popup would look changed and its
    // effect would be replaced.
    for (EffectControls& effect : fEffects) {
        if (effect.popup && effect.popup->Menu())
            effect.lastEffectIndex = effect.popup->Menu()->FirstChecked();
    }
}

void StyleWnd::SetKindLabel()
{
    if (!fKindLabel)
        return;
    // The material is asked first: with a 3D layer the shape behind it is the defaults, and the
    // label would otherwise speak of new shapes.
    if (fMaterial)
        fKindLabel->SetValue(fMaterial->name.IsEmpty() ? Localize("/Windows/Style/Default3DMaterial=Default 3D Material")
                                                       : fMaterial->name.Buffer());
    else if (fShape && fShape != &DefaultShape())
        fKindLabel->SetValue(Localize("/Windows/Style/SHAPE=SHAPE"));
    else
        fKindLabel->SetValue(Localize("/Windows/Style/DefaultsForNewShapes=DEFAULTS (For new shapes)"));
}

// Only while the palette is being built.
void StyleWnd::ShowNothing()
{
    if (!fShape) {
        Check(fFillBox, false, true);
        Check(fStrokeBox, false, true);
        EnableIf(fFillSwatch, true);
        EnableIf(fLineSwatch, true);
        EnableIf(fWidthField, true);
        EnableIf(fRoundCapsBox, true);
        EmptyField(fThicknessField, false);
    }
    EmptyField(fNameField, false);
    // There is no style to read yet, so the swatches take the global colours.
    if (fFillSwatch)
        fFillSwatch->SetValue(KavoGlobals::FillCol);
    if (fLineSwatch)
        fLineSwatch->SetValue(KavoGlobals::LineCol);
    if (fWidthField)
        fWidthField->SetValue("1");
    if (fRoundCapsBox)
        fRoundCapsBox->SetValue(true);
    ShowNoEffects();
    EnableIf(fCopyButton, false);
    EnableIf(fPasteButton, false);
}

// Checks the no-effect item in all three popups and disables them with their edit buttons. It
// changes only the controls; effects held by a style stay.
void StyleWnd::ShowNoEffects()
{
    for (EffectControls& effect : fEffects) {
        if (effect.popup && effect.popup->Menu()) {
            effect.popup->Menu()->UncheckAll();
            effect.popup->Menu()->SetChecked(MSG_NO_EFFECT, true);
        }
        EnableIf(effect.popup, false);
        EnableIf(effect.editButton, false);
    }
}

// The material's colours and edge width take the place of the style's when one is shown. The
// height turns either width into pixels.
void StyleWnd::ShowValues(float height)
{
    if (fMaterial) {
        if (fFillSwatch)
            fFillSwatch->SetValue(fMaterial->color);
        if (fLineSwatch)
            fLineSwatch->SetValue(fMaterial->edgeColor);
        if (fWidthField)
            fWidthField->SetValue(ShownWidth(fMaterial->edgeWidth, height));
        EnableIf(fRoundCapsBox, false);
        return;
    }
    if (fFillSwatch)
        fFillSwatch->SetValue(fStyle->fFillCol.Value());
    if (fLineSwatch)
        fLineSwatch->SetValue(fStyle->fLineCol.Value());
    if (fWidthField)
        fWidthField->SetValue(ShownWidth(fStyle->fLineWidth, height));
    Check(fRoundCapsBox, true, fStyle->fLineCaps == 1);
}

void StyleWnd::ShowEnabling()
{
    if (fNameField)
        fNameField->SetValue(fShape->fName.Buffer());
    if (fMaterial) {
        // The layer needs no null test: fMaterial comes from ChooseMaterial, which gives one only
        // for a current 3D layer.
        Mesh3DLayer* layer = Current3DLayer();
        const Mesh3DOptions& options = layer->f3DOptions;
        const bool edges = options.fSilhouetteEdges || options.fMaterialEdges || options.fCreaseEdges;
        const bool first = layer->fMesh.Material(0) == fMaterial;
        Check(fFillBox, false, true);
        EnableIf(fFillSwatch, true);
        // The first material shows its edges as on whenever one of the three edge options is set,
        // even if its own drawEdges is false. The other materials go by drawEdges alone.
        Check(fStrokeBox, true, first && edges ? true : fMaterial->drawEdges);
        EnableIf(fLineSwatch, true);
        EnableIf(fWidthField, true);
        EnableIf(fRoundCapsBox, false);
        EmptyField(fThicknessField, false);
        ShowNoEffects();
        return;
    }
    // Fill and outline of the defaults show as on and cannot be switched off here, so their
    // swatches and width stay open.
    if (fShape == &DefaultShape()) {
        Check(fFillBox, false, true);
        Check(fStrokeBox, false, true);
        EnableIf(fFillSwatch, true);
        EnableIf(fLineSwatch, true);
        EnableIf(fWidthField, true);
    } else {
        // The swatches and the width follow their boxes: a shape without an outline has its line
        // colour and width disabled, but the stroke box stays enabled to turn it on again.
        Check(fFillBox, fShape->fFillAllowed, fShape->fHasFill);
        EnableIf(fFillSwatch, fShape->fHasFill);
        Check(fStrokeBox, true, fShape->fHasOutline);
        EnableIf(fLineSwatch, fShape->fHasOutline);
        EnableIf(fWidthField, fShape->fHasOutline);
    }
    EnableIf(fRoundCapsBox, true);
    if (!fThicknessField)
        return;
    MeshLayer* vector = CurrentVectorLayer();
    // Thickness is offered only where the vector layer has a 3D mode other than lathe; elsewhere
    // the field is emptied and disabled.
    const bool solid = vector && vector->f3DMode != VECTOR3D_NONE && vector->f3DMode != VECTOR3D_LATHE;
    if (solid) {
        fThicknessField->Enable(true);
        fThicknessField->SetValue(fShape->f3DThickness.Value());
    } else {
        EmptyField(fThicknessField, false);
    }
}

// Runs after ShowEnabling, whose box values it reads back. With a material shown, ShowNoEffects
// has already set these controls.
void StyleWnd::ShowEffects()
{
    if (fMaterial)
        return;
    K_ShapeStyle* slots[3] = { fStyle->fFillEffect1, fStyle->fFillEffect2, fStyle->fLineEffect };
    for (int32_t i = 0; i < 3; ++i) {
        EffectControls& effect = fEffects[i];
        // Both fill effects depend on the fill box and the line effect on the stroke box. A box
        // that is missing counts as off.
        QV_CheckBox* box = i < 2 ? fFillBox : fStrokeBox;
        const bool on = box && box->Value();
        if (effect.popup && effect.popup->Menu()) {
            QV_Menu* menu = effect.popup->Menu();
            menu->UncheckAll();
            // Item codes are the first effect's code plus the style type, so type 2 checks
            // MSG_FIRST_EFFECT + 2.
            menu->SetChecked(slots[i] ? MSG_FIRST_EFFECT + slots[i]->StyleType() : MSG_NO_EFFECT, true);
        }
        EnableIf(effect.editButton, slots[i] && on);
        EnableIf(effect.popup, on);
    }
}

// The held test comes first because fStyle points into fShape and goes with it. After that, only a
// fill or line colour with two keys or more can differ between frames, so a style with fewer costs
// no update.
void StyleWnd::RefreshIfAnimated()
{
    if (fShape && !ShownShapeIsHeld()) {
        UpdateControls();
        return;
    }
    if (!fStyle)
        return;
    if (fStyle->fFillCol.CountKeys() >= 2 || fStyle->fLineCol.CountKeys() >= 2)
        UpdateControls();
}
