// SS_Texture: the older image texture, tiled or stretched over the shape.
#pragma once

#include "framework/core/streams/qv_path.h"
#include "framework/graphics/imagefiles/qv_cachedimage.h"
#include "lib_kavo/styles/k_shapestyle.h"

class SS_Texture : public K_ShapeStyle {
public:
    SS_Texture();
    ~SS_Texture() override;

    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // The record's values in order; the channels' numbers are their entries.
    static const KavoFieldTable<SS_Texture>& Fields();
    // Without a layer (the editor's preview) the texture goes straight onto the image.
    void FilterImage(QV_PixelBuffer* image, QV_Rect rect, QV_PixelBuffer* scratch, KavoDoc* document,
                     float scale) override;
    // With a layer the texture is laid through a grid that follows the layer and its bones.
    void Render(XGraphics* graphics, QV_PixelBuffer* image, QV_Rect rect, QV_BoundingBox bounds,
                QV_PixelBuffer* scratch, KavoDoc* document, KavoLayer* layer, float scale, K_Shape* shape,
                bool finalRender) override;
    // Copies the texture file into the folder's "Images" and points the path at the copy.
    void GatherMedia(KavoDoc* document, const QV_Path& folder) override;

    // Gives fImage the pixels of fPath through the image cache unless it has them; false when
    // there is nothing to draw (no path, or a file that is not a readable 32-bit image).
    bool LoadTexture();
    // The same for any path and cached image: shared with the image or movie texture.
    static bool LoadCachedImage(const QV_Path& path, QV_CachedImage& image);
    // Lets go of the pixels, so the next drawing loads the path afresh.
    void ReleaseMedia() { fImage.Free(); }

    QV_Path fPath;
    // 0 tile, otherwise stretch.
    int32_t fFillMode;
    // Shared through the image cache; without pixels until first drawn, and again after Free.
    QV_CachedImage fImage;
};
