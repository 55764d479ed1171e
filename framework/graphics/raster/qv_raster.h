// QV_Raster: fills convex polygons in software with flat, lit, interpolated, textured or callback colours.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/core/values/rgb_color.h"
#include "framework/graphics/forward.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

// Design note. A polygon arrives in normalised device space (y up, the target height spanning
// -1 .. 1) and is converted in place to pixels. Rows are sampled at pixel centres: a row is
// filled when the polygon's top lies above its centre and its bottom at or below it, so two
// polygons sharing an edge never fill a pixel twice. The main path (DrawPolygon) steps edges and
// spans in 16.16 fixed point, every value clamped to +-32760 first; the second path
// (DrawPolygonFiltered) steps floats and samples textures with sub-texel precision.

// One vertex: eleven consecutive floats, converted in place by the draw calls.
struct QV_RasterVertex {
    float x;     // normalised x scaled by the half height; becomes pixel x
    float shade; // 0 .. 1; becomes 0 .. 255
    float u;     // 0 .. 1 over the texture width; becomes texel x
    float v;     // 0 .. 1 over the texture height; becomes texel y
    float z;     // depth -1 .. 1; becomes z x 32768, clamped to +-32768
    float y;     // normalised y, +1 at the top row; becomes pixel y
    float w;     // homogeneous w, used by QV_Raster3D
    float r, g, b, a; // 0 .. 1; become 0 .. 255
};

// A convex polygon of up to 8 vertices in either winding.
struct QV_RasterPolygon {
    static constexpr int32_t kMaxVertices = 8;

    uint8_t mode = 0;
    int32_t count = 0;
    QV_RasterVertex vertices[kMaxVertices] = {};
};

// The polygon's fill mode: what each covered pixel receives.
enum RasterFillMode {
    RASTER_FLAT = 0,
    RASTER_SHADED = 1,
    RASTER_GOURAUD = 2,
    RASTER_GOURAUD_ALPHA = 3,
    RASTER_TOON = 4,
    RASTER_CALLBACK = 5,
    RASTER_CALLBACK_BLEND = 6,
    RASTER_TEXTURE_SHADED = 7,
    RASTER_TEXTURE_TOON = 8,
    RASTER_TEXTURE = 9,
    RASTER_TEXTURE_AVERAGE = 10,
    RASTER_TEXTURE_DIFFERENCE = 11,
    RASTER_TEXTURE_KEYED = 12,
    RASTER_TEXTURE_BLEND = 13,
    RASTER_TEXTURE_SMOOTH_BLEND = 14,
    RASTER_TEXTURE_SMOOTH_KEYED = 15,
    RASTER_TEXTURE_PERSPECTIVE = 16,
    RASTER_TEXTURE_PERSPECTIVE_SMOOTH = 17
};

// The values an edge or a span interpolates, numbered for the arrays of QV_RasterEdge.
enum RasterChannel {
    RASTER_CHANNEL_X = 0,
    RASTER_CHANNEL_SHADE,
    RASTER_CHANNEL_U,
    RASTER_CHANNEL_V,
    RASTER_CHANNEL_Z,
    RASTER_CHANNEL_W,
    RASTER_CHANNEL_R,
    RASTER_CHANNEL_G,
    RASTER_CHANNEL_B,
    RASTER_CHANNEL_A,
    RASTER_CHANNEL_COUNT
};

// An edge at the current row: values and their change per row, in 16.16.
struct QV_RasterEdge {
    int32_t value[RASTER_CHANNEL_COUNT];
    int32_t slope[RASTER_CHANNEL_COUNT];
};

// The same in floats, for the second path.
struct QV_RasterEdgeFloat {
    float value[RASTER_CHANNEL_COUNT];
    float slope[RASTER_CHANNEL_COUNT];
};

// A colour from texture coordinates, returned as a PackedColor (red in the low byte).
typedef uint32_t (*RasterColorCallback)(float u, float v, void* data);

class QV_Raster {
public:
    QV_Raster();
    // Frees the row tables, never the images.
    virtual ~QV_Raster();

    QV_Raster(const QV_Raster&) = delete;
    QV_Raster& operator=(const QV_Raster&) = delete;

    // Keeps the descriptor and the palette's colours and nearest-index table (the default
    // palette's when null). The first call of the process builds the shade tables.
    virtual void SetTarget(const QV_PixelBuffer& target, const QV_Palette* palette);
    // The current colour in every target form.
    virtual void SetColor(uint8_t red, uint8_t green, uint8_t blue);
    // Converts the polygon in place and fills it; callers rebuild it for every call.
    virtual void DrawPolygon(QV_RasterPolygon& polygon);
    // The float path; writes 4-byte targets only.
    virtual void DrawPolygonFiltered(QV_RasterPolygon& polygon);
    // One row between two edges whose x values may come in either order.
    virtual void FillSpan(int32_t row, const QV_RasterEdge& left, const QV_RasterEdge& right, int32_t mode);
    virtual void FillSpanFiltered(int32_t row, const QV_RasterEdgeFloat& left, const QV_RasterEdgeFloat& right,
                                  int32_t mode);

    // Null (or a buffer without pixels) clears them. The descriptor is copied, the pixels are not.
    void SetTexture(const QV_PixelBuffer* texture);
    void SetMask(const QV_PixelBuffer* mask);

    // The bilinear colour of the 32-bit texture at (u, v) in 16.16 texels; transparent black
    // without a 32-bit texture.
    rgb_color SampleTexture(int32_t u, int32_t v) const;
    // SampleTexture at count points (u + i du, v + i dv), wrapping as 32-bit sums do, each as a
    // 32-bit pixel (blue first in memory) into out; zeros without a 32-bit texture.
    void SampleTextureRow(int32_t u, int32_t v, int32_t du, int32_t dv, int32_t count, uint32_t* out) const;

    const QV_PixelBuffer& Target() const { return fTarget; }
    uint32_t CurrentPixel32() const { return fColor32; }
    uint16_t CurrentPixel16() const { return fColor16; }
    uint16_t CurrentPixel15() const { return fColor15; }
    uint8_t CurrentIndex() const { return fColorIndex; }

    bool fWrapTexture;
    bool fEvenRowsOnly;
    RasterColorCallback fColorCallback;
    void* fColorCallbackData;

protected:
    // The lit forms of palette entry e at shade s lie at e * 256 + s. Built once per process.
    static const uint32_t* ShadeTable32();
    static const uint16_t* ShadeTable15();
    static const uint8_t* ShadeTableIndex();

    // The pixel range and per-pixel steps of a fixed-point span, already cut to the target.
    struct Span {
        int32_t first;
        int32_t last;
        int32_t value[RASTER_CHANNEL_COUNT];
        int32_t step[RASTER_CHANNEL_COUNT];
    };
    // False when the span covers no pixel of the target.
    bool PrepareSpan(const QV_RasterEdge& left, const QV_RasterEdge& right, Span& span) const;

    // The texel at whole texel coordinates, wrapped or clamped into the texture.
    const uint8_t* TexelAt(int32_t x, int32_t y) const;
    // The same from copies of the texture's fields, for pixel loops.
    struct TexelReader {
        explicit TexelReader(const QV_Raster& raster);
        const uint8_t* At(int32_t x, int32_t y) const;
        uint8_t* const* rows;
        int32_t width, height, bytesPerPixel;
        bool wrap;
    };
    bool HasTexture() const { return fTexture.pixels && fTexture.width > 0 && fTexture.height > 0; }
    uint8_t NearestIndex(int32_t red, int32_t green, int32_t blue) const;

    QV_PixelBuffer fTarget;
    QV_PixelBuffer fTexture;
    std::unique_ptr<uint8_t*[]> fTextureRows;
    int32_t fTextureRowCount;
    QV_PixelBuffer fMask;
    std::unique_ptr<uint8_t*[]> fMaskRows;
    int32_t fMaskRowCount;

    int32_t fPaletteCount;
    std::unique_ptr<uint32_t[]> fPaletteColors;
    std::unique_ptr<uint8_t[]> fInverseMap;

    uint32_t fColor32;
    uint16_t fColor16;
    uint16_t fColor15;
    uint8_t fColorIndex;

    float fHalfWidth;
    float fHalfHeight;

private:
    // Both paths: scale the vertices to pixels, reject polygons outside the target, then walk
    // the two edge chains down from the top vertex.
    template <class Edge>
    void ScanPolygon(QV_RasterPolygon& polygon, uint32_t channels);
    void SetupEdge(QV_RasterEdge& edge, const QV_RasterVertex& from, const QV_RasterVertex& to, int32_t row,
                   uint32_t channels) const;
    void SetupEdge(QV_RasterEdgeFloat& edge, const QV_RasterVertex& from, const QV_RasterVertex& to, int32_t row,
                   uint32_t channels) const;
    void StepEdge(QV_RasterEdge& edge, uint32_t channels) const;
    void StepEdge(QV_RasterEdgeFloat& edge, uint32_t channels) const;
    void CallSpan(int32_t row, const QV_RasterEdge& left, const QV_RasterEdge& right, int32_t mode);
    void CallSpan(int32_t row, const QV_RasterEdgeFloat& left, const QV_RasterEdgeFloat& right, int32_t mode);
    bool PrepareVertices(QV_RasterPolygon& polygon, bool textured, bool gouraudOnly);
    template <int32_t kBytes>
    void FillPixels(uint8_t* pixels, const Span& span, int32_t mode);
    template <int32_t kMode, int32_t kBytes>
    void TexturePixels(uint8_t* pixels, const Span& span) const;
};
