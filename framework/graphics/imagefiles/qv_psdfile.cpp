// A layered Photoshop file opened for reading single layers.
#include "framework/graphics/imagefiles/qv_psdfile.h"

#include <cstring>
#include <vector>

#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/imagefiles/imagecodecmodule.h"
#include "framework/graphics/imagefiles/packbits.h"
#include "framework/graphics/imagefiles/psdinput.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "platform/system/platform_file.h"

namespace {

// Byte of a B, G, R, A pixel that a stored channel id fills; -1 for channels without one.
int TargetByte(int16_t id)
{
    switch (id) {
    case 0: return 2;
    case 1: return 1;
    case 2: return 0;
    case 3: return 3;
    default: return -1;
    }
}

bool ReadPackedChannel(PsdInput& in, const QV_PixelBuffer& buffer, int target)
{
    // The counts grow as they are read, so a rectangle larger than the file costs no memory.
    std::vector<uint16_t> counts;
    for (int32_t y = 0; y < buffer.height && in.Ok(); ++y)
        counts.push_back(in.Uint16());
    std::vector<uint8_t> packed;
    for (int32_t y = 0; y < buffer.height && in.Ok(); ++y) {
        packed.resize(counts[y]);
        if (!in.Read(packed.data(), packed.size()))
            break;
        UnpackBitsRow(packed.data(), packed.size(), buffer.Row(y) + target, static_cast<size_t>(buffer.width), 4);
    }
    return in.Ok();
}

bool ReadRawChannel(PsdInput& in, const QV_PixelBuffer& buffer, int target)
{
    std::vector<uint8_t> row(static_cast<size_t>(buffer.width));
    for (int32_t y = 0; y < buffer.height; ++y) {
        if (!in.Read(row.data(), row.size()))
            return false;
        uint8_t* out = buffer.Row(y) + target;
        for (int32_t x = 0; x < buffer.width; ++x, out += 4)
            *out = row[x];
    }
    return true;
}

}  // namespace

QV_PsdFile::~QV_PsdFile()
{
    FreePsdImage(fImage);
}

int QV_PsdFile::Open(const char* path)
{
    ClosePsdImage(fImage);
    fImage = PsdImage();
    if (!path)
        return -5;
    // The gzip reader opens the path itself: a pipe named by a document would keep it waiting.
    if (!Platform::IsReadableRegularFile(path))
        return -5;
    std::strncpy(fImage.path, path, sizeof fImage.path - 1);
    fImage.file = gzopen(path, "rb");
    if (!fImage.file)
        return -5;
    if (ReadPsdImage(fImage) != 0) {
        ClosePsdImage(fImage);
        return -5;
    }
    return 0;
}

const PsdLayerRecord* QV_PsdFile::Layer(int n) const
{
    return n >= 0 && n < fImage.layerCount ? &fImage.layers[static_cast<size_t>(n)] : nullptr;
}

QV_Rect QV_PsdFile::Bounds() const
{
    return QV_Rect(0, 0, fImage.width, fImage.height);
}

QV_Rect QV_PsdFile::LayerBounds(int n) const
{
    const PsdLayerRecord* layer = Layer(n);
    return layer ? QV_Rect(layer->left, layer->top, layer->right, layer->bottom) : QV_Rect();
}

int QV_PsdFile::ReadLayer(QV_BaseImage& image, int n)
{
    const PsdLayerRecord* layer = Layer(n);
    if (!layer || !fImage.file)
        return -2;
    const int64_t width = int64_t(layer->right) - layer->left;
    const int64_t height = int64_t(layer->bottom) - layer->top;
    if (width <= 0 || height <= 0 || !ImageSizeAcceptable(width, height))
        return -5;
    QV_PixelBuffer buffer;
    if (image.Allocate(static_cast<int>(width), static_cast<int>(height), 32) != 0 ||
        image.GetPixelBuffer(buffer) != 0)
        return -1;
    PsdInput in(fImage.file);
    if (!in.Seek(layer->dataPosition) || layer->ChannelCount() > 4)
        return -5;
    // Solid black under whatever the channels bring: channels the layer lacks and rows its
    // data does not fill never show uninitialised memory.
    rgb_color black;
    black.a = 255;
    FillImage(buffer, black);

    for (int c = 0; c < layer->ChannelCount(); ++c) {
        const int64_t start = in.Tell();
        const int target = TargetByte(layer->channelIds[static_cast<size_t>(c)]);
        if (target < 0) {
            in.Seek(start + layer->channelLengths[static_cast<size_t>(c)]);
            continue;
        }
        const uint16_t compression = in.Uint16();
        bool read = false;
        if (compression == 1)
            read = ReadPackedChannel(in, buffer, target);
        else if (compression == 0)
            read = ReadRawChannel(in, buffer, target);
        if (!read || !in.Ok())
            return -5;
    }
    if (layer->opacity < 255)
        RemapImageAlpha(buffer, 0, 255, layer->opacity);
    return 0;
}
