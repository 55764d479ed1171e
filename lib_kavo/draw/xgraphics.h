// XGraphics: the program's drawing context, a QV_Graphics with a texture, curve segments in shapes and a 3D raster.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/core/values/mersennetwister.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_point.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/forward.h"
#include "lib_kavo/draw/drawingstate.h"
#include "lib_kavo/draw/meshpolygon.h"
#include "lib_kavo/draw/texturedpolygonfiller.h"

class DabFiller;

// The SWF writer's movie handle, declared as the writer declares it.
typedef struct SWFMovie_s* SWFMovie;

// View units, which the polygon filler and the brush code share: a point (x, y) lies at pixel
// (cx + x * cy, cy - y * cy), (cx, cy) being the centre; one unit is half the target height and
// y grows upwards.
//
// Every layer draws through one of these, for the editing view and for rendering. The context
// owns its texture row table, its 3D raster and its random generator; the texture's pixels
// belong to the image they came from and must outlive the polygons filled with them.
class XGraphics : public QV_Graphics {
public:
    // The depth word of an untouched pick window: the raster's cleared depth.
    static constexpr uint32_t kClearPickValue = 0x80080000u;

    // Seeds the random generator with a fixed value, so brush jitter is the same in every run.
    XGraphics();
    ~XGraphics() override;

    // The framework's result; on success the centre becomes half the target's size.
    int32_t SetTarget(const QV_PixelBuffer* buffer) override;
    // Also points an attached 3D raster at the target and clears its depths.
    void BeginDraw() override;
    // Chains the recorded pieces of an anti-aliased shape head to tail, replays them (curve
    // segments through AddCurveSegmentEdges) and fills; a shape cut by the eye plane is filled
    // again without anti-aliasing, each piece as one cubic.
    bool EndShape() override;

    // The texture of textured polygons and brush dabs, or null for none. The row table is
    // rebuilt only when the height changes.
    void SetTexture(const QV_PixelBuffer* texture);
    const QV_PixelBuffer& Texture() const { return fTexture; }
    // The texture's row starts; null without a texture.
    uint8_t* const* TextureRows() const { return fTextureRows.get(); }

    // The raster for 3D layers over the current target, made on first use and kept for the
    // life of the context.
    QV_Raster3D* Attach3DRaster();
    QV_Raster3D* Raster3D() const { return f3DRaster.get(); }

    // The current matrix followed by the inverse of the view-units-to-pixels mapping: world
    // points come out in view units, with viewTransform before the view's zoom and offset.
    QV_Matrix& GetScreenMatrix(QV_Matrix& result, bool viewTransform) const;

    // The window (pixels, radius r around (x, y), clipped to the target) in which
    // IsPickWindowHit looks for changed depths. A point outside the target turns picking off.
    void SetPickWindow(int32_t radius, int32_t x, int32_t y);
    // Whether any depth in the window changed since the window was set or last hit; a hit
    // refills the window with the new depth, so the next call reports only newer drawing.
    bool IsPickWindowHit();

    // Spacing s > 0: lines of constant x and of constant y, 50 world units long, over -25 .. 25
    // of the ground plane, in the caller's colour and pen.
    void DrawGroundGrid(float spacing);

    // Fills a convex polygon of kind MP_TEXTURE_COPY or MP_TEXTURE_BLEND and 3 to 8 vertices
    // with the texture, through the fill mode; x and y in view units, or world coordinates of
    // the current matrix when inViewUnits is false (a vertex behind the eye drops the polygon).
    // The vertices are changed in place.
    void FillMeshPolygon(MeshPolygon& polygon, bool inViewUnits);

    // Curves with a profile: a second curve repeated along the path shapes the line. Segments
    // are addressed by percents along the path (on a closed path a percent above 1 goes round
    // again from the start); a null profile follows the path itself. Widths are pixels and
    // run from the start width to the end width by smoothstep. Nothing is drawn for percents
    // less than 0.000001 apart.
    //
    // The segment as pen lines.
    void DrawProfiledCurve(K_Curve* path, K_Curve* profile, int32_t repeat, float startPercent, float endPercent);
    // The part of the segment inside the range as one filled outline of varying width.
    void StrokeCurveSegment(K_Curve* path, K_Curve* profile, int32_t repeat, float startPercent, float endPercent,
                            float startWidth, float endWidth, float rangeFrom, float rangeTo);
    // Adds a segment to the open shape, as a record while an anti-aliased shape collects its
    // pieces (EndShape replays it here), else as edges from sample to sample.
    void AddCurveSegmentEdges(K_Curve* path, K_Curve* profile, int32_t repeat, float startPercent,
                              float endPercent);
    // The on-screen length of a segment in pixels, from its length in world units.
    float EstimateSegmentPixels(K_Curve* profile, K_Curve* path, int32_t repeat, float startPercent,
                                float endPercent) const;
    // The point at a percent of the path, displaced by the profile across the path's direction
    // (the angle of its tangent at that percent, given back through angle when asked).
    static QV_Vector2 ProfiledPoint(K_Curve* path, K_Curve* profile, int32_t repeat, float percent,
                                    float* angle = nullptr);
    // How many straight pieces a segment of that many pixels is cut into: about one per
    // flattening length, even, 2 to 256 (2048 while anti-aliased shapes are on).
    int32_t FlatteningCount(float pixels) const;

    // Brush dabs: squares of the texture 1.25 times the width across, stamped along a stroke
    // every spacing x width / 2 pixels (at most the step limit per stroke). Align turns the
    // brush's top along the stroke; jitter (radians, full range) turns each dab at random, one
    // generator draw per dab position, stamped or not. Only dabs inside the range are stamped.
    void StampBrushAlongCurve(K_Curve* profile, K_Curve* path, int32_t repeat, float startPercent, float endPercent,
                              float startWidth, float endWidth, bool align, float jitter, float spacing,
                              float rangeFrom, float rangeTo);
    // Along a cubic Bezier in world coordinates; parts behind the eye get no dabs.
    void StampBrush(const QV_Vector2 points[4], float startWidth, float endWidth, bool align, float jitter,
                    float spacing, float rangeFrom, float rangeTo);
    // Along a cubic Bezier in target pixels.
    void StampBrushScreenBezier(const QV_Vector2 points[4], float startWidth, float endWidth, bool align,
                                float jitter, float spacing, float rangeFrom, float rangeTo);

    float CenterX() const { return fCenterX; }
    float CenterY() const { return fCenterY; }
    const QV_Point& PickPoint() const { return fDepthPickPoint; }
    const QV_Rect& PickWindow() const { return fDepthPickWindow; }
    uint32_t PickValue() const { return fDepthPickValue; }
    MersenneTwister& Random() { return fRandom; }

    // Textured spans on 32-bit targets sample the texture bilinearly.
    bool fBilinearFilter = false;

private:
    // What the textured polygon filler reads of the context now.
    TexturedFillState FillState() const;
    // One dab of the texture centred on a pixel point, width pixels wide, turned by angle,
    // kept in a filler made from FillState, which fills the stroke's dabs in their order.
    void StampDab(DabFiller& filler, const QV_Vector2& center, float width, float angle) const;
    // The jitter of one dab position; draws from the generator.
    float JitterAngle(float jitter);
    // A pixel point moved by the edge noise when it is on.
    QV_Vector2 WithEdgeNoise(const QV_Vector2& point) const;

    QV_PixelBuffer fTexture;
    std::unique_ptr<uint8_t*[]> fTextureRows;
    float fCenterX = 0.0f;
    float fCenterY = 0.0f;
    std::unique_ptr<QV_Raster3D> f3DRaster;
    QV_Point fDepthPickPoint;
    QV_Rect fDepthPickWindow;
    uint32_t fDepthPickValue = kClearPickValue;
    MersenneTwister fRandom;

public:
    // The switches of the drawing this context serves.
    DrawingState fDrawing;
    // SWF output of the current frame: the movie (not owned, null when not writing SWF), the
    // count of display items the layers added to it, and those items (not owned; the render
    // manager removes them from the movie after the frame and empties the list).
    SWFMovie fSwfMovie = nullptr;
    int32_t fSwfDepth = 0;
    QV_ArrayList fSwfItems;
};

// The small axis cross at a layer's origin (x, y), in world units, with the context's pen and colour.
void DrawOriginMarker(QV_Graphics* graphics, float x, float y);
