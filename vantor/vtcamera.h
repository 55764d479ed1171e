// A camera: a scene object with a focal length (0: orthographic), an orbit (distance, rotation,
// local origin) from which it computes its object transform, and four matrices the host
// supplies.
//
// Copying is not offered, as for every object.
#pragma once

#include "platform/brevik/bmatrix.h"
#include "vantor/vantor_export.h"
#include "vantor/vtobject.h"

class VANTOR_EXPORT VTCamera : public VTObject {
public:
    VTCamera();
    ~VTCamera() override;

    float FocalLength() const { return fFocalLength; }
    // Orthographic exactly when f is 0.
    void SetFocal(float f);
    void SetOrtho(bool on) { fOrtho = on; }
    bool IsOrtho() const { return fOrtho; }
    // The full viewing angle in degrees; 90 for an orthographic camera.
    float FOV() const;
    void SetLocalOrigin(float x, float y, float z);
    void SetModelDistance(float distance) { fModelDistance = distance; }
    float ModelDistance() const { return fModelDistance; }
    void SetRotMat(const float m[4][4]);
    void SetHither(float hither) { fHither = hither; }
    float Hither() const { return fHither; }
    void SetYon(float yon) { fYon = yon; }
    float Yon() const { return fYon; }

    void SetPerspectiveMat(const float m[4][4]);
    float (*GetPerspectiveMat())[4] { return fPerspective; }
    void SetFullCameraMat(const float m[4][4]);
    float (*GetFullCameraMat())[4] { return fFullCamera; }
    void SetWorldMat(const float m[4][4]);
    float (*GetWorldMat())[4] { return fWorld; }
    void SetInverseViewMat(const float m[4][4]);
    float (*GetInverseViewMat())[4] { return fInverseView; }

    void CalcViewTransform(bool negate);
    void ScreenToWorld(const VERTEX* in, VERTEX* out) const;
    void GetFocalPoint(VERTEX& /*point*/) const {}

private:
    float fFocalLength = 1.0f;
    float fLocalOrigin[3] = {};
    float fModelDistance = 1.0f;
    float fRotation[4][4];
    bool fOrtho = false;
    float fPerspective[4][4];
    float fFullCamera[4][4];
    float fHither = 0.0156f;
    float fYon = 100.0f;
    float fWorld[4][4];
    float fInverseView[4][4];
};
