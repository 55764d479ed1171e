// QV_Raster3D: the polygon rasteriser with a depth buffer, clipping, culling, outlines and depth-tested lines.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/raster/qv_raster.h"

// Design note. Vertices arrive in clip space (x, y, z, w). A polygon of up to 4 vertices is
// clipped against z <= w, z >= -w, y <= w and y >= -w (x is left to the spans), divided by w and
// handed to QV_Raster's scan conversion, whose spans this class overrides with a depth test.
// Depth grows toward the viewer; the buffer holds the edges' 16.16 depths (z x 32768) and a
// pixel is written only where the stored depth is strictly smaller than the new one. A polygon
// of 2 vertices is a line, stepped with Bresenham's rule and biased toward the viewer.
class QV_Raster3D : public QV_Raster {
public:
    // The farthest depth an edge can carry (-32760 in 16.16): nothing at it passes the test.
    static constexpr int32_t kClearDepth = -32760 * 65536;
    // Lines win over the surfaces they lie on by this many 16.16 units.
    static constexpr int32_t kLineBias = 20;
    static constexpr int32_t kMaxInputVertices = 4;

    QV_Raster3D();
    ~QV_Raster3D() override;

    // The target with the default palette. The depth buffer is kept when the size is unchanged,
    // else made anew and cleared.
    void SetTarget(const QV_PixelBuffer& target) { SetTarget(target, nullptr); }
    // The same with a palette of the caller's, so no way of setting a target skips the depths.
    void SetTarget(const QV_PixelBuffer& target, const QV_Palette* palette) override;

    // Remembers the colour as fCurrentColor (alpha 255) and sets the current colour.
    void SetColor(uint8_t red, uint8_t green, uint8_t blue) override;
    // Clips, divides, culls or outlines, then fills with depth-tested spans; 2 vertices draw a line.
    void DrawPolygon(QV_RasterPolygon& polygon) override;
    void FillSpan(int32_t row, const QV_RasterEdge& left, const QV_RasterEdge& right, int32_t mode) override;
    // The float path would need a float depth buffer, which this class never has: it draws nothing.
    void FillSpanFiltered(int32_t row, const QV_RasterEdgeFloat& left, const QV_RasterEdgeFloat& right,
                          int32_t mode) override;

    void ClearDepth();

    int32_t DepthWidth() const { return fDepthWidth; }
    int32_t DepthHeight() const { return fDepthHeight; }
    // Row y of the depth buffer (width entries), or null outside it.
    int32_t* DepthRow(int32_t y) const;

    bool fCullBackFaces;
    bool fFlipFacing;
    bool fDrawOutline;
    QV_Matrix fProjection;
    QV_Matrix fInverseProjection;
    rgb_color fCurrentColor;
    rgb_color fOutlineColor;
    int32_t fLineWidth;
    float fOutlineOffset;

private:
    // Sutherland-Hodgman against the four planes; stops once fewer than 3 vertices remain.
    void Clip(QV_RasterPolygon& polygon) const;
    // False when the face is turned away and nothing is to be drawn.
    bool ApplyFacing(QV_RasterPolygon& polygon);
    void DrawLine(const QV_RasterVertex& start, const QV_RasterVertex& end);
    void PlotLinePixel(int32_t x, int32_t y, int64_t depth);
    // False when the pixel's mask entry hides it.
    bool MaskShows(int32_t texelX, int32_t texelY) const;
    // Writes one pixel that passed the depth test; false when the mode leaves it (and its depth)
    // alone. perspective holds u/w, v/w and 1/w for the perspective modes.
    template <int32_t kMode>
    bool WriteSpanPixel(uint8_t* pixel, const int32_t* value, const float* perspective) const;
    template <int32_t kMode>
    void DepthTestedPixels(int32_t row, const Span& span);
    bool TextureFits(int32_t mode) const;

    int32_t fDepthWidth;
    int32_t fDepthHeight;
    std::unique_ptr<int32_t[]> fDepth;
    std::unique_ptr<int32_t*[]> fDepthRows;
};
