// Lights: the setters' state bits, position and direction, and the host's procs.
#include "vantor/vtlight.h"

// Keeps a light's settings and records in its flag word what has changed, for others to read and
// clear. Position and direction are not stored but worked out from the transform on each call.
// Drawing is bracketed by two optional host callbacks, each called with the light and the data
// pointer registered with it.
VTLight::~VTLight() = default;

void VTLight::SetLightColor(float red, float green, float blue, float brightness)
{
    fLightColor.Set(red, green, blue, brightness);
    SetChanged(true);
}

void VTLight::SetAttenStart(float value)
{
    fAttenStart = value;
    SetChanged(true);
}

void VTLight::SetAttenEnd(float value)
{
    fAttenEnd = value;
    SetChanged(true);
}

void VTLight::SetAttenType(VTLightAttenType type)
{
    fAttenType = type;
    SetChanged(true);
}

void VTLight::SetShadowStrength(float strength)
{
    fShadowStrength = strength;
    SetChanged(true);
}

// The falloff setters tell whether this value changed, whatever came before it.
void VTLight::SetFalloffStart(float value)
{
    // Compared before the store; the other way round both sides would hold the new value.
    SetChanged(value != fFalloffStart);
    fFalloffStart = value;
}

void VTLight::SetFalloffEnd(float value)
{
    SetChanged(value != fFalloffEnd);
    fFalloffEnd = value;
}

void VTLight::SetLightType(VTLightType type)
{
    // Also compared before the store. This setter raises the type bit but never clears it, so the
    // bit stays up through later calls with the same type.
    if (type != fLightType)
        SetTypeChanged(true);
    SetChanged(true);
    fLightType = type;
}

void VTLight::SetDistanceRange(float nearDistance, float farDistance)
{
    fDistanceRange[0] = nearDistance;
    fDistanceRange[1] = farDistance;
}

void VTLight::SetIBLColors(const float* colors)
{
    if (!colors)
        return;
    // The caller's table must hold at least 27 floats.
    for (int i = 0; i < 27; ++i)
        fIBLColors[i] = colors[i];
}

void VTLight::SetTransform(const float m[4][4])
{
    MAT_Copy(m, fTransform);
}

void VTLight::SetLightView(const float m[4][4])
{
    MAT_Copy(m, fLightView);
}

VERTEX VTLight::GetPosition() const
{
    VERTEX origin{0, 0, 0};
    // The transformed origin is the light's position, so only the translation of an affine
    // transform matters here.
    MAT_VertTransform(&origin, &origin, 1, fTransform);
    return origin;
}

VERTEX VTLight::GetDirection() const
{
    // Transforms the origin and a point one unit along z; their difference drops the translation.
    // Moved by (5,0,0) without rotation, the points become (5,0,0) and (5,0,1), and the direction
    // is (0,0,1).
    VERTEX points[2] = {{0, 0, 0}, {0, 0, 1}};
    MAT_VertTransform(points, points, 2, fTransform);
    VERTEX d{points[1].x - points[0].x, points[1].y - points[0].y, points[1].z - points[0].z};
    // Scaling in the transform lengthens the difference, so it is brought back to unit length.
    float scale = MATH_FastSqrtInv(d.x * d.x + d.y * d.y + d.z * d.z);
    return VERTEX{d.x * scale, d.y * scale, d.z * scale};
}

void VTLight::SetPrepareProc(PrepareProc proc, void* data)
{
    fPrepareProc = proc;
    fPrepareData = data;
}

void VTLight::SetEndProc(EndProc proc, void* data)
{
    fEndProc = proc;
    fEndData = data;
}

void VTLight::PrepareForDrawing()
{
    if (fPrepareProc)
        fPrepareProc(this, fPrepareData);
}

void VTLight::EndDrawing()
{
    if (fEndProc)
        fEndProc(this, fEndData);
}
