// The 2D drawing context: target, colour, pen, clip, the anti-aliasing switch and the state saver.
#include "framework/graphics/context/qv_graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "framework/graphics/context/coordinaterounding.h"
#include "framework/graphics/shapes/linetables.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/pixelformat.h"
#include "framework/graphics/images/qv_palette.h"

namespace {

// A descriptor the pixel loops can trust: pixels, a known depth with its pixel size, and rows
// at least a pixel row long. A zero row step means tightly packed rows.
bool CompleteTarget(const QV_PixelBuffer& buffer, QV_PixelBuffer& target)
{
    if (buffer.pixels == nullptr || buffer.width < 1 || buffer.height < 1)
        return false;
    int32_t bytesPerPixel = BytesPerPixelForDepth(buffer.depth);
    if (bytesPerPixel == 0 || bytesPerPixel != buffer.bytesPerPixel)
        return false;
    // Written before the last check, so after a false answer the contents of target must be
    // discarded, as SetTarget does.
    target = buffer;
    // Worked in 64 bits so that a huge width cannot overflow. A packed row too long for int32
    // keeps its row step of 0 and fails the final comparison.
    int64_t rowLength = int64_t(buffer.width) * bytesPerPixel;
    if (target.rowBytes == 0 && rowLength <= std::numeric_limits<int32_t>::max())
        target.rowBytes = static_cast<int32_t>(rowLength);
    // The absolute value lets a negative row step through: at 100 pixels of 4 bytes, 400 and -400
    // pass while 399 fails.
    return std::llabs(int64_t(target.rowBytes)) >= rowLength;
}

} // namespace

QV_Graphics::QV_Graphics()
    : fPickPoint(-1, -1)
{
    fDrawnBounds = {0.0f, 0.0f, 0.0f, 0.0f};
    BuildLineTables();
    Reset();
}

QV_Graphics::~QV_Graphics() = default;

int32_t QV_Graphics::RoundToPixel(double value)
{
    return RoundCoordinate(value);
}

// Only the two given corners are transformed and they are not reordered, so a matrix that flips y
// can return top greater than bottom. SetClipRect relies on SetPixelClip to put them in order.
QV_Rect QV_Graphics::PixelBox(int32_t left, int32_t top, int32_t right, int32_t bottom) const
{
    const QV_Matrix& matrix = fMatrices[fMatrixLevel];
    QV_Vector2 first(static_cast<float>(left), static_cast<float>(top));
    QV_Vector2 second(static_cast<float>(right), static_cast<float>(bottom));
    matrix.Transform(first);
    matrix.Transform(second);
    return QV_Rect(RoundToPixel(first.x), RoundToPixel(first.y), RoundToPixel(second.x), RoundToPixel(second.y));
}

void QV_Graphics::Reset()
{
    rgb_color black;
    black.a = 255;
    // Goes through SetColor so that the stored 15, 16 and 32-bit forms match the black as well.
    SetColor(black);
    fPenWidth = 1;
    fFont = nullptr;
    ResetClipRect();
    fSmoothing = false;
    fFillMode = FM_FILL;
    fBezierTolerance = 5.0f;
    fMaxCurveSegments = 128;
    fEdgeNoise = false;
    fNoiseAmplitude = 8;
    fNoiseScale = 32;
    fNoiseSeed = 0;
    SetAntialiasedShapes(false);
}

int32_t QV_Graphics::SetTarget(const QV_PixelBuffer* buffer)
{
    // The plane had the old target's size; a level left pushed would index the freed plane.
    fMask.reset();
    DropMaskLevels();
    if (buffer == nullptr || !CompleteTarget(*buffer, fTarget)) {
        // CompleteTarget may already have filled fTarget before it failed, so the descriptor is
        // cleared here, ahead of the clip that is derived from it.
        fTarget = QV_PixelBuffer();
        ResetClipRect();
        return -3;
    }
    ResetClipRect();
    return 0;
}

int32_t QV_Graphics::GetTargetBufferRect(const QV_Rect& rect, QV_PixelBuffer& out) const
{
    if (!HasTarget()) {
        out = fTarget;
        return -4;
    }
    return PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, false, fTarget, out);
}

void QV_Graphics::SetColor(const rgb_color& color)
{
    fColor = color;
    // Only marks the palette index as stale; ColorForm repeats the search when an 8-bit target
    // next asks, and keeps the answer until the colour changes.
    fColor8Known = false;
    fColor15 = PackPixel15(color);
    fColor16 = PackPixel16(color);
    fColor32 = PackPixel32(color);
}

uint32_t QV_Graphics::ColorForm() const
{
    switch (fTarget.depth) {
    case 8:
        if (!fColor8Known) {
            fColor8 = DefaultPaletteIndex(fColor);
            fColor8Known = true;
        }
        return fColor8;
    case 15: return fColor15;
    case 16: return fColor16;
    default: return fColor32;
    }
}

void QV_Graphics::SetColor(int32_t red, int32_t green, int32_t blue, int32_t alpha)
{
    rgb_color color;
    // Values wrap instead of saturating: 256 becomes 0 and -1 becomes 255.
    color.r = static_cast<uint8_t>(red & 0xFF);
    color.g = static_cast<uint8_t>(green & 0xFF);
    color.b = static_cast<uint8_t>(blue & 0xFF);
    color.a = static_cast<uint8_t>(alpha & 0xFF);
    SetColor(color);
}

void QV_Graphics::SetPenWidth(float width)
{
    // The fraction is dropped first, so 2.9 gives 2. RoundToPixel then has nothing left to round,
    // but it still limits the value to the int32 range and turns NaN into 0.
    fPenWidth = RoundToPixel(std::trunc(static_cast<double>(width)));
}

void QV_Graphics::MoveTo(float x, float y)
{
    fPen = QV_Vector2(x, y);
}

void QV_Graphics::MoveTo(int32_t x, int32_t y)
{
    fPen = QV_Vector2(static_cast<float>(x), static_cast<float>(y));
}

void QV_Graphics::SetFillMode(int32_t mode)
{
    // The level is looked at when the mode is set, so a mask has to be pushed before its mode is
    // chosen. With no level, FM_FILL | FM_MASKED is cut to FM_FILL, and FM_SET_MASK alone is cut
    // to 0, which falls back to FM_FILL below.
    fFillMode = (fMaskLevel == 0) ? (mode & (FM_FILL | FM_CHECKER)) : mode;
    if (fFillMode == 0)
        fFillMode = FM_FILL;
}

void QV_Graphics::SetEdgeNoise(int32_t amplitude, int32_t scale, int32_t seed)
{
    fEdgeNoise = true;
    fNoiseAmplitude = amplitude;
    // A scale of 0 or less is stored as 1.
    fNoiseScale = std::max(scale, 1);
    fNoiseSeed = seed;
}

void QV_Graphics::SetAntialiasedShapes(bool on)
{
    fAntialiasedShapes = on;
    fNonZeroWinding = false;
}

void QV_Graphics::SetClipRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!HasTarget())
        return;
    SetPixelClip(PixelBox(x1, y1, x2, y2));
}

void QV_Graphics::ResetClipRect()
{
    // The corners are inclusive, hence the minus 1: a 640 x 480 target gives (0, 0) to (639, 479).
    fClipRect = QV_Rect(0, 0, fTarget.width - 1, fTarget.height - 1);
    fClipBuffer = fTarget;
}

void QV_Graphics::SetPixelClip(const QV_Rect& rect)
{
    if (!HasTarget()) {
        ResetClipRect();
        return;
    }
    // std::clamp needs a lower bound that does not exceed the upper one. CompleteTarget accepts
    // only sizes of at least 1, so both limits are 0 or more once a target is set.
    int32_t right = fTarget.width - 1;
    int32_t bottom = fTarget.height - 1;
    // Each corner is clamped by itself, so the clip keeps at least one pixel: on a target 100
    // pixels wide, a rectangle from x = 150 to 200 becomes column 99.
    QV_Rect clamped(std::clamp(rect.left, 0, right), std::clamp(rect.top, 0, bottom),
                    std::clamp(rect.right, 0, right), std::clamp(rect.bottom, 0, bottom));
    clamped.Normalize();
    fClipRect = clamped;
    // Keeps the buffer window in step with fClipRect, so the two have to change together.
    GetTargetBufferRect(fClipRect, fClipBuffer);
}

void QV_Graphics::ResetDrawnBounds()
{
    // Inside out, so the first tracked point sets all four sides: (10, 20) with margin 2 gives 8,
    // 18, 12, 22. This holds for coordinates well within a million pixels of the origin.
    fDrawnBounds = {1000000.0f, 1000000.0f, -1000000.0f, -1000000.0f};
}

void QV_Graphics::TrackDrawnPoint(float x, float y, float margin)
{
    if (!fTrackBounds)
        return;
    fDrawnBounds.minX = std::min(fDrawnBounds.minX, x - margin);
    fDrawnBounds.minY = std::min(fDrawnBounds.minY, y - margin);
    fDrawnBounds.maxX = std::max(fDrawnBounds.maxX, x + margin);
    fDrawnBounds.maxY = std::max(fDrawnBounds.maxY, y + margin);
}

void QV_Graphics::Clear(const rgb_color& color)
{
    if (HasTarget())
        FillImage(fTarget, color);
}

QV_Graphics::StateSaver::StateSaver(QV_Graphics& graphics)
    : fGraphics(graphics),
      fMatrixLevel(graphics.fMatrixLevel),
      fMatrix(graphics.fMatrices[graphics.fMatrixLevel]),
      fAxisAligned(graphics.fAxisAligned),
      fMaskLevel(graphics.fMaskLevel),
      fFont(graphics.fFont),
      fClipRect(graphics.fClipRect)
{
    // Comes after the initialisers above, so the saved level and matrix are the caller's and not
    // those of the pushed level.
    graphics.Push();
}

QV_Graphics::StateSaver::~StateSaver()
{
    // Only surplus levels are popped. If SetTarget or BeginDraw dropped the masks in the meantime,
    // the loop does nothing and the earlier levels are not pushed again.
    while (fGraphics.fMaskLevel > fMaskLevel)
        fGraphics.PopMask();
    // Restoring the matrix itself too covers a full stack, where the saver's Push did nothing.
    fGraphics.fMatrixLevel = fMatrixLevel;
    fGraphics.fMatrices[fMatrixLevel] = fMatrix;
    fGraphics.fAxisAligned = fAxisAligned;
    fGraphics.fFont = fFont;
    // The saved clip is already in pixels, so it bypasses the matrix. Going through SetPixelClip
    // also rebuilds fClipBuffer and fits the rectangle to the current target, should that have
    // changed.
    fGraphics.SetPixelClip(fClipRect);
}
