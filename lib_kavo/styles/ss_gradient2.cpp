// SS_Gradient2: the multi-stop gradient's settings, record, colour lookup and grid renderer.
//
// Design note: Render lays a grid of cells over the shape's bounds (grown by 7.5 % on every
// side), gives every grid point its gradient parameter s and, when a parent bone layer moves the
// layer's points, moves the grid point the same way, so the gradient bends with the bones. Each
// cell is two triangles. The editor interpolates corner colours; the final render interpolates s
// and looks the colour up per pixel through the rasteriser's colour callback. Grid points are
// worked out once per row pair rather than once per cell corner: the bone transform is the
// costly part.
#include "lib_kavo/styles/ss_gradient2.h"

#include <algorithm>
#include <cmath>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_point.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "framework/graphics/raster/qv_raster.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/kavorecordio.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/draw/xgraphics.h"

namespace {

// The first document version that stores the allow-transparency flag.
constexpr int32_t kTransparencyVersion = 28;

constexpr float kPi = 3.14159265f;
// The grid overlaps the shape's bounds by 7.5 % on every side.
constexpr float kGridOverlap = 1.15f;
// Cells of about 6 pixels in the final render, at most 500 per side; about 16 in the editor,
// at most 100.
constexpr int32_t kFinalCellPixels = 6;
constexpr int32_t kFinalMaxCells = 500;
constexpr float kEditorCellsPerPixel = 0.0625f;
constexpr int32_t kEditorMaxCells = 100;
// A triangle whose angle parameters spread wider than this straddles the angle kind's seam.
constexpr float kSeamSpread = 0.85f;
// Handles closer than this give no direction: the whole grid takes the first stop's colour,
// which a parameter below every stop's position gives.
constexpr float kShortestAxis = 1e-6f;
constexpr float kBeforeEveryStop = -1e30f;

// The stops' current values side by side, so the per-pixel lookup reads no channel.
struct StopTable {
    std::vector<float> positions;
    std::vector<QV_ColorVector> colors;
    int32_t kind = SS_Gradient2::KIND_LINEAR;
};

void FillStopTable(const SS_Gradient2& gradient, StopTable& table)
{
    table.kind = gradient.fKind;
    table.positions.clear();
    table.colors.clear();
    for (const std::unique_ptr<SS_Gradient2::ColorStop>& stop : gradient.fStops) {
        table.positions.push_back(stop->fPosition.Value());
        table.colors.emplace_back(stop->fColor.Value());
    }
}

// Stops whose positions are equal make a hard edge: below them the lower pair mixes, at them
// the upper stop begins, and no division by their zero distance happens.
QV_ColorVector ColorAmongStops(const StopTable& table, float s)
{
    QV_ColorVector color;
    const size_t count = table.positions.size();
    if (count == 0)
        return color;
    if (s < table.positions[0])
        return table.colors[0];
    for (size_t i = 0; i + 1 < count; ++i) {
        const float next = table.positions[i + 1];
        if (s < next) {
            const float f = (s - table.positions[i]) / (next - table.positions[i]);
            const QV_ColorVector& a = table.colors[i];
            const QV_ColorVector& b = table.colors[i + 1];
            color.Set(f * b.r + (1.0f - f) * a.r, f * b.g + (1.0f - f) * a.g, f * b.b + (1.0f - f) * a.b,
                      f * b.a + (1.0f - f) * a.a);
            return color;
        }
    }
    return table.colors[count - 1];
}

rgb_color WrappedColorAmongStops(const StopTable& table, float s)
{
    if (table.kind == SS_Gradient2::KIND_ANGLE && s > 1.0f)
        s -= 1.0f;
    return ColorAmongStops(table, s).AsColorStruct();
}

// The rasteriser's colour callback: u carries s.
uint32_t GradientPixelColor(float u, float, void* data)
{
    return PackColor(WrappedColorAmongStops(*static_cast<const StopTable*>(data), u));
}


// One point of the grid, worked out once for the up to four cells around it.
struct GridPoint {
    float s = 0.0f;
    QV_ColorVector color;
    // Position in the rasteriser's normalised units.
    float x = 0.0f;
    float y = 0.0f;
    // False when the point could not be projected onto the target.
    bool placed = false;
};

// What every grid point of one render shares.
struct GridSetup {
    // The grid's top-left corner and its span; v grows downwards.
    float left = 0.0f;
    float top = 0.0f;
    float spanX = 0.0f;
    float spanY = 0.0f;
    // The gradient axis from handle 1, its unit direction and length.
    QV_Vector2 start;
    QV_Vector2 direction;
    float length = 0.0f;
    int32_t kind = SS_Gradient2::KIND_LINEAR;
    // The editor needs the corner colours; the final render looks them up per pixel.
    bool cornerColors = false;
    const StopTable* stops = nullptr;
    // Set when the grid follows a parent skeleton: the layer's matrix and its inverse.
    K_Skeleton* skeleton = nullptr;
    QV_Matrix layerMatrix;
    QV_Matrix inverseLayerMatrix;
    const XGraphics* graphics = nullptr;
};

float GradientParameter(const GridSetup& grid, const QV_Vector2& point)
{
    if (!(grid.length >= kShortestAxis))
        return kBeforeEveryStop;
    const QV_Vector2 r = point - grid.start;
    switch (grid.kind) {
    case SS_Gradient2::KIND_RADIAL:
        return r.Mag() / grid.length;
    case SS_Gradient2::KIND_REFLECTED:
        return std::fabs(r.Dot(grid.direction)) / grid.length;
    case SS_Gradient2::KIND_ANGLE: {
        const QV_Vector2 n = r.Norm();
        const float dot = n.Dot(grid.direction);
        const float cross = grid.direction.x * n.y - grid.direction.y * n.x;
        return (std::atan2(-cross, -dot) + kPi) / (2.0f * kPi);
    }
    default:
        return r.Dot(grid.direction) / grid.length;
    }
}

// s is taken where the point lies before the bones move it, so the gradient bends with them.
void MakeGridPoint(const GridSetup& grid, float u, float v, GridPoint& point)
{
    QV_Vector2 world(grid.left + u * grid.spanX, grid.top - v * grid.spanY);
    point.s = GradientParameter(grid, world);
    if (grid.cornerColors)
        point.color = ColorAmongStops(*grid.stops, point.s);
    if (grid.skeleton) {
        grid.layerMatrix.Transform(world);
        grid.skeleton->FlexiTransformPoint(world);
        grid.inverseLayerMatrix.Transform(world);
    }
    QV_Point pixel;
    point.placed = grid.graphics->WorldToScreen(world, pixel);
    const float halfWidth = static_cast<float>(grid.graphics->Width()) * 0.5f;
    const float halfHeight = static_cast<float>(grid.graphics->Height()) * 0.5f;
    point.x = (static_cast<float>(pixel.x) - halfWidth) / halfHeight;
    point.y = (halfHeight - static_cast<float>(pixel.y)) / halfHeight;
}

// A triangle whose parameters spread across the angle kind's seam would interpolate through
// every colour on the way round; its corners below one half go round once more instead, and the
// colour lookup wraps them back.
void DrawGridTriangle(QV_Raster& raster, uint8_t mode, const GridPoint* const corners[3], bool seam)
{
    QV_RasterPolygon polygon;
    polygon.mode = mode;
    polygon.count = 3;
    for (int32_t i = 0; i < 3; ++i) {
        const GridPoint& corner = *corners[i];
        QV_RasterVertex& vertex = polygon.vertices[i];
        const float s = seam && corner.s < 0.5f ? corner.s + 1.0f : corner.s;
        vertex.x = corner.x;
        vertex.y = corner.y;
        vertex.u = s;
        vertex.v = s;
        vertex.r = corner.color.r;
        vertex.g = corner.color.g;
        vertex.b = corner.color.b;
        vertex.a = corner.color.a;
    }
    raster.DrawPolygonFiltered(polygon);
}

bool Straddles(const GridPoint* const* corners, int32_t count)
{
    float low = corners[0]->s;
    float high = corners[0]->s;
    for (int32_t i = 1; i < count; ++i) {
        low = std::min(low, corners[i]->s);
        high = std::max(high, corners[i]->s);
    }
    return high - low > kSeamSpread;
}

// Cell (u, v) is the triangles (u v, u+1 v+1, u+1 v) and (u v, u+1 v+1, u v+1), drawn while
// their corners, taken in that order, could be placed: a corner that cannot be placed drops the
// rest of its cell.
void DrawGrid(const GridSetup& grid, int32_t columns, int32_t rows, QV_Raster& raster, uint8_t mode)
{
    const float du = 1.0f / static_cast<float>(columns);
    const float dv = 1.0f / static_cast<float>(rows);
    std::vector<GridPoint> upper(static_cast<size_t>(columns) + 1);
    std::vector<GridPoint> lower(upper.size());
    for (int32_t i = 0; i <= columns; ++i)
        MakeGridPoint(grid, static_cast<float>(i) * du, 0.0f, upper[i]);
    const bool angle = grid.kind == SS_Gradient2::KIND_ANGLE;
    for (int32_t j = 0; j < rows; ++j) {
        const float v = static_cast<float>(j + 1) * dv;
        for (int32_t i = 0; i <= columns; ++i)
            MakeGridPoint(grid, static_cast<float>(i) * du, v, lower[i]);
        for (int32_t i = 0; i < columns; ++i) {
            const GridPoint* corners[4] = {&upper[i], &lower[i + 1], &upper[i + 1], &lower[i]};
            if (!corners[0]->placed || !corners[1]->placed || !corners[2]->placed)
                continue;
            DrawGridTriangle(raster, mode, corners, angle && Straddles(corners, 3));
            if (!corners[3]->placed)
                continue;
            const GridPoint* second[3] = {corners[0], corners[1], corners[3]};
            DrawGridTriangle(raster, mode, second, angle && Straddles(corners, 4));
        }
        std::swap(upper, lower);
    }
}

// The skeleton of the parent bone layer when it moves the layer's points: not for a layer bound
// to one bone, and at frame 0 (the rest pose) only while a bone tool shows the bones at work.
K_Skeleton* FollowedSkeleton(KavoLayer* layer, KavoDoc* document)
{
    if (!layer || !document)
        return nullptr;
    KavoLayer* parent = layer->Parent();
    if (!parent || (parent->LayerType() != LT_BONE && parent->LayerType() != LT_SWITCH))
        return nullptr;
    if (layer->LayerParentBone() != -1)
        return nullptr;
    if (document->fCurFrame == 0 && !document->BoneToolActive())
        return nullptr;
    return &static_cast<BoneLayer*>(parent)->fSkeleton;
}

// Without a shape the axis crosses the bounds: left to right for linear, centre to right for
// reflected, centre to top for radial and angle.
void PlaceAxis(GridSetup& grid, const K_Shape* shape, const QV_BoundingBox& bounds)
{
    QV_Vector2 end;
    const QV_Vector2 centre((bounds.fMin.x + bounds.fMax.x) * 0.5f, (bounds.fMin.y + bounds.fMax.y) * 0.5f);
    if (shape) {
        grid.start = shape->EffectHandle1();
        end = shape->EffectHandle2();
    } else if (grid.kind == SS_Gradient2::KIND_LINEAR) {
        grid.start = QV_Vector2(bounds.fMin.x, centre.y);
        end = QV_Vector2(bounds.fMax.x, centre.y);
    } else if (grid.kind == SS_Gradient2::KIND_REFLECTED) {
        grid.start = centre;
        end = QV_Vector2(bounds.fMax.x, centre.y);
    } else {
        grid.start = centre;
        end = QV_Vector2(centre.x, bounds.fMax.y);
    }
    grid.length = (end - grid.start).Mag();
    if (grid.length >= kShortestAxis)
        grid.direction = (end - grid.start) / grid.length;
}

// The grid covers the bounds grown by 7.5 % on every side; the bones' matrices are the layer's
// at the document's frame.
void PlaceGrid(GridSetup& grid, const QV_BoundingBox& bounds, const K_Shape* shape, KavoLayer* layer,
               KavoDoc* document)
{
    grid.spanX = (bounds.fMax.x - bounds.fMin.x) * kGridOverlap;
    grid.spanY = (bounds.fMax.y - bounds.fMin.y) * kGridOverlap;
    grid.left = (bounds.fMin.x + bounds.fMax.x) * 0.5f - grid.spanX * 0.5f;
    grid.top = (bounds.fMin.y + bounds.fMax.y) * 0.5f + grid.spanY * 0.5f;
    PlaceAxis(grid, shape, bounds);
    grid.skeleton = FollowedSkeleton(layer, document);
    if (grid.skeleton) {
        layer->GetLayerTransform(document->fCurFrame, grid.layerMatrix, document);
        grid.inverseLayerMatrix = grid.layerMatrix;
        grid.inverseLayerMatrix.Invert();
    }
}

// Scratch's pixels over rect go onto the target's. The shape keeps its coverage unless the
// gradient may carry its own alpha: the editor blends only where the shape is, the final render
// over it, or with allow transparency copies the colours and keeps the lower alpha.
void MergeIntoTarget(const QV_PixelBuffer& target, const QV_PixelBuffer& scratch, QV_Rect rect, bool finalRender,
                     bool allowTransparency)
{
    if (!rect.Intersect(QV_Rect(0, 0, target.width - 1, target.height - 1)))
        return;
    QV_PixelBuffer destination, source;
    PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, false, target, destination);
    PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, false, scratch, source);
    if (!finalRender)
        CompositeImageInside(source, destination, 0, 0);
    else if (allowTransparency)
        CopyImageMinAlpha(source, destination, 0, 0);
    else
        CompositeImage(source, destination, 0, 0, false);
}

} // namespace

SS_Gradient2::SS_Gradient2() : fKind(KIND_LINEAR), fAllowTransparency(false), fCachedFrame(-1)
{
    fStops.reserve(4);
    AddStop(0.0f, rgb_color{255, 255, 255, 255});
    AddStop(1.0f, rgb_color{0, 0, 0, 255});
}

int32_t SS_Gradient2::StyleType() const { return SS_TYPE_GRADIENT2; }

bool SS_Gradient2::IsPositionDependent() const { return true; }

bool SS_Gradient2::HasEditorPreview() const { return true; }

int32_t SS_Gradient2::Duration() const
{
    int32_t duration = 0;
    for (const std::unique_ptr<ColorStop>& stop : fStops)
        duration = std::max({duration, stop->fPosition.Duration(), stop->fColor.Duration()});
    return duration;
}

int32_t SS_Gradient2::CountChannels() const { return 2 * CountStops(); }

AnimChannel* SS_Gradient2::Channel(int32_t index)
{
    ColorStop* stop = index >= 0 ? StopAt(index / 2) : nullptr;
    if (!stop)
        return nullptr;
    if (index % 2 == 0)
        return &stop->fPosition;
    return &stop->fColor;
}

// A side narrower than one cell still gets one: no cells would make the cell size 1 / 0.
int32_t SS_Gradient2::GridCells(int32_t pixels, bool finalRender)
{
    int32_t cells = finalRender ? std::min(pixels / kFinalCellPixels, kFinalMaxCells)
                                : std::min(static_cast<int32_t>(static_cast<float>(pixels) * kEditorCellsPerPixel),
                                           kEditorMaxCells);
    return std::max(cells, 1);
}

SS_Gradient2::ColorStop* SS_Gradient2::StopAt(int32_t index) const
{
    if (index < 0 || index >= CountStops())
        return nullptr;
    return fStops[index].get();
}

SS_Gradient2::ColorStop* SS_Gradient2::AddStop(float position, rgb_color color)
{
    fStops.push_back(std::make_unique<ColorStop>());
    ColorStop* stop = fStops.back().get();
    stop->fPosition.SetValue(0, position);
    stop->fColor.SetValue(0, color);
    return stop;
}

void SS_Gradient2::SetFrame(int32_t frame)
{
    if (frame == fCachedFrame)
        return;
    for (const std::unique_ptr<ColorStop>& stop : fStops) {
        stop->fPosition.SetCurFrame(frame);
        stop->fColor.SetCurFrame(frame);
    }
    fCachedFrame = frame;
    SortStops();
}

// Each stop goes in front of the first earlier stop lying beyond it; equal positions keep
// their order.
void SS_Gradient2::SortStops()
{
    for (size_t i = 1; i < fStops.size(); ++i) {
        const float position = fStops[i]->fPosition.Value();
        for (size_t j = 0; j < i; ++j) {
            if (fStops[j]->fPosition.Value() > position) {
                std::rotate(fStops.begin() + j, fStops.begin() + i, fStops.begin() + i + 1);
                break;
            }
        }
    }
}

QV_ColorVector SS_Gradient2::ColorAt(float s) const
{
    StopTable table;
    FillStopTable(*this, table);
    return ColorAmongStops(table, s);
}

rgb_color SS_Gradient2::ColorAtWrapped(float s) const
{
    StopTable table;
    FillStopTable(*this, table);
    return WrappedColorAmongStops(table, s);
}

// The stops are a list of their own: their channels are numbered by Channel, two to a stop.
const KavoFieldTable<SS_Gradient2>& SS_Gradient2::Fields()
{
    using G = SS_Gradient2;
    auto transparency = [](G& gradient, QV_IoStream& stream, int32_t&) {
        gradient.fAllowTransparency = false;
        return stream.Version() < kTransparencyVersion || stream.ReadBool(gradient.fAllowTransparency);
    };
    static const KavoField<G> kFields[] = {
        {"kind", 0, FieldAt<&G::fKind>},
        {"allow_transparency", 0, FieldAt<&G::fAllowTransparency>, {}, 0, nullptr, transparency},
        {"stops", 0, nullptr, {}, 0, nullptr, ReadStops, WriteStops},
    };
    static const KavoFieldTable<G> table(kFields);
    return table;
}

bool SS_Gradient2::Load(QV_IoStream& stream)
{
    fStops.clear();
    fCachedFrame = -1;
    return Fields().ReadValues(*this, stream);
}

// Stops are made one by one as their blocks arrive, so a broken count costs nothing before
// the first block that is missing.
bool SS_Gradient2::ReadStops(SS_Gradient2& gradient, QV_IoStream& stream, int32_t&)
{
    int32_t count;
    if (!KavoRecordIO::ReadCount(stream, count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        gradient.fStops.push_back(std::make_unique<ColorStop>());
        ColorStop& stop = *gradient.fStops.back();
        if (!stop.fPosition.Load(stream, true) || !stop.fColor.Load(stream, true))
            return false;
    }
    return true;
}

void SS_Gradient2::Save(QV_IoStream& stream)
{
    Fields().WriteValues(*this, stream);
}

void SS_Gradient2::WriteStops(SS_Gradient2& gradient, QV_IoStream& stream)
{
    stream.WriteInt(gradient.CountStops());
    stream.WriteNewline();
    for (const std::unique_ptr<ColorStop>& stop : gradient.fStops) {
        SaveChannel(stream, stop->fPosition);
        SaveChannel(stream, stop->fColor);
    }
}

// In the final render without allow transparency the gradient is blended over a copy of the
// shape's pixels, so the merge leaves the shape's coverage as it was.
void SS_Gradient2::Render(XGraphics* graphics, QV_PixelBuffer*, QV_Rect rect, QV_BoundingBox bounds,
                          QV_PixelBuffer* scratch, KavoDoc* document, KavoLayer* layer, float, K_Shape* shape,
                          bool finalRender)
{
    if (!graphics || !graphics->HasTarget() || !scratch)
        return;
    const QV_PixelBuffer& target = graphics->fTarget;
    if (target.bytesPerPixel != 4 || scratch->bytesPerPixel != 4 || scratch->width != target.width
        || scratch->height != target.height)
        return;
    QV_PixelBuffer shapeScratch;
    if (PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, false, *scratch, shapeScratch) != 0)
        return;
    if (layer)
        SetFrame(layer->CurFrame());
    graphics->Push();

    StopTable stops;
    FillStopTable(*this, stops);
    GridSetup grid;
    grid.kind = fKind;
    grid.cornerColors = !finalRender;
    grid.stops = &stops;
    grid.graphics = graphics;
    PlaceGrid(grid, bounds, shape, layer, document);

    const bool overShape = finalRender && !fAllowTransparency;
    if (overShape) {
        QV_PixelBuffer shapePixels;
        PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, false, target, shapePixels);
        CopyImageRect(shapePixels, shapeScratch, 0, 0);
    } else {
        FillImage(shapeScratch, rgb_color{0, 0, 0, 0});
    }
    QV_Raster raster;
    raster.SetTarget(*scratch, nullptr);
    raster.fColorCallback = GradientPixelColor;
    raster.fColorCallbackData = &stops;
    const uint8_t mode = !finalRender ? RASTER_GOURAUD_ALPHA
                                      : (fAllowTransparency ? RASTER_CALLBACK : RASTER_CALLBACK_BLEND);
    const int32_t columns = GridCells(rect.right - rect.left + 1, finalRender);
    const int32_t rows = GridCells(rect.bottom - rect.top + 1, finalRender);
    DrawGrid(grid, columns, rows, raster, mode);
    graphics->Pop();

    MergeIntoTarget(target, *scratch, rect, finalRender, fAllowTransparency);
}
