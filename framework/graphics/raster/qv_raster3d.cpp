// QV_Raster3D: clipping in homogeneous space, facing, depth-tested spans and lines.
#include "framework/graphics/raster/qv_raster3d.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/core/values/qv_vector3.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/pixelformat.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "framework/graphics/raster/rasterpixels.h"

using namespace RasterPixels;

namespace {

// Clipping adds at most one vertex per plane to a convex polygon; a broken one could add more,
// so the work list has room for twice the input and anything above 8 is dropped.
constexpr int32_t kClipCapacity = 2 * QV_RasterPolygon::kMaxVertices;

// Every channel but x, which the span has already used up.
constexpr uint32_t kDepthSpanChannels = ((1u << RASTER_CHANNEL_COUNT) - 1) & ~ChannelBit(RASTER_CHANNEL_X);

// Signed distance to one clip plane, zero or more on the kept side: 0 keeps z <= w, 1 keeps z >=
// -w, 2 keeps y <= w, 3 keeps y >= -w. With y = 3 and w = 2, plane 2 gives -1, so the vertex is
// outside. There is no plane for x; PrepareSpan cuts the sides row by row.
float PlaneDistance(const QV_RasterVertex& vertex, int32_t plane)
{
    switch (plane) {
    case 0: return vertex.w - vertex.z;
    case 1: return vertex.w + vertex.z;
    case 2: return vertex.w - vertex.y;
    default: return vertex.w + vertex.y;
    }
}

// Mixes the fields before the divide by w, where they are still linear along the edge, so a cut
// vertex gets the right texture position, colour and depth. A field added to QV_RasterVertex must
// be mixed here too, or clipped vertices would carry an undefined value.
QV_RasterVertex Interpolate(const QV_RasterVertex& from, const QV_RasterVertex& to, float t)
{
    auto mix = [t](float a, float b) { return a + (b - a) * t; };
    QV_RasterVertex result;
    result.x = mix(from.x, to.x);
    result.shade = mix(from.shade, to.shade);
    result.u = mix(from.u, to.u);
    result.v = mix(from.v, to.v);
    result.z = mix(from.z, to.z);
    result.y = mix(from.y, to.y);
    result.w = mix(from.w, to.w);
    result.r = mix(from.r, to.r);
    result.g = mix(from.g, to.g);
    result.b = mix(from.b, to.b);
    result.a = mix(from.a, to.a);
    return result;
}

// Shade bands of the toon modes: below 128 half, below 192 three quarters, else the colour.
inline uint8_t ToonChannel(uint8_t channel, int32_t shade)
{
    if (shade < 128)
        return static_cast<uint8_t>(channel >> 1);
    if (shade < 192)
        return static_cast<uint8_t>((channel >> 1) + (channel >> 2));
    return channel;
}

// Takes a pixel with red in bits 16 to 23 and blue in the low byte. Texels keep their own alpha;
// the current colour is written opaque.
inline uint32_t ToonPixel(uint32_t value, int32_t shade, bool keepAlpha)
{
    const uint32_t alpha = keepAlpha ? (value >> 24) : 255;
    return Pack32(ToonChannel((value >> 16) & 0xFF, shade), ToonChannel((value >> 8) & 0xFF, shade),
                  ToonChannel(value & 0xFF, shade), alpha);
}

// The shade picks one row of the table, so it must be within 0 .. 255, and each channel then costs
// one lookup. Alpha is passed on unlit.
inline uint32_t LitPixel(uint8_t red, uint8_t green, uint8_t blue, uint32_t alpha, int32_t shade)
{
    const uint8_t* weights = AlphaMulTable[shade];
    return Pack32(weights[red], weights[green], weights[blue], alpha);
}

// Turns a depth on the z x 32768 scale into 16.16. The limit leaves room in 32 bits: 32768 x 65536
// would be 2^31, one too many, while 32760 x 65536 is 2146959360.
int32_t DepthToFixed(float z)
{
    // Written as a negated comparison so that an undefined depth (NaN) also lands on the lower
    // limit instead of reaching the integer conversion.
    if (!(z >= -32760.0f))
        z = -32760.0f;
    if (z > 32760.0f)
        z = 32760.0f;
    return static_cast<int32_t>(static_cast<double>(z) * 65536.0);
}

} // namespace

// With a depth size of zero, DepthRow returns null and FillSpan refuses each row until SetTarget
// has made a buffer. With culling and outlines both off, DrawPolygon skips the facing test and
// fills both sides.
QV_Raster3D::QV_Raster3D()
    : fCullBackFaces(false)
    , fFlipFacing(false)
    , fDrawOutline(false)
    , fLineWidth(1)
    , fOutlineOffset(0.0f)
    , fDepthWidth(0)
    , fDepthHeight(0)
{
    fCurrentColor.r = fCurrentColor.g = fCurrentColor.b = fCurrentColor.a = 255;
    fOutlineColor.a = 255;
}

QV_Raster3D::~QV_Raster3D() = default;

// Keeps one depth value per target pixel. A new size gets a new, cleared buffer, and a target
// without pixels releases it.
void QV_Raster3D::SetTarget(const QV_PixelBuffer& target, const QV_Palette* palette)
{
    QV_Raster::SetTarget(target, palette);
    const int32_t width = target.pixels && target.width > 0 ? target.width : 0;
    const int32_t height = target.pixels && target.height > 0 ? target.height : 0;
    // A target of the same size keeps the buffer with its contents, so a caller that starts a new
    // picture has to call ClearDepth itself.
    if (fDepth && width == fDepthWidth && height == fDepthHeight)
        return;
    fDepth.reset();
    fDepthRows.reset();
    // The size stays zero until both allocations have succeeded; if one throws, no row is
    // reachable through a stale size.
    fDepthWidth = fDepthHeight = 0;
    if (width == 0 || height == 0)
        return;
    // The product is formed in size_t because width times height can pass the 32-bit range before
    // either factor does.
    fDepth.reset(new int32_t[static_cast<size_t>(width) * height]);
    fDepthRows.reset(new int32_t*[height]);
    for (int32_t y = 0; y < height; ++y)
        fDepthRows[y] = fDepth.get() + static_cast<size_t>(y) * width;
    fDepthWidth = width;
    fDepthHeight = height;
    ClearDepth();
}

// A pixel is drawn when its depth is greater than the stored one, so the greatest depth wins and
// the clear value is what the first surface has to beat. Without a buffer the count is zero and
// nothing is touched.
void QV_Raster3D::ClearDepth()
{
    const size_t count = static_cast<size_t>(fDepthWidth) * fDepthHeight;
    for (size_t i = 0; i < count; ++i)
        fDepth[i] = kClearDepth;
}

int32_t* QV_Raster3D::DepthRow(int32_t y) const
{
    return y >= 0 && y < fDepthHeight ? fDepthRows[y] : nullptr;
}

// Keeps its own copy of the colour besides the base's forms, because ApplyFacing replaces those
// with the outline colour and needs this copy to bring them back.
void QV_Raster3D::SetColor(uint8_t red, uint8_t green, uint8_t blue)
{
    fCurrentColor.r = red;
    fCurrentColor.g = green;
    fCurrentColor.b = blue;
    fCurrentColor.a = 255;
    QV_Raster::SetColor(red, green, blue);
}

// Cuts the polygon against one plane after another, each pass working on the result of the last. A
// pass walks the closed ring of edges, keeps the vertices on the inner side and adds a new one
// where an edge crosses.
void QV_Raster3D::Clip(QV_RasterPolygon& polygon) const
{
    for (int32_t plane = 0; plane < 4; ++plane) {
        QV_RasterVertex clipped[kClipCapacity];
        int32_t count = 0;
        bool changed = false;
        for (int32_t i = 0; i < polygon.count; ++i) {
            const QV_RasterVertex& vertex = polygon.vertices[i];
            // The remainder joins the last vertex to the first, so the closing edge is cut like
            // the others.
            const QV_RasterVertex& next = polygon.vertices[(i + 1) % polygon.count];
            const float distance = PlaneDistance(vertex, plane);
            const float nextDistance = PlaneDistance(next, plane);
            if (distance >= 0.0f)
                clipped[count++] = vertex;
            else
                changed = true;
            // Both signs must be strict: a vertex lying on the plane was already kept above and
            // would otherwise appear twice. It also keeps the divisor away from zero. Distances 1
            // and -3 give t = 1 / 4, a quarter of the way to the next vertex.
            if ((distance > 0.0f && nextDistance < 0.0f) || (distance < 0.0f && nextDistance > 0.0f)) {
                clipped[count++] = Interpolate(vertex, next, distance / (distance - nextDistance));
                changed = true;
            }
        }
        if (changed) {
            if (count > QV_RasterPolygon::kMaxVertices)
                count = 0;
            for (int32_t i = 0; i < count; ++i)
                polygon.vertices[i] = clipped[i];
            polygon.count = count;
        }
        // Fewer than three vertices enclose no area, so the remaining planes have nothing to cut.
        if (polygon.count < 3)
            return;
    }
}

// Decides whether a projected polygon is drawn and in which colour; false drops it. It changes the
// mode and the depths of an outline face in place.
bool QV_Raster3D::ApplyFacing(QV_RasterPolygon& polygon)
{
    const QV_RasterVertex* v = polygon.vertices;
    // The cross product of the two edges at vertex 1, with y up. Counter-clockwise (0,0), (1,0),
    // (0,1) gives -1 and counts as facing the viewer unless fFlipFacing is set. A result of zero
    // counts as turned away either way.
    const float n = (v[0].x - v[1].x) * (v[2].y - v[1].y) - (v[2].x - v[1].x) * (v[0].y - v[1].y);
    const bool toward = fFlipFacing ? n > 0.0f : n < 0.0f;
    if (toward) {
        QV_Raster::SetColor(fCurrentColor.r, fCurrentColor.g, fCurrentColor.b);
        return true;
    }
    if (fCullBackFaces || fOutlineOffset < 0.000001f)
        return false;
    // An outline face is the turned-away face pushed back in eye space, drawn flat.
    polygon.mode = RASTER_FLAT;
    // The call names the base class on purpose: the virtual SetColor would overwrite
    // fCurrentColor, and the next face toward the viewer could not get its colour back.
    QV_Raster::SetColor(fOutlineColor.r, fOutlineColor.g, fOutlineColor.b);
    for (int32_t i = 0; i < polygon.count; ++i) {
        QV_Vector3 point(polygon.vertices[i].x, polygon.vertices[i].y, polygon.vertices[i].z);
        fInverseProjection.TransformHomo(point);
        point.z += fOutlineOffset;
        fProjection.TransformHomo(point);
        // Only the depth is taken back. The face keeps its pixels on the screen and moves just in
        // the depth test, so nearer faces cover its inside.
        polygon.vertices[i].z = point.z;
    }
    return true;
}

// Clips, divides by w, tests the facing and hands the polygon to the base, whose row walk comes
// back through FillSpan. Two vertices that survive clipping go to DrawLine undivided, since that
// does its own divide.
void QV_Raster3D::DrawPolygon(QV_RasterPolygon& polygon)
{
    if (polygon.count < 1 || polygon.count > kMaxInputVertices || !fTarget.pixels)
        return;
    // Noted before clipping, because a polygon cut down to two vertices must not be drawn as a
    // line.
    const bool isLine = polygon.count == 2;
    Clip(polygon);
    if (polygon.count < 3) {
        if (isLine && polygon.count == 2)
            DrawLine(polygon.vertices[0], polygon.vertices[1]);
        return;
    }
    // Bilinear sampling writes 32-bit pixels only, and TextureFits refuses it elsewhere. The
    // nearest-texel mode takes its place so the polygon still appears.
    if (fTarget.bytesPerPixel != 4) {
        if (polygon.mode == RASTER_TEXTURE_SMOOTH_KEYED)
            polygon.mode = RASTER_TEXTURE;
        else if (polygon.mode == RASTER_TEXTURE_PERSPECTIVE_SMOOTH)
            polygon.mode = RASTER_TEXTURE_PERSPECTIVE;
    }
    const bool perspective =
        polygon.mode == RASTER_TEXTURE_PERSPECTIVE || polygon.mode == RASTER_TEXTURE_PERSPECTIVE_SMOOTH;
    for (int32_t i = 0; i < polygon.count; ++i) {
        QV_RasterVertex& vertex = polygon.vertices[i];
        // Clipping leaves w >= |z|; a w of 0 is the eye point itself and has no projection.
        if (!(vertex.w > 0.0f))
            return;
        const float inverse = 1.0f / vertex.w;
        vertex.x *= inverse;
        vertex.y *= inverse;
        vertex.z *= inverse;
        // u / w, v / w and 1 / w change linearly across the screen, while u and v do not. A u of
        // 0.5 on a texture 64 wide at w = 2 is stored as 16 beside 1 / w = 0.5, and the pixel loop
        // gets 16 / 0.5 = 32 texels back. Other texture modes step u and v directly.
        if (perspective) {
            vertex.u = vertex.u * fTexture.width * inverse;
            vertex.v = vertex.v * fTexture.height * inverse;
        }
        // From here on w holds its own inverse, which the perspective modes divide by at each
        // pixel.
        vertex.w = inverse;
    }
    // The facing test reads projected positions, so it has to follow the divide.
    if ((fCullBackFaces || fDrawOutline) && !ApplyFacing(polygon))
        return;
    QV_Raster::DrawPolygon(polygon);
}

// Scales a texel position to the mask's size and looks only at the red channel, where 128 or more
// shows the pixel. With a texture 64 wide and a mask 16 wide, texel 12 reads mask column 3.
// Without a usable mask or texture size everything shows.
bool QV_Raster3D::MaskShows(int32_t texelX, int32_t texelY) const
{
    if (!fMask.pixels || fMask.width < 1 || fMask.height < 1 || fTexture.width < 1 || fTexture.height < 1)
        return true;
    // Rounding can reach the mask's width: texel 63 of 64 gives 15.75 on a mask 16 wide, rounds to
    // 16 and wraps to column 0.
    const int32_t x = WrapOrClamp(RoundToInt(static_cast<float>(texelX) * fMask.width / fTexture.width), fMask.width,
                                  true);
    const int32_t y = WrapOrClamp(RoundToInt(static_cast<float>(texelY) * fMask.height / fTexture.height),
                                  fMask.height, true);
    return GetImagePixel(fMask, x, y).r >= 128;
}

// The one check of texture and target formats before a span is filled; WriteSpanPixel relies on it
// when it copies texels or reads four bytes. A new mode has to be added here, in WriteSpanPixel
// and in the switch of FillSpan, or it draws nothing.
bool QV_Raster3D::TextureFits(int32_t mode) const
{
    const int32_t bytes = fTarget.bytesPerPixel;
    switch (mode) {
    case RASTER_FLAT:
    case RASTER_SHADED:
    case RASTER_GOURAUD:
    case RASTER_GOURAUD_ALPHA:
    case RASTER_TOON:
        return true;
    case RASTER_TEXTURE_SHADED:
    case RASTER_TEXTURE_SMOOTH_KEYED:
    case RASTER_TEXTURE_PERSPECTIVE_SMOOTH:
        return bytes == 4 && HasTexture() && fTexture.bytesPerPixel == 4;
    case RASTER_TEXTURE_TOON:
    case RASTER_TEXTURE:
    case RASTER_TEXTURE_PERSPECTIVE:
        return HasTexture() && fTexture.bytesPerPixel == bytes;
    default:
        return false;
    }
}

// Colours one pixel and tells whether it did; on false the caller leaves the depth alone. The
// channels come in 16.16, the perspective array holds u / w, v / w and 1 / w. The mode is a
// template argument, so each pixel loop can be built with its own case only.
template <int32_t kMode>
bool QV_Raster3D::WriteSpanPixel(uint8_t* pixel, const int32_t* value, const float* perspective) const
{
    constexpr int32_t mode = kMode;
    const int32_t bytes = fTarget.bytesPerPixel;
    const int32_t shade = Channel255(value[RASTER_CHANNEL_SHADE]);
    switch (mode) {
    case RASTER_FLAT:
        StoreForm(pixel, bytes, fColorIndex, fColor16, fColor32);
        return true;
    case RASTER_SHADED:
    case RASTER_TOON: {
        if (bytes == 4) {
            Store32(pixel, mode == RASTER_SHADED
                               ? LitPixel(fCurrentColor.r, fCurrentColor.g, fCurrentColor.b, 255, shade)
                               : ToonPixel(fColor32, shade, false));
            return true;
        }
        // The small targets look both modes up in the same lit tables, so toon has no bands here.
        // Palette entry 3 at shade 200 is found at 3 x 256 + 200 = 968.
        const int32_t at = fColorIndex * 256 + shade;
        StoreForm(pixel, bytes, ShadeTableIndex()[at], ShadeTable15()[at], 0);
        return true;
    }
    // Both modes write the interpolated colour opaque; the alpha channel is not read here.
    case RASTER_GOURAUD:
    case RASTER_GOURAUD_ALPHA: {
        const int32_t red = Channel255(value[RASTER_CHANNEL_R]);
        const int32_t green = Channel255(value[RASTER_CHANNEL_G]);
        const int32_t blue = Channel255(value[RASTER_CHANNEL_B]);
        StoreForm(pixel, bytes, NearestIndex(red, green, blue), Pack555(red, green, blue),
                  Pack32(red, green, blue, 255));
        return true;
    }
    case RASTER_TEXTURE_PERSPECTIVE:
    case RASTER_TEXTURE_PERSPECTIVE_SMOOTH: {
        // Stops a division by zero or by an undefined value; the pixel then keeps its colour and
        // depth.
        if (!(perspective[2] > 0.0f))
            return false;
        float u = perspective[0] / perspective[2];
        float v = perspective[1] / perspective[2];
        if (mode == RASTER_TEXTURE_PERSPECTIVE) {
            // Clamped, never wrapped, whatever fWrapTexture says.
            const int32_t x = WrapOrClamp(RoundToInt(u), fTexture.width, false);
            const int32_t y = WrapOrClamp(RoundToInt(v), fTexture.height, false);
            std::memcpy(pixel, fTextureRows[y] + x * fTexture.bytesPerPixel, static_cast<size_t>(bytes));
            return true;
        }
        // Clamped while still a float, because converting a float beyond the 32-bit range is
        // undefined.
        u = u < 0.0f ? 0.0f : (u > fTexture.width - 1.0f ? fTexture.width - 1.0f : u);
        v = v < 0.0f ? 0.0f : (v > fTexture.height - 1.0f ? fTexture.height - 1.0f : v);
        rgb_color sampled = SampleTexture(static_cast<int32_t>(u * 65536.0f), static_cast<int32_t>(v * 65536.0f));
        sampled.a = 255;
        Store32(pixel, PackPixel32(sampled));
        return true;
    }
    default:
        break;
    }

    // The texture modes that read whole texels, behind the mask on 4-byte targets.
    const int32_t texelX = WrapOrClamp(value[RASTER_CHANNEL_U] >> 16, fTexture.width, fWrapTexture);
    // The shift rounds down below zero as well, so -0.25 becomes row -1: the last row when
    // wrapping, row 0 when clamping.
    const int32_t texelY = WrapOrClamp(value[RASTER_CHANNEL_V] >> 16, fTexture.height, fWrapTexture);
    // A masked pixel writes no depth either, so a surface drawn later behind the hole still shows
    // through it.
    if (bytes == 4 && !MaskShows(texelX, texelY))
        return false;
    const uint8_t* texel = fTextureRows[texelY] + texelX * fTexture.bytesPerPixel;
    switch (mode) {
    case RASTER_TEXTURE_SHADED:
        // A 32-bit texel lies in memory as blue, green, red, alpha, hence the reversed indices.
        Store32(pixel, LitPixel(texel[2], texel[1], texel[0], texel[3], shade));
        return true;
    case RASTER_TEXTURE_TOON:
        if (bytes == 4)
            Store32(pixel, ToonPixel(Load32(texel), shade, true));
        else
            std::memcpy(pixel, texel, static_cast<size_t>(bytes));
        return true;
    case RASTER_TEXTURE:
        std::memcpy(pixel, texel, static_cast<size_t>(bytes));
        return true;
    case RASTER_TEXTURE_SMOOTH_KEYED: {
        rgb_color sampled = SampleTexture(value[RASTER_CHANNEL_U], value[RASTER_CHANNEL_V]);
        // The filtered alpha acts as a switch: 128 or less leaves a hole without depth, anything
        // above is drawn fully opaque.
        if (sampled.a <= 128)
            return false;
        sampled.a = 255;
        Store32(pixel, PackPixel32(sampled));
        return true;
    }
    default:
        return false;
    }
}

namespace {

// Clamps the span's start and end values of one channel and steps evenly between them.
template <class Span>
void ClampSpanEnds(Span& span, int32_t channel, int32_t high)
{
    const int32_t length = span.last - span.first;
    // The sum needs 64 bits, since a 16.16 step times a long span can leave the 32-bit range
    // before it is clamped.
    int64_t start = span.value[channel];
    int64_t end = start + static_cast<int64_t>(span.step[channel]) * length;
    start = start < 0 ? 0 : (start > high ? high : start);
    end = end < 0 ? 0 : (end > high ? high : end);
    span.value[channel] = static_cast<int32_t>(start);
    // Division drops the remainder, so the last pixel stops at or short of the end and stays in
    // range. On a texture 4 wide, a span from -65536 over five steps of 65536 is clamped to 0 ..
    // 196608; the step becomes 39321 and the last value 196605. A single pixel has no step.
    span.step[channel] = length ? static_cast<int32_t>((end - start) / length) : 0;
}

} // namespace

// Receives one row from the base's edge walk, checks it against the depth buffer and the formats,
// and picks the pixel loop for the mode.
void QV_Raster3D::FillSpan(int32_t row, const QV_RasterEdge& left, const QV_RasterEdge& right, int32_t mode)
{
    const int32_t bytes = fTarget.bytesPerPixel;
    if ((bytes != 1 && bytes != 2 && bytes != 4) || row < 0 || row >= fDepthHeight || !TextureFits(mode))
        return;
    Span span;
    if (!PrepareSpan(left, right, span))
        return;
    // The depth row is indexed with the same x as the target, so the span must end inside its
    // width too.
    if (span.last >= fDepthWidth)
        span.last = fDepthWidth - 1;
    if (span.first > span.last)
        return;
    const bool perspective = mode == RASTER_TEXTURE_PERSPECTIVE || mode == RASTER_TEXTURE_PERSPECTIVE_SMOOTH;
    // Relies on the enum order: modes from RASTER_TEXTURE_SHADED upward read a texture. It has to
    // follow the cut above, because the clamped ends belong to the final first and last pixel.
    // Perspective modes are left out as they clamp at each pixel.
    if (mode >= RASTER_TEXTURE_SHADED && !perspective && !fWrapTexture) {
        ClampSpanEnds(span, RASTER_CHANNEL_U, (fTexture.width - 1) * 65536);
        ClampSpanEnds(span, RASTER_CHANNEL_V, (fTexture.height - 1) * 65536);
    }

    // The mode is chosen once per span, which keeps this switch out of the pixel loop.
    switch (mode) {
    case RASTER_FLAT: DepthTestedPixels<RASTER_FLAT>(row, span); break;
    case RASTER_SHADED: DepthTestedPixels<RASTER_SHADED>(row, span); break;
    case RASTER_GOURAUD: DepthTestedPixels<RASTER_GOURAUD>(row, span); break;
    case RASTER_GOURAUD_ALPHA: DepthTestedPixels<RASTER_GOURAUD_ALPHA>(row, span); break;
    case RASTER_TOON: DepthTestedPixels<RASTER_TOON>(row, span); break;
    case RASTER_TEXTURE_SHADED: DepthTestedPixels<RASTER_TEXTURE_SHADED>(row, span); break;
    case RASTER_TEXTURE_TOON: DepthTestedPixels<RASTER_TEXTURE_TOON>(row, span); break;
    case RASTER_TEXTURE: DepthTestedPixels<RASTER_TEXTURE>(row, span); break;
    case RASTER_TEXTURE_SMOOTH_KEYED: DepthTestedPixels<RASTER_TEXTURE_SMOOTH_KEYED>(row, span); break;
    case RASTER_TEXTURE_PERSPECTIVE: DepthTestedPixels<RASTER_TEXTURE_PERSPECTIVE>(row, span); break;
    case RASTER_TEXTURE_PERSPECTIVE_SMOOTH: DepthTestedPixels<RASTER_TEXTURE_PERSPECTIVE_SMOOTH>(row, span); break;
    default: break;
    }
}

// The depth test comes first; only a pixel that passes is coloured, and its depth written when
// the mode did draw it.
template <int32_t kMode>
void QV_Raster3D::DepthTestedPixels(int32_t row, const Span& span)
{
    constexpr bool perspective = kMode == RASTER_TEXTURE_PERSPECTIVE || kMode == RASTER_TEXTURE_PERSPECTIVE_SMOOTH;
    const int32_t bytes = fTarget.bytesPerPixel;
    // The 4-byte perspective path steps u/w, v/w and 1/w in floats, the others in 16.16.
    const bool floatSteps = perspective && bytes == 4;
    const int32_t channels[3] = { RASTER_CHANNEL_U, RASTER_CHANNEL_V, RASTER_CHANNEL_W };
    float projected[3], projectedStep[3];
    for (int32_t i = 0; i < 3; ++i) {
        projected[i] = span.value[channels[i]] / 65536.0f;
        projectedStep[i] = span.step[channels[i]] / 65536.0f;
    }

    int32_t value[RASTER_CHANNEL_COUNT];
    std::memcpy(value, span.value, sizeof value);
    int32_t* depth = fDepthRows[row] + span.first;
    uint8_t* pixel = fTarget.Row(row) + static_cast<ptrdiff_t>(span.first) * bytes;
    for (int32_t x = span.first; x <= span.last; ++x, pixel += bytes, ++depth) {
        // Strictly less: at equal depth the pixel drawn first stays.
        if (*depth < value[RASTER_CHANNEL_Z]) {
            if (perspective && !floatSteps) {
                for (int32_t i = 0; i < 3; ++i)
                    projected[i] = value[channels[i]] / 65536.0f;
            }
            if (WriteSpanPixel<kMode>(pixel, value, projected))
                *depth = value[RASTER_CHANNEL_Z];
        }
        // Stepping stands outside the depth test, since hidden pixels must advance the channels
        // too or the visible ones after them would get the wrong values.
        StepChannels<kDepthSpanChannels>(value, span.step);
        if (floatSteps) {
            for (int32_t i = 0; i < 3; ++i)
                projected[i] += projectedStep[i];
        }
    }
}

// Spans handed over in floats draw nothing here and leave the target and the depth buffer as they
// are.
void QV_Raster3D::FillSpanFiltered(int32_t, const QV_RasterEdgeFloat&, const QV_RasterEdgeFloat&, int32_t)
{
}

// Tests and draws one point of a line. DrawLine also steps through the margin around the target,
// so points outside are expected and skipped.
void QV_Raster3D::PlotLinePixel(int32_t x, int32_t y, int64_t depth)
{
    if (x < 0 || y < 0 || x >= fTarget.width || y >= fTarget.height || x >= fDepthWidth || y >= fDepthHeight)
        return;
    int32_t& stored = fDepthRows[y][x];
    // The bias counts for the test only; the stored depth is the line's own. The sum is made in 64
    // bits because a depth near the upper limit could overflow 32.
    if (!(stored < depth + kLineBias))
        return;
    stored = static_cast<int32_t>(depth);
    if (fLineWidth < 2) {
        Store32(fTarget.PixelAt(x, y), fColor32);
        return;
    }
    // A wide line is a row of squares, and only the centre pixel of each is tested and given a
    // depth. Width 3 at x = 10 covers 9 .. 11, width 4 covers 8 .. 11.
    const int32_t left = x - fLineWidth / 2;
    const int32_t top = y - fLineWidth / 2;
    FillImageRect(fTarget, fCurrentColor, left, top, left + fLineWidth - 1, top + fLineWidth - 1);
}

namespace {

// A projected line end: x and y in pixels, depth on the z x 32768 scale, not yet 16.16.
struct LinePoint {
    float x, y, depth;
};

// Cuts a line to a box (Liang-Barsky) so that a far-off end point cannot make the stepping
// loop run for billions of pixels. Works in doubles: the ends lie far apart. An end inside the
// box stays exactly where it was. False when nothing of the line lies inside.
bool CutLineToBox(LinePoint& start, LinePoint& end, double low, double highX, double highY)
{
    // The part of the line inside the box, as fractions of its length. Sides the line heads into
    // raise enter, sides it leaves through lower leave. From x = -100 to 100 with low = -3, the
    // first side gives -97 / -200 = 0.485, which is x = -3.
    double enter = 0.0, leave = 1.0;
    const double dx = static_cast<double>(end.x) - start.x, dy = static_cast<double>(end.y) - start.y;
    const double p[4] = { -dx, dx, -dy, dy };
    const double q[4] = { start.x - low, highX - start.x, start.y - low, highY - start.y };
    for (int32_t i = 0; i < 4; ++i) {
        // The line runs parallel to this side, so no crossing exists; it is either outside along
        // its whole length or not limited here.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            enter = t > enter ? t : enter;
        else
            leave = t < leave ? t : leave;
    }
    if (enter > leave)
        return false;
    // Both ends are copied first, because the second cut must still measure from the original
    // start after that has been moved.
    const LinePoint from = start, to = end;
    auto at = [&](double t) {
        return LinePoint{ static_cast<float>(from.x + dx * t), static_cast<float>(from.y + dy * t),
                          static_cast<float>(from.depth + (static_cast<double>(to.depth) - from.depth) * t) };
    };
    if (enter > 0.0)
        start = at(enter);
    if (leave < 1.0)
        end = at(leave);
    return true;
}

} // namespace

// Projects both ends, cuts the line to the surroundings of the target and steps along it with a
// depth test at each point. It needs a 4-byte target and a depth buffer.
void QV_Raster3D::DrawLine(const QV_RasterVertex& startVertex, const QV_RasterVertex& endVertex)
{
    if (fTarget.bytesPerPixel != 4 || !fDepth)
        return;
    LinePoint ends[2];
    const QV_RasterVertex* vertices[2] = { &startVertex, &endVertex };
    for (int32_t i = 0; i < 2; ++i) {
        const QV_RasterVertex& vertex = *vertices[i];
        // An end behind the eye has no place on the screen.
        if (!(vertex.w > 0.0f))
            return;
        const float inverse = 1.0f / vertex.w;
        // x is scaled by the half height as well, which keeps the proportions, and y is turned
        // over. With halves of 100 and 50, the point (1, 1) becomes pixel x = 150, y = 0.
        ends[i].x = vertex.x * inverse * fHalfHeight + fHalfWidth;
        ends[i].y = fHalfHeight - vertex.y * inverse * fHalfHeight;
        ends[i].depth = vertex.z * inverse * 32768.0f;
        // An infinite or undefined end cannot be cut to the target; stepping toward it would
        // take billions of steps.
        if (!std::isfinite(ends[i].x) || !std::isfinite(ends[i].y))
            return;
    }
    // The box is wider than the target by more than the line's width, so an end moved by the cut
    // lies out of sight.
    const float margin = static_cast<float>(fLineWidth) + 2.0f;
    const float highX = static_cast<float>(fTarget.width) + margin;
    const float highY = static_cast<float>(fTarget.height) + margin;
    auto inside = [&](const LinePoint& p) { return p.x >= -margin && p.y >= -margin && p.x <= highX && p.y <= highY; };
    if (!inside(ends[0]) || !inside(ends[1])) {
        if (!CutLineToBox(ends[0], ends[1], -margin, highX, highY))
            return;
    }

    int32_t x0 = RoundToInt(ends[0].x), y0 = RoundToInt(ends[0].y);
    const int32_t x1 = RoundToInt(ends[1].x), y1 = RoundToInt(ends[1].y);
    const int64_t depth0 = DepthToFixed(ends[0].depth);
    const int64_t depth1 = DepthToFixed(ends[1].depth);
    const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int32_t stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
    const int32_t steps = dx > dy ? dx : dy;
    // Both ends fall on one pixel; the depth formula below would divide by zero.
    if (steps == 0) {
        PlotLinePixel(x0, y0, depth0);
        return;
    }
    // Bresenham along the longer axis; the error term decides the steps of the shorter one.
    int32_t error = (dx > dy ? dx : -dy) / 2;
    for (int32_t i = 0; i <= steps; ++i) {
        // Computed afresh from the ends at each step, so no rounding builds up and the last point
        // has exactly depth1. The product needs 64 bits.
        PlotLinePixel(x0, y0, depth0 + (depth1 - depth0) * i / steps);
        // Both tests must see the error from before this step. From (0,0) to (4,2) it starts at 2
        // and the points are (0,0), (1,0), (2,1), (3,1), (4,2).
        const int32_t before = error;
        if (before > -dx) {
            error -= dy;
            x0 += stepX;
        }
        if (before < dy) {
            error += dx;
            y0 += stepY;
        }
    }
}
