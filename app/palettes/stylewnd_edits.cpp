// StyleWnd: what the controls change in the shown shape, its style, the 3D material or the
// defaults for new shapes, with the undo steps, the redraws and the notices that follow.
#include <algorithm>
#include <cmath>

#include "app/palettes/stylewnd.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/mesh3d/k_material3d.h"
#include "lib_kavo/mesh3d/k_mesh3d.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/k_style.h"

namespace {

// The field's number clamped into the range; a clamped value is put back into the field.
float ClampedField(QV_TextControl& field, float low, float high)
{
    const float typed = field.FloatValue();
    const float value = std::isnan(typed) ? low : std::clamp(typed, low, high);
    if (value != typed)
        field.SetValue(value);
    return value;
}

bool IsChecked(QV_CheckBox* box)
{
    return box && box->Value();
}

} // namespace

bool StyleWnd::IsEdit(int32_t what)
{
    switch (what) {
    case MSG_NAME:
    case MSG_FILL:
    case MSG_FILL_COLOR:
    case MSG_FILL_EFFECT1:
    case MSG_FILL_EFFECT2:
    case MSG_STROKE:
    case MSG_LINE_COLOR:
    case MSG_LINE_WIDTH:
    case MSG_ROUND_CAPS:
    case MSG_LINE_EFFECT:
    case MSG_BRUSH:
    case MSG_THICKNESS:
    case MSG_COPY:
    case MSG_PASTE:
    case MSG_RESET:
        return true;
    default:
        return (what >= MSG_SHAPES_NONE && what <= MSG_LAST_SHAPE)
               || (what >= MSG_NO_EFFECT && what <= MSG_LAST_EFFECT);
    }
}

bool StyleWnd::HandleEdit(QV_Message* message)
{
    const int32_t what = message->fWhat;
    if (!IsEdit(what))
        return false;
    DropWhatHasGone();
    switch (what) {
    case MSG_NAME: Rename(); break;
    case MSG_FILL: SetFill(); break;
    case MSG_FILL_COLOR: SetColor(false); break;
    case MSG_FILL_EFFECT1: EditEffect(0); break;
    case MSG_FILL_EFFECT2: EditEffect(1); break;
    case MSG_STROKE: SetStroke(); break;
    case MSG_LINE_COLOR: SetColor(true); break;
    case MSG_LINE_WIDTH: SetLineWidth(); break;
    case MSG_ROUND_CAPS: SetRoundCaps(); break;
    case MSG_LINE_EFFECT: EditEffect(2); break;
    case MSG_BRUSH: EditBrush(); break;
    case MSG_THICKNESS: SetThickness(); break;
    case MSG_COPY: Copy(); break;
    case MSG_PASTE: Paste(); break;
    case MSG_RESET: Reset(); break;
    default:
        if (what >= MSG_NO_EFFECT)
            ApplyEffectMenus(what);
        else
            ChooseFromShapesMenu(what);
        break;
    }
    return true;
}

void StyleWnd::DropWhatHasGone()
{
    if ((fShape && !ShownShapeIsHeld()) || !ShownMaterialIsHeld())
        UpdateControls();
}

void StyleWnd::ToOwner(QV_Message* message)
{
    QV_DockingView::HandleMessage(message);
}

void StyleWnd::ToOwner(int32_t what)
{
    QV_Message message(what);
    ToOwner(&message);
}

void StyleWnd::MarkModified()
{
    if (fDocument)
        fDocument->SetDirty();
}

void StyleWnd::RecordUndo()
{
    // Without a layer PrepUndo would empty the whole history instead.
    if (fDocument && fDocument->fSelLayer)
        fDocument->PrepUndo(fDocument->fSelLayer);
}

void StyleWnd::Redraw()
{
    SendWhat(1001);
}

void StyleWnd::Notify()
{
    ToOwner(1006);
}

void StyleWnd::Rename()
{
    if (!fNameField || !ShowsLayerShape())
        return;
    MarkModified();
    RecordUndo();
    // The shape drops the double quotes, which would end its name in the document.
    fShape->SetName(fNameField->Value());
    fNameField->SetValue(fShape->fName.Buffer());
    Notify();
}

void StyleWnd::SetFill()
{
    if (!fShape || !fFillBox)
        return;
    MarkModified();
    RecordUndo();
    fShape->fHasFill = IsChecked(fFillBox);
    Redraw();
    UpdateControls();
}

void StyleWnd::SetStroke()
{
    if (!fStrokeBox)
        return;
    const bool on = IsChecked(fStrokeBox);
    Mesh3DLayer* solid = Current3DLayer();
    if (fMaterial && solid) {
        MarkModified();
        RecordUndo();
        // The first material stands for the whole layer's edges.
        if (solid->fMesh.Material(0) == fMaterial) {
            solid->f3DOptions.fSilhouetteEdges = on;
            solid->f3DOptions.fMaterialEdges = on;
            solid->f3DOptions.fCreaseEdges = on;
        } else {
            fMaterial->drawEdges = on;
        }
    } else if (fShape) {
        MarkModified();
        RecordUndo();
        fShape->fHasOutline = on;
    } else {
        return;
    }
    Redraw();
    UpdateControls();
}

void StyleWnd::SetColor(bool line)
{
    QV_ColorSwatch* swatch = line ? fLineSwatch : fFillSwatch;
    if (!fStyle || !swatch)
        return;
    const rgb_color color = swatch->Value();
    MarkModified();
    // A drag over the swatches picture recorded its one step as it began. The defaults are
    // not part of the layer, so only the layer's own shape or material is recorded.
    const bool layerOwned = ShowsLayerShape() || (line ? Current3DLayer() != nullptr : fMaterial != nullptr);
    if (!fSwatchPicking && layerOwned)
        RecordUndo();
    AnimColor& channel = line ? fStyle->fLineCol : fStyle->fFillCol;
    channel.SetCurrentValue(color);
    channel.AddKey(channel.GetCurFrame());
    if (fMaterial)
        (line ? fMaterial->edgeColor : fMaterial->color) = color;
    Redraw();
    if (fDocument && ShowsLayerShape())
        ToOwner(line ? CHANNEL_LINE_COLOR : CHANNEL_FILL_COLOR);
}

void StyleWnd::SetLineWidth()
{
    if (!fWidthField)
        return;
    const float pixels = ClampedField(*fWidthField, kMinLineWidth, kMaxLineWidth);
    if (!fStyle || !fDocument)
        return;
    const float width = pixels / FrameHeight();
    MarkModified();
    if (ShowsLayerShape() || Current3DLayer()) {
        RecordUndo();
        if (ShowsLayerShape())
            fShape->ScalePointWidths(width, fStyle->fLineWidth);
        if (fMaterial)
            fMaterial->edgeWidth = width;
    }
    fStyle->fLineWidth = width;
    Redraw();
}

void StyleWnd::SetRoundCaps()
{
    if (!fStyle || !fDocument || !fRoundCapsBox)
        return;
    MarkModified();
    if (ShowsLayerShape())
        RecordUndo();
    fStyle->fLineCaps = IsChecked(fRoundCapsBox) ? 1 : 0;
    Redraw();
}

void StyleWnd::SetThickness()
{
    if (!fThicknessField)
        return;
    const float thickness = ClampedField(*fThicknessField, kMinThickness, kMaxThickness);
    if (!fShape || !fDocument)
        return;
    MarkModified();
    RecordUndo();
    if (CurrentVectorLayer()) {
        fShape->f3DThickness.SetCurrentValue(thickness);
        fShape->f3DThickness.AddKey(fShape->f3DThickness.GetCurFrame());
    }
    Redraw();
    ToOwner(CHANNEL_THICKNESS);
}

void StyleWnd::Copy()
{
    fCopiedShape.reset();
    fCopiedStyle.reset();
    if (fShape) {
        fCopiedShape = std::make_unique<K_Shape>(0);
        fCopiedShape->CopyStyleProperties(fShape, false, false);
    }
    if (fStyle) {
        fCopiedStyle = std::make_unique<K_Style>(0);
        fCopiedStyle->CopyFrom(*fStyle);
    }
}

void StyleWnd::Paste()
{
    const bool shape = fShape && fCopiedShape;
    const bool style = fStyle && fCopiedStyle;
    if (!shape && !style)
        return;
    MarkModified();
    RecordUndo();
    // The shown style keeps its own name; the copied shape's style brings its name along.
    const QV_String name = fStyle ? fStyle->fName : QV_String();
    if (shape) {
        fShape->CopyStyleProperties(fCopiedShape.get(), false, false);
        // The copied links may point into a document closed since, or at a style removed
        // since: the names are looked up in this document again.
        LinkNamedStyles(*fShape);
    }
    if (style)
        fStyle->CopyFrom(*fCopiedStyle);
    if (fStyle) {
        fStyle->fName = name;
        // A pasted style without a brush must not keep drawing with the one it had.
        fStyle->UnbindBrush();
        fStyle->ResolveBrush();
        fBrush = FindBrush(fStyle->fBrushName.Buffer());
    }
    UpdateControls();
    Redraw();
}

void StyleWnd::LinkNamedStyles(K_Shape& shape) const
{
    auto find = [this](const QV_String& name) {
        return fDocument && !name.IsEmpty() ? fDocument->Style(name.Buffer()) : nullptr;
    };
    shape.fInheritedStyle = find(shape.fInheritedStyleName);
    shape.fInheritedStyle2 = find(shape.fInheritedStyleName2);
}

void StyleWnd::Reset()
{
    if (!fShape || !fStyle)
        return;
    if (fShape == &DefaultShape()) {
        fStyle->SetDefaults(0);
    } else if (fDocument && ShowsLayerShape()) {
        MarkModified();
        RecordUndo();
        fStyle->SetDefaults(CurrentLayer()->CurFrame());
    } else {
        return;
    }
    // The shape no longer takes anything from named styles, nor draws with a brush.
    fShape->RemoveStyles();
    fStyle->UnbindBrush();
    fBrush = nullptr;
    UpdateControls();
    Redraw();
}
