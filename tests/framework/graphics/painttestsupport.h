// Paint states over tiny test images and shape sinks that record or fill what strokes hand them.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/values/qv_rect.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/pixelformat.h"
#include "framework/graphics/context/qv_paintstate.h"
#include "framework/graphics/images/qv_palette.h"
#include "framework/graphics/shapes/qv_shapefiller.h"
#include "framework/graphics/shapes/qv_shapesink.h"
#include "tests/framework/graphics/imagetestsupport.h"
#include "tests/support/test_images.h"

namespace test {

// The colour as a target of this depth stores it.
inline uint32_t PixelForm(int32_t depth, const rgb_color& color)
{
    switch (depth) {
    case 8: return DefaultPaletteIndex(color);
    case 15: return PackPixel15(color);
    case 16: return PackPixel16(color);
    default: return PackPixel32(color);
    }
}

// The whole image as clip, the colour packed for its depth, everything else at its default.
inline QV_PaintState PaintStateFor(const TestImage& image, const rgb_color& color)
{
    QV_PaintState state;
    state.target = image.Buffer();
    state.clip = QV_Rect(0, 0, image.Width() - 1, image.Height() - 1);
    state.color = color;
    state.pixelForm = PixelForm(image.Buffer().depth, color);
    return state;
}

struct Edge {
    float x0, y0, x1, y1;
};

// Keeps every shape handed to it, edge by edge, and fills nothing.
class RecordingSink : public QV_ShapeSink {
public:
    void BeginPixelShape() override { shapes.emplace_back(); }
    void AddPixelEdge(float x0, float y0, float x1, float y1) override
    {
        if (shapes.empty())
            shapes.emplace_back();
        shapes.back().push_back(Edge{x0, y0, x1, y1});
    }
    bool EndPixelShape() override { return true; }

    std::vector<std::vector<Edge>> shapes;
};

// Fills each shape with a shape filler over one paint state, as the drawing context does.
class FillingSink : public QV_ShapeSink {
public:
    explicit FillingSink(const QV_PaintState& state) : fState(state) {}
    void BeginPixelShape() override { filler.Begin(fState); }
    void AddPixelEdge(float x0, float y0, float x1, float y1) override
    {
        filler.AddPixelEdge(fState, x0, y0, x1, y1);
    }
    bool EndPixelShape() override
    {
        const bool closed = filler.OutlineClosed(fState);
        filler.Fill(fState);
        shapeCount++;
        return closed;
    }

    QV_ShapeFiller filler;
    int shapeCount = 0;

private:
    const QV_PaintState& fState;
};

// Whether the edges follow one another end to start and the last returns to the first.
inline bool ClosedChain(const std::vector<Edge>& edges)
{
    if (edges.empty())
        return false;
    for (size_t i = 0; i < edges.size(); ++i) {
        const Edge& edge = edges[i];
        const Edge& next = edges[(i + 1) % edges.size()];
        if (edge.x1 != next.x0 || edge.y1 != next.y0)
            return false;
    }
    return true;
}

// The image's pixels as tightly packed B, G, R, A rows.
inline std::vector<uint8_t> PackedBgra(const TestImage& image)
{
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x) {
            const Pixel pixel = image.Get(x, y);
            bytes.insert(bytes.end(), {pixel.b, pixel.g, pixel.r, pixel.a});
        }
    }
    return bytes;
}

// How many pixels have a non-zero alpha.
inline int CountPainted(const TestImage& image)
{
    int count = 0;
    for (int32_t y = 0; y < image.Height(); ++y) {
        for (int32_t x = 0; x < image.Width(); ++x)
            count += image.Get(x, y).a != 0 ? 1 : 0;
    }
    return count;
}

// A serpentine corridor filling the image: every even row is open from column 1 to width - 2,
// every odd row is wall but for one gap pixel at alternating ends, and the first and last
// columns are wall. A fill that nested once per run would go height / 2 levels deep. Answers
// how many pixels the corridor holds.
inline int DrawSerpentine(TestImage& image, const Pixel& wall, const Pixel& open, const Pixel& gap)
{
    const int32_t width = image.Width(), height = image.Height();
    image.Fill(open);
    for (int32_t y = 0; y < height; ++y) {
        image.Set(0, y, wall);
        image.Set(width - 1, y, wall);
        if (y % 2 == 1) {
            for (int32_t x = 1; x < width - 1; ++x)
                image.Set(x, y, wall);
            image.Set((y / 2) % 2 == 0 ? width - 2 : 1, y, gap);
        }
    }
    return (height / 2 + 1) * (width - 2) + height / 2;
}

} // namespace test
