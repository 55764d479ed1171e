// The members of QV_Graphics in the script module QV.GUI that adapt the context's operations.
#include "scripting/modules/scriptgraphicsmembers.h"

#include "framework/core/values/qv_point.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/context/qv_graphics.h"

namespace GraphicsMembers {

void SetPenWidth(QV_Graphics* self, int32_t width)
{
    // The width is a plain field of the context, so the assignment converts the integer to the
    // field's type and nothing else happens here.
    self->fPenWidth = width;
}

void ScreenToWorld(const QV_Graphics* self, const QV_Point& pixel, QV_Vector2& world)
{
    // The result goes through the reference into the vector the caller passed, so its former
    // contents are lost.
    world = self->ScreenToWorld(pixel);
}

float CurrentScale(const QV_Graphics* self, bool divideByZoom)
{
    return self->CurrentScale(divideByZoom, 0.0f, 0.0f);
}

void SelectionRect(QV_Graphics* self, const QV_Rect& rect, bool invertInside)
{
    // The context takes four separate edges, in the order left, top, right, bottom.
    self->SelectionRect(rect.left, rect.top, rect.right, rect.bottom, invertInside);
}

void Clear(QV_Graphics* self, int32_t red, int32_t green, int32_t blue, int32_t alpha)
{
    rgb_color color;
    // Masking wraps instead of saturating, for all four components: 256 becomes 0, 300 becomes 44
    // and -1 becomes 255.
    color.r = static_cast<uint8_t>(red & 0xFF);
    color.g = static_cast<uint8_t>(green & 0xFF);
    color.b = static_cast<uint8_t>(blue & 0xFF);
    color.a = static_cast<uint8_t>(alpha & 0xFF);
    self->Clear(color);
}

void MoveTo(QV_Graphics* self, int32_t x, int32_t y)
{
    self->MoveTo(x, y);
}

void LineTo(QV_Graphics* self, int32_t x, int32_t y)
{
    self->LineTo(x, y);
}

void AddLine(QV_Graphics* self, const QV_Vector2& from, const QV_Vector2& to)
{
    self->AddLine(from.x, from.y, to.x, to.y);
}

void EndShape(QV_Graphics* self)
{
    self->EndShape();
}

void FrameCircle(QV_Graphics* self, const QV_Vector2& center, float radius)
{
    // The context wants the radius before the centre, the reverse of the script's order; all three
    // are plain numbers, so a swap would still compile.
    self->FrameCircle(radius, center.x, center.y);
}

void FillCircle(QV_Graphics* self, const QV_Vector2& center, float radius)
{
    // Reordered as in FrameCircle, radius first.
    self->FillCircle(radius, center.x, center.y);
}

} // namespace GraphicsMembers
