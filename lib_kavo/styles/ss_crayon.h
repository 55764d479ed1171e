// SS_Crayon: the shape redrawn as a mass of short random crayon strokes.
#pragma once

#include "framework/core/values/mersennetwister.h"
#include "framework/core/values/qv_boundingbox.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/styles/k_shapestyle.h"

// The fields marked for render styles are set only on the transient crayons the vector layer
// makes for its crayon-like fill render styles; they are not saved.
class SS_Crayon : public K_ShapeStyle {
public:
    // The brush the strokes stamp; without it in the brush list the shape is left as drawn.
    static constexpr const char* kBrushName = "Brush002.png";

    // The seed is drawn from the calling thread's generator; the own generator is reseeded on
    // every render, from fSeed or from the drawing context's generator.
    SS_Crayon();

    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // The record's values in order; the channels' numbers are their entries.
    static const KavoFieldTable<SS_Crayon>& Fields();
    // Redraws the shape in image as crayon strokes through the graphics. image is the part of
    // the graphics target at rect; a whole buffer of the target's size (as the vector layer
    // hands its work buffer) stands for its part at rect and is drawn into instead.
    void Render(XGraphics* graphics, QV_PixelBuffer* image, QV_Rect rect, QV_BoundingBox bounds,
                QV_PixelBuffer* scratch, KavoDoc* document, KavoLayer* layer, float scale, K_Shape* shape,
                bool finalRender) override;
    // Twice the line width.
    float Extent() const override;
    // 0 line width, 1 density.
    int32_t CountChannels() const override;
    AnimChannel* Channel(int32_t index) override;

    // How many strokes a render draws over bounds dx x dy (world units): dx x dy / (line width x
    // q) x density x 3 x scale, truncated, with q = (dx + dy) / 8 the stroke reach. The line
    // width is taken as at least one pixel of the frame height and a density below 0 or not a
    // number as 0, so a broken document cannot ask for endless strokes; no extent gives 0, and
    // the count never passes maxCount.
    static int32_t StrokeCount(float dx, float dy, float lineWidth, float density, float scale, float frameHeight,
                               int32_t maxCount);
    // The box the strokes start in when a layer is given: the control points of the shape's
    // edges that are stroked, leaving out hidden edges, edges at marked points and segment
    // indices past the curve's points.
    static QV_BoundingBox StrokeBounds(MeshLayer& layer, const K_Shape& shape);

    // Stroke width, frame-height units.
    AnimVal fLineWidth;
    // Number of strokes relative to the shape's area, 0 .. 1.
    AnimVal fDensity;
    bool fEraseToBackground;
    // Reseed with fSeed on every render, so the strokes stay from frame to frame.
    bool fMinimizeRandomness;
    // Render styles.
    bool fEraseStrokesOff;
    bool fBrushStrokes;
    int32_t fStrokeAlpha;
    bool fHatching;
    int32_t fSeed;
    // Every random number of the strokes.
    MersenneTwister fRandom;
};
