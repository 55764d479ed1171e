// The members of QV_Graphics in the script module QV.GUI whose script form differs from the
// context's own operation: integer pens and points, value-type arguments and results.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/graphics/forward.h"

namespace GraphicsMembers {

// The pen width becomes the script's number, already truncated toward zero.
void SetPenWidth(QV_Graphics* self, int32_t width);
// Writes the world point into the script's vector.
void ScreenToWorld(const QV_Graphics* self, const QV_Point& pixel, QV_Vector2& world);
// The scale at the world origin.
float CurrentScale(const QV_Graphics* self, bool divideByZoom);
void SelectionRect(QV_Graphics* self, const QV_Rect& rect, bool invertInside);
// The whole target; each component taken as its low 8 bits.
void Clear(QV_Graphics* self, int32_t red, int32_t green, int32_t blue, int32_t alpha);
void MoveTo(QV_Graphics* self, int32_t x, int32_t y);
void LineTo(QV_Graphics* self, int32_t x, int32_t y);
void AddLine(QV_Graphics* self, const QV_Vector2& from, const QV_Vector2& to);
// The context's own EndShape (a derived context runs its override); scripts get no result.
void EndShape(QV_Graphics* self);
void FrameCircle(QV_Graphics* self, const QV_Vector2& center, float radius);
void FillCircle(QV_Graphics* self, const QV_Vector2& center, float radius);

} // namespace GraphicsMembers
