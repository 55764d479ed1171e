// SS_Texture: the image texture's settings, record, drawing and gathering.
//
// Design note: in a render the texture is laid through a 40 x 40 grid (TextureGrid) over the
// shape's bounds grown by 5 %. Tiles are anchored to the layer's own origin, so the pattern does
// not slide as the shape grows.
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/styles/ss_texture.h"

#include <algorithm>
#include <cmath>

#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/imagefiles/qv_imagecache.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "framework/graphics/raster/qv_raster.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/texturegrid.h"
#include "platform/system/platform_file.h"

namespace {

// 1.05 as single precision stores it.
constexpr float kBoundsGrowth = 1.0499999523f;
constexpr int32_t kGridCells = 40;
// Tiles are sized against the target's height less this many pixels.
constexpr int32_t kTileHeightMargin = 128;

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

// The grid over the bounds grown by 5 %, and its texture mapping: stretched once over the grid,
// or tiles of the texture's pixel size measured against the target's height less 128 pixels.
// False when tiles cannot be sized: a target of 128 pixels or less would divide by zero or
// turn the tiles inside out.
bool PlaceGrid(TextureGrid& grid, const QV_BoundingBox& bounds, bool tile, const QV_BaseImage& texture,
               int32_t targetHeight)
{
    grid.columns = grid.rows = kGridCells;
    grid.Cover(bounds, kBoundsGrowth);
    if (!tile)
        return true;
    if (targetHeight <= kTileHeightMargin)
        return false;
    const float usable = static_cast<float>(targetHeight - kTileHeightMargin);
    const float tileWidth = 2.0f * static_cast<float>(texture.Width()) / usable;
    const float tileHeight = 2.0f * static_cast<float>(texture.Height()) / usable;
    TextureGrid::Mapping& mapping = grid.mapping;
    mapping.uPerS = grid.width / tileWidth;
    mapping.vPerT = grid.height / tileHeight;
    // A shape of no width or height has no tiles to anchor; 0 / 0 would poison every vertex.
    mapping.uOrigin = grid.width > 0.0f ? TileOffset(-(grid.left / grid.width) * mapping.uPerS) : 0.5f;
    mapping.vOrigin = grid.height > 0.0f ? TileOffset((grid.top / grid.height) * mapping.vPerT) : 0.5f;
    return std::isfinite(mapping.uPerS) && std::isfinite(mapping.vPerT) && std::isfinite(mapping.uOrigin)
           && std::isfinite(mapping.vOrigin);
}

} // namespace

SS_Texture::SS_Texture() : fFillMode(0) {}

SS_Texture::~SS_Texture() { fImage.Free(); }

int32_t SS_Texture::StyleType() const { return SS_TYPE_TEXTURE; }

const KavoFieldTable<SS_Texture>& SS_Texture::Fields()
{
    static const KavoField<SS_Texture> kFields[] = {
        {"path", 0, FieldAt<&SS_Texture::fPath>},
        {"fill_mode", 0, FieldAt<&SS_Texture::fFillMode>},
    };
    static const KavoFieldTable<SS_Texture> table(kFields);
    return table;
}

bool SS_Texture::Load(QV_IoStream& stream)
{
    fImage.Free();
    return Fields().ReadValues(*this, stream);
}

void SS_Texture::Save(QV_IoStream& stream)
{
    Fields().WriteValues(*this, stream);
}

bool SS_Texture::LoadTexture() { return LoadCachedImage(fPath, fImage); }

// The path comes from a document: only a regular file is opened, so a pipe or a device named
// there can neither block the render nor feed it without end.
bool SS_Texture::LoadCachedImage(const QV_Path& path, QV_CachedImage& image)
{
    if (path.IsEmpty())
        return false;
    QV_PixelBuffer pixels;
    if (image.GetPixelBuffer(pixels) != 0) {
        QV_Path file(path);
        file.ConvertSlashes();
        if (!Platform::IsReadableRegularFile(file.Buffer()))
            return false;
        GetImageCache()->LoadImage(file.Buffer(), &image, 0);
        if (image.GetPixelBuffer(pixels) != 0)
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
    grid.FollowBones(layer, document);

    FillImage(area, rgb_color{0, 0, 0, 0});
    QV_PixelBuffer texture;
    fImage.GetPixelBuffer(texture);
    QV_Raster raster;
    raster.SetTarget(area, nullptr);
    raster.SetTexture(&texture);
    raster.fWrapTexture = fFillMode == 0;
    grid.Draw(*graphics, raster, rect.left, rect.top);
    CompositeImage(area, targetArea, 0, 0, false);
}

void SS_Texture::GatherMedia(KavoDoc* document, const QV_Path& folder)
{
    KavoDoc::GatherFileInto(document, folder, "/Layers/KavoLayer/Images=Images", fPath);
}
