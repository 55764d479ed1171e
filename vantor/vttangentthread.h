// Computes a geometry's tangents on a worker thread while the creased normals are computed,
// joined before they return.
#pragma once

#include "platform/brevik/bthread.h"
#include "vantor/vantor_export.h"

class VTGeom;

class VANTOR_EXPORT VTTangentThread : public BThread {
public:
    explicit VTTangentThread(VTGeom* geom);
    ~VTTangentThread() override;

    // ComputeTangents on the geometry, once.
    void DoWork() override;

private:
    VTGeom* fGeom = nullptr;  // not owned
};
