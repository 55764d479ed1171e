// ImageLayer: rendering the picture into frames through the framework's raster, supersampled
// when anti-aliasing asks for it.
//
// Design note. The picture is always a grid of triangles here, so that a corner behind the eye
// costs one cell rather than the whole picture. Corners are projected to pixels of the surface
// drawn into (the frame, or the spare image at s times its size) and handed to the raster in
// view units of that surface. A supersampled picture is reduced by the plain mean of each block,
// turned into straight colour, sharpened into the scratch pixels and blended onto the target.
#include "lib_kavo/layers/image/imagelayer.h"

#include <algorithm>
#include <cstdint>

#include "framework/core/values/qv_point.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/filters/imageconvolve.h"
#include "framework/graphics/filters/qv_kernel.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/raster/qv_raster.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/image/reducerows.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"

namespace {

// The raster steps edges in 16.16 fixed point clamped to +-32760: a larger spare image could
// not be drawn whole, so the picture then renders at the target's own size.
constexpr int64_t kLargestSpareSide = 32760;

// The sharpening after a supersampled drawing: 20 at the centre, -2 beside it, over 12.
QV_Kernel SharpenKernel()
{
    QV_Kernel kernel;
    kernel.fRadius = 1;
    kernel.fWeights[0][1] = -2;
    kernel.fWeights[1][0] = -2;
    kernel.fWeights[1][1] = 20;
    kernel.fWeights[1][2] = -2;
    kernel.fWeights[2][1] = -2;
    kernel.fTotal = 12;
    return kernel;
}

// The supersampling factor, with the spare image allocated into drawn for it (the caller clears
// what it draws into); 1 (drawn left as the target) when the settings ask for none or the
// allocation fails.
int32_t PrepareSupersampling(RenderSettings* settings, const QV_PixelBuffer& target, QV_PixelBuffer& drawn)
{
    drawn = target;
    if (!settings || !settings->fAntialias || target.depth != 32 || !settings->fSpareImage)
        return 1;
    const int32_t factor = settings->fExtraSmoothImages ? 4 : 2;
    const int64_t width = static_cast<int64_t>(target.width) * factor;
    const int64_t height = static_cast<int64_t>(target.height) * factor;
    QV_BaseImage& spare = *settings->fSpareImage;
    if (width > kLargestSpareSide || height > kLargestSpareSide
        || spare.Allocate(static_cast<int>(width), static_cast<int>(height), 32) != 0)
        return 1;
    spare.GetPixelBuffer(drawn);
    return factor;
}

// The pixels of the spare image a supersampled picture may touch: its projected corners' box,
// grown well past what the filtering reaches and by the sharpening's window, out to whole blocks.
QV_Rect SupersampledArea(const QV_Rect& reach, int32_t factor, const QV_PixelBuffer& drawn)
{
    // In 64 bits: corners far off the image are still corners.
    const int64_t grow = 4 * factor;
    auto low = [&](int32_t at, int32_t size) {
        return static_cast<int32_t>(std::clamp<int64_t>((at - grow) / factor * factor, 0, size));
    };
    auto high = [&](int32_t at, int32_t size) {
        return static_cast<int32_t>(std::clamp<int64_t>((at + grow) / factor * factor + factor - 1, -1, size - 1));
    };
    return QV_Rect(low(reach.left, drawn.width), low(reach.top, drawn.height), high(reach.right, drawn.width),
                   high(reach.bottom, drawn.height));
}

// A pixel of a surface of size (width, height) as the raster's view units.
void ToViewUnits(const QV_Point& pixel, int32_t width, int32_t height, QV_RasterVertex& vertex)
{
    const float halfHeight = static_cast<float>(height) / 2;
    vertex.x = (static_cast<float>(pixel.x) - static_cast<float>(width) / 2) / halfHeight;
    vertex.y = (halfHeight - static_cast<float>(pixel.y)) / halfHeight;
}

// The grid of cells per side, each cell two triangles over its corners start, across, right
// and below. project gives a corner's vertex and false behind the eye, which leaves out the
// rest of that cell only. draw takes each triangle.
template <typename Project, typename Draw>
void DrawGrid(uint8_t kind, int32_t cells, Project project, Draw draw)
{
    const float step = 1.0f / static_cast<float>(cells);
    const float corners[4][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    QV_RasterPolygon polygon;
    polygon.mode = kind;
    polygon.count = 3;
    for (int32_t row = 0; static_cast<float>(row) * step < 0.9999f; ++row) {
        const float v = static_cast<float>(row) * step;
        for (int32_t column = 0; static_cast<float>(column) * step < 0.9999f; ++column) {
            const float u = static_cast<float>(column) * step;
            QV_RasterVertex vertices[4] = {};
            int32_t projected = 0;
            while (projected < 4
                   && project(u + corners[projected][0] * step, v + corners[projected][1] * step, vertices[projected]))
                ++projected;
            if (projected >= 3) {
                std::copy(vertices, vertices + 3, polygon.vertices);
                draw(polygon);
            }
            if (projected == 4) {
                polygon.vertices[0] = vertices[0];
                polygon.vertices[1] = vertices[1];
                polygon.vertices[2] = vertices[3];
                draw(polygon);
            }
        }
    }
}

} // namespace

void ImageLayer::ReduceSupersampled(const QV_PixelBuffer& large, int32_t factor, int32_t width, int32_t height)
{
    ReduceSupersampled(large, factor, width, height, QV_Rect(0, 0, width - 1, height - 1));
}

void ImageLayer::ReduceSupersampled(const QV_PixelBuffer& large, int32_t factor, int32_t width, int32_t height,
                                    const QV_Rect& area)
{
    if (large.depth != 32 || (factor != 2 && factor != 4) || large.width < width * factor
        || large.height < height * factor)
        return;
    const int32_t left = std::max(area.left, 0), right = std::min(area.right, width - 1);
    if (left > right)
        return;
    const ReduceRows& rows = ActiveReduceRows();
    // Each block lies at or after the pixel it becomes, in reading order, so the reduction can
    // overwrite the large image as it goes.
    for (int32_t y = std::max(area.top, 0); y <= std::min(area.bottom, height - 1); ++y) {
        const uint8_t* blocks[4];
        for (int32_t dy = 0; dy < factor; ++dy)
            blocks[dy] = large.PixelAt(left * factor, y * factor + dy);
        rows.reduce(blocks, factor, large.PixelAt(left, y), right - left + 1);
    }
}

void ImageLayer::FinishSupersampling(const QV_PixelBuffer& drawn, int32_t factor, const QV_PixelBuffer& pixels,
                                     const QV_PixelBuffer& scratch, const QV_Rect& area)
{
    ReduceSupersampled(drawn, factor, pixels.width, pixels.height, area);
    QV_PixelBuffer reduced = drawn;
    reduced.width = pixels.width;
    reduced.height = pixels.height;
    // Outside the area the reduced image would be transparent: the steps leave it alone, and
    // at the area's edges the sharpening reads only transparent pixels.
    QV_PixelBuffer window;
    if (PixelBufferRect(area.left, area.top, area.right, area.bottom, true, reduced, window) != 0)
        return;
    UnpremultiplyImage(window);
    QV_PixelBuffer sharpened = scratch;
    if (!sharpened.pixels || sharpened.depth != 32) {
        // Without scratch pixels the picture goes on unsharpened rather than not at all.
        CompositeImage(window, pixels, std::max(area.left, 0), std::max(area.top, 0), true);
        return;
    }
    sharpened.width = std::min(sharpened.width, pixels.width);
    sharpened.height = std::min(sharpened.height, pixels.height);
    reduced.width = sharpened.width;
    reduced.height = sharpened.height;
    QV_PixelBuffer from, into;
    if (PixelBufferRect(area.left, area.top, area.right, area.bottom, true, reduced, from) != 0
        || PixelBufferRect(area.left, area.top, area.right, area.bottom, true, sharpened, into) != 0)
        return;
    ConvolveImage(from, into, SharpenKernel(), true, false);
    CompositeImage(into, pixels, std::max(area.left, 0), std::max(area.top, 0), true);
}

void ImageLayer::RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels,
                            const QV_PixelBuffer& scratch, int32_t, RenderSettings* settings)
{
    SyncCurFrame(doc);
    if (!graphics || !pixels.pixels)
        return;
    QV_Graphics::StateSaver saved(*graphics);
    QV_Matrix matrix;
    GetLayerTransform(LocalFrame(), matrix, doc);
    graphics->ApplyMatrix(matrix);
    LoadSource(32, doc);

    // A layer image has the context's size; the frame itself lies inside it by the margin.
    const bool framed = pixels.width != graphics->Width() || pixels.height != graphics->Height();
    const float margin = settings && framed ? static_cast<float>(settings->fMargin) : 0.0f;
    QV_PixelBuffer drawn;
    const int32_t factor = PrepareSupersampling(settings, pixels, drawn);
    if (!RefreshMovie(doc))
        return;
    QV_PixelBuffer texture;
    if (fPicture.GetPixelBuffer(texture) != 0) {
        const QV_BaseImage* missing =
            KavoLayerChannel::LookupIcon ? KavoLayerChannel::LookupIcon("missing_img") : nullptr;
        if (!missing || missing->GetPixelBuffer(texture) != 0)
            return;
    }
    QV_Raster raster;
    raster.SetTarget(drawn, nullptr);
    raster.SetTexture(&texture);
    const BoneWarp warp = MakeBoneWarp(doc, false);
    // While measuring, the corners' pixels are gathered instead of drawn.
    bool measuring = false, reaches = false;
    QV_Rect reach;
    auto project = [&](float u, float v, QV_RasterVertex& vertex) {
        QV_Point pixel;
        if (!graphics->WorldToScreenScaled(warp.Apply(GridCorner(u, v)), pixel, -margin, -margin,
                                           static_cast<float>(factor)))
            return false;
        if (measuring) {
            const QV_Rect at(pixel.x, pixel.y, pixel.x, pixel.y);
            if (reaches)
                reach.Union(at);
            else
                reach = at;
            reaches = true;
        }
        ToViewUnits(pixel, drawn.width, drawn.height, vertex);
        vertex.u = u;
        vertex.v = v;
        vertex.shade = 1.0f;
        return true;
    };
    const uint8_t kind = fSamplingMode == 1 ? RASTER_TEXTURE_SMOOTH_BLEND : RASTER_TEXTURE_BLEND;
    const int32_t cells = PictureGridCells(doc, *graphics, true);
    // Where the picture lands: the spare image is cleared, reduced and sharpened only there, and
    // the layer says so of its pixels.
    DrawingState& state = graphics->fDrawing;
    measuring = true;
    DrawGrid(kind, cells, project, [](QV_RasterPolygon&) {});
    measuring = false;
    const QV_Rect area = SupersampledArea(reach, factor, drawn);
    if (!reaches || area.left > area.right || area.top > area.bottom) {
        state.Vouch(this);
        return;
    }
    if (factor > 1)
        FillImageRect(drawn, rgb_color{0, 0, 0, 0}, area.left, area.top, area.right, area.bottom);
    DrawGrid(kind, cells, project, [&raster](QV_RasterPolygon& polygon) { raster.DrawPolygonFiltered(polygon); });
    const QV_Rect written(area.left / factor, area.top / factor, area.right / factor, area.bottom / factor);
    if (factor > 1) {
        FinishSupersampling(drawn, factor, pixels, scratch, written);
        // The sharpening went through the scratch buffer.
        state.fScratchBounds.Forget();
    }
    if (state.Vouch(this))
        state.fLayerBounds.Add(this, pixels, written);
}
