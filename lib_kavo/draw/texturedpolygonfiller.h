// Fills one convex polygon of up to eight vertices with a texture, honouring the context's fill mode.
#pragma once

#include <cstdint>

#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/draw/meshpolygon.h"
#include "lib_kavo/draw/polygonsteps.h"

// Design note. Vertices arrive in view units (origin at the centre, one unit half the target
// height, y up) and are turned into target pixels in place. Rows and pixels are sampled at their
// centres (i + 0.5), so polygons sharing an edge never cover a pixel twice. Two edges are walked
// down from the top vertex, one each way round the polygon; each steps x, u and v in 16.16 fixed
// point, clamped to +-32760 before the conversion so far-off vertices stay representable. Spans
// interpolate u and v linearly in integers; floating point is used per vertex and per edge only.
// The span writers are chosen once per row by fill mode, kind and depth; nothing per pixel goes
// through a function pointer, and nothing is allocated.

// What one fill reads of the drawing context. The texture and the target have the same number
// of bytes per pixel (1, 2 or 4); 32-bit pixels are 0xAARRGGBB words.
struct TexturedFillState {
    QV_PixelBuffer target;
    QV_PixelBuffer texture;
    // texture.height row starts.
    uint8_t* const* textureRows = nullptr;
    // One byte per target pixel, rows of target.width bytes; null when no mask was pushed.
    uint8_t* mask = nullptr;
    uint8_t maskTestBits = 0;
    uint8_t maskBit = 0;
    int32_t fillMode = 1;
    bool bilinear = false;
    // Half the target width and height, in pixels.
    float centerX = 0.0f;
    float centerY = 0.0f;
};

class TexturedPolygonFiller {
public:
    explicit TexturedPolygonFiller(const TexturedFillState& state) : fState(state) {}

    // Fills a polygon of kind 12 or 14 whose count is 3 to 8 and whose x and y are view units;
    // the vertices become pixels and texels in place. Anything else draws nothing.
    void Fill(MeshPolygon& polygon) const;

    // The bilinear colour at (u, v) in 16.16 texels of a 32-bit texture, wrapping at its edges:
    // colours mixed without weighting by alpha, rounded half away from zero; transparent black
    // where the top mix and both bottom texels have alpha 0.
    static rgb_color SampleTextureBilinear(const QV_PixelBuffer& texture, uint8_t* const* rows, int32_t u,
                                           int32_t v);

private:
    // One row's pixels between two edges, already cut to the target.
    struct Span {
        int32_t row;
        int32_t first;
        int32_t last;
        int32_t u, v, du, dv;
    };

    bool Usable() const;
    void DispatchSpan(const EdgeStepper& left, const EdgeStepper& right, int32_t row, int32_t kind) const;
    void DrawTexturedSpan(const Span& span, int32_t kind) const;
    void DrawMaskedTexturedSpan(const Span& span, int32_t kind) const;
    void WriteTexturedSpanToMask(const Span& span) const;

    const TexturedFillState& fState;
};
