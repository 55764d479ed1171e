// Where stroke back ends hand the outlines they fill: a shape begun, fed edges and ended.
#pragma once

// Thick lines and tapered curve strokes are filled polygons. The drawing context passes
// itself in through this interface, so the end of a shape runs its own (overridable) shape
// ending with its fill mode and masks.
class QV_ShapeSink {
public:
    virtual ~QV_ShapeSink() = default;
    virtual void BeginPixelShape() = 0;
    // One edge in fractional pixel coordinates; edges may come in any order and direction.
    virtual void AddPixelEdge(float x0, float y0, float x1, float y1) = 0;
    // Fills the shape; false when its outline was not closed.
    virtual bool EndPixelShape() = 0;
};
