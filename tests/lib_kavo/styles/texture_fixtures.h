// Shared by the texture effect tests: a picture of four coloured quadrants and a way to tell
// which quadrant a drawn pixel shows.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/graphics/images/pixelfill.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "tests/lib_kavo/layers/image/imagelayer_fixtures.h"
#include "tests/lib_kavo/skeleton_fixtures.h"
#include "tests/support/test_images.h"

namespace test {

// Stored pixels (B, G, R, A in memory) as little-endian numbers.
constexpr uint32_t kQuadRed = 0xFFFF0000u;
constexpr uint32_t kQuadGreen = 0xFF00FF00u;
constexpr uint32_t kQuadBlue = 0xFF0000FFu;
constexpr uint32_t kQuadYellow = 0xFFFFFF00u;

// A width x height picture whose quadrants are red (top left), green, blue and yellow (bottom
// right), all of the given alpha.
inline bool WriteQuadrants(const std::string& path, int32_t width = 8, int32_t height = 8, uint8_t alpha = 255)
{
    QV_BaseImage image;
    if (image.Allocate(width, height, 32) != 0)
        return false;
    QV_PixelBuffer pixels;
    image.GetPixelBuffer(pixels);
    const int32_t midX = width / 2;
    const int32_t midY = height / 2;
    FillImageRect(pixels, ColorOf(255, 0, 0, alpha), 0, 0, midX - 1, midY - 1);
    FillImageRect(pixels, ColorOf(0, 255, 0, alpha), midX, 0, width - 1, midY - 1);
    FillImageRect(pixels, ColorOf(0, 0, 255, alpha), 0, midY, midX - 1, height - 1);
    FillImageRect(pixels, ColorOf(255, 255, 0, alpha), midX, midY, width - 1, height - 1);
    return SavePng(image, path);
}

// The colour of the quadrant a pixel comes closest to, or 0 when it is none of them.
inline uint32_t Quadrant(uint32_t pixel)
{
    for (uint32_t colour : {kQuadRed, kQuadGreen, kQuadBlue, kQuadYellow}) {
        int32_t distance = 0;
        for (int shift = 0; shift < 32; shift += 8)
            distance += std::abs(static_cast<int32_t>((pixel >> shift) & 0xFF)
                                 - static_cast<int32_t>((colour >> shift) & 0xFF));
        if (distance < 48)
            return colour;
    }
    return 0;
}

// A bone layer whose one strong bone, resting at the centre (0, 0), stands 1/4 unit right of
// its rest place, and a vector layer in it that no single bone carries.
struct BonyParent {
    BonyParent()
    {
        K_Bone* bone = PlaceBone(parent.fSkeleton, -1, QV_Vector2(0.0f, 0.0f), kUp, 0.5f);
        bone->fStrength = 1000.0f;
        bone->fPos = QV_Vector2(0.25f, 0.0f);
        parent.fSkeleton.UpdateBoneMatrix(-1);
        layer = new MeshLayer;
        parent.AddLayer(layer);
        layer->SetLayerParentBone(-1);
    }
    BoneLayer parent;
    MeshLayer* layer;
};

} // namespace test
