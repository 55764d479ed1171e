// Files for image layer tests: PNG pictures, a layered Photoshop file, and raw AVI movies whose
// frames carry their own number in their colour.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/images/pixelfill.h"
#include "platform/media/platform_moviewriter.h"
#include "tests/support/test_images.h"

namespace test {

// Writes the image as PNG, the codecs registered first.
inline bool SavePng(const QV_BaseImage& image, const std::string& path)
{
    RegisterImageCodecs();
    return SaveImageFile(image, path.c_str(), PngFormatIndex, 0) == 0;
}

// A PNG of one colour, the pixel at (x, y) of a second colour when x is not negative.
inline bool WritePng(const std::string& path, int32_t width, int32_t height, rgb_color fill, int32_t x = -1,
                     int32_t y = -1, rgb_color spot = ColorOf(0, 0, 0))
{
    QV_BaseImage image;
    QV_PixelBuffer pixels;
    if (image.Allocate(width, height, 32) != 0 || image.GetPixelBuffer(pixels) != 0)
        return false;
    FillImage(pixels, fill);
    if (x >= 0) {
        uint8_t* pixel = pixels.PixelAt(x, y);
        pixel[0] = spot.b;
        pixel[1] = spot.g;
        pixel[2] = spot.r;
        pixel[3] = spot.a;
    }
    return SavePng(image, path);
}

// Big-endian fields of a hand-made Photoshop file.
inline void PutBig(std::string& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A Photoshop canvas of width x height with two raw layers: layer 0 covers the canvas, layer 1
// is a solid red block of bounds (left, top, right, bottom), right and bottom exclusive.
inline bool WriteTwoLayerPsd(const std::string& path, int32_t width, int32_t height, int32_t left, int32_t top,
                             int32_t right, int32_t bottom)
{
    struct Layer {
        int32_t left, top, right, bottom;
        uint8_t red;
    };
    const Layer layers[2] = {{0, 0, width, height, 0}, {left, top, right, bottom, 200}};
    std::string records;
    std::string data;
    for (const Layer& layer : layers) {
        const uint32_t area = static_cast<uint32_t>((layer.right - layer.left) * (layer.bottom - layer.top));
        PutBig(records, static_cast<uint32_t>(layer.top), 4);
        PutBig(records, static_cast<uint32_t>(layer.left), 4);
        PutBig(records, static_cast<uint32_t>(layer.bottom), 4);
        PutBig(records, static_cast<uint32_t>(layer.right), 4);
        PutBig(records, 4, 2);
        const int16_t ids[4] = {-1, 0, 1, 2};
        for (int16_t id : ids) {
            PutBig(records, static_cast<uint16_t>(id), 2);
            PutBig(records, area + 2, 4);
            PutBig(data, 0, 2);
            const uint8_t value = id == -1 ? 255 : id == 0 ? layer.red : 0;
            data.append(area, static_cast<char>(value));
        }
        records += "8BIMnorm";
        records.push_back(static_cast<char>(255));
        records.append(3, '\0');
        PutBig(records, 4 + 4 + 4, 4);
        PutBig(records, 0, 4);
        PutBig(records, 0, 4);
        records.push_back(3);
        records += "abc";
    }
    std::string layerInfo;
    PutBig(layerInfo, 2, 2);
    layerInfo += records + data;
    std::string file = "8BPS";
    PutBig(file, 1, 2);
    file.append(6, '\0');
    PutBig(file, 3, 2);
    PutBig(file, static_cast<uint32_t>(height), 4);
    PutBig(file, static_cast<uint32_t>(width), 4);
    PutBig(file, 8, 2);
    PutBig(file, 3, 2);
    PutBig(file, 0, 4);
    PutBig(file, 0, 4);
    PutBig(file, static_cast<uint32_t>(layerInfo.size() + 8), 4);
    PutBig(file, static_cast<uint32_t>(layerInfo.size()), 4);
    file += layerInfo;
    PutBig(file, 0, 4);
    PutBig(file, 0, 2);
    file.append(static_cast<size_t>(3 * width * height), '\0');
    std::ofstream out(path, std::ios::binary);
    out << file;
    return static_cast<bool>(out);
}

// Frame k: blue k * 2, green 255 - k * 2, red 90 (k below 128).
inline int MovieFrameNumber(const uint8_t* pixel)
{
    return (pixel[0] + (255 - pixel[1]) + 2) / 4;
}

// A raw AVI of the frames at the rate; paint (frame buffer, k) draws frame k, by default the
// numbered colour.
template <typename Paint>
bool WriteRawAvi(const std::string& path, int32_t width, int32_t height, int32_t frames, int32_t fps, Paint paint)
{
    Platform::MovieWriterSetup setup;
    setup.encoder = "rawvideo";
    setup.width = width;
    setup.height = height;
    setup.timeScale = fps;
    QV_BaseImage image;
    QV_PixelBuffer frame;
    if (image.Allocate(width, height, 32) != 0 || image.GetPixelBuffer(frame) != 0)
        return false;
    Platform::MovieWriter writer;
    if (writer.Open(path.c_str(), setup) != 0)
        return false;
    for (int32_t k = 0; k < frames; ++k) {
        paint(frame, k);
        if (!writer.AddFrame(frame.pixels, frame.rowBytes))
            return false;
    }
    return writer.Finish();
}

inline bool WriteNumberedAvi(const std::string& path, int32_t frames, int32_t fps)
{
    return WriteRawAvi(path, 4, 4, frames, fps, [](const QV_PixelBuffer& frame, int32_t k) {
        FillImage(frame, ColorOf(90, static_cast<uint8_t>(255 - k * 2), static_cast<uint8_t>(k * 2), 17));
    });
}

} // namespace test
