// A layered Photoshop file opened for reading single layers.
#pragma once

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/forward.h"
#include "framework/graphics/imagefiles/psdimage.h"

// Reads through zlib's gzip functions, which read plain files as they are.
class QV_PsdFile {
public:
    QV_PsdFile() = default;
    ~QV_PsdFile();

    QV_PsdFile(const QV_PsdFile&) = delete;
    QV_PsdFile& operator=(const QV_PsdFile&) = delete;

    // Closes what was open and parses path: 0, or -5 for any failure, which leaves no layers.
    int Open(const char* path);

    int CountLayers() const { return fImage.layerCount; }
    // The layer record, or null when n is not a layer.
    const PsdLayerRecord* Layer(int n) const;
    // (0, 0, width, height) of the document.
    QV_Rect Bounds() const;
    // (left, top, right, bottom) of layer n; all zero when n is not a layer.
    QV_Rect LayerBounds(int n) const;

    // Reads layer n into image at 32 bits: 0; -2 when n is not a layer; -5 when the layer is
    // empty, has more than four channels or its data cannot be read; -1 when the image cannot
    // be allocated. Colour channels a layer lacks read as black, a missing alpha as solid; the
    // layer's opacity scales the alpha.
    int ReadLayer(QV_BaseImage& image, int n);

private:
    PsdImage fImage;
};
