// The display options a draw engine owns and hands to the library. A plain record, copied as a
// whole; the values marked "host" are read by the back end only.
#pragma once

#include "vantor/vantor_export.h"

#include <cstdint>

class VANTOR_EXPORT VTSceneDrawOptions {
public:
    VTSceneDrawOptions() = default;

    // Every value but the scene size, which only SetSceneSize sets.
    void SetDefaults()
    {
        VTSceneDrawOptions defaults;
        defaults.fSceneWidth = fSceneWidth;
        defaults.fSceneHeight = fSceneHeight;
        *this = defaults;
    }
    // Stores the size truncated toward zero.
    void SetSceneSize(float width, float height)
    {
        fSceneWidth = static_cast<int32_t>(width);
        fSceneHeight = static_cast<int32_t>(height);
    }
    float MinOpacityDisplayGL(bool force) const { return force || fUseMinimumOpacity ? fMinimumOpacity : 0.0f; }
    void SetMinOpacityDisplayGL(float opacity) { fMinimumOpacity = opacity; }

    // Fill passes, wire stage and line stage run only when set.
    bool fDrawGeometry = true;
    bool fHostBool1 = true;
    bool fHostBool2 = false;
    bool fHostBool3 = true;
    float fHostFloat1 = 0.01f;
    float fHostFloat2 = 0.5f;
    // Line width of a control mesh drawn over its surface.
    float fControlMeshLineWidth = 0.5f;
    float fHostFloat3 = 1.5f;
    float fHostFloat4 = 0.5f;
    bool fHostBool4 = false;
    bool fHostBool5 = true;
    bool fAllowHardwareShading = false;
    // A shader is compiled only for materials whose nodes need one.
    bool fShadersOnlyWhereNeeded = true;
    bool fShadeUntextured = false;
    bool fTransparencyWithIndex = false;
    bool fPreShaderPass = false;
    // The scene bounding box and ground object are computed each frame.
    bool fUpdateBounds = true;
    float fHostFloat5 = 1.0f;
    int32_t fHostInt1 = 5;
    float fHostFloat6 = 0.4f;
    bool fHostBool6 = false;
    float fHostFloat7 = 1.0f;
    float fHostFloat8 = 0.0f;
    float fHostFloat9 = 1.0f;
    float fHostFloat10 = 1.6f;
    bool fHostBool7 = false;
    bool fUseMinimumOpacity = true;
    // When set, display modes clear the material's back-face culling.
    bool fShowBackFaces = false;
    int32_t fSceneWidth = 0;
    int32_t fSceneHeight = 0;
    float fMinimumOpacity = 0.1f;
};
