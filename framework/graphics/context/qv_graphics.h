// The 2D drawing context: colour, pen, clip, view transform and matrix stack, masks and picking over a target.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "framework/core/forward.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_point.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/forward.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "framework/graphics/images/writtenblocks.h"

// The anti-aliasing rasteriser lives behind a pointer, so only the files that feed or sweep it
// include Anti-Grain Geometry.

// Bits of fFillMode: how EndShape treats the inside of a shape. The mask bits need a pushed
// mask level; without one only FM_FILL and FM_CHECKER survive.
enum {
    FM_FILL = 1,        // the colour, blended when its alpha is below 255
    FM_CHECKER = 2,     // a 4 x 4 checker of the colour, unblended
    FM_MASKED = 4,      // only where every pushed mask level's bit is set (with FM_SET_MASK: no test)
    FM_SET_MASK = 8,    // set the current mask level's bit
    FM_CLEAR_MASK = 16  // clear the current mask level's bit
};

// Values of fViewMode.
enum {
    VIEW_PIXELS = 1, // world units are pixels, y down
    VIEW_FRAME = 2   // half the target height per unit, (0, 0) in the centre, y up
};

// World points are floats that the current matrix maps to homogeneous pixel coordinates
// (x, y, z, w); pixels are integers with (0, 0) top-left and y downward. Every field is public
// because the pixel back ends and several callers read or set them directly.
//
// The context owns the edge table, the mask plane, the stored curves, the rasteriser and the
// selection mask; it never owns the target's pixels or the font. Without a target every
// drawing operation does nothing.
class QV_Graphics {
public:
    static constexpr int32_t kMatrixCount = 32;
    static constexpr int32_t kMaxMaskLevels = 8;
    static constexpr int32_t kMaxCrossings = 32;

    // The pixel box of what was drawn; ResetDrawnBounds turns it inside out.
    struct DrawnBounds {
        float minX, minY, maxX, maxY;
    };

    // One piece of an anti-aliased shape kept until EndShape: a cubic Bezier as its four world
    // control points, or a curve segment of the program's own (a derived context records and
    // replays those; here they stay opaque). A record starts at points[0] and ends at points[3].
    enum : uint8_t {
        SHAPE_EDGE_BEZIER = 0,
        SHAPE_EDGE_CURVE_SEGMENT = 1
    };
    struct ShapeEdgeRecord {
        uint8_t kind = SHAPE_EDGE_BEZIER;
        // Bezier: the control points. Curve segment: start, start, end, end in world units.
        QV_Vector2 points[4];
        // Curve segment only: the path and profile curves, not owned, the profile repeat count
        // and the percents along the path.
        void* curve = nullptr;
        void* profile = nullptr;
        int32_t repeat = 0;
        float startPercent = 0.0f;
        float endPercent = 0.0f;
    };

    // Saves matrix, masks, font and clip on construction and puts them back on destruction, so
    // our own drawing code can nest without balancing every Push, PushMask and SetClipRect.
    // The saver pushes a matrix level of its own; masks pushed while it lives are popped.
    class StateSaver {
    public:
        explicit StateSaver(QV_Graphics& graphics);
        ~StateSaver();
        StateSaver(const StateSaver&) = delete;
        StateSaver& operator=(const StateSaver&) = delete;

    private:
        QV_Graphics& fGraphics;
        int32_t fMatrixLevel;
        QV_Matrix fMatrix;
        bool fAxisAligned;
        int32_t fMaskLevel;
        QV_Font* fFont;
        QV_Rect fClipRect;
    };

    QV_Graphics();
    virtual ~QV_Graphics();
    QV_Graphics(const QV_Graphics&) = delete;
    QV_Graphics& operator=(const QV_Graphics&) = delete;

    // Colour, pen, font, clip, fill mode, curve settings, edge noise and anti-aliased shapes back
    // to their defaults; matrices, masks, pens and drawn bounds stay.
    void Reset();

    // 0, or -3 and no target when buffer is null, has no pixels or does not describe them
    // consistently. Frees the mask plane, which belongs to one target size, and with it every
    // pushed mask level.
    virtual int32_t SetTarget(const QV_PixelBuffer* buffer);
    // Builds the view matrix at level 0 from fViewMode, fViewAngle, fViewZoom and fViewOffset,
    // and drops every mask level.
    virtual void BeginDraw();
    virtual void EndDraw();
    // Fills the shape collected since BeginShape by fFillMode; false when its outline was open.
    virtual bool EndShape();

    bool HasTarget() const { return fTarget.pixels != nullptr; }
    // A window into the target over rect (inclusive, either order): 0, -3 when rect misses the
    // target, -4 without a target.
    int32_t GetTargetBufferRect(const QV_Rect& rect, QV_PixelBuffer& out) const;
    int32_t Width() const { return fTarget.width; }
    int32_t Height() const { return fTarget.height; }

    void SetColor(const rgb_color& color);
    // Only the low 8 bits of each value count.
    void SetColor(int32_t red, int32_t green, int32_t blue, int32_t alpha = 255);
    // The colour as the target stores it: palette index, 5-5-5 or 5-6-5 word, else 0xAARRGGBB.
    uint32_t ColorForm() const;
    void SetPenWidth(float width);
    void SetSmoothing(bool on) { fSmoothing = on; }
    void SetBezierTolerance(float tolerance) { fBezierTolerance = tolerance; }
    void MoveTo(float x, float y);
    void MoveTo(int32_t x, int32_t y);
    void SetFillMode(int32_t mode);
    void SetEdgeNoise(int32_t amplitude, int32_t scale, int32_t seed);
    // Whether EndShape fills through the anti-aliasing rasteriser or the edge table; switching
    // sets the rasteriser's rule back to even-odd.
    void SetAntialiasedShapes(bool on);
    // The anti-aliasing rasteriser's rule: non-zero winding, or even-odd.
    void SetNonZeroWinding(bool on) { fNonZeroWinding = on; }

    // Runs in pixels, both ends included in either order, cut to the clip rectangle. HSpan and
    // VSpan store the current colour in the target's form unblended; the dotted forms invert
    // every second pixel from the clipped start, so drawing a run twice restores it.
    void HSpan(int32_t x0, int32_t x1, int32_t y);
    void VSpan(int32_t x, int32_t y0, int32_t y1);
    void InvertHSpanDotted(int32_t x0, int32_t x1, int32_t y);
    void InvertVSpanDotted(int32_t x, int32_t y0, int32_t y1);

    // Corners in world coordinates; the clip is the axis-aligned pixel box of both transformed
    // corners, clamped to the target.
    void SetClipRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void ResetClipRect();

    void Push();
    void Pop();
    void Translate(float dx, float dy);
    void Scale(float sx, float sy);
    void Rotate(float angle);
    void ApplyMatrix(const QV_Matrix& matrix);
    QV_Matrix CurrentTransform() const { return fMatrices[fMatrixLevel]; }

    // (x, y, 0, 1) through the current matrix, before any divide.
    // Inline: every point of every edge comes through here.
    QV_Vector4 ProjectPoint(float x, float y) const
    {
        const QV_Matrix& matrix = fMatrices[fMatrixLevel];
        // Under a plain affine matrix w stays exactly 1 for any finite point: the rows are
        // worked here in the same order of operations as the full projection, so the results
        // are the same bits. Perspective and points at infinity take the full path.
        if (IsAffine(matrix) && std::isfinite(x) && std::isfinite(y))
            return {AffineRow(matrix, 0, x, y), AffineRow(matrix, 1, x, y), AffineRow(matrix, 2, x, y), 1.0f};
        QV_Vector4 point = {x, y, 0.0f, 1.0f};
        matrix.TransformVector4(point);
        return point;
    }
    static bool IsAffine(const QV_Matrix& matrix)
    {
        return matrix[3] == 0.0f && matrix[7] == 0.0f && matrix[11] == 0.0f && matrix[15] == 1.0f;
    }
    // Row `row` of (x, y, 0, 1) through an affine matrix, in the full projection's order.
    static float AffineRow(const QV_Matrix& matrix, int row, float x, float y)
    {
        const float z = 0.0f;
        return matrix[row] * x + matrix[row + 4] * y + matrix[row + 8] * z + matrix[row + 12];
    }
    // False, with (-10, -10), for a point at or behind the eye.
    bool WorldToScreen(const QV_Vector2& world, QV_Point& pixel) const;
    // Frame coordinates: half the target height per unit, (0, 0) in the centre, y up. A point
    // at or behind the eye gives (-2.0, 1.1) and false.
    bool WorldToScreen(const QV_Vector2& world, QV_Vector2& frame) const;
    // ((X / W + offsetX) * scale, (Y / W + offsetY) * scale), rounded; (-10, -10) and false
    // at or behind the eye.
    bool WorldToScreenScaled(const QV_Vector2& world, QV_Point& pixel, float offsetX, float offsetY,
                             float scale) const;
    // Through the inverse of the current matrix, with the divide by w.
    QV_Vector2 ScreenToWorld(const QV_Point& pixel) const;
    // Through the inverse of the current matrix, without a divide.
    void ScreenToWorld(const QV_Point& pixel, QV_Vector3& world) const;
    // Pixels per world unit of the current transform near (x, y), in hundredths of the target
    // height; with divideByZoom, relative to the view zoom.
    float CurrentScale(bool divideByZoom, float x, float y) const;

    void PushMask(bool startSet);
    void PopMask();
    void ClearMask();

    // Hit testing on a uniform background: BeginPicking once, then Pick after each candidate.
    void BeginPicking(const QV_Point& point, int32_t radius);
    bool Pick();
    bool IsFullWhite(const QV_Point& point) const;

    void ResetDrawnBounds();
    // Widens fDrawnBounds by margin around a pixel point, while fTrackBounds is on.
    void TrackDrawnPoint(float x, float y, float margin);
    // The whole target in the colour, ignoring clip, mask and alpha.
    void Clear(const rgb_color& color);

    // Half away from zero; past the int32 range the ends, NaN 0.
    static int32_t RoundToPixel(double value);
    // The pixel box of two world corners through the current matrix, each corner rounded.
    QV_Rect PixelBox(int32_t left, int32_t top, int32_t right, int32_t bottom) const;

    QV_PixelBuffer fTarget;
    QV_PixelBuffer fClipBuffer;
    rgb_color fColor;
    // The palette index is a nearest-colour search, worked out only when an 8-bit target asks.
    mutable uint8_t fColor8 = 0;
    mutable bool fColor8Known = false;
    uint16_t fColor15 = 0;
    uint16_t fColor16 = 0;
    uint32_t fColor32 = 0;
    int32_t fPenWidth = 1;
    QV_Font* fFont = nullptr;
    QV_Rect fClipRect;
    bool fSmoothing = false;
    int32_t fFillMode = FM_FILL;
    float fBezierTolerance = 5.0f;
    int32_t fMaxCurveSegments = 128;
    bool fEdgeNoise = false;
    int32_t fNoiseAmplitude = 8;
    int32_t fNoiseScale = 32;
    int32_t fNoiseSeed = 0;
    bool fAxisAligned = true;
    int32_t fViewMode = VIEW_PIXELS;
    QV_Vector2 fViewOffset;
    float fViewZoom = 1.0f;
    float fViewAngle = 0.0f;
    int32_t fMatrixLevel = 0;
    QV_Matrix fMatrices[kMatrixCount];
    QV_Point fPickPoint;
    QV_Rect fPickRect;
    // The pick window's first pixel in the target's own form: a byte, a 16-bit word or a
    // 32-bit value by bytes per pixel.
    uint32_t fPickPixel = 0;
    bool fTrackBounds = false;
    DrawnBounds fDrawnBounds;
    // The marks of the blocks written into the target, when the target keeps them; not owned.
    WrittenBlocks* fWrittenBlocks = nullptr;
    QV_Point fPixelPen;
    QV_Vector2 fPen;

    bool fShapeClipped = false;
    int32_t fCrossingCount = 0;
    QV_Vector2 fCrossings[kMaxCrossings];

    // One byte per target pixel (rows of width bytes), one bit per mask level; created by the
    // first PushMask and freed by SetTarget.
    std::unique_ptr<uint8_t[]> fMask;
    int32_t fMaskLevel = 0;
    uint8_t fMaskBit = 0;
    uint8_t fMaskClearBits = 0xFF;
    uint8_t fMaskTestBits = 0;

    bool fAntialiasedShapes = false;
    bool fNonZeroWinding = false;
    bool fOutlineCurves = false;
    // 8 bits, the target's size: where the tolerance flood met its border.
    QV_BaseImage fSelectionMask;
    bool fFloodToMask = false;
    bool fCollectCurves = false;
    int32_t fCurveCount = 0;
    int32_t fCurveCapacity = 0;
    // fCurveCapacity records, of which the first fCurveCount are in use.
    std::unique_ptr<ShapeEdgeRecord[]> fCurves;
    // Appends a record to fCurves, doubling its capacity when full.
    // Inline: every curve of an anti-aliased shape is stored through here.
    void AppendShapeEdge(const ShapeEdgeRecord& record)
    {
        if (fCurveCount == fCurveCapacity)
            GrowShapeEdges();
        fCurves[fCurveCount++] = record;
    }
    void GrowShapeEdges();
    // Orders the records so that each one starts where the one before it ends, turning a record
    // round (points and percents) where only its end matches; greedy, in list order.
    static void ChainShapeEdges(ShapeEdgeRecord* records, int32_t count);

    // Lines, curves and shapes (qv_graphics_lines.cpp, qv_graphics_shapes.cpp). World points go
    // through the current matrix and are cut at the eye plane; the pixel back ends below do the
    // drawing. A shape is BeginShape, any AddLine/AddEdge/AddBezier, then EndShape; shapes do not
    // nest, and FillDot, thick smoothed lines and strokes cut by the eye plane make their own.
    void DrawLine(float x1, float y1, float x2, float y2);
    // From fPen to (x, y); fPen moves there.
    void LineTo(float x, float y);
    void LineTo(int32_t x, int32_t y);
    void DrawHLine(int32_t x1, int32_t x2, int32_t y);
    void DrawVLine(int32_t y1, int32_t y2, int32_t x);
    void BeginShape();
    void AddLine(float x1, float y1, float x2, float y2);
    void AddEdge(const QV_Vector2& p1, const QV_Vector2& p2);
    // AddEdge through the full projection, cut at the eye plane.
    void AddProjectedEdge(const QV_Vector2& p1, const QV_Vector2& p2);
    void AddBezier(const QV_Vector2& p0, const QV_Vector2& p1, const QV_Vector2& p2, const QV_Vector2& p3);
    // AddBezier for a curve that is not stored: projected, cut and flattened now.
    void AddBezierNow(const QV_Vector2& p0, const QV_Vector2& p1, const QV_Vector2& p2, const QV_Vector2& p3);
    // EndShape's pass over the stored curves, with what holds for all of them looked at once.
    void AddStoredCurves();
    // Stroked with the pen: thin, or as StrokeBezier at the pen width.
    void DrawBezier(const QV_Vector2& p0, const QV_Vector2& p1, const QV_Vector2& p2, const QV_Vector2& p3);
    // A filled outline whose width runs from startWidth to endWidth over the curve between the
    // two parameters (a start <= 0 and an end >= 1 mean the whole curve).
    void StrokeBezier(const QV_Vector2& p0, const QV_Vector2& p1, const QV_Vector2& p2, const QV_Vector2& p3,
                      float startWidth, float endWidth, float startT, float endT);
    // A disc of diameter pixels at a world point, whatever the zoom.
    void FillDot(float diameter, float x, float y);
    void FillDotOnBezier(const QV_Vector2& p0, const QV_Vector2& p1, const QV_Vector2& p2, const QV_Vector2& p3,
                         float t, float diameter);

    // Pixel back ends of lines and strokes, in target pixels.
    void PixelLineTo(int32_t x, int32_t y);
    void DrawPixelLine(float x0, float y0, float x1, float y1);
    void ThickPixelLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void AntialiasedLine(float x0, float y0, float x1, float y1);
    void ThickLinePolygon(float x0, float y0, float x1, float y1);
    void DrawPixelBezier(const QV_Vector2 points[4]);
    void StrokeTaperedBezier(const QV_Vector2 points[4], float startWidth, float endWidth, float startT,
                             float endT);
    // Pixel back ends of shapes: edges into the edge table (or the anti-aliasing rasteriser)
    // and the fills of EndShape.
    void AddPixelEdge(float x0, float y0, float x1, float y1);
    void AddEdgeInFront(float ax, float ay, float bx, float by);
    // The same once the four values are known to be finite.
    void AddFiniteEdgeInFront(float ax, float ay, float bx, float by);
    void AddPixelBezier(const QV_Vector2 points[4]);
    void FillEdgeTable();
    void FillEdgeTableStippled();
    void FillEdgeTableIntoMask();
    void FillEdgeTableMasked();
    // The flood fills from (x, y) over the pixels of key's colour (exact, in fColor) or within
    // the tolerance (32 bits, alpha off for mode 0, on otherwise; marks fSelectionMask while
    // fFloodToMask). True unless the region reached the first or last column.
    bool FloodFillStep(int32_t x, int32_t y, const rgb_color& key);
    bool FloodFillMaskStep(int32_t x, int32_t y, int32_t tolerance, const rgb_color& key, int32_t mode);
    // What the pixel back ends read of this context, for one call.
    QV_PaintState PaintState() const;

    struct ShapeFillerDeleter {
        void operator()(QV_ShapeFiller* filler) const;
    };
    // The edge table, the anti-aliasing rasteriser's cells and the span fills of the shape being
    // built; made by the first BeginShape.
    std::unique_ptr<QV_ShapeFiller, ShapeFillerDeleter> fShapeFiller;

    // Figures, text and images (qv_graphics_primitives.cpp, qv_graphics_text.cpp,
    // qv_graphics_images.cpp). Rectangles are inclusive corners in world coordinates, except
    // SelectionRect's, which are pixels. Curved figures are four quarter arcs; filled figures
    // end their shape through the virtual EndShape, so fill mode, masks and blending apply.
    void FrameRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Exactly the pixels from (left, top) to (right, bottom); nothing for a colour of alpha 0.
    void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // A dotted inverted outline, with invertInside the inside inverted too; drawing it twice
    // restores the picture.
    void SelectionRect(int32_t left, int32_t top, int32_t right, int32_t bottom, bool invertInside);
    void FrameOval(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void FillOval(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void FrameCircle(float radius, float centerX, float centerY);
    void FillCircle(float radius, float centerX, float centerY);
    void FrameRoundRect(float radius, int32_t left, int32_t top, int32_t right, int32_t bottom);
    void FillRoundRect(float radius, int32_t left, int32_t top, int32_t right, int32_t bottom);
    // 5 x 5 pixel square outlines in the plain colour around a projected point.
    void DrawMarker(float x, float y);
    void DrawSquareMarker(float x, float y, float z);
    // A filled square reaching halfSize pixels (rounded) to each side of the projected point.
    void DrawFatMarker(float x, float y, float halfSize);
    // On 32-bit targets: the rectangle (rounded by radius when it is not 0) filled with a
    // gradient from color1 to color2 along x, or along y with vertical.
    void DrawBevelBox(float radius, bool vertical, const rgb_color& color1, const rgb_color& color2,
                      int32_t left, int32_t top, int32_t right, int32_t bottom);

    // Placement codes of DrawText (TEXT_PEN_AT_TOP, TEXT_CENTERED; others put the baseline at
    // the pen) and of DrawTextInRect (horizontal TEXT_LEFT, TEXT_RIGHT, TEXT_CENTERED or
    // TEXT_WRAPPED at word starts to the rectangle's width; vertical TEXT_TOP, TEXT_BOTTOM or
    // TEXT_CENTERED).
    enum {
        TEXT_LEFT = 0,
        TEXT_RIGHT = 1,
        TEXT_TOP = 2,
        TEXT_BOTTOM = 3,
        TEXT_PEN_AT_TOP = 3,
        TEXT_CENTERED = 4,
        TEXT_WRAPPED = 5
    };
    // In fFont and fColor, clipped to the clip rectangle; nothing without a font.
    void DrawText(const char* text, int32_t verticalCode);
    // Wrapped text starts at the rectangle's top-left and leaves fPen at its last line.
    void DrawTextInRect(const char* text, const QV_Rect& rect, int32_t horizontalCode, int32_t verticalCode);
    // The height of the text wrapped to width: one line height when it fits; 0 without a font.
    int32_t TextWidthFit(const char* text, int32_t width);

    // Images with their top-left pixel at the projected point, clipped to the clip rectangle:
    // a plain copy, blended by alpha (keepCoverage: CompositeImage's flag), blended with every
    // alpha raised by amount, and colours copied keeping the lower alpha.
    void DrawImage(const QV_PixelBuffer& image, float x, float y);
    void DrawImageAlpha(const QV_PixelBuffer& image, float x, float y, bool keepCoverage);
    void DrawImageFaded(const QV_PixelBuffer& image, float x, float y, int32_t amount);
    void DrawImageMinAlpha(const QV_PixelBuffer& image, float x, float y);
    // Stretched to width x height world units under an axis-aligned matrix, else to that many
    // pixels at the projected point.
    void DrawImageScaled(const QV_PixelBuffer& image, float x, float y, float width, float height);
    void DrawImageScaledAlpha(const QV_PixelBuffer& image, float x, float y, float width, float height);

    // From pixel (x, y) over its colour, in fColor; false outside the target or when the
    // region reached the first or last column.
    bool FloodFill(int32_t x, int32_t y);
    // 32-bit targets: pixels within tolerance of the seed's colour become transparent (solid:
    // opaque again); without solid, the shades at the region's border follow at half the
    // tolerance. False for other depths, outside the target or without memory for the marks.
    bool FloodFillMask(int32_t x, int32_t y, int32_t tolerance, bool solid);

private:
    // Back to no mask level; the mask bits of the fill mode go with it.
    void DropMaskLevels();
    void SetMaskBits();
    // fClipRect = rect clamped to the target and ordered, fClipBuffer the target's part inside it.
    void SetPixelClip(const QV_Rect& rect);
};
