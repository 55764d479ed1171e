// ImageLayer: the editing view's drawing (outline, origin, tracking points, the picture) and the
// geometry it shares with rendering: the picture's grid and its bending by bones.
#include "lib_kavo/layers/image/imagelayer.h"

#include <cmath>
#include <cstdint>

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/trackingpoint.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"

namespace {

constexpr int32_t kQualityMasking = 0x40;
constexpr int32_t kQualityPicture = 0x10;
constexpr int32_t kQualitySmoothPicture = 0x20;
constexpr int32_t kQualitySmoothLines = 0x100;
constexpr int32_t kDrawModeOverlay = 2;
constexpr int32_t kDrawModeSwf = 5;
constexpr int32_t kDrawModeOnionSkin = 8;
constexpr int32_t kDrawModeOnionSkinCurrent = 9;
// Cells per side. The editing view uses 20 for a picture that is bent or in perspective; rendering
// uses 20 for a plain picture and 40 for a bent one.
constexpr int32_t kEditorGridCells = 20;
constexpr int32_t kRenderGridCells = 40;
// The picture's corners count as at one depth within this.
constexpr float kFlatDepth = 1e-6f;

// The thin circles of tracking point k; the three points a layer can hold are told apart by them.
const rgb_color kTrackingPointColors[ImageLayer::kMaxTrackingPoints] = {
    {255, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 255, 255}};

MeshVertex PictureVertex(const QV_Vector2& point, float u, float v)
{
    // The empty braces zero the fields that are not set below.
    MeshVertex vertex = {};
    vertex.x = point.x;
    vertex.y = point.y;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

// The grid of cells per side, each cell the two triangles start, across, right and start,
// across, below; corner gives the vertex of (u, v) in world coordinates.
template <typename Corner>
void FillGrid(XGraphics& graphics, MeshPolygon& polygon, int32_t cells, Corner corner)
{
    const float step = 1.0f / static_cast<float>(cells);
    polygon.count = 3;
    // The limit sits just under 1 so that a product rounded slightly low cannot add a row outside
    // the picture. With 20 cells the step is 0.05: row 19 starts at 0.95 and is drawn, row 20
    // comes to about 1 and ends the loop.
    for (int32_t row = 0; static_cast<float>(row) * step < 0.9999f; ++row) {
        const float v = static_cast<float>(row) * step;
        for (int32_t column = 0; static_cast<float>(column) * step < 0.9999f; ++column) {
            const float u = static_cast<float>(column) * step;
            const MeshVertex start = corner(u, v);
            // This is the corner diagonally opposite start. Both triangles use it, so together
            // they cover the cell without a gap.
            const MeshVertex across = corner(u + step, v + step);
            // The filler changes the vertices in place.
            polygon.vertices[0] = start;
            polygon.vertices[1] = across;
            polygon.vertices[2] = corner(u + step, v);
            graphics.FillMeshPolygon(polygon, false);
            polygon.vertices[0] = start;
            polygon.vertices[1] = across;
            polygon.vertices[2] = corner(u, v + step);
            graphics.FillMeshPolygon(polygon, false);
        }
    }
}

} // namespace

// Takes and returns a point in the layer's own coordinates. The skeleton works in the space the
// layer is placed in, so the point goes out through the layer's matrix, is bent there and comes
// back through the inverse. Draw has already applied the same matrix to the context, which then
// carries the result to the bent place.
QV_Vector2 ImageLayer::BoneWarp::Apply(const QV_Vector2& point) const
{
    if (!skeleton)
        return point;
    QV_Vector2 placed = point;
    layer.Transform(placed);
    QV_Vector2 bent;
    if (editing) {
        // This call bends its argument in place, while the one for rendering takes the coordinates
        // apart from the result.
        bent = placed;
        skeleton->FlexiTransformPoint(bent);
    } else {
        skeleton->FlexiTransform(bent, placed.x, placed.y);
    }
    inverse.Transform(bent);
    return bent;
}

// Collects what Apply needs for one drawing. Without a skeleton the warp hands points back
// unchanged, so callers need no separate case for an unbent picture. The matrix belongs to the
// current local frame, so the warp must not be kept for another one.
ImageLayer::BoneWarp ImageLayer::MakeBoneWarp(KavoDoc* doc, bool editing)
{
    BoneWarp warp;
    warp.editing = editing;
    K_Skeleton* skeleton = parentBone == kWarpedByBones ? BoneSource(doc) : nullptr;
    if (!skeleton)
        return warp;
    GetLayerTransform(LocalFrame(), warp.layer, doc);
    warp.inverse = warp.layer;
    // A layer squeezed to nothing cannot carry bent points back: it stays unbent.
    if (warp.inverse.Invert())
        warp.skeleton = skeleton;
    return warp;
}

// Gives the parent's skeleton, which stays the parent's, or null when nothing should bend. At
// frame 0 the picture keeps its unbent shape unless the bone tool is active; without a document
// that test is skipped.
K_Skeleton* ImageLayer::BoneSource(KavoDoc* doc) const
{
    KavoLayer* holder = Parent();
    if (!holder || !holder->IsBoneType())
        return nullptr;
    if (doc && doc->fCurFrame == 0 && !doc->BoneToolActive())
        return nullptr;
    return &static_cast<BoneLayer*>(holder)->fSkeleton;
}

// Asks only whether the parent has bones, not which frame it is. At frame 0 the picture may
// therefore still be drawn as a grid although BoneSource gives no skeleton and every point stays
// put.
bool ImageLayer::IsWarped() const
{
    KavoLayer* holder = Parent();
    return parentBone == kWarpedByBones && holder && holder->IsBoneType()
        && static_cast<BoneLayer*>(holder)->fSkeleton.GetNumBones() > 0;
}

// Projects the four corners with the context's present matrix and compares the depth of three with
// the first. The layer's matrix must already be applied, or the answer is about some other
// placement.
bool ImageLayer::IsInPerspective(KavoDoc* doc, const QV_Graphics& graphics) const
{
    if (!doc || !doc->fAllow3D)
        return false;
    const float w = fShapeWidth / 2;
    const float h = fShapeHeight / 2;
    const float first = graphics.ProjectPoint(-w, h).z;
    const QV_Vector2 others[3] = {QV_Vector2(w, h), QV_Vector2(w, -h), QV_Vector2(-w, -h)};
    for (const QV_Vector2& corner : others) {
        if (std::fabs(graphics.ProjectPoint(corner.x, corner.y).z - first) > kFlatDepth)
            return true;
    }
    return false;
}

// Zero means that a single four-cornered polygon is enough, which only the editing view may
// answer. A bent or tilted picture needs many small cells, because a flat polygon cannot follow
// the curve.
int32_t ImageLayer::PictureGridCells(KavoDoc* doc, const QV_Graphics& graphics, bool rendering) const
{
    const bool bent = IsWarped() || IsInPerspective(doc, graphics);
    if (rendering)
        return bent ? kRenderGridCells : kEditorGridCells;
    return bent ? kEditorGridCells : 0;
}

// Maps u and v from 0 to 1, counted from the top left, to a picture centred on the layer's zero
// point with y upwards. For a shape of 200 by 100, (0, 0) gives (-100, 50) and (1, 1) gives (100,
// -50).
QV_Vector2 ImageLayer::GridCorner(float u, float v) const
{
    return QV_Vector2(-fShapeWidth / 2 + u * fShapeWidth, fShapeHeight / 2 - v * fShapeHeight);
}

void ImageLayer::Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer&, int32_t* drawMode,
                      KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings)
{
    // The frame is synchronised before anything else, since the transform, the overlay and the
    // bones all depend on it.
    SyncCurFrame(doc);
    if (settings && settings->fSwfMovie && !IsFlat())
        return;
    // A null drawMode counts as 0, which ends in DrawPicture.
    const int32_t mode = drawMode ? *drawMode : 0;
    if ((mode == kDrawModeOnionSkinCurrent && currentLayer != this) || !graphics)
        return;
    RunLayerScript();
    LoadSource(graphics->HasTarget() ? graphics->fTarget.depth : 32, doc);
    // The saver also restores the caller's matrix when the stack was already full.
    QV_Graphics::StateSaver saved(*graphics);
    QV_Matrix matrix;
    GetLayerTransform(LocalFrame(), matrix, doc);
    graphics->ApplyMatrix(matrix);
    // A quality feature is used only when both the layer and the view have its bit set.
    const int32_t quality = qualityFlags & graphics->fDrawing.QualityFlags();
    if (mode == kDrawModeOverlay || mode == kDrawModeOnionSkin || mode == kDrawModeOnionSkinCurrent)
        DrawOverlay(*graphics, mode, quality);
    else if (mode == kDrawModeSwf)
        AddToSwf(doc, graphics);
    else
        DrawPicture(doc, *graphics, quality, editState && *editState != 0);
}

void ImageLayer::DrawOverlay(XGraphics& graphics, int32_t mode, int32_t quality)
{
    if (!IsSelectedForEditing(graphics.fDrawing.QualityFlags()))
        return;
    const bool smoothing = graphics.fSmoothing;
    graphics.SetSmoothing(mode == kDrawModeOverlay || (quality & kQualitySmoothLines) != 0);
    graphics.SetColor(KavoGlobals::ElemCol);
    // The corners do not pass through the bone warp, so the outline stays a straight rectangle
    // even around a bent picture.
    const QV_Vector2 corners[4] = {GridCorner(0, 0), GridCorner(1, 0), GridCorner(1, 1), GridCorner(0, 1)};
    for (int32_t i = 0; i < 4; ++i) {
        const QV_Vector2& from = corners[i];
        // The remainder closes the outline: after corner 3 comes corner 0.
        const QV_Vector2& to = corners[(i + 1) % 4];
        graphics.DrawLine(from.x, from.y, to.x, to.y);
    }
    if (mode == kDrawModeOverlay) {
        graphics.SetColor(KavoGlobals::InacCol);
        DrawOriginMarker(&graphics, origin.x, origin.y);
        for (int32_t i = 0; i < CountTrackingPoints(); ++i) {
            const TrackingPoint& point = *fTrackingPoints[i];
            // Both ends of the range count. The index is the place in the list, so a point keeps
            // its colour while others are out of their range.
            if (point.StartFrame() <= curFrame && curFrame <= point.fLastFrame)
                DrawTrackingPoint(graphics, point, i);
        }
    }
    graphics.SetSmoothing(smoothing);
}

// The radii are lengths in the picture's pixels. Each is measured by converting the centre and a
// point that far to its right, then taking their distance in layer units. Where ImageToLayer
// halves lengths, a radius of 20 is drawn as 10.
void ImageLayer::DrawTrackingPoint(XGraphics& graphics, const TrackingPoint& point, int32_t index)
{
    const QV_Vector2 position = point.fAnimPos.Value();
    QV_Vector2 center, compareEdge, searchEdge;
    ImageToLayer(position, center);
    ImageToLayer(position + QV_Vector2(static_cast<float>(point.fCompareRadius), 0.0f), compareEdge);
    ImageToLayer(position + QV_Vector2(static_cast<float>(point.fSearchRadius), 0.0f), searchEdge);
    const float compare = (compareEdge - center).Mag();
    const float search = (searchEdge - center).Mag();
    const int32_t penWidth = graphics.fPenWidth;

    graphics.SetColor(255, 255, 255, 64);
    graphics.FillCircle(compare, center.x, center.y);
    graphics.SetColor(0, 0, 0, 64);
    graphics.FillCircle(search, center.x, center.y);
    if (point.fSelected)
        graphics.SetColor(KavoGlobals::SelCol);
    else
        graphics.SetColor(0, 0, 0, 255);
    graphics.DrawLine(center.x - search, center.y, center.x + search, center.y);
    graphics.DrawLine(center.x, center.y - search, center.x, center.y + search);
    // The wide white circles go first and the thin coloured ones over them, so a light rim keeps
    // them visible on a dark picture.
    graphics.SetPenWidth(2);
    graphics.SetColor(255, 255, 255, 255);
    graphics.FrameCircle(compare, center.x, center.y);
    graphics.FrameCircle(search, center.x, center.y);
    graphics.SetPenWidth(1);
    graphics.SetColor(kTrackingPointColors[index % kMaxTrackingPoints]);
    graphics.FrameCircle(compare, center.x, center.y);
    graphics.FrameCircle(search, center.x, center.y);
    graphics.SetPenWidth(static_cast<float>(penWidth));
}

// Turns the masking mode into fill flags. Two of the modes also clear the mask right here, so this
// must be called once for each drawing, before the picture is filled.
int32_t ImageLayer::EditorFillMode(XGraphics& graphics, int32_t quality) const
{
    if (!(quality & kQualityMasking))
        return FM_FILL;
    int32_t mode = masking;
    KavoLayer* holder = Parent();
    // A group with no mask of its own passes its masking mode on, and that replaces the image's
    // own setting.
    if (holder && holder->IsGroupType() && static_cast<GroupLayer*>(holder)->GetGroupMask() == GROUP_MASK_NONE)
        mode = holder->MaskingMode();
    switch (mode) {
    case MM_NOTMASKED:
        return FM_FILL;
    case MM_ADD_MASK:
        return FM_MASKED | FM_SET_MASK;
    case MM_SUB_MASK:
        return FM_MASKED | FM_CLEAR_MASK;
    case MM_ADD_MASK_INVIS:
        return FM_SET_MASK;
    case MM_SUB_MASK_INVIS:
        return FM_CLEAR_MASK;
    case MM_CLEAR_ADD_MASK:
        graphics.ClearMask();
        return FM_MASKED | FM_SET_MASK;
    case MM_CLEAR_ADD_MASK_INVIS:
        graphics.ClearMask();
        return FM_SET_MASK;
    default:
        return FM_MASKED;
    }
}

void ImageLayer::DrawPicture(KavoDoc* doc, XGraphics& graphics, int32_t quality, bool quickDraw)
{
    graphics.SetFillMode(EditorFillMode(graphics, quality));
    // Fetched once to leave early when there is no picture, and again after RefreshMovie, which
    // may have changed the pixels the first buffer described.
    QV_PixelBuffer picture;
    // Every way out sets the fill mode back, so later layers never draw into the mask.
    if (fPicture.GetPixelBuffer(picture) != 0 || !(quality & (kQualityPicture | kQualitySmoothPicture))
        || !RefreshMovie(doc) || fPicture.GetPixelBuffer(picture) != 0) {
        graphics.SetFillMode(FM_FILL);
        return;
    }
    graphics.SetTexture(&picture);
    MeshPolygon polygon;
    // Quick drawing, asked for by a nonzero edit state, uses the plain copy even when smoothing is
    // on.
    polygon.mode = (quality & kQualitySmoothPicture) && !quickDraw ? MP_TEXTURE_BLEND : MP_TEXTURE_COPY;
    const int32_t cells = PictureGridCells(doc, graphics, false);
    if (cells == 0) {
        polygon.count = 4;
        // The corners run round the edge from the top left, each with the u and v it was made
        // from, so the texture lies upright.
        polygon.vertices[0] = PictureVertex(GridCorner(0, 0), 0, 0);
        polygon.vertices[1] = PictureVertex(GridCorner(1, 0), 1, 0);
        polygon.vertices[2] = PictureVertex(GridCorner(1, 1), 1, 1);
        polygon.vertices[3] = PictureVertex(GridCorner(0, 1), 0, 1);
        graphics.FillMeshPolygon(polygon, false);
    } else {
        // The editing flag selects the skeleton's in-place bending for this view.
        const BoneWarp warp = MakeBoneWarp(doc, true);
        FillGrid(graphics, polygon, cells,
                 [&](float u, float v) { return PictureVertex(warp.Apply(GridCorner(u, v)), u, v); });
    }
    // The picture's pixels may go before the context does.
    graphics.SetTexture(nullptr);
    graphics.SetFillMode(FM_FILL);
}
