// SS_Texture2: the image or movie texture's record, media, placement, drawing and gathering.
//
// Design note: the texture's square is centred on the first effect handle and turned so that its
// top lies towards the second; its height is 1.5 x 1.5 times the handles' distance and its width
// follows the image's aspect ratio. Texture coordinates are affine in the grid parameters, so the
// whole grid (TextureGrid, shared with the image texture) takes one mapping.
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/styles/ss_texture2.h"

#include <algorithm>
#include <cmath>

#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "framework/graphics/raster/qv_raster.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/ss_texture.h"
#include "lib_kavo/styles/texturegrid.h"

namespace {

// 1.15 as single precision stores it.
constexpr float kBoundsGrowth = 1.1499999762f;
// Pixels per grid cell and the most cells each way: final renders, then the editor's drawing.
constexpr int32_t kFinalCellPixels = 6;
constexpr int32_t kFinalMostCells = 500;
constexpr int32_t kEditorCellPixels = 16;
constexpr int32_t kEditorMostCells = 100;
// Handles closer than this place no texture: its size would be 0 and every coordinate divide by it.
constexpr float kShortestHandles = 1e-6f;

// The grid over the bounds grown by 15 % and the texture's square placed by the handles h1 and
// h2: the texture's v runs from h2's side of h1 to the other, its u across. False when the
// handles coincide or the mapping is not finite.
bool PlaceGrid(TextureGrid& grid, const QV_BoundingBox& bounds, const QV_Vector2& h1, const QV_Vector2& h2,
               const QV_PixelBuffer& texture)
{
    grid.Cover(bounds, kBoundsGrowth);

    const float dx = h1.x - h2.x;
    const float dy = h1.y - h2.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (!(distance >= kShortestHandles))
        return false;
    const float sizeV = 1.5f * distance;
    const float sizeU = sizeV * static_cast<float>(texture.width) / static_cast<float>(texture.height);
    const float ux = dx / sizeV;
    const float uy = dy / sizeV;
    // A grid point (left + s W, top - t H) lies at (ax + s W, ay - t H) from h1; u and v are that
    // offset turned into the handles' frame, scaled to the square, centred on 0.5.
    const float ax = grid.left - h1.x;
    const float ay = grid.top - h1.y;
    TextureGrid::Mapping& mapping = grid.mapping;
    mapping.uOrigin = (ux * ay - uy * ax) / sizeU + 0.5f;
    mapping.uPerS = -uy * grid.width / sizeU;
    mapping.uPerT = -ux * grid.height / sizeU;
    mapping.vOrigin = (uy * ay + ux * ax) / sizeV + 0.5f;
    mapping.vPerS = ux * grid.width / sizeV;
    mapping.vPerT = -uy * grid.height / sizeV;
    for (float value : {mapping.uOrigin, mapping.uPerS, mapping.uPerT, mapping.vOrigin, mapping.vPerS, mapping.vPerT}) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

// Draws the grid into the scratch area and merges it into the target area, both over area of
// the context's target. The final render lays the texture over the shape's own pixels; the
// editor's drawing over nothing, merged only where the shape is drawn.
void LayTexture(const XGraphics& graphics, const TextureGrid& grid, const QV_PixelBuffer& texture, bool wrap,
                const QV_PixelBuffer& scratchArea, const QV_PixelBuffer& targetArea, const QV_Rect& area,
                bool finalRender)
{
    if (finalRender)
        CopyImageRect(targetArea, scratchArea, 0, 0);
    else
        FillImage(scratchArea, rgb_color{0, 0, 0, 0});
    QV_Raster raster;
    raster.SetTarget(scratchArea, nullptr);
    raster.SetTexture(&texture);
    raster.fWrapTexture = wrap;
    grid.Draw(graphics, raster, area.left, area.top);
    if (finalRender)
        CompositeImage(scratchArea, targetArea, 0, 0, false);
    else
        CompositeImageInside(scratchArea, targetArea, 0, 0);
}

} // namespace

SS_Texture2::SS_Texture2() : fFillMode(0), fIsMovie(false), fMovieFrame(-1) {}

SS_Texture2::~SS_Texture2() { ReleaseMedia(); }

int32_t SS_Texture2::StyleType() const { return SS_TYPE_TEXTURE2; }

const KavoFieldTable<SS_Texture2>& SS_Texture2::Fields()
{
    static const KavoField<SS_Texture2> kFields[] = {
        {"path", 0, FieldAt<&SS_Texture2::fPath>},
        {"fill_mode", 0, FieldAt<&SS_Texture2::fFillMode>},
    };
    static const KavoFieldTable<SS_Texture2> table(kFields);
    return table;
}

bool SS_Texture2::Load(QV_IoStream& stream)
{
    ReleaseMedia();
    return Fields().ReadValues(*this, stream);
}

void SS_Texture2::Save(QV_IoStream& stream)
{
    Fields().WriteValues(*this, stream);
}

bool SS_Texture2::IsPositionDependent() const { return true; }

bool SS_Texture2::HasEditorPreview() const { return true; }

void SS_Texture2::ReleaseMedia()
{
    fMovie.Close();
    fImage.Free();
    fIsMovie = false;
    fMovieFrame = -1;
}

// The movie reader takes local regular files only, as the image loader does.
bool SS_Texture2::LoadMedia()
{
    if (fPath.IsEmpty())
        return false;
    QV_PixelBuffer pixels;
    if (fImage.GetPixelBuffer(pixels) != 0) {
        QV_Path file(fPath);
        file.ConvertSlashes();
        if (file.MimeCategory() != "video")
            return SS_Texture::LoadCachedImage(file, fImage);
        ReleaseMedia();
        if (!fMovie.Open(file.Buffer()))
            return false;
        if (fImage.Allocate(fMovie.Width(), fMovie.Height(), 32) != 0 || fImage.GetPixelBuffer(pixels) != 0) {
            ReleaseMedia();
            return false;
        }
        // A frame that does not decode leaves these pixels: they show nothing.
        FillImage(pixels, rgb_color{0, 0, 0, 0});
        fIsMovie = true;
    }
    return pixels.bytesPerPixel == 4 && pixels.width > 0 && pixels.height > 0;
}

int32_t SS_Texture2::GridCells(int32_t pixels, bool finalRender)
{
    const int32_t cells = pixels / (finalRender ? kFinalCellPixels : kEditorCellPixels);
    // A shape narrower than one cell still gets one, not a step of 1 / 0.
    return std::clamp(cells, 1, finalRender ? kFinalMostCells : kEditorMostCells);
}

int32_t SS_Texture2::MovieFrameAt(float frame, float movieRate, int32_t movieFrames, float documentRate)
{
    if (movieFrames < 1)
        return -1;
    if (!(documentRate > 0.0f) || !std::isfinite(movieRate))
        return 0;
    // Held within the movie before it becomes an integer, so no frame number overflows.
    const double exact = static_cast<double>(movieRate) / documentRate * frame;
    if (!(exact > 0.0))
        return 0;
    const double last = static_cast<double>(movieFrames - 1);
    return static_cast<int32_t>(std::min(std::floor(exact + 0.5), last));
}

bool SS_Texture2::ShowMovieFrame(KavoDoc* document, KavoLayer* layer)
{
    float frame = 0.0f;
    float documentRate = 0.0f;
    if (document) {
        frame = static_cast<float>(document->fCurFrame) + static_cast<float>(layer ? layer->TotalTimingOffset() : 0);
        documentRate = document->Fps();
    }
    const int32_t index = MovieFrameAt(frame, fMovie.FrameRate(), fMovie.FrameCount(), documentRate);
    if (index < 0)
        return false;
    if (index != fMovieFrame) {
        fMovieFrame = index;
        QV_PixelBuffer pixels;
        fImage.GetPixelBuffer(pixels);
        fMovie.ReadFrame(pixels, index);
    }
    return true;
}

// The texture is drawn into scratch over rect only and merged into the target there: rect holds
// the whole shape, so nothing outside it needs drawing.
void SS_Texture2::Render(XGraphics* graphics, QV_PixelBuffer*, QV_Rect rect, QV_BoundingBox bounds,
                         QV_PixelBuffer* scratch, KavoDoc* document, KavoLayer* layer, float, K_Shape* shape,
                         bool finalRender)
{
    if (!graphics || !graphics->HasTarget() || !scratch || !LoadMedia())
        return;
    if (fIsMovie && !ShowMovieFrame(document, layer))
        return;
    const QV_PixelBuffer& target = graphics->fTarget;
    if (target.bytesPerPixel != 4 || scratch->bytesPerPixel != 4)
        return;
    const int32_t columns = GridCells(rect.right - rect.left + 1, finalRender);
    const int32_t rows = GridCells(rect.bottom - rect.top + 1, finalRender);
    QV_Rect area = rect;
    const QV_Rect shared(0, 0, std::min(target.width, scratch->width) - 1,
                         std::min(target.height, scratch->height) - 1);
    if (!area.Intersect(shared))
        return;
    QV_PixelBuffer scratchArea, targetArea, texture;
    if (PixelBufferRect(area.left, area.top, area.right, area.bottom, false, *scratch, scratchArea) != 0
        || PixelBufferRect(area.left, area.top, area.right, area.bottom, false, target, targetArea) != 0
        || fImage.GetPixelBuffer(texture) != 0)
        return;

    const float cx = (bounds.fMin.x + bounds.fMax.x) * 0.5f;
    const QV_Vector2 h1 = shape ? shape->EffectHandle1() : QV_Vector2(cx, (bounds.fMin.y + bounds.fMax.y) * 0.5f);
    const QV_Vector2 h2 = shape ? shape->EffectHandle2() : QV_Vector2(cx, bounds.fMax.y);
    TextureGrid grid;
    if (!PlaceGrid(grid, bounds, h1, h2, texture))
        return;
    grid.columns = columns;
    grid.rows = rows;
    grid.polygonMode = finalRender ? RASTER_TEXTURE_SMOOTH_BLEND : RASTER_TEXTURE_KEYED;
    grid.clipToTexture = fFillMode != 0;
    grid.FollowBones(layer, document);

    LayTexture(*graphics, grid, texture, fFillMode == 0, scratchArea, targetArea, area, finalRender);
}

void SS_Texture2::GatherMedia(KavoDoc* document, const QV_Path& folder)
{
    const bool movie = fPath.MimeCategory() == "video";
    KavoDoc::GatherFileInto(document, folder, movie ? "/Layers/MeshLayer/Movies=Movies" : "/Layers/MeshLayer/Images=Images",
                   fPath);
}
