// SS_Gradient: the two-colour gradient's settings, record and drawing.
//
// Design note: the gradient is laid out in world units over the shape's image (origin at the
// image's centre, one unit = half its height, y up). The shape's rectangle is turned by minus
// the angle, boxed, and the box turned back, so one colour-interpolated quadrilateral runs
// from colour 1 to colour 2 along the angle and still covers the whole rectangle; the radial
// form is a fan of triangles from the box's centre. The polygons go into scratch, which is
// then blended over the shape keeping the shape's alpha.
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/styles/ss_gradient.h"

#include <algorithm>
#include <cmath>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/qv_colorvector.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "framework/graphics/raster/qv_raster.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

// 2 pi / 40 as the fan has always used it.
constexpr float kRadialStep = 0.15707964f;

// Pixels and world units of one image. Pixel (x, y) lies at ((x - hw) / hh, -(y - hh) / hh)
// with hw and hh the integer halves of the size; the rasteriser's own units are the same
// with the exact halves, so points are handed over through pixels and land where they belong
// for odd sizes too.
struct WorldFrame {
    float halfWidth, halfHeight;       // integer halves
    float exactHalfWidth, exactHalfHeight;

    QV_Vector2 ToWorld(float x, float y) const
    {
        return QV_Vector2((x - halfWidth) / halfHeight, -(y - halfHeight) / halfHeight);
    }
    void ToRaster(const QV_Vector2& world, QV_RasterVertex& vertex) const
    {
        const float x = world.x * halfHeight + halfWidth;
        const float y = halfHeight - world.y * halfHeight;
        vertex.x = (x - exactHalfWidth) / exactHalfHeight;
        vertex.y = (exactHalfHeight - y) / exactHalfHeight;
    }
};

QV_Vector2 Rotated(const QV_Vector2& point, const QV_Vector2& centre, float cosine, float sine)
{
    const float dx = point.x - centre.x, dy = point.y - centre.y;
    return QV_Vector2(centre.x + dx * cosine - dy * sine, centre.y + dx * sine + dy * cosine);
}

void SetVertexColor(QV_RasterVertex& vertex, const QV_ColorVector& color)
{
    vertex.r = color.r;
    vertex.g = color.g;
    vertex.b = color.b;
    vertex.a = color.a;
}

struct GradientBox {
    QV_Vector2 min, max, centre;
};

// The box, in the frame turned by minus the angle, around the rectangle's four corners.
// Corners are pixel edges (the right and bottom ones past the last pixel), so the polygons,
// sampled at pixel centres, reach every pixel of the rectangle.
GradientBox TurnedBox(const WorldFrame& frame, const QV_Rect& rect, float angle)
{
    const QV_Vector2 corners[4] = {
        frame.ToWorld(float(rect.left), float(rect.top)),
        frame.ToWorld(float(rect.right + 1), float(rect.top)),
        frame.ToWorld(float(rect.left), float(rect.bottom + 1)),
        frame.ToWorld(float(rect.right + 1), float(rect.bottom + 1)),
    };
    const QV_Vector2 centre((corners[0].x + corners[3].x) * 0.5f, (corners[0].y + corners[3].y) * 0.5f);
    const float cosine = std::cos(-angle), sine = std::sin(-angle);
    GradientBox box;
    for (int32_t i = 0; i < 4; ++i) {
        const QV_Vector2 turned = Rotated(corners[i], centre, cosine, sine);
        box.min = i == 0 ? turned : QV_Vector2(std::min(box.min.x, turned.x), std::min(box.min.y, turned.y));
        box.max = i == 0 ? turned : QV_Vector2(std::max(box.max.x, turned.x), std::max(box.max.y, turned.y));
    }
    box.centre = QV_Vector2((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f);
    return box;
}

// Colour 1 along the box's low-x side, colour 2 along its high-x side, turned back by the angle.
void DrawLinear(QV_Raster& raster, const WorldFrame& frame, const GradientBox& box, float angle,
                const QV_ColorVector& first, const QV_ColorVector& second)
{
    const QV_Vector2 corners[4] = {
        QV_Vector2(box.min.x, box.min.y), QV_Vector2(box.min.x, box.max.y),
        QV_Vector2(box.max.x, box.max.y), QV_Vector2(box.max.x, box.min.y),
    };
    const float cosine = std::cos(angle), sine = std::sin(angle);
    QV_RasterPolygon polygon;
    polygon.mode = RASTER_GOURAUD_ALPHA;
    polygon.count = 4;
    for (int32_t i = 0; i < 4; ++i) {
        frame.ToRaster(Rotated(corners[i], box.centre, cosine, sine), polygon.vertices[i]);
        SetVertexColor(polygon.vertices[i], i < 2 ? first : second);
    }
    raster.DrawPolygon(polygon);
}

// The rim starts straight above the centre and runs counter-clockwise.
void DrawRadial(QV_Raster& raster, const WorldFrame& frame, const GradientBox& box, const QV_ColorVector& centre,
                const QV_ColorVector& rim)
{
    const float width = box.max.x - box.min.x, height = box.max.y - box.min.y;
    const float radius = std::sqrt(width * width + height * height) * 0.5f;
    for (int32_t i = 0; i < SS_Gradient::kRadialTriangles; ++i) {
        const float from = float(i) * kRadialStep, to = float(i + 1) * kRadialStep;
        QV_RasterPolygon polygon;
        polygon.mode = RASTER_GOURAUD_ALPHA;
        polygon.count = 3;
        frame.ToRaster(box.centre, polygon.vertices[0]);
        frame.ToRaster(box.centre + QV_Vector2(-std::sin(from), std::cos(from)) * radius, polygon.vertices[1]);
        frame.ToRaster(box.centre + QV_Vector2(-std::sin(to), std::cos(to)) * radius, polygon.vertices[2]);
        SetVertexColor(polygon.vertices[0], centre);
        SetVertexColor(polygon.vertices[1], rim);
        SetVertexColor(polygon.vertices[2], rim);
        raster.DrawPolygon(polygon);
    }
}

} // namespace

SS_Gradient::SS_Gradient() : fRadial(false)
{
    fAngle.SetValue(0, 4.712389f);
    fColor1.SetValue(0, rgb_color{255, 255, 255, 255});
    fColor2.SetValue(0, rgb_color{0, 0, 0, 255});
}

int32_t SS_Gradient::StyleType() const { return SS_TYPE_GRADIENT; }

// The channels are not offered to the timeline, but their keys count.
int32_t SS_Gradient::Duration() const
{
    int32_t duration = 0;
    Fields().ForEachChannel(const_cast<SS_Gradient&>(*this), [&duration](const KavoField<SS_Gradient>&, AnimChannel& channel) {
        duration = std::max(duration, channel.Duration());
    });
    return duration;
}

const KavoFieldTable<SS_Gradient>& SS_Gradient::Fields()
{
    // The channels have no numbers: the timeline is not offered them.
    static const KavoField<SS_Gradient> kFields[] = {
        {"angle", 0, FieldAt<&SS_Gradient::fAngle>},
        {"color1", 0, FieldAt<&SS_Gradient::fColor1>},
        {"color2", 0, FieldAt<&SS_Gradient::fColor2>},
        {"radial", 0, FieldAt<&SS_Gradient::fRadial>},
    };
    static const KavoFieldTable<SS_Gradient> table(kFields);
    return table;
}

bool SS_Gradient::Load(QV_IoStream& stream)
{
    return Fields().ReadValues(*this, stream);
}

void SS_Gradient::Save(QV_IoStream& stream)
{
    Fields().WriteValues(*this, stream);
}

// Scratch is filled first over the whole rectangle: transparent for the linear form (an angle
// that cannot be drawn leaves the shape as it was) and with the rim colour for the radial one,
// whose forty-sided fan falls a little short of the rectangle's far corners.
void SS_Gradient::FilterImage(QV_PixelBuffer* image, QV_Rect rect, QV_PixelBuffer* scratch, KavoDoc* document, float)
{
    if (!image || !scratch || image->bytesPerPixel != 4 || scratch->bytesPerPixel != 4 || image->height < 2
        || scratch->width < image->width || scratch->height < image->height)
        return;
    if (!rect.Intersect(QV_Rect(0, 0, image->width - 1, image->height - 1)))
        return;
    QV_PixelBuffer gradient, shape;
    if (PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, false, *scratch, gradient) != 0
        || PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, false, *image, shape) != 0)
        return;

    const int32_t frame = document ? document->fCurFrame : 0;
    const float angle = fRadial ? 0.0f : fAngle.GetValue(frame);
    const QV_ColorVector first = fColor1.GetValue(frame);
    const QV_ColorVector second = fColor2.GetValue(frame);

    QV_PixelBuffer target = *scratch;
    target.width = image->width;
    target.height = image->height;
    WorldFrame world;
    world.halfWidth = float(image->width / 2);
    world.halfHeight = float(image->height / 2);
    world.exactHalfWidth = float(image->width) * 0.5f;
    world.exactHalfHeight = float(image->height) * 0.5f;
    const GradientBox box = TurnedBox(world, rect, std::isfinite(angle) ? angle : 0.0f);

    FillImage(gradient, fRadial ? second.AsColorStruct() : rgb_color{0, 0, 0, 0});
    QV_Raster raster;
    raster.SetTarget(target, nullptr);
    if (fRadial)
        DrawRadial(raster, world, box, first, second);
    else if (std::isfinite(angle))
        DrawLinear(raster, world, box, angle, first, second);
    CompositeImage(gradient, shape, 0, 0, false);
}
