// The colour value used throughout the preview: red, green, blue and a brightness that doubles
// as alpha where the host needs one.
#pragma once

#include "vantor/vantor_export.h"

class VANTOR_EXPORT VTMaterialColor4 {
public:
    VTMaterialColor4() = default;
    VTMaterialColor4(float red, float green, float blue, float brightness)
        : fRed(red), fGreen(green), fBlue(blue), fBrightness(brightness)
    {
    }

    float Red() const { return fRed; }
    float Green() const { return fGreen; }
    float Blue() const { return fBlue; }
    float Brightness() const { return fBrightness; }
    void SetRed(float red) { fRed = red; }
    void SetGreen(float green) { fGreen = green; }
    void SetBlue(float blue) { fBlue = blue; }
    void SetBrightness(float brightness) { fBrightness = brightness; }
    void Set(float red, float green, float blue, float brightness)
    {
        fRed = red;
        fGreen = green;
        fBlue = blue;
        fBrightness = brightness;
    }

    // Component times brightness, the mean of the three components, and the component-wise
    // arithmetic come with the materials.
    float TotalRed() const;
    float TotalGreen() const;
    float TotalBlue() const;
    float MixedValue() const;
    void SetColor(const float& red, const float& green, const float& blue, const float& brightness);
    VTMaterialColor4 operator*(const VTMaterialColor4& other) const;
    VTMaterialColor4 operator+(const VTMaterialColor4& other) const;
    VTMaterialColor4 operator-(const VTMaterialColor4& other) const;
    VTMaterialColor4 operator*(float factor) const;
    VTMaterialColor4 operator+(float value) const;
    VTMaterialColor4& operator*=(const VTMaterialColor4& other);
    VTMaterialColor4& operator+=(const VTMaterialColor4& other);
    VTMaterialColor4& operator-=(const VTMaterialColor4& other);
    VTMaterialColor4& operator*=(float factor);
    VTMaterialColor4& operator+=(float value);

private:
    float fRed = 0.0f;
    float fGreen = 0.0f;
    float fBlue = 0.0f;
    float fBrightness = 1.0f;
};
