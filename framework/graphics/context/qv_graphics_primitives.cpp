// The drawing context's ready-made figures: rectangles, selection rectangles, ovals, circles,
// rounded rectangles, point markers and the gradient bevel box.
//
// Every curved figure is four cubic quarter arcs whose handles lie 9/16 of the radius from the
// arc ends (9/32 of the full width and height for an ellipse). The arcs always run left to
// top, top to right, left to bottom and bottom to right; the even-odd fill does not care about
// their direction.
#include "framework/graphics/context/qv_graphics.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/core/values/qv_colorvector.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/pixelformat.h"

namespace {

const float kArcHandle = 9.0f / 16.0f;

// Curved figures draw without edge noise, which would tear their outline apart.
class EdgeNoiseOff {
public:
    explicit EdgeNoiseOff(QV_Graphics& graphics) : fGraphics(graphics), fWasOn(graphics.fEdgeNoise)
    {
        graphics.fEdgeNoise = false;
    }
    ~EdgeNoiseOff() { fGraphics.fEdgeNoise = fWasOn; }
    EdgeNoiseOff(const EdgeNoiseOff&) = delete;
    EdgeNoiseOff& operator=(const EdgeNoiseOff&) = delete;

private:
    QV_Graphics& fGraphics;
    bool fWasOn;
};

// The four quarter arcs of an ellipse given by its extreme points and handle lengths.
struct Arcs {
    QV_Vector2 curves[4][4];
};

Arcs EllipseArcs(float left, float top, float right, float bottom, float centerX, float centerY, float handleX,
                 float handleY)
{
    Arcs arcs;
    const QV_Vector2 leftPoint(left, centerY), topPoint(centerX, top);
    const QV_Vector2 rightPoint(right, centerY), bottomPoint(centerX, bottom);
    const QV_Vector2 upper[4] = { leftPoint, QV_Vector2(left, centerY - handleY), QV_Vector2(centerX - handleX, top),
                                  topPoint };
    const QV_Vector2 upperRight[4] = { topPoint, QV_Vector2(centerX + handleX, top),
                                       QV_Vector2(right, centerY - handleY), rightPoint };
    const QV_Vector2 lower[4] = { leftPoint, QV_Vector2(left, centerY + handleY),
                                  QV_Vector2(centerX - handleX, bottom), bottomPoint };
    const QV_Vector2 lowerRight[4] = { bottomPoint, QV_Vector2(centerX + handleX, bottom),
                                       QV_Vector2(right, centerY + handleY), rightPoint };
    std::copy(upper, upper + 4, arcs.curves[0]);
    std::copy(upperRight, upperRight + 4, arcs.curves[1]);
    std::copy(lower, lower + 4, arcs.curves[2]);
    std::copy(lowerRight, lowerRight + 4, arcs.curves[3]);
    return arcs;
}

Arcs OvalArcs(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const float width = static_cast<float>(right - left);
    const float height = static_cast<float>(bottom - top);
    return EllipseArcs(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                       static_cast<float>(bottom), left + width / 2.0f, top + height / 2.0f,
                       width * 9.0f / 32.0f, height * 9.0f / 32.0f);
}

Arcs CircleArcs(float radius, float centerX, float centerY)
{
    const float handle = radius * kArcHandle;
    return EllipseArcs(centerX - radius, centerY - radius, centerX + radius, centerY + radius, centerX, centerY,
                       handle, handle);
}

// The four corner arcs and four sides of a rounded rectangle.
struct RoundRectOutline {
    QV_Vector2 corners[4][4];
    QV_Vector2 sides[4][2];
};

RoundRectOutline RoundRect(float radius, int32_t leftEdge, int32_t topEdge, int32_t rightEdge, int32_t bottomEdge)
{
    const float l = static_cast<float>(leftEdge), t = static_cast<float>(topEdge);
    const float r = static_cast<float>(rightEdge), b = static_cast<float>(bottomEdge);
    const float k = radius * kArcHandle;
    const float R = radius;
    const RoundRectOutline outline = {
        { { QV_Vector2(l, t + R), QV_Vector2(l, t + R - k), QV_Vector2(l + R - k, t), QV_Vector2(l + R, t) },
          { QV_Vector2(r, t + R), QV_Vector2(r, t + R - k), QV_Vector2(r - R + k, t), QV_Vector2(r - R, t) },
          { QV_Vector2(l, b - R), QV_Vector2(l, b - R + k), QV_Vector2(l + R - k, b), QV_Vector2(l + R, b) },
          { QV_Vector2(r, b - R), QV_Vector2(r, b - R + k), QV_Vector2(r - R + k, b), QV_Vector2(r - R, b) } },
        { { QV_Vector2(l + R, t), QV_Vector2(r - R, t) },
          { QV_Vector2(l + R, b), QV_Vector2(r - R, b) },
          { QV_Vector2(l, t + R), QV_Vector2(l, b - R) },
          { QV_Vector2(r, t + R), QV_Vector2(r, b - R) } },
    };
    return outline;
}

void StrokeArcs(QV_Graphics& graphics, const Arcs& arcs)
{
    for (const auto& curve : arcs.curves)
        graphics.DrawBezier(curve[0], curve[1], curve[2], curve[3]);
}

void FillArcs(QV_Graphics& graphics, const Arcs& arcs)
{
    graphics.BeginShape();
    for (const auto& curve : arcs.curves)
        graphics.AddBezier(curve[0], curve[1], curve[2], curve[3]);
    graphics.EndShape();
}

// The part of the target under the box from (left, top) to (right, bottom) in world
// coordinates; false when it misses the target.
bool BoxPixels(const QV_Graphics& graphics, int32_t left, int32_t top, int32_t right, int32_t bottom,
               QV_PixelBuffer& box)
{
    return graphics.GetTargetBufferRect(graphics.PixelBox(left, top, right, bottom), box) == 0;
}

uint32_t& Pixel32(const QV_PixelBuffer& buffer, int32_t x, int32_t y)
{
    return *reinterpret_cast<uint32_t*>(buffer.PixelAt(x, y));
}

// The box's pixels row after row, and back.
std::vector<uint32_t> SavePixels(const QV_PixelBuffer& box)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(box.width) * box.height);
    for (int32_t y = 0; y < box.height; ++y)
        std::copy_n(&Pixel32(box, 0, y), box.width, pixels.begin() + static_cast<ptrdiff_t>(y) * box.width);
    return pixels;
}

void RestorePixels(const QV_PixelBuffer& box, const std::vector<uint32_t>& pixels)
{
    for (int32_t y = 0; y < box.height; ++y)
        std::copy_n(pixels.begin() + static_cast<ptrdiff_t>(y) * box.width, box.width, &Pixel32(box, 0, y));
}

// Which pixels of the box, row after row, hold exactly the 32-bit value.
std::vector<bool> PixelsHolding(const QV_PixelBuffer& box, uint32_t value)
{
    std::vector<bool> holding(static_cast<size_t>(box.width) * box.height);
    for (int32_t y = 0; y < box.height; ++y) {
        for (int32_t x = 0; x < box.width; ++x)
            holding[static_cast<size_t>(y) * box.width + x] = Pixel32(box, x, y) == value;
    }
    return holding;
}

// Gives every pixel of the box that is set in drawn the gradient colour of its column (or, with
// vertical, its row) from first to second.
void PaintGradient(const QV_PixelBuffer& box, const std::vector<bool>& drawn, bool vertical,
                   const rgb_color& first, const rgb_color& second)
{
    const QV_ColorVector from(first), to(second);
    const int32_t steps = (vertical ? box.height : box.width) - 1;
    std::vector<uint32_t> ramp(static_cast<size_t>(steps) + 1);
    for (int32_t i = 0; i <= steps; ++i) {
        // A box one pixel across shows the first colour rather than dividing by zero.
        const float s = steps > 0 ? static_cast<float>(i) / static_cast<float>(steps) : 0.0f;
        QV_ColorVector mixed = from * (1.0f - s) + to * s;
        mixed.a = 1.0f;
        ramp[static_cast<size_t>(i)] = PackPixel32(mixed.AsColorStruct());
    }
    for (int32_t y = 0; y < box.height; ++y) {
        for (int32_t x = 0; x < box.width; ++x) {
            if (drawn[static_cast<size_t>(y) * box.width + x])
                Pixel32(box, x, y) = ramp[static_cast<size_t>(vertical ? y : x)];
        }
    }
}

// A 5 x 5 square outline around a projected point, dropped unless its centre lies less than
// 2 pixels outside the clip.
void DrawMarkerAt(QV_Graphics& graphics, const QV_Vector4& point)
{
    if (!graphics.HasTarget() || !(point.w > 0.0f))
        return;
    const int32_t px = QV_Graphics::RoundToPixel(point.x / point.w);
    const int32_t py = QV_Graphics::RoundToPixel(point.y / point.w);
    const QV_Rect& clip = graphics.fClipRect;
    // Compared in 64 bits: the clip edges plus 2 may pass the int32 range.
    const int64_t x = px, y = py;
    if (!(clip.left - 2 < x && x < clip.right + int64_t(2) && clip.top - 2 < y &&
          y < clip.bottom + int64_t(2)))
        return;
    graphics.HSpan(px - 2, px + 2, py - 2);
    graphics.HSpan(px - 2, px + 2, py + 2);
    graphics.VSpan(px - 2, py - 2, py + 2);
    graphics.VSpan(px + 2, py - 2, py + 2);
}

} // namespace

void QV_Graphics::FrameRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const float l = static_cast<float>(left), t = static_cast<float>(top);
    const float r = static_cast<float>(right), b = static_cast<float>(bottom);
    DrawLine(l, t, r, t);
    DrawLine(l, b, r, b);
    DrawLine(l, t, l, b);
    DrawLine(r, t, r, b);
}

void QV_Graphics::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (fColor.a == 0 || !HasTarget())
        return;
    if (fAxisAligned && fColor.a == 255 && fMaskLevel == 0) {
        // Nothing to blend or mask: store the colour straight into the covered pixels.
        QV_Rect rect = PixelBox(left, top, right, bottom);
        QV_PixelBuffer part;
        if (rect.Intersect(fClipRect) && GetTargetBufferRect(rect, part) == 0)
            FillImage(part, fColor);
        return;
    }
    // The outline is placed so the fill covers exactly the pixels from left to right and top to
    // bottom: the edge table puts a pixel inside when its centre is, so its outline runs half a
    // pixel outside the centres (from left - 1 to right across); the anti-aliasing rasteriser
    // covers the area between the lines, so its outline runs along the pixels' own edges (from
    // left to right + 1). Rows come out the same either way.
    const float shift = fAntialiasedShapes ? 1.0f : 0.0f;
    const float l = static_cast<float>(left) - 1.0f + shift, t = static_cast<float>(top);
    const float r = static_cast<float>(right) + shift, b = static_cast<float>(bottom);
    BeginShape();
    AddLine(l, t, r, t);
    AddLine(r, b + 1.0f, r, t);
    AddLine(r, b + 1.0f, l, b + 1.0f);
    AddLine(l, t, l, b + 1.0f);
    EndShape();
}

void QV_Graphics::SelectionRect(int32_t left, int32_t top, int32_t right, int32_t bottom, bool invertInside)
{
    if (!HasTarget())
        return;
    if (invertInside) {
        QV_Rect inside(left, top, right, bottom);
        QV_PixelBuffer part;
        if (inside.Intersect(fClipRect) && GetTargetBufferRect(inside, part) == 0)
            InvertImageColors(part);
    }
    InvertHSpanDotted(left, right, top);
    InvertHSpanDotted(left, right, bottom);
    InvertVSpanDotted(left, top, bottom);
    InvertVSpanDotted(right, top, bottom);
}

void QV_Graphics::FrameOval(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    EdgeNoiseOff noiseOff(*this);
    StrokeArcs(*this, OvalArcs(left, top, right, bottom));
}

void QV_Graphics::FillOval(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    EdgeNoiseOff noiseOff(*this);
    FillArcs(*this, OvalArcs(left, top, right, bottom));
}

void QV_Graphics::FrameCircle(float radius, float centerX, float centerY)
{
    EdgeNoiseOff noiseOff(*this);
    StrokeArcs(*this, CircleArcs(radius, centerX, centerY));
}

void QV_Graphics::FillCircle(float radius, float centerX, float centerY)
{
    EdgeNoiseOff noiseOff(*this);
    FillArcs(*this, CircleArcs(radius, centerX, centerY));
}

void QV_Graphics::FrameRoundRect(float radius, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    EdgeNoiseOff noiseOff(*this);
    const RoundRectOutline outline = RoundRect(radius, left, top, right, bottom);
    for (const auto& corner : outline.corners)
        DrawBezier(corner[0], corner[1], corner[2], corner[3]);
    // Smoothed straight sides would come out lighter than the arcs that meet them.
    const bool smoothing = fSmoothing;
    fSmoothing = false;
    for (const auto& side : outline.sides)
        DrawLine(side[0].x, side[0].y, side[1].x, side[1].y);
    fSmoothing = smoothing;
}

void QV_Graphics::FillRoundRect(float radius, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    EdgeNoiseOff noiseOff(*this);
    const RoundRectOutline outline = RoundRect(radius, left, top, right, bottom);
    BeginShape();
    for (const auto& corner : outline.corners)
        AddBezier(corner[0], corner[1], corner[2], corner[3]);
    for (const auto& side : outline.sides)
        AddEdge(side[0], side[1]);
    EndShape();
}

void QV_Graphics::DrawMarker(float x, float y)
{
    QV_Vector4 point = ProjectPoint(x, y);
    DrawMarkerAt(*this, point);
}

void QV_Graphics::DrawSquareMarker(float x, float y, float z)
{
    QV_Vector4 point = { x, y, z, 1.0f };
    fMatrices[fMatrixLevel].TransformVector4(point);
    DrawMarkerAt(*this, point);
}

void QV_Graphics::DrawFatMarker(float x, float y, float halfSize)
{
    QV_Point pixel;
    if (!HasTarget() || !WorldToScreen(QV_Vector2(x, y), pixel))
        return;
    const int64_t half = RoundToPixel(halfSize);
    // Rows outside the clip draw nothing, so only the clipped rows are walked.
    const int64_t firstRow = std::max<int64_t>(pixel.y - half, fClipRect.top);
    const int64_t lastRow = std::min<int64_t>(pixel.y + half - 1, fClipRect.bottom);
    const int64_t firstColumn = std::max<int64_t>(pixel.x - half, fClipRect.left);
    const int64_t lastColumn = std::min<int64_t>(pixel.x + half - 1, fClipRect.right);
    if (firstColumn > lastColumn)
        return;
    for (int64_t row = firstRow; row <= lastRow; ++row)
        HSpan(static_cast<int32_t>(firstColumn), static_cast<int32_t>(lastColumn), static_cast<int32_t>(row));
}

// The box is filled in black through the ordinary fills (so rounding, clip, masks and fill mode
// apply) and the black pixels are then given the gradient. Pixels of the box that were black
// before and that the fill did not reach must keep their colour, so the fill is first tried in
// white on the same pixels: only pixels that take both colours were drawn by it.
void QV_Graphics::DrawBevelBox(float radius, bool vertical, const rgb_color& color1, const rgb_color& color2,
                               int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (!HasTarget() || fTarget.depth != 32)
        return;
    QV_PixelBuffer box;
    const bool hasBox = BoxPixels(*this, left, top, right, bottom, box);
    const rgb_color savedColor = fColor;
    const bool smoothing = fSmoothing;
    fSmoothing = false;
    auto fillBox = [&](uint8_t level) {
        SetColor(level, level, level, 255);
        if (radius != 0.0f)
            FillRoundRect(radius, left, top, right, bottom);
        else
            FillRect(left, top, right, bottom);
    };

    std::vector<bool> drawn;
    if (hasBox) {
        const std::vector<uint32_t> before = SavePixels(box);
        fillBox(255);
        drawn = PixelsHolding(box, 0xFFFFFFFFu);
        RestorePixels(box, before);
    }
    fillBox(0);
    if (hasBox) {
        const std::vector<bool> black = PixelsHolding(box, 0xFF000000u);
        for (size_t i = 0; i < drawn.size(); ++i)
            drawn[i] = drawn[i] && black[i];
        PaintGradient(box, drawn, vertical, color1, color2);
    }
    SetColor(savedColor);
    fSmoothing = smoothing;
}
