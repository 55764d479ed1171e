// Writes 32-bit images as uncompressed, top-first 32-bit Targa files.
#include "framework/graphics/imagefiles/tgawriter.h"

#include "framework/graphics/imagefiles/imagecodecmodule.h"
#include "framework/graphics/imagefiles/imagefileoutput.h"

bool WriteTgaImage(const char* path, const QV_PixelBuffer& buffer)
{
    if (!IsImage32Buffer(buffer) || buffer.width > 65535 || buffer.height > 65535)
        return false;
    ImageFileOutput out;
    if (!out.Open(path))
        return false;
    // Id length, map type, image type 2, five bytes of map description, origin 0, 0.
    const uint8_t start[12] = { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    out.Write(start, sizeof start);
    out.WriteUint16LE(static_cast<uint32_t>(buffer.width));
    out.WriteUint16LE(static_cast<uint32_t>(buffer.height));
    out.WriteByte(32);
    out.WriteByte(0x20);
    // Pixels go out as they lie in memory: blue, green, red, alpha.
    for (int32_t y = 0; y < buffer.height && !out.Failed(); ++y)
        out.Write(buffer.Row(y), static_cast<size_t>(buffer.width) * 4);
    return out.Commit();
}
