// The two entry points through which every image file is read and written.
#include "framework/graphics/imagefiles/imagefile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "framework/core/streams/qv_path.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/imagefiles/imagecodecmodule.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/qv_psdfile.h"
#include "framework/graphics/images/qv_baseimage.h"

namespace {

// An open failure leaves the file without layers, so it shows as a read failure.
int ReadPsdLayer(const char* path, long layer, QV_BaseImage& image)
{
    QV_PsdFile file;
    file.Open(path);
    // Where long is wider than int, a layer number above INT_MAX is held at INT_MAX, because a
    // plain cast could wrap to a small index and pick another layer.
    const int index = layer > INT_MAX ? INT_MAX : static_cast<int>(layer);
    return file.ReadLayer(image, index) == 0 ? 0 : -5;
}

// The decimal number a layer field starts with ("%ld"), or -1 when it holds none.
long ParseLayerNumber(const QV_String& field)
{
    const char* start = field.Buffer();
    char* end = nullptr;
    // Text after the digits is ignored, so "12abc" gives 12. When no digit is found, end stays at
    // start, and the -1 makes LoadImageFile take the codec route, as a written negative number
    // does.
    const long value = std::strtol(start, &end, 10);
    return end == start ? -1 : value;
}

// Runs the module's two-step read: BeginRead opens the file and reports the size, then ReadPixels
// fills the buffer made for that size. The size may already be reduced for maxSize, but it can
// still exceed it, so LoadImageFile applies the limit afterwards.
int ReadThroughCodec(const char* mimeType, const char* path, QV_BaseImage& image, int maxSize)
{
    const ImageCodecModule* module = nullptr;
    int k = 0;
    if (!FindImageReader(mimeType, &module, &k))
        return -8;
    void* handle = nullptr;
    int width = 0, height = 0;
    bool hasAlpha = false;
    if (!module->BeginRead(k, path, maxSize, &handle, &width, &height, &hasAlpha))
        return -6;
    // Pixels of this very shape are reused; a cached image lets go of a shared picture first.
    image.Allocate(width, height, 32);
    QV_PixelBuffer buffer;
    if (image.GetPixelBuffer(buffer) != 0) {
        // The handle is still open here and ReadPixels, which would end it, will not run, so the
        // read has to be aborted or its file and decoder state would leak.
        module->AbortRead(k, handle);
        return -1;
    }
    // Rows a failed decoder did not reach were never written: hand out no pixels at all.
    if (!module->ReadPixels(k, handle, buffer)) {
        image.Free();
        return -5;
    }
    return 0;
}

// Brings a decoded picture down to the exact limit. For example, a 3000 x 2000 JPEG under a limit
// of 1000 is decoded at 1500 x 1000, and this step makes it 1000 x 667.
int ApplySizeLimit(QV_BaseImage& image, int maxSize)
{
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    int32_t width = 0, height = 0;
    LimitImageSize(buffer.width, buffer.height, maxSize, &width, &height);
    if (width == buffer.width && height == buffer.height)
        return 0;
    // The scaled pixels need a place of their own, since image still holds the source and is
    // reallocated only after the scaling has read it.
    QV_BaseImage scratch;
    QV_PixelBuffer scaled;
    if (scratch.Allocate(width, height, 32) != 0 || scratch.GetPixelBuffer(scaled) != 0) {
        // Dropping the pixels keeps a caller from getting a picture above the limit together with
        // the error.
        image.Free();
        return -1;
    }
    StretchCopyImage(buffer, scaled, 0, 0, width, height);
    // The buffer is fetched anew because the earlier one describes the pixels from before this
    // allocation.
    if (image.Allocate(width, height, 32) != 0 || image.GetPixelBuffer(buffer) != 0)
        return -1;
    CopyImageRect(scaled, buffer, 0, 0);
    return 0;
}

}  // namespace

void LimitImageSize(int32_t width, int32_t height, int32_t maxSize, int32_t* newWidth, int32_t* newHeight)
{
    *newWidth = width;
    *newHeight = height;
    if (maxSize < 1 || (width <= maxSize && height <= maxSize))
        return;
    // The proportion is a single-precision float, rounded half away from zero.
    if (width > height) {
        // For 1500 x 1000 under 1000 the side is 666.67, which rounds to 667. For 3000 x 1 under
        // 100 it is 0.03, which rounds to 0 and is raised to 1 by the clamp below.
        const float side = static_cast<float>(height) / static_cast<float>(width) * static_cast<float>(maxSize);
        *newWidth = maxSize;
        *newHeight = static_cast<int32_t>(std::lround(side));
    } else {
        // Square pictures come here too, and both sides become maxSize.
        const float side = static_cast<float>(width) / static_cast<float>(height) * static_cast<float>(maxSize);
        *newHeight = maxSize;
        *newWidth = static_cast<int32_t>(std::lround(side));
    }
    *newWidth = std::min(std::max(*newWidth, 1), maxSize);
    *newHeight = std::min(std::max(*newHeight, 1), maxSize);
}

void AlphaBleed(const QV_PixelBuffer& buffer)
{
    // Without a fourth byte per pixel there is no alpha to test, so such buffers are left as they
    // are.
    if (buffer.bytesPerPixel != 4 || !buffer.pixels)
        return;
    for (int32_t y = 0; y < buffer.height; ++y) {
        uint8_t* pixel = buffer.Row(y);
        for (int32_t x = 0; x < buffer.width; ++x, pixel += 4) {
            if (pixel[3] != 0)
                continue;
            // Changed pixels keep alpha 0, so they never feed a later one.
            int sum[3] = { 0, 0, 0 };
            int count = 0;
            // The neighbourhood is cut at the picture's edges, so a corner pixel looks at 4
            // positions instead of 9. The centre pixel is visited as well, but its own alpha of 0
            // excludes it.
            for (int32_t ny = std::max(0, y - 1); ny <= std::min(buffer.height - 1, y + 1); ++ny) {
                for (int32_t nx = std::max(0, x - 1); nx <= std::min(buffer.width - 1, x + 1); ++nx) {
                    const uint8_t* neighbour = buffer.PixelAt(nx, ny);
                    if (neighbour[3] == 0)
                        continue;
                    sum[0] += neighbour[0];
                    sum[1] += neighbour[1];
                    sum[2] += neighbour[2];
                    count++;
                }
            }
            // Besides keeping the colour, this avoids a division by zero below.
            if (count == 0)
                continue;
            // Adding count before dividing by twice the count rounds halves up in integers: a sum
            // of 5 over 2 pixels gives (10 + 2) / 4 = 3.
            for (int channel = 0; channel < 3; ++channel)
                pixel[channel] = static_cast<uint8_t>((2 * sum[channel] + count) / (2 * count));
        }
    }
}

// Picks the Photoshop layer route or the codec route, then treats both results alike: colour
// bleeding first, at the decoded size, and the size limit last.
int LoadImageFile(const char* path, QV_BaseImage& image, int maxSize, bool alphaBleed)
{
    if (!path)
        return -6;
    QV_Path file(path);
    QV_String mimeType = file.GetMimeType();
    long layer = -1;
    QV_String firstField = file;
    // For "a.psd*3*" field 0 is "a.psd" and field 1 is "3". The MIME type is then taken again from
    // field 0, because the layer suffix is not part of the file's name.
    if (file.Length() > 0 && path[file.Length() - 1] == '*') {
        firstField = file.Field(0, '*');
        const QV_String layerField = file.Field(1, '*');
        if (!layerField.IsEmpty()) {
            layer = ParseLayerNumber(layerField);
            mimeType = QV_Path(firstField).GetMimeType();
        }
    }

    int result;
    if (mimeType == "image/x-photoshop" && layer >= 0)
        result = ReadPsdLayer(firstField.Buffer(), layer, image);
    else
        result = ReadThroughCodec(mimeType.Buffer(), path, image, maxSize);
    if (result != 0)
        return result;

    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    if (alphaBleed)
        AlphaBleed(buffer);
    // Layers depend on this step for the limit, since ReadPsdLayer is not given maxSize.
    return ApplySizeLimit(image, maxSize);
}

int SaveImageFile(const QV_BaseImage& image, const char* path, int format, int quality)
{
    const ImageCodecModule* module = nullptr;
    int k = 0;
    // The global format number is turned into a module and that module's own index k, which is the
    // number WriteImage expects.
    if (!FindImageWriter(format, &module, &k))
        return -8;
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    return module->WriteImage(k, path, buffer, 0, quality) ? 0 : -7;
}
