// XGraphics: target and centre, texture, shape chaining, screen matrix, pick window, markers and textured polygons.
#include "lib_kavo/draw/xgraphics.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/raster/qv_raster3d.h"
#include "lib_kavo/draw/texturedpolygonfiller.h"

// Keeps the state that textured fills and depth picking share, and prepares polygons for the
// filler. SetTarget has to succeed before view units mean anything, since the centre comes from
// it; BeginDraw then brings an attached raster to the same target with fresh depths. SetPickWindow
// takes a reference depth from that raster, and IsPickWindowHit compares the window with it and
// moves it on. FillMeshPolygon brings vertices to view units and passes the target, texture and
// mask, gathered by FillState, to a filler that lives for one call.
static_assert(static_cast<uint32_t>(QV_Raster3D::kClearDepth) == XGraphics::kClearPickValue,
              "an untouched pick window holds the cleared depth");

namespace {

// More lines than this would only fill the target and take for ever.
const double kMostGridLines = 100000.0;

// A fixed start, so brush jitter is the same in every run; the render manager reseeds its
// context for every frame and layer.
constexpr uint32_t kFirstSeed = 5489u;

} // namespace

XGraphics::XGraphics()
{
    // A negative point means picking is off; IsPickWindowHit tests it before it looks at the
    // window.
    fDepthPickPoint = QV_Point(-1, -1);
    fRandom.Seed(kFirstSeed);
}

XGraphics::~XGraphics() = default;

int32_t XGraphics::SetTarget(const QV_PixelBuffer* buffer)
{
    const int32_t result = QV_Graphics::SetTarget(buffer);
    // On failure the old centre stays, and buffer is read only after the base class has accepted
    // it. A 640 x 480 target gives (320, 240), so fCenterY is also the number of pixels in one
    // view unit.
    if (result == 0) {
        fCenterX = static_cast<float>(buffer->width) * 0.5f;
        fCenterY = static_cast<float>(buffer->height) * 0.5f;
    }
    return result;
}

void XGraphics::BeginDraw()
{
    QV_Graphics::BeginDraw();
    if (f3DRaster && HasTarget()) {
        f3DRaster->SetTarget(fTarget);
        f3DRaster->ClearDepth();
    }
}

bool XGraphics::EndShape()
{
    if (!fAntialiasedShapes || fCurveCount == 0)
        return QV_Graphics::EndShape();
    // Chaining works on the records, so it has to come before the replay turns them into edges.
    ChainShapeEdges(fCurves.get(), fCurveCount);
    // The records stay in the list's storage; from here on pieces become edges directly.
    const int32_t count = fCurveCount;
    // With collecting still on, AddCurveSegmentEdges would record the segments again instead of
    // making edges. The count is saved above because the list is marked empty here while its
    // records are still read.
    fCollectCurves = false;
    fCurveCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        const ShapeEdgeRecord record = fCurves[i];
        const QV_Vector2* p = record.points;
        if (record.kind == SHAPE_EDGE_CURVE_SEGMENT)
            AddCurveSegmentEdges(static_cast<K_Curve*>(record.curve), static_cast<K_Curve*>(record.profile),
                                 record.repeat, record.startPercent, record.endPercent);
        else
            AddBezier(p[0], p[1], p[2], p[3]);
    }
    if (fCrossingCount < 2)
        return QV_Graphics::EndShape();

    // Cut by the eye plane: the aliased filler closes the cut outline, each piece one cubic
    // (a curve segment the straight piece from its start to its end).
    const bool smoothing = fSmoothing;
    // The loop below reads fCurves once more, so neither this call nor BeginShape may disturb the
    // stored records.
    SetAntialiasedShapes(false);
    fSmoothing = true;
    BeginShape();
    for (int32_t i = 0; i < count; ++i) {
        const QV_Vector2* p = fCurves[i].points;
        AddBezier(p[0], p[1], p[2], p[3]);
    }
    const bool closed = QV_Graphics::EndShape();
    // Plain true restores the switch, because this point is reached only when fAntialiasedShapes
    // was set on entry.
    SetAntialiasedShapes(true);
    fSmoothing = smoothing;
    return closed;
}

void XGraphics::SetTexture(const QV_PixelBuffer* texture)
{
    bool rebuild = false;
    if (texture) {
        // Compared before the assignment, which overwrites the old height. Going from one 64-row
        // texture to another keeps the table.
        rebuild = !fTexture.pixels || texture->height != fTexture.height;
        fTexture = *texture;
    } else {
        fTexture.pixels = nullptr;
    }
    // A texture without pixels or rows ends up like no texture at all: null pixels and no row
    // table.
    if (!fTexture.pixels || fTexture.height <= 0) {
        fTexture.pixels = nullptr;
        fTextureRows.reset();
        return;
    }
    if (rebuild || !fTextureRows)
        fTextureRows.reset(new uint8_t*[fTexture.height]);
    // The pointers are rewritten even in a kept table, since a new texture of the same height can
    // have its pixels elsewhere.
    for (int32_t i = 0; i < fTexture.height; ++i)
        fTextureRows[i] = fTexture.Row(i);
}

QV_Raster3D* XGraphics::Attach3DRaster()
{
    // Only a new raster is cleared here, so a later layer that attaches again does not wipe the
    // depths through this call.
    const bool created = !f3DRaster;
    if (created)
        f3DRaster.reset(new QV_Raster3D());
    if (HasTarget()) {
        f3DRaster->SetTarget(fTarget);
        if (created)
            f3DRaster->ClearDepth();
    }
    return f3DRaster.get();
}

QV_Matrix& XGraphics::GetScreenMatrix(QV_Matrix& result, bool viewTransform) const
{
    const float centerX = static_cast<float>(fTarget.width) * 0.5f;
    const float centerY = static_cast<float>(fTarget.height) * 0.5f;
    QV_Matrix toPixels;
    // The step added last acts on a point first: scale about the origin, then move to the centre.
    // On a 640 x 480 target view point (1, 1) becomes pixel (560, 0).
    toPixels.Translate(centerX, centerY, 0.0f);
    toPixels.Scale(centerY, -centerY, 1.0f);
    if (viewTransform) {
        toPixels.Scale(fViewZoom, fViewZoom, 1.0f);
        toPixels.Translate(fViewOffset.x, fViewOffset.y, 0.0f);
    }
    // Inverted before the current matrix is multiplied in, so a world point first goes through
    // that matrix and then from pixels back to view units.
    toPixels.Invert();
    toPixels.Multiply(CurrentTransform());
    result = toPixels;
    return result;
}

void XGraphics::SetPickWindow(int32_t radius, int32_t x, int32_t y)
{
    if (!fTarget.Contains(x, y)) {
        fDepthPickPoint = QV_Point(-1, -1);
        return;
    }
    fDepthPickPoint = QV_Point(x, y);
    // 64-bit sums keep a large radius from overflowing. On a 640-wide target, x = 5 with radius 10
    // gives columns 0 to 15, both included.
    const int64_t lastColumn = fTarget.width - 1, lastRow = fTarget.height - 1;
    const auto clamp = [](int64_t value, int64_t last) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, last)); };
    fDepthPickWindow = QV_Rect(clamp(static_cast<int64_t>(x) - radius, lastColumn),
                               clamp(static_cast<int64_t>(y) - radius, lastRow),
                               clamp(static_cast<int64_t>(x) + radius, lastColumn),
                               clamp(static_cast<int64_t>(y) + radius, lastRow));
    fDepthPickValue = kClearPickValue;
    // The top-left depth stands for the whole window, so the comparison in IsPickWindowHit expects
    // a window of one depth when it is set.
    if (f3DRaster) {
        const int32_t* row = f3DRaster->DepthRow(fDepthPickWindow.top);
        if (row && fDepthPickWindow.left < f3DRaster->DepthWidth())
            fDepthPickValue = static_cast<uint32_t>(row[fDepthPickWindow.left]);
    }
}

bool XGraphics::IsPickWindowHit()
{
    if (fDepthPickPoint.x < 0 || fDepthPickPoint.y < 0 || !f3DRaster)
        return false;
    // The raster follows the target at BeginDraw; never read past the depths it has now.
    QV_Rect window = fDepthPickWindow;
    // Rectangle edges are inclusive, hence the - 1. Intersect leaves the shared part in window.
    if (!window.Intersect(QV_Rect(0, 0, f3DRaster->DepthWidth() - 1, f3DRaster->DepthHeight() - 1)))
        return false;
    for (int32_t y = window.top; y <= window.bottom; ++y) {
        const int32_t* row = f3DRaster->DepthRow(y);
        for (int32_t x = window.left; x <= window.right; ++x) {
            if (static_cast<uint32_t>(row[x]) == fDepthPickValue)
                continue;
            fDepthPickValue = static_cast<uint32_t>(row[x]);
            // Without the refill the other old depths would differ from the new reference and
            // count as hits next time. The source row[x] lies inside the filled range but only
            // receives its own value.
            for (int32_t fillY = window.top; fillY <= window.bottom; ++fillY)
                std::fill(f3DRaster->DepthRow(fillY) + window.left, f3DRaster->DepthRow(fillY) + window.right + 1,
                          row[x]);
            return true;
        }
    }
    return false;
}

void DrawOriginMarker(QV_Graphics* graphics, float x, float y)
{
    if (!graphics)
        return;
    // Two axes 0.2 long, each with two short strokes that form an arrowhead at its positive end.
    graphics->DrawLine(x - 0.1f, y, x + 0.1f, y);
    graphics->DrawLine(x + 0.1f, y, x + 0.08f, y + 0.02f);
    graphics->DrawLine(x + 0.1f, y, x + 0.08f, y - 0.02f);
    graphics->DrawLine(x, y - 0.1f, x, y + 0.1f);
    graphics->DrawLine(x, y + 0.1f, x + 0.02f, y + 0.08f);
    graphics->DrawLine(x, y + 0.1f, x - 0.02f, y + 0.08f);
}

void XGraphics::DrawGroundGrid(float spacing)
{
    // The negated test also turns away a spacing that is not a number, and the limit keeps the
    // casts below within int32_t.
    if (!(spacing > 0.0f) || 25.0 / spacing > kMostGridLines)
        return;
    // Truncation, so an exact quotient gives one extra line on the negative side only.
    const int32_t low = static_cast<int32_t>(-25.0f / spacing) - 1;
    // high is exclusive: spacing 1 gives low -26 and high 26, so lines run from -26 to 25.
    const int32_t high = static_cast<int32_t>(25.0f / spacing) + 1;
    for (int32_t i = low; i < high; ++i) {
        const float x = spacing * static_cast<float>(i);
        DrawLine(x, -25.0f, x, 25.0f);
    }
    for (int32_t i = low; i < high; ++i) {
        const float y = spacing * static_cast<float>(i);
        DrawLine(-25.0f, y, 25.0f, y);
    }
}

void XGraphics::FillMeshPolygon(MeshPolygon& polygon, bool inViewUnits)
{
    // The record holds eight vertices; a count beyond them would read past it.
    if (polygon.count < 3 || polygon.count > MeshPolygon::kMaxVertices || !HasTarget())
        return;
    // If a vertex fails, the ones before it are already rewritten, so the caller cannot take the
    // polygon for world coordinates afterwards.
    if (!inViewUnits) {
        for (int32_t i = 0; i < polygon.count; ++i) {
            MeshVertex& vertex = polygon.vertices[i];
            QV_Vector2 view;
            if (!WorldToScreen(QV_Vector2(vertex.x, vertex.y), view))
                return;
            vertex.x = view.x;
            vertex.y = view.y;
        }
    }
    // The filler keeps a reference to the state, so it must be a named local that outlives Fill.
    const TexturedFillState state = FillState();
    TexturedPolygonFiller(state).Fill(polygon);
}

TexturedFillState XGraphics::FillState() const
{
    TexturedFillState state;
    state.target = fTarget;
    state.texture = fTexture;
    state.textureRows = fTextureRows.get();
    // Outside any mask level the mask pointer stays null, even if the mask's storage still exists.
    if (fMask && fMaskLevel > 0) {
        state.mask = fMask.get();
        state.maskTestBits = fMaskTestBits;
        state.maskBit = fMaskBit;
    }
    state.fillMode = fFillMode;
    state.bilinear = fBilinearFilter;
    state.centerX = fCenterX;
    state.centerY = fCenterY;
    return state;
}
