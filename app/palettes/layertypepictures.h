// The pictures of the layer kinds that the layers panel and the timeline show beside a layer.
#pragma once

#include <cstdint>

#include "framework/gui/resourceimages.h"

namespace palettes {

// Layer types 1 to 10 (vector to patch), at index type - 1.
constexpr int32_t kLayerTypePictureCount = 10;

// Not owned: the resource table keeps them.
inline void LoadLayerTypePictures(const QV_BaseImage* (&pictures)[kLayerTypePictureCount])
{
    static const char* const kNames[kLayerTypePictureCount] = {
        "mesh_type",     "image_type", "group_type",  "bone_type",  "switch_type",
        "particle_type", "note_type",  "mesh3d_type", "audio_type", "patch_type"
    };
    for (int32_t type = 0; type < kLayerTypePictureCount; ++type)
        pictures[type] = GetResourceImage(kNames[type]);
}

} // namespace palettes
