// MeshLayer: the channel table (18 entries of the vector layer before the base's) and the line
// width that stands in for a negative width key while poses blend.
#include "lib_kavo/layers/vector/meshlayer.h"

#include "framework/core/text/localize.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/styles/k_style.h"
#include "lib_kavo/styles/kavostylepalette.h"

namespace {

constexpr int32_t kOwnEntries = 18;
// Past this many points the entries that scan every item report nothing, so the timeline stays
// quick on huge meshes.
constexpr int32_t kMostScannedPoints = 2500;

enum Entry {
    E_POINT,
    E_POINT_SEL,
    E_CURVATURE,
    E_CURVATURE_SEL,
    E_FILL,
    E_FILL_SEL,
    E_EFFECT_XFORM,
    E_EFFECT_XFORM_SEL,
    E_EFFECTS,
    E_EFFECTS_SEL,
    E_THICKNESS,
    E_THICKNESS_SEL,
    E_LINE,
    E_LINE_SEL,
    E_WIDTH,
    E_WIDTH_SEL,
    E_EXPOSURE,
    E_EXPOSURE_SEL
};

struct OwnEntry {
    int32_t channelID;
    const char* icon;
    const char* name;
    bool selectionBased;
    bool scansItems;
};

const OwnEntry kOwnTable[kOwnEntries] = {
    {10030, "channel_point", "/Animation/Channels/PointMotion=Point Motion", false, false},
    {10031, "channel_point_sel", "/Animation/Channels/SelectedPointMotion=Selected Point Motion", true, true},
    {10032, "channel_curve", "/Animation/Channels/PointCurvature=Point Curvature", false, true},
    {10033, "channel_curve_sel", "/Animation/Channels/SelectedPointCurvature=Selected Point Curvature", true, true},
    {10034, "channel_fill", "/Animation/Channels/FillColor=Fill Color", false, false},
    {10035, "channel_fill_sel", "/Animation/Channels/SelectedFillColor=Selected Fill Color", true, true},
    {10044, "channel_shapefxxform", "/Animation/Channels/ShapeEffectTransforms=Shape Effect Transforms", false,
     false},
    {10045, "channel_shapefxxform_sel",
     "/Animation/Channels/SelectedShapeEffectTransform=Selected Shape Effect Transform", true, true},
    {10042, "channel_shapefx", "/Animation/Channels/ShapeEffects=Shape Effects", false, false},
    {10043, "channel_shapefx_sel", "/Animation/Channels/SelectedShapeEffects=Selected Shape Effects", true, true},
    {10046, "channel_thickness", "/Animation/Channels/ShapeThickness=Shape Thickness", false, false},
    {10047, "channel_thickness_sel", "/Animation/Channels/SelectedShapeThickness=Selected Shape Thickness", true,
     true},
    {10036, "channel_line", "/Animation/Channels/LineColor=Line Color", false, false},
    {10037, "channel_line_sel", "/Animation/Channels/SelectedLineColor=Selected Line Color", true, true},
    {10038, "channel_width", "/Animation/Channels/LineWidth=Line Width", false, false},
    {10039, "channel_width_sel", "/Animation/Channels/SelectedLineWidth=Selected Line Width", true, true},
    {10040, "channel_exposure", "/Animation/Channels/CurveExposure=Curve Exposure", false, false},
    {10041, "channel_exposure_sel", "/Animation/Channels/SelectedCurveExposure=Selected Curve Exposure", true,
     true},
};

// The entries whose display flag D is cleared.
bool ClearsFlagD(int32_t id)
{
    switch (id) {
    case E_POINT:
    case E_CURVATURE:
    case E_FILL:
    case E_FILL_SEL:
    case E_EFFECT_XFORM:
    case E_EFFECT_XFORM_SEL:
    case E_EFFECTS:
    case E_EFFECTS_SEL:
    case E_LINE:
    case E_LINE_SEL:
    case E_WIDTH:
    case E_EXPOSURE:
        return true;
    default:
        return false;
    }
}

int32_t EffectChannelCount(K_ShapeStyle* effect)
{
    return effect ? effect->CountChannels() : 0;
}

AnimChannel* EffectChannel(K_ShapeStyle* effect, int32_t index)
{
    return effect && index >= 0 && index < effect->CountChannels() ? effect->Channel(index) : nullptr;
}

int32_t ShapeEffectChannelCount(K_Shape* shape)
{
    K_Style& style = shape->fMyStyle;
    return EffectChannelCount(style.fFillEffect1) + EffectChannelCount(style.fFillEffect2)
           + EffectChannelCount(style.fLineEffect);
}

// Fill effect 1, fill effect 2, then the line effect.
AnimChannel* ShapeEffectChannel(K_Shape* shape, int32_t sub)
{
    K_Style& style = shape->fMyStyle;
    for (K_ShapeStyle* effect : {style.fFillEffect1, style.fFillEffect2, style.fLineEffect}) {
        int32_t count = EffectChannelCount(effect);
        if (sub < count)
            return EffectChannel(effect, sub);
        sub -= count;
    }
    return nullptr;
}

// Curvature sub-channel k of a point on c curves belongs to its curve (-k mod c).
AnimChannel* PointCurvature(K_Point* point, int32_t k)
{
    int32_t c = point->GetNumCurves();
    int32_t position = 0;
    K_Curve* curve = point->GetCurve(k == 0 ? 0 : c - k, position);
    return curve ? curve->GetCurvature(position) : nullptr;
}

} // namespace

int32_t MeshLayer::NumChannels()
{
    return kOwnEntries + KavoLayer::NumChannels();
}

// Walks the mesh for the counts; the first selected shape is found here too.
void MeshLayer::GetChannelInfo(int32_t id, KavoLayerChannel& info)
{
    if (id >= kOwnEntries) {
        KavoLayer::GetChannelInfo(id - kOwnEntries, info);
        return;
    }
    info.Reset();
    if (id < 0)
        return;
    const OwnEntry& entry = kOwnTable[id];
    info.Describe(entry.channelID, entry.icon, entry.name);
    info.selectionBased = entry.selectionBased;
    if (ClearsFlagD(id))
        info.displayFlagD = false;
    info.displayFlagA = id == E_EXPOSURE_SEL;
    if (entry.scansItems && fMesh.GetNumPoints() > kMostScannedPoints) {
        info.subChannelCount = 0;
        return;
    }
    K_Shape* selected = nullptr;
    for (int32_t i = 0; i < fMesh.GetNumShapes() && !selected; ++i) {
        if (fMesh.GetShape(i)->fSelected)
            selected = fMesh.GetShape(i);
    }
    int32_t count = 0;
    switch (id) {
    case E_POINT:
    case E_WIDTH:
        count = fMesh.GetNumPoints();
        break;
    case E_POINT_SEL:
    case E_WIDTH_SEL:
        for (int32_t i = 0; i < fMesh.GetNumPoints(); ++i)
            count += fMesh.GetPoint(i)->fSelected ? 1 : 0;
        break;
    case E_CURVATURE:
    case E_CURVATURE_SEL:
        for (int32_t i = 0; i < fMesh.GetNumPoints(); ++i) {
            K_Point* point = fMesh.GetPoint(i);
            if (id == E_CURVATURE || point->fSelected)
                count += point->GetNumCurves();
        }
        break;
    case E_FILL:
    case E_LINE:
    case E_THICKNESS:
        count = fMesh.GetNumShapes();
        break;
    case E_FILL_SEL:
    case E_LINE_SEL:
        if (selected)
            StylePaletteClearHeldStyle();
        count = selected || StylePaletteHeldStyle() ? 1 : 0;
        break;
    case E_EFFECT_XFORM:
        count = 3 * fMesh.GetNumShapes();
        break;
    case E_EFFECT_XFORM_SEL:
        count = selected ? 3 : 0;
        break;
    case E_EFFECTS:
        for (int32_t i = 0; i < fMesh.GetNumShapes(); ++i)
            count += ShapeEffectChannelCount(fMesh.GetShape(i));
        break;
    case E_EFFECTS_SEL:
        count = selected ? ShapeEffectChannelCount(selected) : 0;
        break;
    case E_THICKNESS_SEL:
        count = selected ? 1 : 0;
        break;
    case E_EXPOSURE:
        count = 2 * fMesh.GetNumCurves();
        break;
    case E_EXPOSURE_SEL:
        for (int32_t i = 0; i < fMesh.GetNumCurves(); ++i)
            count += fMesh.GetCurve(i)->IsSelected() ? 2 : 0;
        break;
    }
    info.subChannelCount = count;
}

AnimChannel* MeshLayer::Channel(int32_t id, int32_t sub, KavoDoc* doc)
{
    if (id >= kOwnEntries)
        return KavoLayer::Channel(id - kOwnEntries, sub, doc);
    if (id < 0 || sub < 0)
        return nullptr;
    // The n-th selected point, shape or curve; null when there are fewer.
    auto selectedPoint = [this](int32_t n) -> K_Point* {
        for (int32_t i = 0; i < fMesh.GetNumPoints(); ++i) {
            K_Point* point = fMesh.GetPoint(i);
            if (point->fSelected && n-- == 0)
                return point;
        }
        return nullptr;
    };
    K_Shape* selected = nullptr;
    for (int32_t i = 0; i < fMesh.GetNumShapes() && !selected; ++i) {
        if (fMesh.GetShape(i)->fSelected)
            selected = fMesh.GetShape(i);
    }
    switch (id) {
    case E_POINT:
    case E_WIDTH: {
        K_Point* point = fMesh.GetPoint(sub);
        if (!point)
            return nullptr;
        return id == E_POINT ? static_cast<AnimChannel*>(&point->fAnimPos) : &point->fWidth;
    }
    case E_POINT_SEL:
    case E_WIDTH_SEL: {
        K_Point* point = selectedPoint(sub);
        if (!point)
            return nullptr;
        return id == E_POINT_SEL ? static_cast<AnimChannel*>(&point->fAnimPos) : &point->fWidth;
    }
    case E_CURVATURE:
    case E_CURVATURE_SEL:
        for (int32_t i = 0; i < fMesh.GetNumPoints(); ++i) {
            K_Point* point = fMesh.GetPoint(i);
            if (id == E_CURVATURE_SEL && !point->fSelected)
                continue;
            if (sub < point->GetNumCurves())
                return PointCurvature(point, sub);
            sub -= point->GetNumCurves();
        }
        return nullptr;
    case E_FILL:
    case E_LINE:
    case E_THICKNESS: {
        K_Shape* shape = fMesh.GetShape(sub);
        if (!shape)
            return nullptr;
        if (id == E_THICKNESS)
            return &shape->f3DThickness;
        return id == E_FILL ? &shape->fMyStyle.fFillCol : &shape->fMyStyle.fLineCol;
    }
    case E_FILL_SEL:
    case E_LINE_SEL: {
        K_Style* held = StylePaletteHeldStyle();
        if (selected)
            StylePaletteClearHeldStyle();
        K_Style* style = held ? held : (selected ? &selected->fMyStyle : nullptr);
        if (!style || sub != 0)
            return nullptr;
        return id == E_FILL_SEL ? &style->fFillCol : &style->fLineCol;
    }
    case E_EFFECT_XFORM:
    case E_EFFECT_XFORM_SEL: {
        K_Shape* shape = id == E_EFFECT_XFORM ? fMesh.GetShape(sub / 3) : (sub < 3 ? selected : nullptr);
        if (!shape)
            return nullptr;
        AnimChannel* three[] = {&shape->fEffectScale, &shape->fEffectRotation, &shape->fEffectOffset};
        return three[sub % 3];
    }
    case E_EFFECTS:
        for (int32_t i = 0; i < fMesh.GetNumShapes(); ++i) {
            K_Shape* shape = fMesh.GetShape(i);
            int32_t count = ShapeEffectChannelCount(shape);
            if (sub < count)
                return ShapeEffectChannel(shape, sub);
            sub -= count;
        }
        return nullptr;
    case E_EFFECTS_SEL:
        return selected && sub < ShapeEffectChannelCount(selected) ? ShapeEffectChannel(selected, sub) : nullptr;
    case E_THICKNESS_SEL:
        return selected && sub == 0 ? &selected->f3DThickness : nullptr;
    case E_EXPOSURE: {
        K_Curve* curve = fMesh.GetCurve(sub / 2);
        if (!curve)
            return nullptr;
        return sub % 2 == 0 ? &curve->fStartPercent : &curve->fEndPercent;
    }
    case E_EXPOSURE_SEL:
        for (int32_t i = 0; i < fMesh.GetNumCurves(); ++i) {
            K_Curve* curve = fMesh.GetCurve(i);
            if (!curve->IsSelected())
                continue;
            if (sub < 2)
                return sub == 0 ? &curve->fStartPercent : &curve->fEndPercent;
            sub -= 2;
        }
        return nullptr;
    default:
        return nullptr;
    }
}

// The width a shape strokes with: its own style's, replaced by each inherited style that
// defines one.
static float ShapeLineWidth(K_Shape* shape)
{
    float width = shape->fMyStyle.fLineWidth;
    for (K_Style* style : {shape->fInheritedStyle, shape->fInheritedStyle2}) {
        if (style && style->fDefineLineWidth)
            width = style->fLineWidth;
    }
    return width;
}

float MeshLayer::PoseLineWidth(AnimChannel* channel)
{
    for (int32_t i = 0; i < fMesh.GetNumPoints(); ++i) {
        if (&fMesh.GetPoint(i)->fWidth != channel)
            continue;
        for (int32_t s = fMesh.GetNumShapes() - 1; s >= 0; --s) {
            K_Shape* shape = fMesh.GetShape(s);
            if (shape->fHasOutline && shape->ContainsPoint(i))
                return ShapeLineWidth(shape);
        }
        break;
    }
    return KavoLayer::PoseLineWidth(channel);
}
