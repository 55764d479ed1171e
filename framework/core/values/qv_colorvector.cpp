// A colour as four floats from 0 to 1, for blending, tinting and animated colours.
#include "framework/core/values/qv_colorvector.h"

#include <cmath>

// NaN has no byte value; it becomes 0 instead of an undefined conversion.
uint8_t ChannelToByte(float channel)
{
    // A channel of 0.5 gives 127.5, which rounds to 128.
    float rounded = std::round(channel * 255.0f);
    // Written as a negated test because comparisons with NaN are false; this way NaN leaves here,
    // before the cast.
    if (!(rounded > 0.0f))
        return 0;
    if (rounded > 255.0f)
        return 255;
    return static_cast<uint8_t>(rounded);
}

namespace {

float ClampUnit(float value)
{
    // NaN fails both tests and is returned as it is, so Normalize does not remove it.
    if (value < 0.0f)
        return 0.0f;
    if (value > 1.0f)
        return 1.0f;
    return value;
}

QV_ColorVector Make(float red, float green, float blue, float alpha)
{
    QV_ColorVector color;
    color.Set(red, green, blue, alpha);
    return color;
}

} // namespace

void QV_ColorVector::Set(const rgb_color& color)
{
    // Divided in double and narrowed once; 255 gives exactly 1, and AsColorStruct brings every
    // byte back unchanged.
    r = static_cast<float>(color.r / 255.0);
    g = static_cast<float>(color.g / 255.0);
    b = static_cast<float>(color.b / 255.0);
    a = static_cast<float>(color.a / 255.0);
}

void QV_ColorVector::Set(float red, float green, float blue, float alpha)
{
    r = red;
    g = green;
    b = blue;
    a = alpha;
}

// Needs no Normalize first, since ChannelToByte clamps each channel; the vector itself keeps its
// values.
rgb_color QV_ColorVector::AsColorStruct() const
{
    rgb_color color;
    color.r = ChannelToByte(r);
    color.g = ChannelToByte(g);
    color.b = ChannelToByte(b);
    color.a = ChannelToByte(a);
    return color;
}

void QV_ColorVector::Normalize()
{
    r = ClampUnit(r);
    g = ClampUnit(g);
    b = ClampUnit(b);
    a = ClampUnit(a);
}

void QV_ColorVector::Invert()
{
    r = 1.0f - r;
    g = 1.0f - g;
    b = 1.0f - b;
}

// Alpha takes no part, so opaque white has length sqrt(3), about 1.732.
float QV_ColorVector::Mag() const
{
    return std::sqrt(SquaredMag());
}

bool QV_ColorVector::IsBlack() const
{
    // The tolerance absorbs float error and is far finer than a byte step of 1/255. Negative
    // channels also count as black.
    return r < 0.000001f && g < 0.000001f && b < 0.000001f;
}

bool QV_ColorVector::IsWhite() const
{
    // Channels above 1, as sums can produce, count as white too.
    return r > 0.999999f && g > 0.999999f && b > 0.999999f;
}

QV_ColorVector QV_ColorVector::operator+(const QV_ColorVector& other) const
{
    // 0.8 + 0.5 stays 1.3 here, so a chain of operations loses nothing before the final clamp.
    return Make(r + other.r, g + other.g, b + other.b, a);
}

QV_ColorVector QV_ColorVector::operator-(const QV_ColorVector& other) const
{
    return Make(r - other.r, g - other.g, b - other.b, a);
}

QV_ColorVector QV_ColorVector::operator*(const QV_ColorVector& other) const
{
    // Works as a tint: white leaves the colour as it is, and black turns it black.
    return Make(r * other.r, g * other.g, b * other.b, a);
}

QV_ColorVector QV_ColorVector::operator*(float factor) const
{
    return Make(r * factor, g * factor, b * factor, a);
}

QV_ColorVector QV_ColorVector::operator/(float divisor) const
{
    return Make(r / divisor, g / divisor, b / divisor, a);
}

QV_ColorVector QV_ColorVector::operator+=(const QV_ColorVector& other)
{
    r += other.r;
    g += other.g;
    b += other.b;
    // Returned by value, as in the two operators below, so a further operation chained onto the
    // result changes a copy and not this colour.
    return *this;
}

QV_ColorVector QV_ColorVector::operator*=(float factor)
{
    r *= factor;
    g *= factor;
    b *= factor;
    return *this;
}

QV_ColorVector QV_ColorVector::operator/=(float divisor)
{
    r /= divisor;
    g /= divisor;
    b /= divisor;
    return *this;
}
