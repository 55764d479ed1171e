// Cameras: focal length and viewing angle, the orbit that gives the object transform, and the
// host's matrices, which start as the identity so nothing reads them unset.
#include "vantor/vtcamera.h"

#include <initializer_list>

VTCamera::VTCamera()
{
    for (float (*m)[4] : {fRotation, fPerspective, fFullCamera, fWorld, fInverseView})
        MAT_Identity(m);
}

VTCamera::~VTCamera() = default;

void VTCamera::SetFocal(float f)
{
    fFocalLength = f;
    fOrtho = f == 0.0f;
}

float VTCamera::FOV() const
{
    if (fFocalLength == 0.0f)
        return 90.0f;
    return MATH_atan2(1.0f, 2.0f * fFocalLength) * 114.59155f;
}

void VTCamera::SetLocalOrigin(float x, float y, float z)
{
    fLocalOrigin[0] = x;
    fLocalOrigin[1] = y;
    fLocalOrigin[2] = z;
}

void VTCamera::SetRotMat(const float m[4][4])
{
    MAT_Copy(m, fRotation);
}

void VTCamera::SetPerspectiveMat(const float m[4][4])
{
    MAT_Copy(m, fPerspective);
}

void VTCamera::SetFullCameraMat(const float m[4][4])
{
    MAT_Copy(m, fFullCamera);
}

void VTCamera::SetWorldMat(const float m[4][4])
{
    MAT_Copy(m, fWorld);
}

void VTCamera::SetInverseViewMat(const float m[4][4])
{
    MAT_Copy(m, fInverseView);
}

// Row vectors: the camera sits at distance z on its own z axis, is rotated about the origin and
// then moved to the local origin.
void VTCamera::CalcViewTransform(bool negate)
{
    float distance[4][4], origin[4][4], rotated[4][4];
    MAT_Translate(distance, 0, 0, negate ? -fModelDistance : fModelDistance);
    MAT_Translate(origin, fLocalOrigin[0], fLocalOrigin[1], fLocalOrigin[2]);
    MAT_Concat4x4(distance, fRotation, rotated);
    MAT_Concat4x4(rotated, origin, fTransform);
}

// A singular camera matrix has no inverse: out is left as it was.
void VTCamera::ScreenToWorld(const VERTEX* in, VERTEX* out) const
{
    if (!out)
        return;
    if (fFocalLength == 0.0f) {
        VERTEX origin{0, 0, 0};
        MAT_VertTransform(&origin, out, 1, fWorld);
        return;
    }
    float inverse[4][4];
    if (!in || MAT_Inverse(fFullCamera, inverse, 4) != 0)
        return;
    MAT_VertTransform(in, out, 1, inverse);
}
