// A colour as four floats from 0 to 1, for blending, tinting and animated colours.
#pragma once

#include "framework/core/values/rgb_color.h"

// A 0..1 channel as a byte: x 255, rounded half away from zero, clamped to 0..255; NaN gives 0.
uint8_t ChannelToByte(float channel);

// Arithmetic acts on r, g and b only and never clamps; alpha comes from the left operand.
struct QV_ColorVector {
    // New colours are white at full alpha.
    QV_ColorVector() = default;
    explicit QV_ColorVector(const rgb_color& color) { Set(color); }

    // The element initialiser for arrays of colours.
    static void SetWhite(QV_ColorVector& element) { element.Set(1.0f, 1.0f, 1.0f, 1.0f); }

    void Set(const rgb_color& color);
    void Set(float red, float green, float blue) { Set(red, green, blue, 1.0f); }
    void Set(float red, float green, float blue, float alpha);
    void Set(const QV_ColorVector& color) { *this = color; }

    // Each channel x 255, rounded half away from zero and clamped to 0..255.
    rgb_color AsColorStruct() const;

    // Clamps r, g, b and a to 0..1.
    void Normalize();
    // r, g, b become 1 - value; alpha stays.
    void Invert();
    float Mag() const;
    float SquaredMag() const { return r * r + g * g + b * b; }

    bool IsBlack() const;
    bool IsWhite() const;
    bool IsOpaque() const { return a > 0.999999f; }
    bool IsTransparent() const { return a < 0.000001f; }

    QV_ColorVector operator+(const QV_ColorVector& other) const;
    QV_ColorVector operator-(const QV_ColorVector& other) const;
    QV_ColorVector operator*(const QV_ColorVector& other) const;
    QV_ColorVector operator*(float factor) const;
    // Division by zero is not guarded.
    QV_ColorVector operator/(float divisor) const;

    QV_ColorVector operator+=(const QV_ColorVector& other);
    QV_ColorVector operator*=(float factor);
    QV_ColorVector operator/=(float divisor);

    float r = 1, g = 1, b = 1, a = 1;
};
