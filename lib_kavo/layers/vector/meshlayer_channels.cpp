// MeshLayer: the channel table (18 entries of the vector layer before the base's), one row per
// entry with how its sub-channels are counted and found, and the line width that stands in for
// a negative width key while poses blend.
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

// Past this many points the entries that scan every item report nothing, so the timeline stays
// quick on huge meshes.
constexpr int32_t kMostScannedPoints = 2500;

// What an entry's count and channel look at: the mesh and its first selected shape.
struct MeshView {
    // A reference, so the channels handed out are those of the layer's own mesh and not of a copy.
    K_Mesh& mesh;
    // Null when no shape is selected; the functions for selected shapes must allow for that.
    K_Shape* selected;
};

// A missing effect counts as zero channels, which lets callers add up or walk the effect slots
// without testing each one.
int32_t EffectChannelCount(K_ShapeStyle* effect)
{
    return effect ? effect->CountChannels() : 0;
}

AnimChannel* EffectChannel(K_ShapeStyle* effect, int32_t index)
{
    return effect && index >= 0 && index < effect->CountChannels() ? effect->Channel(index) : nullptr;
}

// Adds up the same three slots that ShapeEffectChannel walks; a slot added to one must be added to
// the other, or sub-channel numbers stop matching.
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
    // With counts 2, 0 and 3, sub 3 drops to 1 after the first effect, passes the empty slot
    // unchanged and lands on channel 1 of the line effect.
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
    // On three curves, k of 0, 1 and 2 reads curves 0, 2 and 1. Zero is handled apart because c -
    // 0 would be one past the last curve.
    K_Curve* curve = point->GetCurve(k == 0 ? 0 : c - k, position);
    return curve ? curve->GetCurvature(position) : nullptr;
}

// The n-th selected point, or null when there are fewer.
K_Point* SelectedPoint(K_Mesh& mesh, int32_t n)
{
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i) {
        K_Point* point = mesh.GetPoint(i);
        // The countdown runs only for selected points, since the test before it short-circuits.
        // With points 2 and 5 selected, n = 1 passes point 2 and returns point 5.
        if (point->fSelected && n-- == 0)
            return point;
    }
    return nullptr;
}

// Serves both the motion and the width rows, as a point has one channel for each.
int32_t CountPoints(MeshView& view)
{
    return view.mesh.GetNumPoints();
}

int32_t CountSelectedPoints(MeshView& view)
{
    int32_t count = 0;
    for (int32_t i = 0; i < view.mesh.GetNumPoints(); ++i)
        count += view.mesh.GetPoint(i)->fSelected ? 1 : 0;
    return count;
}

// A point contributes one curvature for each curve it lies on, so a point shared by two curves
// counts twice. The point order and the selection test must stay those of Curvature.
template <bool SelectedOnly>
int32_t CountCurvatures(MeshView& view)
{
    int32_t count = 0;
    for (int32_t i = 0; i < view.mesh.GetNumPoints(); ++i) {
        K_Point* point = view.mesh.GetPoint(i);
        if (!SelectedOnly || point->fSelected)
            count += point->GetNumCurves();
    }
    return count;
}

int32_t CountShapes(MeshView& view)
{
    return view.mesh.GetNumShapes();
}

// A selected shape ends the hold on the palette's style.
int32_t CountStyles(MeshView& view)
{
    // Merely counting changes the palette here: with a shape selected, the hold is gone once the
    // timeline has asked for this row.
    if (view.selected)
        StylePaletteClearHeldStyle();
    return view.selected || StylePaletteHeldStyle() ? 1 : 0;
}

// Three per shape, for scale, rotation and offset, in the layout that EffectTransforms takes apart
// again.
int32_t CountEffectTransforms(MeshView& view)
{
    return 3 * view.mesh.GetNumShapes();
}

int32_t CountSelectedEffectTransforms(MeshView& view)
{
    return view.selected ? 3 : 0;
}

// Walks every shape because the number of effect channels differs from shape to shape.
int32_t CountEffects(MeshView& view)
{
    int32_t count = 0;
    for (int32_t i = 0; i < view.mesh.GetNumShapes(); ++i)
        count += ShapeEffectChannelCount(view.mesh.GetShape(i));
    return count;
}

int32_t CountSelectedEffects(MeshView& view)
{
    return view.selected ? ShapeEffectChannelCount(view.selected) : 0;
}

int32_t CountSelectedShape(MeshView& view)
{
    return view.selected ? 1 : 0;
}

// Two per curve, its start and its end; Exposure relies on that pairing.
int32_t CountExposures(MeshView& view)
{
    return 2 * view.mesh.GetNumCurves();
}

int32_t CountSelectedExposures(MeshView& view)
{
    int32_t count = 0;
    for (int32_t i = 0; i < view.mesh.GetNumCurves(); ++i)
        count += view.mesh.GetCurve(i)->IsSelected() ? 2 : 0;
    return count;
}

template <bool Width>
AnimChannel* PointChannel(MeshView& view, int32_t sub)
{
    K_Point* point = view.mesh.GetPoint(sub);
    if (!point)
        return nullptr;
    // The cast gives both arms of the conditional the same base pointer type.
    return Width ? static_cast<AnimChannel*>(&point->fWidth) : &point->fAnimPos;
}

// Here sub numbers the selected points only, so the same sub can mean another point after the
// selection changes.
template <bool Width>
AnimChannel* SelectedPointChannel(MeshView& view, int32_t sub)
{
    K_Point* point = SelectedPoint(view.mesh, sub);
    if (!point)
        return nullptr;
    return Width ? static_cast<AnimChannel*>(&point->fWidth) : &point->fAnimPos;
}

// Uses up sub point by point. If the first point lies on one curve and the second on two, sub 2
// becomes 1 at the second point and PointCurvature gets k = 1.
template <bool SelectedOnly>
AnimChannel* Curvature(MeshView& view, int32_t sub)
{
    for (int32_t i = 0; i < view.mesh.GetNumPoints(); ++i) {
        K_Point* point = view.mesh.GetPoint(i);
        if (SelectedOnly && !point->fSelected)
            continue;
        if (sub < point->GetNumCurves())
            return PointCurvature(point, sub);
        sub -= point->GetNumCurves();
    }
    return nullptr;
}

// Sub is the shape's index in the mesh, matching CountShapes; the line colour and thickness rows
// number their channels the same way.
AnimChannel* FillColor(MeshView& view, int32_t sub)
{
    K_Shape* shape = view.mesh.GetShape(sub);
    return shape ? &shape->fMyStyle.fFillCol : nullptr;
}

AnimChannel* LineColor(MeshView& view, int32_t sub)
{
    K_Shape* shape = view.mesh.GetShape(sub);
    return shape ? &shape->fMyStyle.fLineCol : nullptr;
}

AnimChannel* Thickness(MeshView& view, int32_t sub)
{
    K_Shape* shape = view.mesh.GetShape(sub);
    return shape ? &shape->f3DThickness : nullptr;
}

// The palette's held style, else the selected shape's; a selected shape ends the hold.
template <bool Line>
AnimChannel* StyleColor(MeshView& view, int32_t sub)
{
    // The held style is fetched before the hold is ended, so it still answers this call even when
    // a shape is selected.
    K_Style* held = StylePaletteHeldStyle();
    if (view.selected)
        StylePaletteClearHeldStyle();
    K_Style* style = held ? held : (view.selected ? &view.selected->fMyStyle : nullptr);
    // There is one colour per style, in step with CountStyles, which reports at most one
    // sub-channel.
    if (!style || sub != 0)
        return nullptr;
    return Line ? &style->fLineCol : &style->fFillCol;
}

// The remainder picks the channel, so sub may be the number within the whole mesh or within one
// shape. It must not be negative, which MeshLayer::Channel ensures.
AnimChannel* EffectTransform(K_Shape* shape, int32_t sub)
{
    if (!shape)
        return nullptr;
    AnimChannel* three[] = {&shape->fEffectScale, &shape->fEffectRotation, &shape->fEffectOffset};
    return three[sub % 3];
}

AnimChannel* EffectTransforms(MeshView& view, int32_t sub)
{
    // Sub 7 is shape 2 with remainder 1, its rotation.
    return EffectTransform(view.mesh.GetShape(sub / 3), sub);
}

AnimChannel* SelectedEffectTransforms(MeshView& view, int32_t sub)
{
    // Without the limit of 3, the remainder would wrap a larger sub round to a valid channel of
    // the same shape.
    return EffectTransform(sub < 3 ? view.selected : nullptr, sub);
}

// Skips whole shapes by their channel counts: with 4 channels on the first shape and 3 on the
// second, sub 5 is channel 1 of the second.
AnimChannel* Effects(MeshView& view, int32_t sub)
{
    for (int32_t i = 0; i < view.mesh.GetNumShapes(); ++i) {
        K_Shape* shape = view.mesh.GetShape(i);
        int32_t count = ShapeEffectChannelCount(shape);
        if (sub < count)
            return ShapeEffectChannel(shape, sub);
        sub -= count;
    }
    return nullptr;
}

AnimChannel* SelectedEffects(MeshView& view, int32_t sub)
{
    K_Shape* selected = view.selected;
    return selected && sub < ShapeEffectChannelCount(selected) ? ShapeEffectChannel(selected, sub) : nullptr;
}

AnimChannel* SelectedThickness(MeshView& view, int32_t sub)
{
    return view.selected && sub == 0 ? &view.selected->f3DThickness : nullptr;
}

AnimChannel* Exposure(MeshView& view, int32_t sub)
{
    K_Curve* curve = view.mesh.GetCurve(sub / 2);
    if (!curve)
        return nullptr;
    // Even subs are starts and odd ones ends, so sub 5 is the end of curve 2.
    return sub % 2 == 0 ? &curve->fStartPercent : &curve->fEndPercent;
}

// Each selected curve takes two subs. With curves 1 and 4 selected, sub 3 drops to 1 at curve 4
// and gives its end.
AnimChannel* SelectedExposure(MeshView& view, int32_t sub)
{
    for (int32_t i = 0; i < view.mesh.GetNumCurves(); ++i) {
        K_Curve* curve = view.mesh.GetCurve(i);
        if (!curve->IsSelected())
            continue;
        if (sub < 2)
            return sub == 0 ? &curve->fStartPercent : &curve->fEndPercent;
        sub -= 2;
    }
    return nullptr;
}

// One entry of the layer's own: what the timeline shows, whether it counts by scanning every
// item (and so reports nothing on huge meshes), its display flags, and how its sub-channels are
// counted and found.
struct OwnEntry {
    int32_t channelID;
    const char* icon;
    const char* name;
    // Passed on to the timeline's info as it stands; the limit for huge meshes depends on
    // scansItems instead.
    bool selectionBased;
    bool scansItems;
    // Can only switch the flag off; when false, the info keeps the value it already has.
    bool clearsFlagD;
    // Ends up as the separator after the row. Only the last row sets it, which divides these
    // entries from the base layer's.
    bool flagA;
    int32_t (*count)(MeshView& view);
    // Must accept each sub below what count reports for the same view, in the same order; null
    // means there is no such channel.
    AnimChannel* (*channel)(MeshView& view, int32_t sub);
};

// A row's position is the id that callers pass in, not its channelID, so inserting or moving a row
// shifts the ids after it, the base layer's included.
const OwnEntry kOwnTable[] = {
    {10030, "channel_point", "/Animation/Channels/PointMotion=Point Motion", false, false, true, false, CountPoints,
     PointChannel<false>},
    {10031, "channel_point_sel", "/Animation/Channels/SelectedPointMotion=Selected Point Motion", true, true, false,
     false, CountSelectedPoints, SelectedPointChannel<false>},
    {10032, "channel_curve", "/Animation/Channels/PointCurvature=Point Curvature", false, true, true, false,
     CountCurvatures<false>, Curvature<false>},
    {10033, "channel_curve_sel", "/Animation/Channels/SelectedPointCurvature=Selected Point Curvature", true, true,
     false, false, CountCurvatures<true>, Curvature<true>},
    {10034, "channel_fill", "/Animation/Channels/FillColor=Fill Color", false, false, true, false, CountShapes,
     FillColor},
    {10035, "channel_fill_sel", "/Animation/Channels/SelectedFillColor=Selected Fill Color", true, true, true, false,
     CountStyles, StyleColor<false>},
    {10044, "channel_shapefxxform", "/Animation/Channels/ShapeEffectTransforms=Shape Effect Transforms", false,
     false, true, false, CountEffectTransforms, EffectTransforms},
    {10045, "channel_shapefxxform_sel",
     "/Animation/Channels/SelectedShapeEffectTransform=Selected Shape Effect Transform", true, true, true, false,
     CountSelectedEffectTransforms, SelectedEffectTransforms},
    {10042, "channel_shapefx", "/Animation/Channels/ShapeEffects=Shape Effects", false, false, true, false,
     CountEffects, Effects},
    {10043, "channel_shapefx_sel", "/Animation/Channels/SelectedShapeEffects=Selected Shape Effects", true, true,
     true, false, CountSelectedEffects, SelectedEffects},
    {10046, "channel_thickness", "/Animation/Channels/ShapeThickness=Shape Thickness", false, false, false, false,
     CountShapes, Thickness},
    {10047, "channel_thickness_sel", "/Animation/Channels/SelectedShapeThickness=Selected Shape Thickness", true,
     true, false, false, CountSelectedShape, SelectedThickness},
    {10036, "channel_line", "/Animation/Channels/LineColor=Line Color", false, false, true, false, CountShapes,
     LineColor},
    {10037, "channel_line_sel", "/Animation/Channels/SelectedLineColor=Selected Line Color", true, true, true, false,
     CountStyles, StyleColor<true>},
    {10038, "channel_width", "/Animation/Channels/LineWidth=Line Width", false, false, true, false, CountPoints,
     PointChannel<true>},
    {10039, "channel_width_sel", "/Animation/Channels/SelectedLineWidth=Selected Line Width", true, true, false,
     false, CountSelectedPoints, SelectedPointChannel<true>},
    {10040, "channel_exposure", "/Animation/Channels/CurveExposure=Curve Exposure", false, false, true, false,
     CountExposures, Exposure},
    {10041, "channel_exposure_sel", "/Animation/Channels/SelectedCurveExposure=Selected Curve Exposure", true, true,
     false, true, CountSelectedExposures, SelectedExposure},
};

// Taken from the table itself, so the offset to the base layer's entries follows when rows are
// added.
constexpr int32_t kOwnEntries = static_cast<int32_t>(sizeof kOwnTable / sizeof kOwnTable[0]);

// With several shapes selected, the one with the lowest index stands for all of them in the rows
// for a selected shape.
K_Shape* FirstSelectedShape(K_Mesh& mesh)
{
    for (int32_t i = 0; i < mesh.GetNumShapes(); ++i) {
        if (mesh.GetShape(i)->fSelected)
            return mesh.GetShape(i);
    }
    return nullptr;
}

} // namespace

int32_t MeshLayer::NumChannels()
{
    return kOwnEntries + KavoLayer::NumChannels();
}

// Walks the mesh for the counts; the first selected shape is found here too.
void MeshLayer::GetChannelInfo(int32_t id, KavoLayerChannel& info)
{
    // The base numbers its entries from 0, so with 18 rows here id 20 is the base's entry 2.
    if (id >= kOwnEntries) {
        KavoLayer::GetChannelInfo(id - kOwnEntries, info);
        return;
    }
    // Comes before the range check, so a negative id leaves a cleared info and not the values of
    // an earlier call.
    info.Reset();
    if (id < 0)
        return;
    const OwnEntry& entry = kOwnTable[id];
    info.Describe(entry.channelID, entry.icon, entry.name);
    info.selectionBased = entry.selectionBased;
    if (entry.clearsFlagD)
        info.displayFlagD = false;
    info.separatorAfter = entry.flagA;
    // Exactly 2500 points are still scanned. Leaving here also saves the search for the selected
    // shape, while the row keeps its name and icon with no sub-channels.
    if (entry.scansItems && fMesh.GetNumPoints() > kMostScannedPoints) {
        info.subChannelCount = 0;
        return;
    }
    MeshView view{fMesh, FirstSelectedShape(fMesh)};
    info.subChannelCount = entry.count(view);
}

// The limit for huge meshes is not applied here, so a sub-channel can still be fetched from a row
// that reports none.
AnimChannel* MeshLayer::Channel(int32_t id, int32_t sub, KavoDoc* doc)
{
    if (id >= kOwnEntries)
        return KavoLayer::Channel(id - kOwnEntries, sub, doc);
    if (id < 0 || sub < 0)
        return nullptr;
    // Built anew on each call, because the selection may have changed since the counts were taken.
    MeshView view{fMesh, FirstSelectedShape(fMesh)};
    return kOwnTable[id].channel(view, sub);
}

// The width a shape strokes with: its own style's, replaced by each inherited style that
// defines one.
static float ShapeLineWidth(K_Shape* shape)
{
    float width = shape->fMyStyle.fLineWidth;
    // The second inherited style has the last word: with an own width of 2, and 4 and 6 defined by
    // the two styles, the result is 6, or 4 if the second defines none.
    for (K_Style* style : {shape->fInheritedStyle, shape->fInheritedStyle2}) {
        if (style && style->fDefineLineWidth)
            width = style->fLineWidth;
    }
    return width;
}

// Finds the point whose width channel this is by comparing addresses, so the caller must pass the
// mesh's own channel and not a copy.
float MeshLayer::PoseLineWidth(AnimChannel* channel)
{
    for (int32_t i = 0; i < fMesh.GetNumPoints(); ++i) {
        if (&fMesh.GetPoint(i)->fWidth != channel)
            continue;
        // Goes from the last shape to the first, so where several outlined shapes share the point,
        // the one latest in the mesh gives the width.
        for (int32_t s = fMesh.GetNumShapes() - 1; s >= 0; --s) {
            K_Shape* shape = fMesh.GetShape(s);
            if (shape->fHasOutline && shape->ContainsPoint(i))
                return ShapeLineWidth(shape);
        }
        // The channel belongs to this point alone, so no later point can match; without an
        // outlined shape the base layer decides.
        break;
    }
    return KavoLayer::PoseLineWidth(channel);
}
