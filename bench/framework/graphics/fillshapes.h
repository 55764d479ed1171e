// The shapes of the fill comparison: rectangles, rounded rectangles, triangles, random polygons
// and curvy outlines, each as one path in a unit box that the benchmarks scale and place.
#pragma once

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace bench {

// A path of closed figures: MOVE starts one, LINE and CURVE (two controls, an end) continue it.
struct FillPath {
    enum Verb { MOVE, LINE, CURVE };
    struct Step {
        Verb verb;
        float x[3], y[3];
    };
    std::string name;
    std::vector<Step> steps;

    void MoveTo(float x, float y) { steps.push_back({ MOVE, { x }, { y } }); }
    void LineTo(float x, float y) { steps.push_back({ LINE, { x }, { y } }); }
    void CurveTo(float x1, float y1, float x2, float y2, float x3, float y3)
    {
        steps.push_back({ CURVE, { x1, x2, x3 }, { y1, y2, y3 } });
    }
};

namespace detail {

// A closed smooth curve through the points (Catmull-Rom segments as cubics).
inline void SmoothThrough(FillPath& path, const std::vector<float>& xs, const std::vector<float>& ys)
{
    const size_t n = xs.size();
    path.MoveTo(xs[0], ys[0]);
    for (size_t i = 0; i < n; ++i) {
        const size_t a = (i + n - 1) % n, b = i, c = (i + 1) % n, d = (i + 2) % n;
        path.CurveTo(xs[b] + (xs[c] - xs[a]) / 6, ys[b] + (ys[c] - ys[a]) / 6, xs[c] - (xs[d] - xs[b]) / 6,
                     ys[c] - (ys[d] - ys[b]) / 6, xs[c], ys[c]);
    }
}

// Points scaled into the unit box.
inline void Normalise(std::vector<float>& xs, std::vector<float>& ys)
{
    float minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
    for (size_t i = 0; i < xs.size(); ++i) {
        minX = std::fmin(minX, xs[i]), maxX = std::fmax(maxX, xs[i]);
        minY = std::fmin(minY, ys[i]), maxY = std::fmax(maxY, ys[i]);
    }
    const float scale = 1.0f / std::fmax(maxX - minX, maxY - minY);
    for (size_t i = 0; i < xs.size(); ++i)
        xs[i] = (xs[i] - minX) * scale, ys[i] = (ys[i] - minY) * scale;
}

inline FillPath Polygon(const std::string& name, int points, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    FillPath path{ name, {} };
    path.MoveTo(unit(random), unit(random));
    for (int i = 1; i < points; ++i)
        path.LineTo(unit(random), unit(random));
    return path;
}

inline FillPath RoundedRect()
{
    const float r = 0.2f, k = r * 0.5523f;
    FillPath path{ "roundrect", {} };
    path.MoveTo(r, 0);
    path.LineTo(1 - r, 0);
    path.CurveTo(1 - r + k, 0, 1, r - k, 1, r);
    path.LineTo(1, 1 - r);
    path.CurveTo(1, 1 - r + k, 1 - r + k, 1, 1 - r, 1);
    path.LineTo(r, 1);
    path.CurveTo(r - k, 1, 0, 1 - r + k, 0, 1 - r);
    path.LineTo(0, r);
    path.CurveTo(0, r - k, r - k, 0, r, 0);
    return path;
}

// The butterfly curve r = e^cos t - 2 cos 4t + sin^5(t / 12), which crosses itself often.
inline FillPath Butterfly()
{
    std::vector<float> xs, ys;
    for (int i = 0; i < 240; ++i) {
        const double t = 12 * M_PI * i / 240;
        const double r = std::exp(std::cos(t)) - 2 * std::cos(4 * t) + std::pow(std::sin(t / 12), 5);
        xs.push_back(static_cast<float>(std::sin(t) * r));
        ys.push_back(static_cast<float>(-std::cos(t) * r));
    }
    Normalise(xs, ys);
    FillPath path{ "butterfly", {} };
    SmoothThrough(path, xs, ys);
    return path;
}

// The fish curve x = cos t - sin^2 t / sqrt 2, y = cos t sin t, with a round eye.
inline FillPath Fish()
{
    std::vector<float> xs, ys;
    for (int i = 0; i < 48; ++i) {
        const double t = 2 * M_PI * i / 48;
        xs.push_back(static_cast<float>(std::cos(t) - std::sin(t) * std::sin(t) / std::sqrt(2.0)));
        ys.push_back(static_cast<float>(std::cos(t) * std::sin(t)));
    }
    Normalise(xs, ys);
    FillPath path{ "fish", {} };
    SmoothThrough(path, xs, ys);
    std::vector<float> eyeX, eyeY;
    for (int i = 0; i < 8; ++i) {
        eyeX.push_back(0.78f + 0.04f * static_cast<float>(std::cos(i * M_PI / 4)));
        eyeY.push_back(0.42f + 0.04f * static_cast<float>(std::sin(i * M_PI / 4)));
    }
    SmoothThrough(path, eyeX, eyeY);
    return path;
}

// The dragon curve of 1,024 unit steps, closed back to its start: many short straight edges.
inline FillPath Dragon()
{
    std::vector<int> turns;
    for (int order = 0; order < 10; ++order) {
        std::vector<int> next = turns;
        next.push_back(1);
        for (auto it = turns.rbegin(); it != turns.rend(); ++it)
            next.push_back(-*it);
        turns = next;
    }
    std::vector<float> xs{ 0 }, ys{ 0 };
    int dx = 1, dy = 0;
    xs.push_back(1), ys.push_back(0);
    for (int turn : turns) {
        const int nx = -dy * turn, ny = dx * turn;
        dx = nx, dy = ny;
        xs.push_back(xs.back() + dx), ys.push_back(ys.back() + dy);
    }
    Normalise(xs, ys);
    FillPath path{ "dragon", {} };
    path.MoveTo(xs[0], ys[0]);
    for (size_t i = 1; i < xs.size(); ++i)
        path.LineTo(xs[i], ys[i]);
    return path;
}

// A map: a dozen islands with ragged smooth coasts of 30 to 90 points, and lakes in some.
inline FillPath Map()
{
    std::mt19937 random(1492);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    FillPath path{ "map", {} };
    for (int island = 0; island < 14; ++island) {
        const float cx = 0.1f + 0.8f * unit(random), cy = 0.1f + 0.8f * unit(random);
        const float radius = (island < 3 ? 0.25f : 0.08f) * (0.5f + unit(random));
        const int points = 30 + static_cast<int>(random() % 61);
        std::vector<float> xs, ys;
        float reach = radius;
        for (int i = 0; i < points; ++i) {
            reach = std::fmax(radius * 0.4f, std::fmin(radius * 1.3f, reach + radius * 0.25f * (unit(random) - 0.5f)));
            const double angle = 2 * M_PI * i / points;
            xs.push_back(std::fmin(1.0f, std::fmax(0.0f, cx + reach * static_cast<float>(std::cos(angle)))));
            ys.push_back(std::fmin(1.0f, std::fmax(0.0f, cy + reach * static_cast<float>(std::sin(angle)))));
        }
        SmoothThrough(path, xs, ys);
    }
    return path;
}

} // namespace detail

inline std::vector<FillPath> FillComparisonShapes()
{
    std::vector<FillPath> shapes;
    FillPath rect{ "rect", {} };
    rect.MoveTo(0, 0), rect.LineTo(1, 0), rect.LineTo(1, 1), rect.LineTo(0, 1);
    shapes.push_back(rect);
    shapes.push_back(detail::RoundedRect());
    FillPath triangle{ "triangle", {} };
    triangle.MoveTo(0.5f, 0), triangle.LineTo(1, 1), triangle.LineTo(0, 0.9f);
    shapes.push_back(triangle);
    shapes.push_back(detail::Polygon("poly10", 10, 10));
    shapes.push_back(detail::Polygon("poly20", 20, 20));
    shapes.push_back(detail::Polygon("poly40", 40, 40));
    shapes.push_back(detail::Butterfly());
    shapes.push_back(detail::Fish());
    shapes.push_back(detail::Dragon());
    shapes.push_back(detail::Map());
    return shapes;
}

} // namespace bench
