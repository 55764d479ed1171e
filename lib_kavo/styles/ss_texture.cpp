// SS_Texture: the image texture's settings, record, drawing and gathering.
//
// Design note: in a render the texture is laid through a 40 x 40 grid over the shape's bounds
// (grown by 5 %), each cell two textured triangles. The grid lives in the layer's coordinates and
// is projected through the context, which already holds the layer's placement, so the texture
// moves with the layer; where a parent bone layer bends the layer's points, each grid point is
// bent the same way while its texture coordinates stay those of the unbent point. Tiles are
// anchored to the layer's own origin, so the pattern does not slide as the shape grows.
#include "lib_kavo/styles/ss_texture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_point.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/imagefiles/qv_imagecache.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "framework/graphics/raster/qv_raster.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bonelayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/render/xgraphics.h"
#include "platform/platform_file.h"

namespace {

// 1.05 as single precision stores it.
constexpr float kBoundsGrowth = 1.0499999523f;
constexpr int32_t kGridCells = 40;
constexpr float kGridStep = 0.025f;
// Tiles are sized against the target's height less this many pixels.
constexpr int32_t kTileHeightMargin = 128;

// One grid point: its place on the raster's target in normalised units and its texture
// coordinates, or not placed when it projects behind the eye.
struct GridPoint {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    bool placed = false;
};

// What every grid point of one render shares.
struct TextureGrid {
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // Texture coordinates of (s, t) are (s * kx + ox, t * ky + oy).
    float kx = 1.0f;
    float ky = 1.0f;
    float ox = 0.0f;
    float oy = 0.0f;
    // Set when the grid follows a parent skeleton: the layer's matrix and its inverse.
    K_Skeleton* skeleton = nullptr;
    QV_Matrix layerMatrix;
    QV_Matrix inverseLayerMatrix;
    const XGraphics* graphics = nullptr;
    // The raster's target lies at (originX, originY) on the context's target.
    int32_t originX = 0;
    int32_t originY = 0;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
};

// The whole tile count just beyond offset, minus offset, brought to 0 or above, plus a half:
// where the first tile starts within the grid.
float TileOffset(float offset)
{
    const float whole = std::trunc(offset);
    const float n = offset >= 0.0f ? whole + 1.0f : whole;
    float result = n - offset;
    while (result < 0.0f)
        result += 1.0f;
    return result + 0.5f;
}

// The bone layer's skeleton when it bends this layer's points: not for a layer bound to one
// bone, and at frame 0 (the rest pose) only while a bone tool shows the bones at work.
K_Skeleton* BendingSkeleton(KavoLayer* layer, KavoDoc* document)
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

void MakeGridPoint(const TextureGrid& grid, float s, float t, GridPoint& point)
{
    QV_Vector2 world(grid.left + s * grid.width, grid.top - t * grid.height);
    if (grid.skeleton) {
        grid.layerMatrix.Transform(world);
        grid.skeleton->FlexiTransformPoint(world);
        grid.inverseLayerMatrix.Transform(world);
    }
    QV_Point pixel;
    point.placed = grid.graphics->WorldToScreenScaled(world, pixel, 0.0f, 0.0f, 1.0f);
    point.x = (static_cast<float>(pixel.x - grid.originX) - grid.halfWidth) / grid.halfHeight;
    point.y = (grid.halfHeight - static_cast<float>(pixel.y - grid.originY)) / grid.halfHeight;
    point.u = s * grid.kx + grid.ox;
    point.v = t * grid.ky + grid.oy;
}

void DrawTriangle(QV_Raster& raster, const GridPoint& a, const GridPoint& b, const GridPoint& c)
{
    QV_RasterPolygon polygon;
    polygon.mode = RASTER_TEXTURE_SMOOTH_BLEND;
    polygon.count = 3;
    const GridPoint* corners[3] = {&a, &b, &c};
    for (int32_t i = 0; i < 3; ++i) {
        QV_RasterVertex& vertex = polygon.vertices[i];
        vertex.x = corners[i]->x;
        vertex.y = corners[i]->y;
        vertex.u = corners[i]->u;
        vertex.v = corners[i]->v;
        vertex.r = vertex.g = vertex.b = vertex.a = 1.0f;
    }
    raster.DrawPolygonFiltered(polygon);
}

// Each cell is (c00, c11, c10), drawn once those three are placed, then (c00, c11, c01). The
// parameters step by adding 0.025 so neighbouring cells share their corners exactly; points are
// worked out once per row rather than once per cell corner, since the bones are the costly part.
void DrawGrid(const TextureGrid& grid, QV_Raster& raster)
{
    std::vector<float> steps(kGridCells + 1);
    float value = 0.0f;
    for (float& step : steps) {
        step = value;
        value += kGridStep;
    }
    std::vector<GridPoint> upper(steps.size()), lower(steps.size());
    for (size_t i = 0; i < steps.size(); ++i)
        MakeGridPoint(grid, steps[i], 0.0f, upper[i]);
    for (int32_t j = 0; j < kGridCells; ++j) {
        for (size_t i = 0; i < steps.size(); ++i)
            MakeGridPoint(grid, steps[i], steps[j + 1], lower[i]);
        for (int32_t i = 0; i < kGridCells; ++i) {
            const GridPoint& c00 = upper[i];
            const GridPoint& c10 = upper[i + 1];
            const GridPoint& c11 = lower[i + 1];
            const GridPoint& c01 = lower[i];
            if (!c00.placed || !c11.placed || !c10.placed)
                continue;
            DrawTriangle(raster, c00, c11, c10);
            if (c01.placed)
                DrawTriangle(raster, c00, c11, c01);
        }
        std::swap(upper, lower);
    }
}

// The grid over the bounds grown by 5 %, and its texture mapping: stretched once over the grid,
// or tiles of the texture's pixel size measured against the target's height less 128 pixels.
// False when tiles cannot be sized: a target of 128 pixels or less would divide by zero or
// turn the tiles inside out.
bool PlaceGrid(TextureGrid& grid, const QV_BoundingBox& bounds, bool tile, const QV_BaseImage& texture,
               int32_t targetHeight)
{
    const float cx = (bounds.fMin.x + bounds.fMax.x) * 0.5f;
    const float cy = (bounds.fMin.y + bounds.fMax.y) * 0.5f;
    grid.width = (bounds.fMax.x - bounds.fMin.x) * kBoundsGrowth;
    grid.height = (bounds.fMax.y - bounds.fMin.y) * kBoundsGrowth;
    grid.left = cx - grid.width * 0.5f;
    grid.top = cy + grid.height * 0.5f;
    if (!tile)
        return true;
    if (targetHeight <= kTileHeightMargin)
        return false;
    const float usable = static_cast<float>(targetHeight - kTileHeightMargin);
    const float tileWidth = 2.0f * static_cast<float>(texture.Width()) / usable;
    const float tileHeight = 2.0f * static_cast<float>(texture.Height()) / usable;
    grid.kx = grid.width / tileWidth;
    grid.ky = grid.height / tileHeight;
    // A shape of no width or height has no tiles to anchor; 0 / 0 would poison every vertex.
    grid.ox = grid.width > 0.0f ? TileOffset(-(grid.left / grid.width) * grid.kx) : 0.5f;
    grid.oy = grid.height > 0.0f ? TileOffset((grid.top / grid.height) * grid.ky) : 0.5f;
    return std::isfinite(grid.kx) && std::isfinite(grid.ky) && std::isfinite(grid.ox) && std::isfinite(grid.oy);
}

} // namespace

SS_Texture::SS_Texture() : fFillMode(0) {}

SS_Texture::~SS_Texture() { fImage.Free(); }

int32_t SS_Texture::StyleType() const { return SS_TYPE_TEXTURE; }

bool SS_Texture::Load(QV_IoStream& stream)
{
    fImage.Free();
    return LoadPathRecord(stream, fPath, fFillMode);
}

void SS_Texture::Save(QV_IoStream& stream) { SavePathRecord(stream, fPath, fFillMode); }

// The path comes from a document: only a regular file is opened, so a pipe or a device named
// there can neither block the render nor feed it without end.
bool SS_Texture::LoadTexture()
{
    if (fPath.IsEmpty())
        return false;
    QV_PixelBuffer pixels;
    if (fImage.GetPixelBuffer(pixels) != 0) {
        QV_Path file(fPath);
        file.ConvertSlashes();
        if (!Platform::IsReadableRegularFile(file.Buffer()))
            return false;
        GetImageCache()->LoadImage(file.Buffer(), &fImage, 0);
        if (fImage.GetPixelBuffer(pixels) != 0)
            return false;
    }
    return pixels.bytesPerPixel == 4 && pixels.width > 0 && pixels.height > 0;
}

// Only the part of scratch over rect is blended back: the rest of it holds whatever the caller
// left there.
void SS_Texture::FilterImage(QV_PixelBuffer* image, QV_Rect rect, QV_PixelBuffer* scratch, KavoDoc*, float)
{
    if (!image || !image->pixels || image->bytesPerPixel != 4 || !LoadTexture())
        return;
    QV_PixelBuffer texture;
    fImage.GetPixelBuffer(texture);
    if (fFillMode == 0) {
        TileImage(texture, *image, 0);
        return;
    }
    if (!scratch || !scratch->pixels || scratch->bytesPerPixel != 4)
        return;
    StretchCopyImage(texture, *scratch, rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
    const QV_Rect whole(0, 0, std::min(image->width, scratch->width) - 1, std::min(image->height, scratch->height) - 1);
    if (!rect.Intersect(whole))
        return;
    QV_PixelBuffer source, destination;
    if (PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, false, *scratch, source) != 0
        || PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, false, *image, destination) != 0)
        return;
    CompositeImage(source, destination, 0, 0, false);
}

// The texture is drawn into scratch over rect only and blended over the target there: rect
// holds the whole shape, and the layer clears only that part of its buffer for the next shape,
// so texture colours left outside it would show up as the next shape's coverage.
void SS_Texture::Render(XGraphics* graphics, QV_PixelBuffer* image, QV_Rect rect, QV_BoundingBox bounds,
                        QV_PixelBuffer* scratch, KavoDoc* document, KavoLayer* layer, float scale, K_Shape*, bool)
{
    if (!layer) {
        if (!image || !scratch)
            return;
        QV_PixelBuffer sized = *scratch;
        sized.width = image->width;
        sized.height = image->height;
        FilterImage(image, rect, &sized, document, scale);
        return;
    }
    if (!graphics || !graphics->HasTarget() || !scratch || !LoadTexture())
        return;
    const QV_PixelBuffer& target = graphics->fTarget;
    if (target.bytesPerPixel != 4 || scratch->bytesPerPixel != 4 || scratch->width != target.width
        || scratch->height != target.height)
        return;
    if (!rect.Intersect(QV_Rect(0, 0, target.width - 1, target.height - 1)))
        return;
    QV_PixelBuffer area, targetArea;
    if (PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, false, *scratch, area) != 0
        || PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, false, target, targetArea) != 0)
        return;

    TextureGrid grid;
    if (!PlaceGrid(grid, bounds, fFillMode == 0, fImage, target.height))
        return;
    grid.graphics = graphics;
    grid.originX = rect.left;
    grid.originY = rect.top;
    grid.halfWidth = static_cast<float>(area.width) * 0.5f;
    grid.halfHeight = static_cast<float>(area.height) * 0.5f;
    grid.skeleton = BendingSkeleton(layer, document);
    if (grid.skeleton) {
        layer->GetLayerTransform(document->fCurFrame, grid.layerMatrix, document);
        grid.inverseLayerMatrix = grid.layerMatrix;
        grid.inverseLayerMatrix.Invert();
    }

    FillImage(area, rgb_color{0, 0, 0, 0});
    QV_PixelBuffer texture;
    fImage.GetPixelBuffer(texture);
    QV_Raster raster;
    raster.SetTarget(area, nullptr);
    raster.SetTexture(&texture);
    raster.fWrapTexture = fFillMode == 0;
    DrawGrid(grid, raster);
    CompositeImage(area, targetArea, 0, 0, false);
}

void SS_Texture::GatherMedia(KavoDoc* document, const QV_Path& folder)
{
    GatherFileInto(document, folder, "/Layers/KavoLayer/Images=Images", fPath);
}
