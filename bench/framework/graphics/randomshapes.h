// The same random closed cubic Bezier shapes for the shape-filling benchmark and its Cairo twin.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace bench {

struct ShapePoint {
    float x, y;
};

// A closed outline: points[0] is the start, then three points (two controls, an end) per
// segment; the last end is the start again.
struct RandomShape {
    std::vector<ShapePoint> points;
    uint8_t r, g, b, a;

    int SegmentCount() const { return static_cast<int>(points.size() - 1) / 3; }
};

// count shapes of 3 to 6 segments, 20 to 150 pixels across, spread over a width x height
// image (some reaching past its edges), in random colours of alpha 128 to 255.
inline std::vector<RandomShape> RandomShapes(int count, int width, int height, unsigned seed = 1234)
{
    std::mt19937 random(seed);
    auto uniform = [&random](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    std::vector<RandomShape> shapes;
    for (int s = 0; s < count; ++s) {
        RandomShape shape;
        const int segments = 3 + static_cast<int>(random() % 4);
        const float cx = uniform(-50.0f, width + 50.0f);
        const float cy = uniform(-50.0f, height + 50.0f);
        const float radius = uniform(10.0f, 75.0f);
        std::vector<ShapePoint> corners;
        for (int i = 0; i < segments; ++i) {
            const float angle = 6.2831853f * (i + uniform(-0.3f, 0.3f)) / segments;
            const float reach = radius * uniform(0.5f, 1.0f);
            corners.push_back(ShapePoint{cx + reach * std::cos(angle), cy + reach * std::sin(angle)});
        }
        shape.points.push_back(corners[0]);
        for (int i = 0; i < segments; ++i) {
            const ShapePoint& from = corners[i];
            const ShapePoint& to = corners[(i + 1) % segments];
            const float spread = radius * 0.6f;
            shape.points.push_back(ShapePoint{from.x + uniform(-spread, spread), from.y + uniform(-spread, spread)});
            shape.points.push_back(ShapePoint{to.x + uniform(-spread, spread), to.y + uniform(-spread, spread)});
            shape.points.push_back(to);
        }
        shape.r = static_cast<uint8_t>(random() & 255);
        shape.g = static_cast<uint8_t>(random() & 255);
        shape.b = static_cast<uint8_t>(random() & 255);
        shape.a = static_cast<uint8_t>(128 + random() % 128);
        shapes.push_back(shape);
    }
    return shapes;
}

} // namespace bench
