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

// The supersampling factor, with the spare image allocated and cleared into drawn for it; 1
// (drawn left as the target) when the settings ask for none or the allocation fails.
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
    FillImage(drawn, rgb_color{0, 0, 0, 0});
    return factor;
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
// rest of that cell only.
template <typename Project>
void DrawGrid(QV_Raster& raster, uint8_t kind, int32_t cells, Project project)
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
                raster.DrawPolygonFiltered(polygon);
            }
            if (projected == 4) {
                polygon.vertices[0] = vertices[0];
                polygon.vertices[1] = vertices[1];
                polygon.vertices[2] = vertices[3];
                raster.DrawPolygonFiltered(polygon);
            }
        }
    }
}

} // namespace

void ImageLayer::ReduceSupersampled(const QV_PixelBuffer& large, int32_t factor, int32_t width, int32_t height)
{
    if (large.depth != 32 || (factor != 2 && factor != 4) || large.width < width * factor
        || large.height < height * factor)
        return;
    const int32_t shift = factor == 4 ? 4 : 2;
    // Each block lies at or after the pixel it becomes, in reading order, so the reduction can
    // overwrite the large image as it goes.
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = large.Row(y);
        for (int32_t x = 0; x < width; ++x, out += 4) {
            uint32_t sums[4] = {0, 0, 0, 0};
            for (int32_t dy = 0; dy < factor; ++dy) {
                const uint8_t* in = large.PixelAt(x * factor, y * factor + dy);
                for (int32_t dx = 0; dx < factor; ++dx, in += 4) {
                    sums[0] += in[0];
                    sums[1] += in[1];
                    sums[2] += in[2];
                    sums[3] += in[3];
                }
            }
            for (int32_t c = 0; c < 4; ++c)
                out[c] = static_cast<uint8_t>(sums[c] >> shift);
        }
    }
}

void ImageLayer::FinishSupersampling(const QV_PixelBuffer& drawn, int32_t factor, const QV_PixelBuffer& pixels,
                                     const QV_PixelBuffer& scratch)
{
    ReduceSupersampled(drawn, factor, pixels.width, pixels.height);
    QV_PixelBuffer reduced = drawn;
    reduced.width = pixels.width;
    reduced.height = pixels.height;
    UnpremultiplyImage(reduced);
    QV_PixelBuffer sharpened = scratch;
    if (!sharpened.pixels || sharpened.depth != 32) {
        // Without scratch pixels the picture goes on unsharpened rather than not at all.
        CompositeImage(reduced, pixels, 0, 0, true);
        return;
    }
    sharpened.width = std::min(sharpened.width, pixels.width);
    sharpened.height = std::min(sharpened.height, pixels.height);
    reduced.width = sharpened.width;
    reduced.height = sharpened.height;
    ConvolveImage(reduced, sharpened, SharpenKernel(), true, false);
    CompositeImage(sharpened, pixels, 0, 0, true);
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
    auto project = [&](float u, float v, QV_RasterVertex& vertex) {
        QV_Point pixel;
        if (!graphics->WorldToScreenScaled(warp.Apply(GridCorner(u, v)), pixel, -margin, -margin,
                                           static_cast<float>(factor)))
            return false;
        ToViewUnits(pixel, drawn.width, drawn.height, vertex);
        vertex.u = u;
        vertex.v = v;
        vertex.shade = 1.0f;
        return true;
    };
    const uint8_t kind = fSamplingMode == 1 ? RASTER_TEXTURE_SMOOTH_BLEND : RASTER_TEXTURE_BLEND;
    DrawGrid(raster, kind, PictureGridCells(doc, *graphics, true), project);
    if (factor > 1)
        FinishSupersampling(drawn, factor, pixels, scratch);
}
