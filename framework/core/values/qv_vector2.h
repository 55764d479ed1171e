// A 2D float vector, copied by value.
#pragma once

class QV_Vector2 {
public:
    QV_Vector2() : x(0.0f), y(0.0f) {}
    QV_Vector2(float px, float py) : x(px), y(py) {}

    void Set(float px, float py) { x = px; y = py; }
    void Set(const QV_Vector2& v) { x = v.x; y = v.y; }

    float Dot(const QV_Vector2& v) const { return x * v.x + y * v.y; }
    float Mag() const;
    float SquaredMag() const { return x * x + y * y; }

    // A length below 0.000001 normalises to (0, 1).
    QV_Vector2 Norm() const;
    void NormMe();

    // (-y, x): this vector turned a quarter counter-clockwise.
    QV_Vector2 GetOrthogonal() const { return QV_Vector2(-y, x); }
    // Counter-clockwise in a y-up frame, angle in radians.
    void Rotate(double angle);

    QV_Vector2 operator+(const QV_Vector2& v) const { return QV_Vector2(x + v.x, y + v.y); }
    QV_Vector2 operator-(const QV_Vector2& v) const { return QV_Vector2(x - v.x, y - v.y); }
    QV_Vector2 operator*(float s) const { return QV_Vector2(x * s, y * s); }
    QV_Vector2 operator/(float s) const { return QV_Vector2(x / s, y / s); }

    float x;
    float y;
};
