// The colour value's products and component-wise arithmetic; all four components take part.
#include "vantor/vtmaterialcolor4.h"

// Worked out on each call and not clamped: red 0.5 at brightness 4 gives 2.
float VTMaterialColor4::TotalRed() const
{
    return fRed * fBrightness;
}

float VTMaterialColor4::TotalGreen() const
{
    return fGreen * fBrightness;
}

float VTMaterialColor4::TotalBlue() const
{
    return fBlue * fBrightness;
}

// Brightness takes no part, so (0.2, 0.4, 0.9) gives 0.5 whatever the brightness.
float VTMaterialColor4::MixedValue() const
{
    return (fRed + fGreen + fBlue) / 3.0f;
}

void VTMaterialColor4::SetColor(const float& red, const float& green, const float& blue, const float& brightness)
{
    Set(red, green, blue, brightness);
}

// Works on a copy through the compound form, so this colour stays as it was and both forms share
// one rule.
VTMaterialColor4 VTMaterialColor4::operator*(const VTMaterialColor4& other) const
{
    return VTMaterialColor4(*this) *= other;
}

VTMaterialColor4 VTMaterialColor4::operator+(const VTMaterialColor4& other) const
{
    return VTMaterialColor4(*this) += other;
}

VTMaterialColor4 VTMaterialColor4::operator-(const VTMaterialColor4& other) const
{
    return VTMaterialColor4(*this) -= other;
}

VTMaterialColor4 VTMaterialColor4::operator*(float factor) const
{
    return VTMaterialColor4(*this) *= factor;
}

VTMaterialColor4 VTMaterialColor4::operator+(float value) const
{
    return VTMaterialColor4(*this) += value;
}

// The four products are formed before Set stores any of them, so multiplying a colour by itself
// squares each component.
VTMaterialColor4& VTMaterialColor4::operator*=(const VTMaterialColor4& other)
{
    Set(fRed * other.fRed, fGreen * other.fGreen, fBlue * other.fBlue, fBrightness * other.fBrightness);
    return *this;
}

VTMaterialColor4& VTMaterialColor4::operator+=(const VTMaterialColor4& other)
{
    Set(fRed + other.fRed, fGreen + other.fGreen, fBlue + other.fBlue, fBrightness + other.fBrightness);
    return *this;
}

// Brightness is subtracted too: two colours of brightness 1 leave 0, and the Total products then
// read 0.
VTMaterialColor4& VTMaterialColor4::operator-=(const VTMaterialColor4& other)
{
    Set(fRed - other.fRed, fGreen - other.fGreen, fBlue - other.fBlue, fBrightness - other.fBrightness);
    return *this;
}

// Brightness scales as well, so the Total products change by the factor squared: 0.5 leaves a
// quarter.
VTMaterialColor4& VTMaterialColor4::operator*=(float factor)
{
    Set(fRed * factor, fGreen * factor, fBlue * factor, fBrightness * factor);
    return *this;
}

VTMaterialColor4& VTMaterialColor4::operator+=(float value)
{
    Set(fRed + value, fGreen + value, fBlue + value, fBrightness + value);
    return *this;
}
