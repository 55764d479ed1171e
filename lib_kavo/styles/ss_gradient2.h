// SS_Gradient2: a gradient of any number of colour stops, placed by the shape's effect handles.
#pragma once

#include <memory>
#include <vector>

#include "framework/core/values/qv_colorvector.h"
#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/styles/k_shapestyle.h"

// The gradient runs from effect handle 1 (parameter 0) to effect handle 2 (parameter 1). It is
// drawn as a grid of triangles over the shape's bounds, which follows the bones of a parent
// bone layer; the rasteriser asks for the colour of every pixel in the final render and
// interpolates the corner colours in the editor.
class SS_Gradient2 : public K_ShapeStyle {
public:
    // Gradient kinds.
    enum { KIND_LINEAR = 0, KIND_RADIAL = 1, KIND_REFLECTED = 2, KIND_ANGLE = 3 };

    struct ColorStop {
        // Marks the stops the editor works on; never saved.
        bool fSelected = false;
        // 0 .. 1 along the gradient.
        AnimVal fPosition;
        AnimColor fColor;
    };

    // Two stops: opaque white at 0 and opaque black at 1.
    SS_Gradient2();

    int32_t StyleType() const override;
    // Replaces every stop by those read, unsorted until the next SetFrame; the stops read
    // before a failure stay.
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // The record's values in order.
    static const KavoFieldTable<SS_Gradient2>& Fields();
    // T is the graphics' target, the shape drawn into it; scratch must be T's size. image and
    // scale are not used.
    void Render(XGraphics* graphics, QV_PixelBuffer* image, QV_Rect rect, QV_BoundingBox bounds,
                QV_PixelBuffer* scratch, KavoDoc* document, KavoLayer* layer, float scale, K_Shape* shape,
                bool finalRender) override;
    int32_t Duration() const override;
    bool IsPositionDependent() const override;
    bool HasEditorPreview() const override;
    // Channel 2k is stop k's position, 2k + 1 its colour.
    int32_t CountChannels() const override;
    AnimChannel* Channel(int32_t index) override;

    int32_t CountStops() const { return static_cast<int32_t>(fStops.size()); }
    ColorStop* StopAt(int32_t index) const;
    // A new stop at the end with its position and colour keyed at frame 0.
    ColorStop* AddStop(float position, rgb_color color);

    // Moves every stop's channels to the frame and sorts the stops by their positions there;
    // nothing when the frame is the one set last.
    void SetFrame(int32_t frame);
    // Stable insertion sort by current position.
    void SortStops();
    // The colour at s along the gradient from the stops' current values, components 0 .. 1;
    // opaque white without stops. Expects the stops in ascending order.
    QV_ColorVector ColorAt(float s) const;
    // The angle kind goes round once more above 1; then ColorAt as bytes.
    rgb_color ColorAtWrapped(float s) const;
    // Grid cells along a side of the shape's rectangle that many pixels long: about 6 pixels
    // each (at most 500) in the final render, about 16 (at most 100) in the editor.
    static int32_t GridCells(int32_t pixels, bool finalRender);

    int32_t fKind;
    // Owned.
    std::vector<std::unique_ptr<ColorStop>> fStops;
    // The gradient's alpha limits the shape's alpha.
    bool fAllowTransparency;
    // The frame the stops' channels were last set to; -1 for none.
    int32_t fCachedFrame;

private:
    // The count, then each stop's position and colour blocks.
    static bool ReadStops(SS_Gradient2& gradient, QV_IoStream& stream, int32_t& site);
    static void WriteStops(SS_Gradient2& gradient, QV_IoStream& stream);
};
